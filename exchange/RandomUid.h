#pragma once
// A random UUID (RFC 4122, version 4) in lower-case hex, as 36 characters:
// the UID of a card made for a person that came from none.
#include <string>

std::string RandomUid();
