/*
 * Composes an address line and a display name from a card's parts, both through one helper that
 * leaves out blank parts, so that no separator is doubled or left at an end.
 */
#include "PlainCard.h"

#include "DocumentUtf8.h"
#include "PlainText.h"

#include <string_view>

namespace {

// Adds the trimmed part after separator, unless it is blank.
void AddTrimmed(CString& text, std::string_view part, std::string_view separator) {
    part = documentutf8::Trimmed(part);
    if (part.empty())
        return;
    // The separator goes between parts only: "Ada", a blank part and " Lamb " give "Ada Lamb".
    if (!text.empty())
        text += separator;
    text += part;
}

} // namespace

bool CPlainAddress::IsEmpty() const {
    for (const CString* part :
         {&poBox, &extended, &street, &locality, &region, &postalCode, &country})
        if (!plaintext::IsBlank(*part))
            return false;
    return true;
}

CString CPlainAddress::OneLine() const {
    CString line;
    CString part;
    for (const CString* text :
         {&poBox, &extended, &street, &locality, &region, &postalCode, &country}) {
        // Its own lines are parts of the one line too.
        part.clear();
        // A street of "Flat 2\n12 Elm St" reads "Flat 2, 12 Elm St".
        for (const char c : *text)
            if (c == '\n')
                part += ", ";
            else
                part += c;
        AddTrimmed(line, part, ", ");
    }
    return line;
}

CString CPlainCard::DisplayName() const {
    // Returned as it stands, untrimmed; only a name made from the parts is trimmed.
    if (!plaintext::IsBlank(formattedName))
        return formattedName;
    CString name;
    for (const CString* part : {&prefix, &given, &additional, &family, &suffix})
        AddTrimmed(name, *part, " ");
    return name;
}

// A field added to the card must be cleared here too, or its value would carry over into the next
// card.
void CPlainCard::Clear() {
    for (CString* text : {&formattedName, &family, &given, &additional, &prefix, &suffix, &note})
        text->clear();
    addresses.clear();
    phones.clear();
    for (CStringList* list :
         {&emails, &organizations, &titles, &birthdays, &webPages, &nicknames, &categories})
        list->clear();
}
