#pragma once
// A contact as the exchange formats carry it, before it becomes a person:
// the vCard and CSV readers fill it. Its values are UTF-8 text, escapes and
// encodings undone, line breaks as they came.
#include <string>
#include <vector>

using Utf8List = std::vector<std::string>;

struct CPostalAddress {
    std::string poBox;
    std::string extended;
    std::string street;
    std::string locality;
    std::string region;
    std::string postalCode;
    std::string country;
    int preference = 0; // 1 most preferred; 0 none given

    bool IsEmpty() const;
    // The parts that are not blank, trimmed, on one line: "12 Elm St, Springfield, 12345".
    std::string OneLine() const;
};

struct CPhoneNumber {
    std::string number;
    Utf8List types;      // lower case: "cell", "work"
    std::string label{}; // the user's name for it (Apple's X-ABLabel), as written
    std::string group{}; // "item2" of "item2.TEL", which its label shares
    int preference = 0;  // 1 most preferred; 0 none given
};

struct CContactCard {
    std::string formattedName;
    // Family, given, additional, prefixes, suffixes.
    std::string family;
    std::string given;
    std::string additional;
    std::string prefix;
    std::string suffix;
    // Readings of the name parts (X-PHONETIC-LAST-NAME and the like, or
    // SORT-AS of N), empty without.
    std::string phoneticFamily;
    std::string phoneticGiven;
    std::string phoneticAdditional;
    std::vector<CPostalAddress> addresses;
    std::vector<CPhoneNumber> phones;
    std::string note;
    Utf8List emails;
    Utf8List organizations;
    Utf8List titles;
    Utf8List birthdays;
    Utf8List webPages;
    Utf8List nicknames;
    Utf8List categories;
    // A card of a group (KIND:group, Apple's X-ADDRESSBOOKSERVER-KIND:group),
    // with the URIs of its members (MEMBER, X-ADDRESSBOOKSERVER-MEMBER).
    bool isGroup = false;
    Utf8List members;
    // The names of the properties no field takes ("PHOTO", "X-SOCIALPROFILE"),
    // as written, without their group prefix; one for each property.
    Utf8List unmapped;

    // FN, else the name parts as "Prefix Given Additional Family Suffix".
    std::string DisplayName() const;
    // Empty again, keeping the room of its texts for the next card.
    void Clear();
};
