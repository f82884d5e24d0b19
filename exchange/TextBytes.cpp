/*
 * Turns bytes of uncertain encoding into text. A whole file goes through WithoutBom, which makes
 * UTF-8 of UTF-16; a single value goes through Decode, where plain ASCII takes a short path, valid
 * UTF-8 comes next and Windows-1252 is the fallback. PlainAsciiLength is the scan beneath both
 * Decode and HasControls. No state is kept between calls.
 */
#include "TextBytes.h"

#include "Cp1252.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace textbytes {

namespace {

enum class Utf16 { No, LittleEndian, BigEndian };

// UTF-16 without a BOM, told by its first characters: nearly all of them
// ASCII, so that one byte of each pair, always the same one, is NUL.
Utf16 Utf16ByItsNuls(const QByteArray& bytes) {
    constexpr qsizetype kPairs = 512;
    const qsizetype pairs = std::min(bytes.size() / 2, kPairs);
    if (pairs < 2)
        return Utf16::No;
    qsizetype little = 0;
    qsizetype big = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        const char first = bytes[2 * i];
        const char second = bytes[2 * i + 1];
        little += first != '\0' && second == '\0';
        big += first == '\0' && second != '\0';
    }
    // Three quarters of the pairs must agree, which leaves room for some non-ASCII characters: of
    // 8 pairs, 6 are enough (24 >= 24), 5 are not (20 < 24). A pair of two NULs counts for neither
    // order.
    if (little * 4 >= pairs * 3)
        return Utf16::LittleEndian;
    if (big * 4 >= pairs * 3)
        return Utf16::BigEndian;
    return Utf16::No;
}

QByteArray FromUtf16(QByteArrayView bytes, Utf16 order) {
    QStringDecoder decoder(order == Utf16::LittleEndian ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
    return QString(decoder(bytes)).toUtf8();
}

} // namespace

QByteArray WithoutBom(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    if (bytes.startsWith("\xFF\xFE"))
        return FromUtf16(QByteArrayView(bytes).sliced(2), Utf16::LittleEndian);
    if (bytes.startsWith("\xFE\xFF"))
        return FromUtf16(QByteArrayView(bytes).sliced(2), Utf16::BigEndian);
    if (const Utf16 order = Utf16ByItsNuls(bytes); order != Utf16::No)
        return FromUtf16(bytes, order);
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
        // After the plain run, the byte at i is a control character, DEL or a high byte. A high
        // byte, 80 to 9F included, is no control here and the loop steps over it.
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
    using Bytes16 = unsigned char __attribute__((vector_size(16)));
    const auto notPlain = [](Bytes16 c) {
        // The subtraction wraps in unsigned bytes, so one comparison finds controls, DEL and high
        // bytes: tab gives E9, DEL 5F and 80 gives 60, while '~' gives 5E and passes. The masks
        // then let tab, LF and CR through.
        return static_cast<Bytes16>(static_cast<Bytes16>(c - 0x20) >= 0x5F) & (c != '\t') &
               (c != '\n') & (c != '\r');
    };
    const auto isPlain = [](unsigned char c) {
        return c < 0x7F && (c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
    };
    const char* data = bytes.data();
    qsizetype i = 0;
    // Thirty-two bytes at a time, in vector registers, while none is high,
    // below blank or DEL.
    for (; i + 32 <= bytes.size(); i += 32) {
        Bytes16 low;
        Bytes16 high;
        std::memcpy(&low, data + i, 16);
        std::memcpy(&high, data + i + 16, 16);
        const Bytes16 found = static_cast<Bytes16>(notPlain(low) | notPlain(high));
        std::uint64_t halves[2];
        std::memcpy(halves, &found, 16);
        if ((halves[0] | halves[1]) != 0)
            break;
    }
    // Finds the exact byte within the block that stopped the loop above, and covers a tail shorter
    // than 32 bytes. isPlain and notPlain must agree, or the result would depend on where a byte
    // falls.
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
    // No ASCII shortcut comes first: in a named set such as UTF-16, the bytes 41 42 are one
    // character. The copy gives the name the closing NUL a view may lack.
    QStringDecoder decoder(charset.toByteArray().constData());
    if (!decoder.isValid())
        return Decode(bytes);
    return WithoutControls(decoder(bytes));
}

} // namespace textbytes
