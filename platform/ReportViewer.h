#pragma once
// The program that opens a finished report, in place of a word processor:
// the setting ReportViewer in the [Settings] section of the settings file,
// or xdg-open when that is missing or empty.
#include "Strings.h"

#include <QString>

QString ReportViewerProgram();

// Starts the viewer with path as its one argument, without a shell, and does
// not wait for it. A viewer that cannot start is not reported.
void StartReportViewer(const CString& path);
