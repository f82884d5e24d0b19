#pragma once
// The program's settings: an INI file named after the application
// (QCoreApplication::applicationName) in the user's configuration folder.
#include <QString>

QString SettingsFilePath();
