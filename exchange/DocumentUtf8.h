#pragma once
// The document's Windows-1252 bytes as the writers see them: each byte's
// character in UTF-8, looked up, never converted through Unicode text.
#include <array>
#include <cstddef>

namespace documentutf8 {

struct Octets {
    char bytes[4]; // padded: four can always be copied
    unsigned char size;
};

// The UTF-8 of every byte's character.
const std::array<Octets, 256>& OctetsOfBytes();

} // namespace documentutf8
