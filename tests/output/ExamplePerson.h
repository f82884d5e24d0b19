#pragma once
// The person of the report's and the printed page's worked examples.
#include "PersonFields.h"

inline CPerson MakePerson(const char* name, const char* address, const char* city,
                          const char* state, const char* zip, const char* country,
                          const char* phone, const char* notes) {
    const char* const values[] = {name, address, city, state, zip, country, phone, notes};
    CPerson person;
    for (std::size_t i = 0; i < kPersonFields.size(); ++i)
        person.*kPersonFields[i].member = values[i];
    return person;
}

// Pat Example: a two-line address and note, no country.
inline CPerson Pat() {
    return MakePerson("Pat Example", "12 Elm St\r\nApt 4", "Dayton", "OH", "45402", "", "555-0100",
                      "Likes tea\r\nCall after 6");
}
