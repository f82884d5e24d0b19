#include "ValueLimits.h"

namespace valuelimits {

std::string MaxValueText() {
    return std::to_string(kMaxValueBytes >> 20) + " MB";
}

bool IsLongerThanAValue(std::string_view written, char escape, long long room) {
    const long long most = kMaxValueBytes + room;
    const auto size = static_cast<long long>(written.size());
    if (size <= most)
        return false;
    // Up to 3 bytes of UTF-8 for each character of the document's, or 2 escaped.
    if (size > 4 * most)
        return true;
    long long characters = 0;
    long long escapes = 0;
    for (const char c : written) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        escapes += c == escape;
    }
    return characters - (escape == '"' ? escapes / 2 : escapes) > most;
}

} // namespace valuelimits
