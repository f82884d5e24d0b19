/*
 * Locates the INI file and finds a value by reading the file from the top on every lookup. Nothing
 * is cached, so an edit counts from the next call on. A path that must not be opened is passed on
 * as an empty string, which a lookup answers like a missing key.
 */
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>

QString SettingsFilePath() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         u'/' + QCoreApplication::applicationName() + QStringLiteral(".ini");
    // Reading a FIFO would wait for a writer, a device would never end.
    struct stat st {};
    // When stat fails, as for a file not yet created, the path is still returned.
    if (stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return path;
    static bool told = false;
    if (!told) {
        std::fprintf(stderr,
                     "%s is not a regular file: it is ignored, and recent files are not kept\n",
                     QFile::encodeName(path).constData());
        told = true;
    }
    return {};
}

QString SettingsText(const QString& section, const QString& key) {
    const QString path = SettingsFilePath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString header = "[" + section + "]";
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[')) {
            inSection = line == header;
            continue;
        }
        const auto equals = line.indexOf('=');
        // The first match wins, and the line is split at its first equals sign: "a=b=c" gives key
        // "a" and value "b=c". A line that starts with the sign has no key and is skipped.
        if (!inSection || equals <= 0 || line.left(equals).trimmed() != key)
            continue;
        const QString value = line.mid(equals + 1).trimmed();
        // The size check keeps a single quote character from counting as both ends.
        const bool quoted = value.size() >= 2 && value.startsWith('"') && value.endsWith('"');
        return quoted ? value.mid(1, value.size() - 2) : value;
    }
    return {};
}
