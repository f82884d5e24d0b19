#pragma once
// The order of the sorted lists: alphabetical without regard to case or
// accents, over Windows-1252 text. A text's place in that order is computed
// once, as an order key, and order keys compare as bytes without allocating.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace collation {

// The primary key: case and accents folded.
std::string SortKey(std::string_view text);
// Appends SortKey(text) to out.
void AppendSortKey(std::string& out, std::string_view text);
// Whether two texts are equal without regard to case (the exact search of the
// list controls): case folded, accents kept.
std::string FoldCase(std::string_view text);
// Appends FoldCase(text) to out.
void AppendFoldCase(std::string& out, std::string_view text);

// Appends the order key of text to out: the sort key, the case-folded text and
// the text itself, each as long as the text. So texts equal without regard to
// case stand together, and the text can be read back from the key's last third.
void AppendOrderKey(std::string& out, std::string_view text);
// Compares two order keys: negative, zero or positive.
int CompareOrderKeys(std::string_view a, std::string_view b);
// The first sixteen bytes of an order key's sort key, padded with zeros, as
// numbers that compare as those bytes do. A smaller prefix is a smaller key;
// of equal prefixes CompareOrderKeys decides.
struct OrderKeyPrefix {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    auto operator<=>(const OrderKeyPrefix&) const = default;
};
OrderKeyPrefix PrefixOfOrderKey(std::string_view key);

// The text whose order key this is.
inline std::string_view TextOfOrderKey(std::string_view key) {
    return key.substr(key.size() / 3 * 2);
}
// The case-folded text of an order key.
inline std::string_view FoldOfOrderKey(std::string_view key) {
    return key.substr(key.size() / 3, key.size() / 3);
}

// A text's order key on its own, for sorting anything by a name.
class OrderKey {
public:
    explicit OrderKey(std::string_view text) { AppendOrderKey(m_bytes, text); }
    std::string_view Bytes() const { return m_bytes; }
    bool operator<(const OrderKey& other) const {
        return CompareOrderKeys(m_bytes, other.m_bytes) < 0;
    }

private:
    std::string m_bytes;
};

// The sorted lists' order: by the sort key, then the case-folded text, then
// the bytes.
bool Less(std::string_view a, std::string_view b);

} // namespace collation
