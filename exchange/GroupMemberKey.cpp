/*
 * Reduces a URI to a comparable key by trimming it, dropping one leading "urn:uuid:" in any case
 * and lowering ASCII letters.
 */
#include "GroupMemberKey.h"

#include "AsciiCase.h"
#include "Utf8Text.h"

std::string GroupMemberKey(std::string_view uri) {
    uri = utf8text::Trimmed(uri);
    constexpr std::string_view kUrn = "urn:uuid:";
    if (uri.size() >= kUrn.size() && EqualsIgnoringAsciiCase(uri.substr(0, kUrn.size()), kUrn))
        uri.remove_prefix(kUrn.size());
    std::string key(uri);
    for (char& c : key)
        c = AsciiLower(c);
    return key;
}
