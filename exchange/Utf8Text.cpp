/*
 * Works on UTF-8 text directly, without a detour through QString. Trimming and the conversion to
 * Windows-1252 handle ASCII bytes by themselves and call CharacterAt only for the others.
 * AssignCp1252 copies whole runs of ordinary ASCII, found by FindSpecial, and stops only at line
 * breaks and non-ASCII characters. CharacterAt does not check continuation bytes, so its results
 * are meaningful only for valid UTF-8.
 */
#include "Utf8Text.h"

#include "Cp1252.h"
#include "DocumentUtf8.h"

#include <cstdint>
#include <cstring>

namespace utf8text {
namespace {

// The character whose UTF-8 sequence begins at i, and its length; a byte
// that begins none stands for itself, one byte long.
char32_t CharacterAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = 1;
    if (lead < 0x80)
        return lead;
    // A continuation byte without its lead must not pass for a character of the same number: a
    // stray A0 or 85 would otherwise count as white space and be trimmed.
    if (lead < 0xC0)
        return 0xFFFD;
    const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + size > text.size())
        return lead;
    // The mask keeps the lead byte's payload: 1F, 0F or 07 for two, three or four bytes. For C3 A9
    // that is 3, then 3 << 6 | 29 gives E9.
    char32_t c = lead & (0x7F >> size);
    for (std::size_t k = 1; k < size; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    length = size;
    return c;
}

bool IsSpace(char32_t c) {
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

// Returns a view into the same bytes, so it lives no longer than they do. For white space alone,
// the first loop reaches the end and the view is empty.
std::string_view Trimmed(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        if (IsAsciiSpace(text[begin])) {
            ++begin;
            continue;
        }
        std::size_t length = 1;
        if (static_cast<unsigned char>(text[begin]) < 0x80 ||
            !IsSpace(CharacterAt(text, begin, length)))
            break;
        begin += length;
    }
    while (end > begin) {
        if (IsAsciiSpace(text[end - 1])) {
            --end;
            continue;
        }
        if (static_cast<unsigned char>(text[end - 1]) < 0x80)
            break;
        // Back to the lead byte of the last character.
        std::size_t lead = end - 1;
        while (lead > begin && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
            --lead;
        std::size_t length = 1;
        // The character must end exactly at end; after C2 A0 A0 the spare byte stops the trimming.
        // A closing E3 80 80 decodes to 3000 with length 3, and all three bytes go.
        if (!IsSpace(CharacterAt(text, lead, length)) || lead + length != end)
            break;
        end = lead;
    }
    return text.substr(begin, end - begin);
}

bool IsBlank(std::string_view text) {
    return Trimmed(text).empty();
}

std::ptrdiff_t Utf16Length(std::string_view text) {
    std::ptrdiff_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each character but a continuation byte; four bytes make a surrogate pair.
        if ((byte & 0xC0) != 0x80)
            length += byte >= 0xF0 ? 2 : 1;
    }
    return length;
}

std::string FromCp1252(std::string_view bytes) {
    const std::array<documentutf8::Octets, 256>& utf8 = documentutf8::OctetsOfBytes();
    std::string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // The cast keeps a high byte from becoming a negative index where char is signed.
        const documentutf8::Octets& octets = utf8[static_cast<unsigned char>(byte)];
        text.append(octets.bytes, octets.size);
    }
    return text;
}

namespace {

// The first byte at or after i that is a line break or not ASCII, or the
// text's size: eight bytes at a time.
std::size_t FindSpecial(std::string_view text, std::size_t i) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighBits = 0x8080808080808080;
    // Nonzero exactly when some byte of the word is zero. The XOR below turns a sought CR into 00;
    // subtracting one makes it FF, whose high bit survives the masks. Only "some byte" is asked,
    // so byte order does not matter.
    const auto hasZero = [](std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; };
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & kHighBits) | hasZero(word ^ (kOnes * '\r')) | hasZero(word ^ (kOnes * '\n')))
            break;
    }
    while (i < text.size() && text[i] != '\r' && text[i] != '\n' &&
           static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

} // namespace

bool AssignCp1252(std::string_view text, bool multiLine, CString& out) {
    std::size_t at = FindSpecial(text, 0);
    if (at == text.size()) {
        out.assign(text);
        return true;
    }
    out.clear();
    // Room for a few breaks that grow to CR LF.
    out.reserve(text.size() + 4);
    out.append(text.data(), at);
    // At each turn at stands on a line break or non-ASCII byte, and the text before it is already
    // in out. Thus "a\nb" becomes a, CR LF, b in a multi-line field and "a b" in another.
    while (at < text.size()) {
        const char c = text[at];
        std::size_t next = at + 1;
        if (c == '\r' || c == '\n') {
            if (c == '\r' && next < text.size() && text[next] == '\n')
                ++next;
            out += multiLine ? "\r\n" : " ";
        } else {
            std::size_t length = 1;
            const char32_t character = CharacterAt(text, at, length);
            // A length of 1 here means a stray or cut-off sequence, which fails like a character
            // the code page lacks.
            const std::optional<unsigned char> byte =
                length > 1 ? cp1252::FromUnicode(character) : std::nullopt;
            if (!byte)
                return false;
            out += static_cast<char>(*byte);
            next = at + length;
        }
        at = FindSpecial(text, next);
        out.append(text.data() + next, at - next);
    }
    return true;
}

} // namespace utf8text
