#pragma once
// Phone lines whose number is sure without the phone number library: digits
// and separators alone, "+" only before a country code of one digit (1, 7),
// and without one a first digit no region dials abroad with (its
// international prefix begins with 0, 1, 8 or 9, as "00", "011", "810").
// libphonenumber reads such a line as its digits alone, and reads it in
// every region, so two with the same digits name one number.
#include <string>
#include <string_view>

namespace phone {

// The line's digits, after "+" if it has one, for such a line; else empty:
// only the library can tell (which may still find two lines with other
// digits the same number, "+1 212 555 0187" and "(212) 555-0187").
std::string SureForm(std::string_view line);

} // namespace phone
