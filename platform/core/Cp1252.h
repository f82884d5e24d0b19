#pragma once
// Windows-1252 <-> Unicode, bijective on bytes: the five bytes that the code
// page leaves undefined map to the C1 controls of the same value, so every
// byte string survives a round trip through Unicode text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cp1252 {

char32_t ToUnicode(unsigned char byte);
// The byte for a code point, or nothing when Windows-1252 cannot hold it.
std::optional<unsigned char> FromUnicode(char32_t codePoint);

std::string ToUtf8(std::string_view bytes);

struct Utf8Result {
    std::string bytes; // the Windows-1252 text, when ok
    bool ok = true;
    std::size_t badOffset = 0; // byte offset in the UTF-8 input of the first failure
    char32_t badCodePoint = 0; // that character (0 for malformed UTF-8)
};
// Strict: fails on malformed UTF-8 and on characters the code page cannot hold.
Utf8Result FromUtf8(std::string_view utf8);

} // namespace cp1252
