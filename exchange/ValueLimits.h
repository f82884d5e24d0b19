#pragma once
// The longest value the readers take in and the export writes out: far above
// any real one, so that a runaway line or field cannot eat a whole file, and
// the same on both sides, so that whatever is exported imports back.
#include <string>
#include <string_view>

namespace valuelimits {

// A value in the document's bytes, and in characters as a file holds it; of
// the type Qt counts sizes in (qsizetype), for the readers that use it.
inline constexpr long long kMaxValueBytes = 64LL << 20;

// "64 MB".
std::string MaxValueText();

// True when the UTF-8 text, as a file writes a value and room more (a
// property's name), holds more characters than a value may; escape (a CSV
// quote, doubled, or a vCard backslash, before what it escapes) adds none.
bool IsLongerThanAValue(std::string_view written, char escape, long long room = 0);

} // namespace valuelimits
