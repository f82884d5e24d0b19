#include "ReportViewer.h"

#include "SettingsFile.h"
#include "Text.h"

#include <QProcess>
#include <QSettings>

QString ReportViewerProgram() {
    const QSettings settings(SettingsFilePath(), QSettings::IniFormat);
    const QString program = settings.value(QStringLiteral("Settings/ReportViewer")).toString();
    return program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

void StartReportViewer(const CString& path) {
    QProcess::startDetached(ReportViewerProgram(), {ToQStringPath(path)});
}
