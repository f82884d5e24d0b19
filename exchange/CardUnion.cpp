/*
 * Merges vCards as text: one card is the base, and single properties copied out of the others are
 * set in before its closing END. PropertiesOf cuts a card into properties that carry both their
 * raw text and an unfolded value. KeyOf reduces that value to what counts for equality, and Union
 * walks the other cards in their order, asking a set of name and key pairs whether a property is
 * new. The base is joined again from its raw pieces, so its own lines keep their folding and line
 * breaks.
 */
#include "CardUnion.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

namespace {

struct Property {
    std::string name;  // upper case, without a group prefix
    std::string raw;   // as written, folded, with its line break
    std::string value; // unfolded, after the first colon
    std::size_t groupLength = 0;
};

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Only the one blank or tab right after a line break goes with it; a second one belongs to the
// text, so "ab\r\n  c" gives "ab c".
std::string Unfolded(std::string_view raw) {
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r')
            continue;
        if (raw[i] == '\n') {
            if (i + 1 < raw.size() && (raw[i + 1] == ' ' || raw[i + 1] == '\t'))
                ++i;
            continue;
        }
        text += raw[i];
    }
    return text;
}

// The raw parts are consecutive slices covering the whole card, and Union relies on that to
// rebuild it by joining them. An empty line therefore stays in the result, as a property with an
// empty name.
std::vector<Property> PropertiesOf(const std::string& card) {
    std::vector<Property> properties;
    std::size_t start = 0;
    while (start < card.size()) {
        std::size_t end = start;
        // A property runs on over lines that start with a blank or a tab.
        for (;;) {
            const std::size_t lf = card.find('\n', end);
            end = lf == std::string::npos ? card.size() : lf + 1;
            if (end >= card.size() || (card[end] != ' ' && card[end] != '\t'))
                break;
        }
        Property property;
        property.raw = card.substr(start, end - start);
        start = end;
        const std::string line = Unfolded(property.raw);
        const std::size_t nameEnd = line.find_first_of(";:");
        std::string name = line.substr(0, nameEnd);
        // "item1.TEL" gives groupLength 6 and the name TEL.
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) {
            property.groupLength = dot + 1;
            name.erase(0, dot + 1);
        }
        property.name = Upper(name);
        if (const std::size_t colon = line.find(':'); colon != std::string::npos)
            property.value = line.substr(colon + 1);
        properties.push_back(std::move(property));
    }
    return properties;
}

// What makes two values of a property the same: a phone's digits (and its
// plus), an address or e-mail without regard to case and outer blanks.
std::string KeyOf(const Property& property) {
    std::string key;
    // "+49 (30) 12-34" becomes "+49301234". A plus counts only ahead of the first digit, and a
    // number with it differs from the same digits without it.
    if (property.name == "TEL") {
        for (const char c : property.value)
            if (std::isdigit(static_cast<unsigned char>(c)) || (c == '+' && key.empty()))
                key += c;
        return key;
    }
    const std::size_t first = property.value.find_first_not_of(" \t");
    const std::size_t last = property.value.find_last_not_of(" \t");
    if (first != std::string::npos)
        key = property.value.substr(first, last - first + 1);
    // EMAIL and URL are compared in lower case; ADR keeps its case, so addresses differing only in
    // case count as two.
    if (property.name != "ADR")
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool Gathered(const std::string& name) {
    return name == "TEL" || name == "EMAIL" || name == "ADR" || name == "URL";
}

// Cards without a VERSION yield the empty string and so match each other in Union.
std::string VersionOf(const std::vector<Property>& properties) {
    for (const Property& property : properties)
        if (property.name == "VERSION")
            return property.value;
    return {};
}

std::string WithCrLf(std::string raw) {
    if (raw.ends_with("\r\n"))
        return raw;
    if (raw.ends_with('\n'))
        raw.pop_back();
    return raw + "\r\n";
}

} // namespace

namespace cardunion {

std::string Union(const std::string& kept, const std::vector<std::string>& others) {
    std::vector<std::string> rest(others);
    std::string base = kept;
    if (base.empty()) {
        const auto first = std::find_if(rest.begin(), rest.end(),
                                        [](const std::string& card) { return !card.empty(); });
        if (first == rest.end())
            return kept;
        base = std::move(*first);
        // The card now serving as base must not be merged into itself below.
        rest.erase(first);
    }
    const std::vector<Property> properties = PropertiesOf(base);
    const std::string version = VersionOf(properties);
    std::set<std::pair<std::string, std::string>> held;
    bool hasPhoto = false;
    for (const Property& property : properties) {
        if (Gathered(property.name))
            held.emplace(property.name, KeyOf(property));
        hasPhoto = hasPhoto || property.name == "PHOTO";
    }
    std::string added;
    for (const std::string& card : rest) {
        const std::vector<Property> theirs = PropertiesOf(card);
        if (VersionOf(theirs) != version)
            continue;
        for (const Property& property : theirs) {
            const bool photo = property.name == "PHOTO" && !hasPhoto;
            // The emplace both tests and records: its second is false for a pair already held,
            // whether from the base or from an earlier card, so a number found in two of the
            // others is added once.
            if (!photo &&
                !(Gathered(property.name) && held.emplace(property.name, KeyOf(property)).second))
                continue;
            hasPhoto = hasPhoto || photo;
            added += WithCrLf(property.raw.substr(property.groupLength));
        }
    }
    if (added.empty())
        return base;
    // Before the card's last END, which closes it.
    std::size_t end = properties.size();
    // Searched to the end because a card nested in the base brings an END of its own.
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (properties[i].name == "END")
            end = i;
    std::string merged;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        if (i == end)
            merged += added;
        merged += properties[i].raw;
    }
    // Without an END the additions go last, after a line break if the base's final line lacks one.
    if (end == properties.size()) {
        if (!merged.empty() && !merged.ends_with('\n'))
            merged += "\r\n";
        merged += added;
    }
    return merged;
}

} // namespace cardunion
