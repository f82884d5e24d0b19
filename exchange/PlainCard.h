#pragma once
// A contact card whose every value was plain text (see PlainText.h), held as
// the Windows-1252 bytes it will be in the person, line breaks as they came.
// It has the parts of a CContactCard, and becomes a person the same way.
#include "Strings.h"

#include <vector>

struct CPlainAddress {
    CString poBox;
    CString extended;
    CString street;
    CString locality;
    CString region;
    CString postalCode;
    CString country;
    int preference = 0; // 1 most preferred; 0 none given

    bool IsEmpty() const;
    // The parts that are not blank, trimmed, on one line: "12 Elm St, Springfield, 12345".
    CString OneLine() const;
};

struct CPlainPhone {
    CString number;
    CStringList types; // lower-case ASCII: "cell", "work"
};

struct CPlainCard {
    CString formattedName;
    // Family, given, additional, prefixes, suffixes.
    CString family;
    CString given;
    CString additional;
    CString prefix;
    CString suffix;
    std::vector<CPlainAddress> addresses;
    std::vector<CPlainPhone> phones;
    CString note;
    CStringList emails;
    CStringList organizations;
    CStringList titles;
    CStringList birthdays;
    CStringList webPages;
    CStringList nicknames;
    CStringList categories;

    // FN, else the name parts as "Prefix Given Additional Family Suffix".
    CString DisplayName() const;
    // Empty again, keeping the room of its texts for the next card.
    void Clear();
};
