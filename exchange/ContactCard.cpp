/*
 * Joins the parts of a postal address or of a name into one line, both through the same helper,
 * which leaves blank parts out. It also empties a card so that a reader can fill it again.
 */
#include "ContactCard.h"

#include "Utf8Text.h"

#include <string_view>

namespace {

// Adds the trimmed part after separator, unless it is blank.
void AddTrimmed(std::string& text, std::string_view part, std::string_view separator) {
    part = utf8text::Trimmed(part);
    if (part.empty())
        return;
    // The separator waits until text holds something, so blank leading parts leave none in front.
    if (!text.empty())
        text += separator;
    text += part;
}

} // namespace

bool CPostalAddress::IsEmpty() const {
    for (const std::string* part :
         {&poBox, &extended, &street, &locality, &region, &postalCode, &country})
        if (!utf8text::IsBlank(*part))
            return false;
    return true;
}

std::string CPostalAddress::OneLine() const {
    std::string line;
    std::string part;
    for (const std::string* text :
         {&poBox, &extended, &street, &locality, &region, &postalCode, &country}) {
        // Its own lines are parts of the one line too.
        part.clear();
        for (const char c : *text)
            if (c == '\n')
                part += ", ";
            else
                part += c;
        AddTrimmed(line, part, ", ");
    }
    return line;
}

std::string CContactCard::DisplayName() const {
    // This name goes out exactly as written, surrounding blanks included, while name parts are
    // trimmed as they are joined.
    if (!utf8text::IsBlank(formattedName))
        return formattedName;
    std::string name;
    for (const std::string* part : {&prefix, &given, &additional, &family, &suffix})
        AddTrimmed(name, *part, " ");
    return name;
}

void CContactCard::Clear() {
    // A field added to CContactCard must be cleared in this method too, or its value would carry
    // over into the next card.
    for (std::string* text : {&formattedName, &family, &given, &additional, &prefix, &suffix,
                              &phoneticFamily, &phoneticGiven, &phoneticAdditional, &note})
        text->clear();
    addresses.clear();
    phones.clear();
    for (Utf8List* list : {&emails, &organizations, &titles, &birthdays, &webPages, &nicknames,
                           &categories, &members, &unmapped})
        list->clear();
    isGroup = false;
}
