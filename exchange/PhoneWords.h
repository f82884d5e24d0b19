#pragma once
// The plain words a phone line shows after its number, "555-0100 (work,
// fax)", for a card's types and label, and back: mobile, home, work, main,
// fax, pager, and a label as the user wrote it ("Boat"). voice and pref are
// not shown. The words the import wrote before (cell, voice, ...) still read
// back as the types they were.
#include "ContactCard.h"

#include <string>
#include <string_view>
#include <vector>

namespace phonewords {

// The words for a card's phone: its types ("cell" as "mobile"), then its
// label (Apple's built-in "_$!<Mobile>!$_" as its word), each once. The
// import's, with Qt's Unicode text (PhoneLabelWords.cpp); Read needs the
// standard library alone, for the export.
std::vector<std::string> WordsOf(const CPhoneNumber& phone);

struct Written {
    std::vector<std::string> types; // TYPE values, lower case: "cell", "work"
    std::string label;              // what no type stands for, as the words have it
};

// What the words of a phone line, "work, fax" or "Boat", stand for; false
// when they are no phone words but part of the number ("ext. 12").
bool Read(std::string_view words, Written& written);

} // namespace phonewords
