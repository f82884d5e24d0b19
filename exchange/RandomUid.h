#pragma once
// A random UUID (RFC 4122, version 4) in lower-case hex, as 36 characters:
// the UID of a card made for a person that came from none.
#include <string>
#include <string_view>

std::string RandomUid();

// True when the text is a UUID of any version, in either case: 8-4-4-4-12 hex digits.
bool IsUuid(std::string_view text);
