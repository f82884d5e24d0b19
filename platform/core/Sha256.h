#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4) of a byte string. The document's digest is the one of
// its .PNX bytes as saved, in lower-case hex: duplicates listings and the card
// store beside a document record it to know which content they belong to.
class CSha256 {
public:
    CSha256();
    void Add(std::string_view bytes);
    std::array<std::uint8_t, 32> Finish();

    static std::string HexOf(std::string_view bytes);

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};
