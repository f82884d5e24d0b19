#pragma once
// What parts several values in one CSV field.

namespace csvcontacts {

// Groups in one field of our own export and of Google's.
inline constexpr const char* kGroupSeparator = " ::: ";

} // namespace csvcontacts
