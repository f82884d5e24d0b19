#pragma once
// White space as the program's texts know it: blank, tab, CR, LF, VT and FF.
#include "Strings.h"

#include <array>
#include <string_view>

inline constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Whether a byte is one of kWhiteSpace.
inline constexpr std::array<bool, 256> kIsWhiteSpace = [] {
    std::array<bool, 256> table{};
    for (const char c : kWhiteSpace)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

inline bool IsWhiteSpace(char c) {
    return kIsWhiteSpace[static_cast<unsigned char>(c)];
}

// Whether a Windows-1252 byte's character is white space to Unicode text
// (QChar::isSpace): one of kWhiteSpace, or the no-break space.
inline bool IsUnicodeSpace(char c) {
    return IsWhiteSpace(c) || c == '\xA0';
}

// The Windows-1252 text without such white space at either end.
inline std::string_view TrimmedOfUnicodeSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsUnicodeSpace(text[begin]))
        ++begin;
    while (end > begin && IsUnicodeSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Removes the white space at the front of text; text without any is not
// written to, nor searched.
inline void TrimLeadingWhiteSpace(CString& text) {
    if (text.empty() || !IsWhiteSpace(text.front()))
        return;
    const auto first = text.find_first_not_of(kWhiteSpace);
    text.erase(0, first == CString::npos ? text.size() : first);
}

// Removes the white space at both ends of text; text without any is not
// written to, nor searched. Most texts have none at their ends.
inline void TrimWhiteSpace(CString& text) {
    if (!text.empty() && IsWhiteSpace(text.back())) {
        const auto last = text.find_last_not_of(kWhiteSpace);
        text.erase(last == CString::npos ? 0 : last + 1);
    }
    TrimLeadingWhiteSpace(text);
}

// Whether text is empty or white space only.
inline bool IsWhiteSpaceOnly(const CString& text) {
    return text.find_first_not_of(kWhiteSpace) == CString::npos;
}

// The text without blanks and tabs at either end; other white space, such as
// a line break or a no-break space, is part of it.
inline std::string_view TrimmedOfBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
