/*
 * Converts between Windows-1252 byte strings and QString, one character at a time for text and
 * through QFile's file name encoding for paths.
 */
#include "Text.h"

#include "Cp1252.h"

#include <QFile>

QString ToQString(const CString& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes)
        text.append(QChar(static_cast<char16_t>(cp1252::ToUnicode(static_cast<unsigned char>(c)))));
    return text;
}

CString FromQString(const QString& text) {
    CString bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // Goes by UTF-16 units, so a character stored as a surrogate pair gives two question marks.
    for (QChar c : text) {
        const auto byte = cp1252::FromUnicode(c.unicode());
        bytes += byte ? static_cast<char>(*byte) : '?';
    }
    return bytes;
}

CString FromQStringPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString ToQStringPath(const CString& path) {
    return QFile::decodeName(path.c_str());
}

CString FromSystemText(const CString& text) {
    return FromQString(ToQStringPath(text));
}
