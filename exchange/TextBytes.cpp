#include "TextBytes.h"

#include "Cp1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace textbytes {

QByteArray WithoutBom(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (littleEndian || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE
                                            : QStringConverter::Utf16BE);
        return QString(decoder(bytes.mid(2))).toUtf8();
    }
    return bytes;
}

namespace {

// Control characters carry nothing a contact could mean; tabs and line
// breaks are kept.
QString WithoutControls(QString text) {
    auto isControl = [](QChar c) {
        return (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
                c != QLatin1Char('\r')) ||
               c.unicode() == 0x7F;
    };
    if (std::any_of(text.cbegin(), text.cend(), isControl))
        text.removeIf(isControl);
    return text;
}

QString DecodeKeepingControls(QByteArrayView bytes) {
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += QChar(static_cast<char16_t>(cp1252::ToUnicode(static_cast<unsigned char>(byte))));
    return text;
}

bool IsPlainAsciiByte(unsigned char c) {
    return c < 0x7F && (c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
}

// Printable ASCII, tabs and line breaks: the same text in every reading.
bool IsPlainAscii(QByteArrayView bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const char* data = bytes.data();
    qsizetype i = 0;
    // Eight bytes at a time while none is high, below blank or DEL.
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        const std::uint64_t belowBlank = (word - 0x20 * kOnes) & ~word;
        const std::uint64_t del = word ^ (0x7F * kOnes);
        if (((word | belowBlank | ((del - kOnes) & ~del)) & kHighBits) == 0)
            continue;
        for (qsizetype j = i; j < i + 8; ++j)
            if (!IsPlainAsciiByte(static_cast<unsigned char>(data[j])))
                return false;
    }
    for (; i < bytes.size(); ++i)
        if (!IsPlainAsciiByte(static_cast<unsigned char>(data[i])))
            return false;
    return true;
}

} // namespace

QString Decode(QByteArrayView bytes) {
    if (IsPlainAscii(bytes))
        return QString::fromLatin1(bytes);
    return WithoutControls(DecodeKeepingControls(bytes));
}

QString Decode(QByteArrayView bytes, QByteArrayView charset) {
    if (charset.isEmpty())
        return Decode(bytes);
    QStringDecoder decoder(charset.toByteArray().constData());
    if (!decoder.isValid())
        return Decode(bytes);
    return WithoutControls(decoder(bytes));
}

} // namespace textbytes
