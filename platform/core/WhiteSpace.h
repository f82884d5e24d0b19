#pragma once
// White space as the program's texts know it: blank, tab, CR, LF, VT and FF.
#include "Strings.h"

#include <string_view>

inline constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Removes the white space at the front of text.
inline void TrimLeadingWhiteSpace(CString& text) {
    const auto first = text.find_first_not_of(kWhiteSpace);
    text.erase(0, first == CString::npos ? text.size() : first);
}

// Removes the white space at both ends of text.
inline void TrimWhiteSpace(CString& text) {
    const auto last = text.find_last_not_of(kWhiteSpace);
    text.erase(last == CString::npos ? 0 : last + 1);
    TrimLeadingWhiteSpace(text);
}

// Whether text is empty or white space only.
inline bool IsWhiteSpaceOnly(const CString& text) {
    return text.find_first_not_of(kWhiteSpace) == CString::npos;
}
