#pragma once
// The string table: texts by id, as the program and the framework show them.

namespace res {

// The text of string id, or nullptr when the table has none.
const char* LoadString(unsigned id);

// Texts the program shows that have no string id.
inline constexpr const char* kNoEntrySelected = "No entry selected";
inline constexpr const char* kNoEntriesMatched = "No entries matched your search criteria";
// %1 is the field's name, %2 the text that would be stored.
inline constexpr const char* kFieldNotStorable =
    "The %1 field holds characters that cannot be stored in this file.  It will be stored "
    "as:\n\n%2\n\nWould you like to store it this way?";
inline constexpr const char* kNoDuplicatesFound = "No persons that seem to be the same were found.";

} // namespace res
