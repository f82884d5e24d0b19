/*
 * Draws 16 random octets, overwrites the bits that mark version and variant, and writes them as
 * hex; the check looks at the form alone, not at those bits.
 */
#include "RandomUid.h"

#include <array>
#include <cstdint>
#include <random>

std::string RandomUid() {
    // One device for each thread, kept between calls, so that threads need no lock.
    static thread_local std::random_device device;
    std::array<std::uint8_t, 16> octets;
    for (std::size_t i = 0; i < octets.size(); i += 4) {
        const std::uint32_t word = device();
        for (std::size_t b = 0; b < 4; ++b)
            octets[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    // The upper half becomes 4: 0xA7 turns into 0x47.
    octets[6] = static_cast<std::uint8_t>((octets[6] & 0x0F) | 0x40);
    // The top two bits become 10: 0xE5 turns into 0xA5.
    octets[8] = static_cast<std::uint8_t>((octets[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string uid;
    uid.reserve(36);
    for (std::size_t i = 0; i < octets.size(); ++i) {
        // Counted in octets; as characters the dashes stand at 8, 13, 18 and 23, where IsUuid
        // expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            uid += '-';
        uid += kHex[octets[i] >> 4];
        uid += kHex[octets[i] & 0x0F];
    }
    return uid;
}

bool IsUuid(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex)
            return false;
    }
    return true;
}
