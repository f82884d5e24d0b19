/*
 * Maps single Windows-1252 bytes to code points and back, and converts whole strings to and from
 * UTF-8 on top of that. Outside 0x80 to 0x9F a byte and its code point are the same number;
 * inside, kHigh is indexed by byte in one direction and searched in the other. FromUtf8 stops at
 * the first sequence it cannot convert and describes it in its result.
 */
#include "Cp1252.h"

#include <array>

namespace cp1252 {
namespace {

// 0x80..0x9F; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in the code page
// and keep their own value as C1 controls.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are enough, since the highest code point ToUnicode returns is 0x2122.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

char32_t ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

std::optional<unsigned char> FromUnicode(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    // Code points 0x80 to 0x9F are searched for as well: 0x81 is found at its own place, while
    // 0x80 has no byte because that place holds 0x20AC.
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes)
        AppendUtf8(out, ToUnicode(static_cast<unsigned char>(ch)));
    return out;
}

Utf8Result FromUtf8(std::string_view s) {
    Utf8Result r;
    r.bytes.reserve(s.size());
    std::size_t i = 0;
    // i moves on only after a whole character is accepted, so badOffset is the first byte of the
    // failing sequence. A code point of 0 means malformed UTF-8; any other is a character without
    // a byte. The bytes converted so far are dropped.
    auto fail = [&](char32_t c) {
        r.ok = false;
        r.badOffset = i;
        r.badCodePoint = c;
        r.bytes.clear();
        return r;
    };
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        char32_t c = 0;
        std::size_t len = 0;
        if (b0 < 0x80) {
            c = b0;
            len = 1;
        } else if ((b0 & 0xE0) == 0xC0) {
            c = b0 & 0x1F;
            len = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            c = b0 & 0x0F;
            len = 3;
        } else if ((b0 & 0xF8) == 0xF0) {
            c = b0 & 0x07;
            len = 4;
        } else {
            return fail(0);
        }
        // Must come before the loop below, which reads up to s[i + len - 1].
        if (i + len > s.size())
            return fail(0);
        for (std::size_t k = 1; k < len; ++k) {
            const auto bk = static_cast<unsigned char>(s[i + k]);
            if ((bk & 0xC0) != 0x80)
                return fail(0);
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, which
            // becomes byte 0x80.
            c = (c << 6) | (bk & 0x3F);
        }
        const auto byte = FromUnicode(c);
        if (!byte)
            return fail(c);
        r.bytes += static_cast<char>(*byte);
        i += len;
    }
    return r;
}

} // namespace cp1252
