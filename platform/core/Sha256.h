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
    // What computes the blocks: the processor's SHA instructions where it has
    // them (some ten times as fast), or plain code everywhere.
    enum class Engine { Fastest, Portable };

    explicit CSha256(Engine engine = Engine::Fastest);
    void Add(std::string_view bytes);
    std::array<std::uint8_t, 32> Finish();

    static std::string HexOf(std::string_view bytes, Engine engine = Engine::Fastest);

private:
    void Blocks(const std::uint8_t* data, std::size_t count);

    bool m_instructions;

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};
