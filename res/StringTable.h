#pragma once
// The string table: texts by id, as the program and the framework show them.

namespace res {

// The text of string id, or nullptr when the table has none.
const char* LoadString(unsigned id);

// Texts the program shows that have no string id.
inline constexpr const char* kNoEntrySelected = "No entry selected";
inline constexpr const char* kNoEntriesMatched = "No entries matched your search criteria";
inline constexpr const char* kNoDuplicatesFound = "No persons that seem to be the same were found.";

} // namespace res
