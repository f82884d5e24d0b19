#include "PlainText.h"

#include "Cp1252.h"
#include "TextBytes.h"

#include <cstdint>
#include <cstring>

namespace plaintext {

bool AppendUtf8(QByteArrayView utf8, CString& out) {
    const char* data = utf8.data();
    const qsizetype size = utf8.size();
    qsizetype i = 0;
    for (;;) {
        const qsizetype ascii = textbytes::PlainAsciiLength(utf8.sliced(i));
        out.append(data + i, static_cast<std::size_t>(ascii));
        i += ascii;
        if (i == size)
            return true;
        // A sequence of two or three bytes: Windows-1252 holds no longer one.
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
            return false;
        }
        if (i + length > size)
            return false;
        for (qsizetype k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(data[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // An overlong form is no valid UTF-8; the code page holds no surrogate.
        if (length == 3 && c < 0x800)
            return false;
        const std::optional<unsigned char> byte = cp1252::FromUnicode(c);
        if (!byte)
            return false;
        out += static_cast<char>(*byte);
        i += length;
    }
}

bool AppendCp1252(QByteArrayView bytes, CString& out) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return false;
    }
    out.append(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r') || c == '\xA0';
}

std::string_view Trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool IsBlank(std::string_view text) {
    return Trimmed(text).empty();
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
    // Every break but a CR LF grows by a byte in a multi-line field; a CR LF
    // shrinks by one in any other.
    std::size_t size = text.size();
    for (std::size_t i = at; i < text.size(); i = FindBreak(text, i + 1)) {
        const bool crLf = IsCrLf(text, i);
        if (multiLine != crLf)
            size = multiLine ? size + 1 : size - 1;
        i += crLf ? 1 : 0;
    }
    out.clear();
    out.reserve(size);
    out.append(text.data(), at);
    while (at < text.size()) {
        const bool crLf = IsCrLf(text, at);
        out += multiLine ? "\r\n" : " ";
        const std::size_t next = FindBreak(text, at + (crLf ? 2 : 1));
        out.append(text.data() + at + (crLf ? 2 : 1), next - at - (crLf ? 2 : 1));
        at = next;
    }
}

} // namespace plaintext
