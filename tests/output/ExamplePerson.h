#pragma once
// The person of the report's and the printed page's worked examples.
#include "Person.h"

inline CPerson MakePerson(const char* name, const char* address, const char* city,
                          const char* state, const char* zip, const char* country,
                          const char* phone, const char* notes) {
    CPerson person;
    person.m_strName = name;
    person.m_strAddress = address;
    person.m_strCity = city;
    person.m_strState = state;
    person.m_strZip = zip;
    person.m_strCountry = country;
    person.m_strPhone = phone;
    person.m_strNotes = notes;
    return person;
}

// Pat Example: a two-line address and note, no country.
inline CPerson Pat() {
    return MakePerson("Pat Example", "12 Elm St\r\nApt 4", "Dayton", "OH", "45402", "", "555-0100",
                      "Likes tea\r\nCall after 6");
}
