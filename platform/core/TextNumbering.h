#pragma once
// Numbers texts in the order first met; texts equal byte for byte share a
// number. The texts are copied together, so comparing with one met before
// stays close in memory.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class CTextNumbering {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    // expected: about how many distinct texts will come; more only cost a regrowth.
    explicit CTextNumbering(std::size_t expected) {
        m_slots.assign(SlotsFor(expected), 0);
        m_starts.reserve(expected + 1);
        m_starts.push_back(0);
    }

    // The text's number, a new one when it was not met before.
    std::uint32_t Number(std::string_view text) {
        const std::size_t hash = Hash(text);
        const std::size_t at = SlotOf(text, hash);
        if (m_slots[at] != 0)
            return static_cast<std::uint32_t>(m_slots[at]) - 1;
        const auto number = static_cast<std::uint32_t>(Count());
        m_bytes.append(text);
        m_starts.push_back(m_bytes.size());
        m_slots[at] = Slot(hash, number);
        if (2 * Count() > m_slots.size())
            Grow();
        return number;
    }
    // The text's number, or kNone when it was never met.
    std::uint32_t Find(std::string_view text) const {
        const std::uint64_t held = m_slots[SlotOf(text, Hash(text))];
        return held == 0 ? kNone : static_cast<std::uint32_t>(held) - 1;
    }
    std::size_t Count() const { return m_starts.size() - 1; }
    std::string_view Text(std::uint32_t number) const {
        return std::string_view(m_bytes).substr(m_starts[number],
                                                m_starts[number + 1] - m_starts[number]);
    }

private:
    // The hash of a text: its first and last eight bytes when short, sixteen
    // at a time before them when longer, each pair multiplied and folded.
    static std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
        std::uint64_t x = (a * 0x9e3779b97f4a7c15u) ^ std::rotl(b * 0xc2b2ae3d27d4eb4fu, 31);
        x ^= x >> 32;
        x *= 0xd6e8feb86659fd93u;
        return x ^ (x >> 32);
    }
    template <typename Word> static std::uint64_t Load(const char* at) {
        Word word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }
    static std::size_t Hash(std::string_view text) {
        const char* p = text.data();
        const std::size_t n = text.size();
        std::uint64_t first = 0, last = 0, seed = n;
        if (n > 16) {
            for (std::size_t at = 0; at + 16 < n; at += 16)
                seed = Mix(Load<std::uint64_t>(p + at) ^ seed, Load<std::uint64_t>(p + at + 8));
            first = Load<std::uint64_t>(p + n - 16);
            last = Load<std::uint64_t>(p + n - 8);
        } else if (n >= 8) {
            first = Load<std::uint64_t>(p);
            last = Load<std::uint64_t>(p + n - 8);
        } else if (n >= 4) {
            first = Load<std::uint32_t>(p);
            last = Load<std::uint32_t>(p + n - 4);
        } else if (n > 0) {
            first = static_cast<unsigned char>(p[0]) |
                    std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
                    std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
        }
        return Mix(first ^ seed, last);
    }
    static std::size_t SlotsFor(std::size_t texts) {
        std::size_t size = 16;
        while (size < 2 * texts)
            size *= 2;
        return size;
    }
    static std::uint32_t Tag(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    static std::uint64_t Slot(std::size_t hash, std::uint32_t number) {
        return (std::uint64_t{Tag(hash)} << 32) | (number + 1);
    }
    // The slot that holds text's number, or the free slot where it belongs.
    std::size_t SlotOf(std::string_view text, std::size_t hash) const {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::uint64_t held = m_slots[at];
            if (held == 0 ||
                (held >> 32 == Tag(hash) && Text(static_cast<std::uint32_t>(held) - 1) == text))
                return at;
        }
    }
    void Grow() {
        m_slots.assign(2 * m_slots.size(), 0);
        for (std::uint32_t number = 0; number < Count(); ++number) {
            const std::size_t hash = Hash(Text(number));
            m_slots[SlotOf(Text(number), hash)] = Slot(hash, number);
        }
    }

    std::string m_bytes;
    std::vector<std::size_t> m_starts;
    // Each the upper half of a text's hash and its number plus one; zero is free.
    std::vector<std::uint64_t> m_slots;
};
