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
    return FromCp1252(bytes);
}

} // namespace

bool HasControls(QByteArrayView bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        i += PlainAsciiLength(bytes.sliced(i));
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
            return true;
    }
    return false;
}

QString FromCp1252(QByteArrayView bytes) {
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += QChar(static_cast<char16_t>(cp1252::ToUnicode(static_cast<unsigned char>(byte))));
    return text;
}

qsizetype PlainAsciiLength(QByteArrayView bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const char* data = bytes.data();
    const auto isPlain = [](unsigned char c) {
        return c < 0x7F && (c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
    };
    qsizetype i = 0;
    // Eight bytes at a time while none is high, below blank or DEL.
    while (i + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        const std::uint64_t belowBlank = (word - 0x20 * kOnes) & ~word;
        const std::uint64_t del = word ^ (0x7F * kOnes);
        if (((word | belowBlank | ((del - kOnes) & ~del)) & kHighBits) == 0) {
            i += 8;
            continue;
        }
        for (const qsizetype end = i + 8; i < end; ++i)
            if (!isPlain(static_cast<unsigned char>(data[i])))
                return i;
    }
    while (i < bytes.size() && isPlain(static_cast<unsigned char>(data[i])))
        ++i;
    return i;
}

QString Decode(QByteArrayView bytes) {
    if (PlainAsciiLength(bytes) == bytes.size())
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
