/*
 * Builds byte keys that sort Windows-1252 text without regard to case or accents, and compares
 * them. Two tables computed at compile time map each byte to exactly one byte, so each part of an
 * order key is as long as its text. CompareOrderKeys and PrefixOfOrderKey rely on this to find the
 * parts by dividing the key's length by three.
 */
#include "Collation.h"

#include "AsciiCase.h"

#include <array>

namespace collation {
namespace {

// Folds one Windows-1252 byte to lower case.
constexpr unsigned char Lower(unsigned char c) {
    if (c < 0x80)
        return static_cast<unsigned char>(AsciiLower(static_cast<char>(c)));
    // 0xD7 is the multiplication sign; adding 32 would turn it into the division sign, 0xF7.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A:
        return 0x9A; // S caron
    case 0x8C:
        return 0x9C; // OE
    case 0x8E:
        return 0x9E; // Z caron
    case 0x9F:
        return 0xFF; // Y diaeresis
    default:
        return c;
    }
}

// The base letter of an accented lower-case letter, or the byte itself.
constexpr unsigned char Base(unsigned char c) {
    // Expects a byte that Lower has folded; an accented capital would pass unchanged. 0xC9 becomes
    // 0xE9 in Lower and 'e' here. Letters without a single base letter, such as 0xE6 (ae), keep
    // their byte and so sort after 'z'.
    if (c >= 0xE0 && c <= 0xE5)
        return 'a';
    if (c == 0xE7)
        return 'c';
    if (c >= 0xE8 && c <= 0xEB)
        return 'e';
    if (c >= 0xEC && c <= 0xEF)
        return 'i';
    if (c == 0xF1)
        return 'n';
    if ((c >= 0xF2 && c <= 0xF6) || c == 0xF8)
        return 'o';
    if (c >= 0xF9 && c <= 0xFC)
        return 'u';
    if (c == 0xFD || c == 0xFF)
        return 'y';
    if (c == 0x9A)
        return 's';
    if (c == 0x9E)
        return 'z';
    return c;
}

constexpr std::array<unsigned char, 256> MakeTable(bool stripAccents) {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) {
        const unsigned char lower = Lower(static_cast<unsigned char>(i));
        t[static_cast<std::size_t>(i)] = stripAccents ? Base(lower) : lower;
    }
    return t;
}

constexpr auto kFold = MakeTable(false);
constexpr auto kKey = MakeTable(true);

void AppendMapped(std::string& out, std::string_view text,
                  const std::array<unsigned char, 256>& table) {
    const std::size_t at = out.size();
    // May move the buffer of out, so text must not be a view into it.
    out.resize(at + text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[at + i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
}

std::string Map(std::string_view text, const std::array<unsigned char, 256>& table) {
    std::string out;
    AppendMapped(out, text, table);
    return out;
}

} // namespace

std::string SortKey(std::string_view text) {
    return Map(text, kKey);
}
void AppendSortKey(std::string& out, std::string_view text) {
    AppendMapped(out, text, kKey);
}
std::string FoldCase(std::string_view text) {
    return Map(text, kFold);
}
void AppendFoldCase(std::string& out, std::string_view text) {
    AppendMapped(out, text, kFold);
}

void AppendOrderKey(std::string& out, std::string_view text) {
    const std::size_t n = text.size();
    const std::size_t at = out.size();
    out.resize(at + 3 * n);
    char* key = out.data() + at;
    // Fills the three parts side by side. The one-byte text 0xC9 gives the key 65 E9 C9: base
    // letter, folded letter, original.
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        key[i] = static_cast<char>(kKey[c]);
        key[n + i] = static_cast<char>(kFold[c]);
        key[2 * n + i] = static_cast<char>(c);
    }
}

int CompareOrderKeys(std::string_view a, std::string_view b) {
    const std::size_t na = a.size() / 3, nb = b.size() / 3;
    // Of two texts of one length the three parts compare in one pass.
    if (na != nb)
        return a.substr(0, na).compare(b.substr(0, nb));
    return a.compare(b);
}

OrderKeyPrefix PrefixOfOrderKey(std::string_view key) {
    const std::string_view sort = key.substr(0, key.size() / 3);
    // Big-endian: the first byte is the most significant.
    const auto bytes = [sort](std::size_t from) {
        std::uint64_t value = 0;
        for (std::size_t i = from; i < from + 8; ++i)
            value = value << 8 | (i < sort.size() ? static_cast<unsigned char>(sort[i]) : 0u);
        return value;
    };
    return {bytes(0), bytes(8)};
}

bool Less(std::string_view a, std::string_view b) {
    // Builds both keys on each call; where many comparisons are made, keep an OrderKey per text
    // instead.
    return OrderKey(a) < OrderKey(b);
}

} // namespace collation
