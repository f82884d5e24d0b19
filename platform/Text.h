#pragma once
// Conversion at the widget boundary: member strings hold Windows-1252 bytes
// with CR LF line breaks; widgets hold Unicode text.
#include "Strings.h"

#include <QString>

// Bijective: every byte string survives ToQString then FromQString.
QString ToQString(const CString& bytes);
// A character the code page cannot hold becomes '?'.
CString FromQString(const QString& text);
// File names stay in the system's encoding (UTF-8), not the code page.
CString FromQStringPath(const QString& path);
QString ToQStringPath(const CString& path);
// Text in the system's encoding, such as a message naming a file, as
// code-page text for a message box.
CString FromSystemText(const CString& text);
