/*
 * Looks the viewer up in the settings anew for each report and launches it as a detached process
 * that outlives this program.
 */
#include "ReportViewer.h"

#include "SettingsFile.h"
#include "Text.h"

#include <QProcess>

QString ReportViewerProgram() {
    const QString program =
        SettingsText(QStringLiteral("Settings"), QStringLiteral("ReportViewer"));
    return program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

void StartReportViewer(const CString& path) {
    QProcess::startDetached(ReportViewerProgram(), {ToQStringPath(path)});
}
