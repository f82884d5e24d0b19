/*
 * Builds a table, on the first call, of the UTF-8 octets for each byte of Windows-1252, and
 * returns that same table by reference on every later call.
 */
#include "DocumentUtf8.h"

#include "Cp1252.h"

namespace documentutf8 {

const std::array<Octets, 256>& OctetsOfBytes() {
    static const std::array<Octets, 256> table = [] {
        std::array<Octets, 256> utf8{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char32_t c = cp1252::ToUnicode(static_cast<unsigned char>(byte));
            Octets& entry = utf8[byte];
            if (c < 0x80) {
                entry = {{static_cast<char>(c)}, 1};
            } else if (c < 0x800) {
                // 0xE9 is U+00E9: the top bits give 0xC3, the low six 0xA9.
                entry = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))},
                         2};
            } else {
                // 0x80 is U+20AC, which gives 0xE2, 0x82, 0xAC.
                entry = {{static_cast<char>(0xE0 | (c >> 12)),
                          static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (c & 0x3F))},
                         3};
            }
        }
        return utf8;
    }();
    return table;
}

} // namespace documentutf8
