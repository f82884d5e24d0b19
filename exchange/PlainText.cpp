#include "PlainText.h"

#include "Cp1252.h"
#include "DocumentUtf8.h"
#include "TextBytes.h"

#include <cstdint>
#include <cstring>

namespace plaintext {

namespace {

// The UTF-8 sequence at i as its Windows-1252 byte appended to out; the
// position after it, or -1 when it is no valid UTF-8 or the code page lacks
// its character.
qsizetype AppendSequence(const char* data, qsizetype i, qsizetype size, CString& out) {
    // Two or three bytes: Windows-1252 holds no character of a longer one.
    const auto lead = static_cast<unsigned char>(data[i]);
    qsizetype length = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else {
        return -1;
    }
    if (i + length > size)
        return -1;
    for (qsizetype k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(data[i + k]);
        if ((next & 0xC0) != 0x80)
            return -1;
        c = (c << 6) | (next & 0x3F);
    }
    // An overlong form is no valid UTF-8; the code page holds no surrogate.
    if (length == 3 && c < 0x800)
        return -1;
    const std::optional<unsigned char> byte = cp1252::FromUnicode(c);
    if (!byte)
        return -1;
    out += static_cast<char>(*byte);
    return i + length;
}

} // namespace

bool AppendUtf8(QByteArrayView utf8, CString& out) {
    // Runs of plain ASCII as they are, each followed by one UTF-8 sequence
    // turned into its Windows-1252 byte.
    const char* data = utf8.data();
    const qsizetype size = utf8.size();
    for (qsizetype i = 0;;) {
        const qsizetype ascii = textbytes::PlainAsciiLength(utf8.sliced(i));
        out.append(data + i, static_cast<std::size_t>(ascii));
        i += ascii;
        if (i == size)
            return true;
        if ((i = AppendSequence(data, i, size, out)) < 0)
            return false;
    }
}

bool IsBlank(std::string_view text) {
    return documentutf8::Trimmed(text).empty();
}

std::string_view TrimmedOfBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

namespace {

// The first CR or LF at or after i, or the text's size: eight bytes at a time.
std::size_t FindBreak(std::string_view text, std::size_t i) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    const auto hasZero = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; };
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (hasZero(word ^ (kOnes * '\r')) | hasZero(word ^ (kOnes * '\n')))
            break;
    }
    while (i < text.size() && text[i] != '\r' && text[i] != '\n')
        ++i;
    return i;
}

bool IsCrLf(std::string_view text, std::size_t at) {
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
}

} // namespace

void AssignFitted(std::string_view text, bool multiLine, CString& out) {
    std::size_t at = FindBreak(text, 0);
    if (at == text.size()) {
        out.assign(text);
        return;
    }
    out.clear();
    // Room for a few breaks that grow to CR LF.
    out.reserve(text.size() + 4);
    out.append(text.data(), at);
    while (at < text.size()) {
        const std::size_t after = at + (IsCrLf(text, at) ? 2 : 1);
        out += multiLine ? "\r\n" : " ";
        at = FindBreak(text, after);
        out.append(text.data() + after, at - after);
    }
}

} // namespace plaintext
