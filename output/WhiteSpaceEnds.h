#pragma once
// A look at a text's two ends before trimming it: most texts have no white
// space there, and are then passed over without a search.
#include "WhiteSpace.h"

#include <array>

// Whether a byte is one of kWhiteSpace.
inline constexpr std::array<bool, 256> kIsWhiteSpace = [] {
    std::array<bool, 256> table{};
    for (const char c : kWhiteSpace)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

inline bool BeginsWithWhiteSpace(const CString& text) {
    return !text.empty() && kIsWhiteSpace[static_cast<unsigned char>(text.front())];
}

inline bool EndsWithWhiteSpace(const CString& text) {
    return !text.empty() && kIsWhiteSpace[static_cast<unsigned char>(text.back())];
}
