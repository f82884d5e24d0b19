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
    // The profile looks at the person's phone lines, which must outlive it.
    explicit CDuplicateProfile(const CPerson& person);

    // The name's words, folded (case, accents, ß as ss, æ as ae), titles and
    // suffixes such as "Dr." and "Jr." left out, sorted, joined by blanks.
    std::string m_name;
    // The same with ä, ö, ü and ø written out as ae, oe, ue and oe.
    const std::string& NameSpelled() const {
        return m_nameSpelled.empty() ? m_name : m_nameSpelled;
    }
    // The same with known nicknames as their full names ("bob" as "robert").
    const std::string& NameFull() const { return m_nameFull.empty() ? m_name : m_nameFull; }

    std::string m_street; // the address's first line, folded
    std::string m_city;
    std::string m_zip;
    std::string m_country;             // folded, common names of one country as one
    std::vector<std::string> m_emails; // from the "E-mail:" lines of the notes, lower case
    struct Phone {
        std::string_view line; // a phone line that holds enough digits, without its types
        std::uint64_t key;     // of its last digits
    };
    std::vector<Phone> m_phones;

private:
    // Empty where they are the same as m_name, as they mostly are.
    std::string m_nameSpelled;
    std::string m_nameFull;
};

// Whether two different words are one insertion, deletion or substitution apart.
bool OneEditApart(std::string_view a, std::string_view b);
