#pragma once
// The eight text fields of a person, in the order the file stores them: every
// place that handles all of them walks this table.
#include "Person.h"

#include <array>

struct PersonField {
    CString CPerson::*member;
    const char* jsonName; // key in pnx's JSON, lower case
    const char* label;    // the field's name for people
    bool multiLine;       // typed in a box of several lines
};

inline constexpr std::array<PersonField, 8> kPersonFields{{
    {&CPerson::m_strName, "name", "Name", false},
    {&CPerson::m_strAddress, "address", "Address", true},
    {&CPerson::m_strCity, "city", "City", false},
    {&CPerson::m_strState, "state", "State", false},
    {&CPerson::m_strZip, "zip", "ZIP", false},
    {&CPerson::m_strCountry, "country", "Country", false},
    {&CPerson::m_strPhone, "phone", "Phone", true},
    {&CPerson::m_strNotes, "notes", "Notes", true},
}};
