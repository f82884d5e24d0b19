#pragma once
// The program's settings: an INI file named after the application
// (QCoreApplication::applicationName) in the user's configuration folder.
#include <QString>

// The settings file's path; empty when something that is not a regular file
// stands there (it is ignored, said once on standard error).
QString SettingsFilePath();

// The value of key in [section], read as the line holds it: commas and
// semicolons are part of it, one pair of enclosing double quotes is not.
// Empty when the file, the section or the key is missing.
QString SettingsText(const QString& section, const QString& key);
