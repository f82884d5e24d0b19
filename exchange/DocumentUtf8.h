#pragma once
// The document's Windows-1252 bytes as the writers see them: each byte's
// character in UTF-8 and whether it is white space, looked up, never
// converted through Unicode text.
#include <array>
#include <cstddef>
#include <string_view>

namespace documentutf8 {

struct Octets {
    char bytes[4]; // padded: four can always be copied
    unsigned char size;
};

// The UTF-8 of every byte's character.
const std::array<Octets, 256>& OctetsOfBytes();

// Whether the byte's character is white space, as QChar::isSpace has it.
bool IsSpace(char byte);

// The text without white space at either end.
std::string_view Trimmed(std::string_view text);

} // namespace documentutf8
