#pragma once
#include <string>
#include <string_view>

// A member's URI or a card's UID as they are compared: without "urn:uuid:",
// ASCII letters in lower case (UUIDs are hexadecimal, in either case).
std::string GroupMemberKey(std::string_view uri);
