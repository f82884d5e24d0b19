#include "DocumentText.h"

#include "Cp1252.h"

#include <QRegularExpression>
#include <QStringList>

namespace documenttext {

QString ToUnicode(const CString& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            text += QLatin1Char('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        const char32_t c = cp1252::ToUnicode(byte);
        text += c < 0x10000 ? QChar(static_cast<char16_t>(c)) : QChar(u'?');
    }
    return text;
}

CString FromUnicode(const QString& text, bool multiLine) {
    CString bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    const QList<uint> codePoints = text.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const auto c = static_cast<char32_t>(codePoints[i]);
        if (c == U'\r' || c == U'\n') {
            if (c == U'\r' && i + 1 < codePoints.size() && codePoints[i + 1] == U'\n')
                ++i;
            bytes += multiLine ? "\r\n" : " ";
            continue;
        }
        const auto byte = cp1252::FromUnicode(c);
        bytes += byte ? static_cast<char>(*byte) : '?';
    }
    return bytes;
}

QStringList Lines(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

} // namespace documenttext
