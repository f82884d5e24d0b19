#pragma once
// The eight text fields of a person, in the order the file stores them: every
// place that handles all of them walks this table.
#include "Person.h"

#include <array>

struct PersonField {
    CString CPerson::*member;
    const char* jsonName; // key in pnx's JSON, lower case
    const char* label;    // the field's name for people
};

inline constexpr std::array<PersonField, 8> kPersonFields{{
    {&CPerson::m_strName, "name", "Name"},
    {&CPerson::m_strAddress, "address", "Address"},
    {&CPerson::m_strCity, "city", "City"},
    {&CPerson::m_strState, "state", "State"},
    {&CPerson::m_strZip, "zip", "ZIP"},
    {&CPerson::m_strCountry, "country", "Country"},
    {&CPerson::m_strPhone, "phone", "Phone"},
    {&CPerson::m_strNotes, "notes", "Notes"},
}};
