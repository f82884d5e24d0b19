#pragma once
// The fixed drop-down lists of the form's State and Country fields.
#include <span>

namespace res {

// The 63 state codes, in the order they are added to the State list.
std::span<const char* const> StateList();

// The 236 country names, in the order they are added to the Country list.
// One name stands twice and seven end in a blank; both are part of the list.
std::span<const char* const> CountryList();

} // namespace res
