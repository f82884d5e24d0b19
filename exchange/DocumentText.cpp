/*
 * Converts text between single-byte fields and Unicode, settling line breaks on the way. Reading
 * goes through a table with one entry per byte; writing copies runs of plain ASCII four characters
 * at a time and takes the rest singly. Both directions size their buffer for the longest possible
 * result, fill it through a raw pointer and cut it to what was written.
 */
#include "DocumentText.h"

#include "Cp1252.h"

#include <QStringList>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// True when the four characters of the word are ASCII and none is a line break.
bool IsAsciiLineWord(std::uint64_t word) {
    // Xor turns a lane holding the break into zero, and subtracting one from a zero lane sets its
    // top bit. A borrow can wrongly flag a lane only above one that really is zero, so the yes or
    // no stays right.
    constexpr std::uint64_t kOnes = 0x0001000100010001;
    const std::uint64_t cr = word ^ (u'\r' * kOnes);
    const std::uint64_t lf = word ^ (u'\n' * kOnes);
    const std::uint64_t breaks = ((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf);
    return (word & 0xFF80FF80FF80FF80) == 0 && (breaks & 0x8000800080008000) == 0;
}

// Writes the four ASCII characters of the word as their bytes.
void StoreFour(char* out, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        // For "ABCD" the word is 0x0044004300420041 and pairs 0x0044444343424241; its lowest and
        // third 16 bits, 0x4241 and 0x4443, join to 0x44434241, stored as 41 42 43 44.
        const std::uint64_t pairs = word | (word >> 8);
        const auto bytes =
            static_cast<std::uint32_t>((pairs & 0xFFFF) | ((pairs >> 16) & 0xFFFF0000));
        std::memcpy(out, &bytes, sizeof bytes);
    } else {
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<char>(word >> (48 - 16 * k));
    }
}

} // namespace

QString ToUnicode(const CString& bytes) {
    const std::array<char16_t, 256>& unicode = UnicodeOfBytes();
    // Never too short: each byte gives at most one character, and CR LF gives one for two.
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
    const qsizetype size = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    // A line break may grow to CR LF; nothing grows more.
    CString bytes(static_cast<std::size_t>(multiLine ? 2 * size : size), '\0');
    char* out = bytes.data();
    for (qsizetype i = 0; i < size; ++i) {
        // Most text is ASCII: four characters at a time are their bytes.
        for (std::uint64_t word; i + 4 <= size; i += 4, out += 4) {
            std::memcpy(&word, in + i, sizeof word);
            if (!IsAsciiLineWord(word))
                break;
            StoreFour(out, word);
        }
        // The fast loop may have used up the text, and in[i] below must be a real character.
        if (i == size)
            break;
        const char16_t c = in[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            if (c != u'\r' && c != u'\n') {
                *out++ = static_cast<char>(c);
                continue;
            }
            if (c == u'\r' && i + 1 < size && in[i + 1] == u'\n')
                ++i;
            if (multiLine) {
                *out++ = '\r';
                *out++ = '\n';
            } else {
                *out++ = ' ';
            }
            continue;
        }
        // A surrogate pair becomes a single question mark, as does a lone surrogate.
        const auto byte = QChar::isSurrogate(c) ? std::nullopt : cp1252::FromUnicode(c);
        *out++ = byte ? static_cast<char>(*byte) : '?';
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]))
            ++i;
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

QStringList Lines(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text.split(QLatin1Char('\n'));
    QString unified = text;
    // CR LF goes first; otherwise its CR would become a second LF and add an empty line.
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified.split(QLatin1Char('\n'));
}

} // namespace documenttext
