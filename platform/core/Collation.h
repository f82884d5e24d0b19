#pragma once
// The order of the sorted lists: alphabetical without regard to case or
// accents, over Windows-1252 text. A key compares with plain byte order, so
// sorted insertion is a binary search over cached keys.
#include <string>
#include <string_view>

namespace collation {

// The primary key: case and accents folded.
std::string SortKey(std::string_view text);
// Whether two texts are equal without regard to case (the exact search of the
// list controls): case folded, accents kept.
std::string FoldCase(std::string_view text);
// The sorted lists' order: by the sort key, then the case-folded text (so
// texts equal without regard to case stand together), then the bytes.
bool Less(std::string_view a, std::string_view b);

} // namespace collation
