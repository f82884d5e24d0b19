#pragma once
// What duplicate matching compares of one person, computed once: the name
// folded three ways, the place, the e-mail addresses of the notes and the
// phone lines with cheap keys of their digits.
#include "Person.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDuplicateProfile {
public:
    CDuplicateProfile() = default;
    explicit CDuplicateProfile(const CPerson& person);

    // The name's words, folded (case, accents, ß as ss, æ as ae), titles and
    // suffixes such as "Dr." and "Jr." left out, sorted, joined by blanks.
    std::string m_name;
    // The same with ä, ö, ü and ø written out as ae, oe, ue and oe.
    std::string m_nameSpelled;
    // The same with known nicknames as their full names ("bob" as "robert").
    std::string m_nameFull;
    std::vector<std::string_view> Words() const;

    std::string m_street; // the address's first line, folded
    std::string m_city;
    std::string m_zip;
    std::string m_country;                  // folded, common names of one country as one
    std::vector<std::string> m_emails;      // from the "E-mail:" lines of the notes, lower case
    std::vector<std::string> m_phones;      // the phone lines that hold enough digits
    std::vector<std::uint64_t> m_phoneKeys; // for each, a key of its last digits
};

// Whether two different words are one insertion, deletion or substitution apart.
bool OneEditApart(std::string_view a, std::string_view b);
