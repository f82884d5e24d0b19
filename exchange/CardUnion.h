#pragma once
// The card of persons merged into one: the kept card with every TEL, EMAIL,
// ADR and URL of the others it does not hold yet, and the first PHOTO when it
// has none. Standard library only, as the rest of the card store.
#include <string>
#include <vector>

namespace cardunion {

// kept may be empty: the first of others is then the card taken. Only cards
// of kept's VERSION give properties; group prefixes ("item1.") are left off,
// since their labels stay behind. Line breaks of added properties are CR LF.
std::string Union(const std::string& kept, const std::vector<std::string>& others);

} // namespace cardunion
