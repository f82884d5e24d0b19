#pragma once
// The program's settings: Zandrel.ini (INI format) in the user's
// configuration folder.
#include <QString>

QString SettingsFilePath();
