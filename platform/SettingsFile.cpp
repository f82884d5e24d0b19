#include "SettingsFile.h"

#include <QCoreApplication>
#include <QStandardPaths>

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QCoreApplication::applicationName() + QStringLiteral(".ini");
}
