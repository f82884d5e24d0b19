#pragma once
// White space as the program's texts know it: blank, tab, CR, LF, VT and FF.
#include "Strings.h"

#include <string_view>

inline constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Removes the white space at the front of text; text without any is not
// written to.
inline void TrimLeadingWhiteSpace(CString& text) {
    const auto first = text.find_first_not_of(kWhiteSpace);
    if (first != 0)
        text.erase(0, first == CString::npos ? text.size() : first);
}

// Removes the white space at both ends of text; text without any is not
// written to.
inline void TrimWhiteSpace(CString& text) {
    const auto last = text.find_last_not_of(kWhiteSpace);
    const std::size_t end = last == CString::npos ? 0 : last + 1;
    if (end != text.size())
        text.erase(end);
    TrimLeadingWhiteSpace(text);
}

// Whether text is empty or white space only.
inline bool IsWhiteSpaceOnly(const CString& text) {
    return text.find_first_not_of(kWhiteSpace) == CString::npos;
}
