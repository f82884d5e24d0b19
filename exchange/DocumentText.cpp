#include "DocumentText.h"

#include "Cp1252.h"

#include <QStringList>

#include <array>

namespace documenttext {
namespace {

// The Unicode character of every byte.
const std::array<char16_t, 256>& UnicodeOfBytes() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> unicode{};
        for (unsigned byte = 0; byte < 256; ++byte)
            unicode[byte] =
                static_cast<char16_t>(cp1252::ToUnicode(static_cast<unsigned char>(byte)));
        return unicode;
    }();
    return table;
}

} // namespace

QString ToUnicode(const CString& bytes) {
    const std::array<char16_t, 256>& unicode = UnicodeOfBytes();
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    qsizetype length = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r') {
            out[length++] = QLatin1Char('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            continue;
        }
        out[length++] = QChar(unicode[byte]);
    }
    text.truncate(length);
    return text;
}

CString FromUnicode(const QString& text, bool multiLine) {
    CString bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
                ++i;
            bytes += multiLine ? "\r\n" : " ";
            continue;
        }
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += static_cast<char>(c);
            continue;
        }
        const auto byte = QChar::isSurrogate(c) ? std::nullopt : cp1252::FromUnicode(c);
        bytes += byte ? static_cast<char>(*byte) : '?';
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
    }
    return bytes;
}

QStringList Lines(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text.split(QLatin1Char('\n'));
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified.split(QLatin1Char('\n'));
}

} // namespace documenttext
