#pragma once
// The UTF-8 text of contact files' values, as the readers hand it on: white
// space and case as Unicode text has them, and the one conversion of a value
// to the document's Windows-1252 bytes.
#include "Strings.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8text {

// The text without white space (Unicode's separators, tab to CR, NEL) at
// either end.
std::string_view Trimmed(std::string_view text);

// True when the text is empty or white space alone.
bool IsBlank(std::string_view text);

// How many UTF-16 code units the text is.
std::ptrdiff_t Utf16Length(std::string_view text);

// Windows-1252 bytes as UTF-8.
std::string FromCp1252(std::string_view bytes);

// The text into out as Windows-1252 bytes, its line breaks (LF, CR LF, CR)
// as CR LF in a multi-line field and a blank in any other; false, with out
// partly written, when the code page lacks one of its characters.
bool AssignCp1252(std::string_view text, bool multiLine, CString& out);

} // namespace utf8text
