#include "SettingsFile.h"

#include <QStandardPaths>

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zandrel.ini");
}
