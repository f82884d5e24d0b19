/*
 * Fills a person field by field: a helper picks or composes each text, and AssignFitted copies it
 * in with its line breaks made to suit the field. The helpers return views, either into the card
 * itself when nothing needs composing or into the one room they share. Each view must therefore be
 * copied before the next helper is called, as that overwrites the room. A false return can leave
 * the person partly filled.
 */
#include "PlainPersonCard.h"

#include "DocumentUtf8.h"
#include "PersonCard.h"
#include "PersonLabels.h"
#include "PlainText.h"

#include <algorithm>
#include <string_view>

namespace plainpersoncard {
namespace {

using documentutf8::Trimmed;
using personlabels::kLabels;
using personlabels::kTypeSeparator;
using personlabels::Label;
using plaintext::IsBlank;

// Adds line to text, on a line of its own after any text before it.
void AddLine(CString& text, std::string_view line) {
    if (!text.empty())
        text += '\n';
    text += line;
}

// The view is of the card's own street when that is all there is, and of room otherwise: a box "PO
// Box 7" and a street "12 Elm St" make two lines there.
std::string_view AddressLines(const CPlainAddress& address, CString& room) {
    if (address.poBox.empty() && address.extended.empty())
        return address.street;
    room.clear();
    for (const CString* part : {&address.poBox, &address.extended, &address.street})
        if (!part->empty())
            AddLine(room, *part);
    return room;
}

// A name for a card that has none: its organization, else its e-mail address.
std::string_view NameOf(const CPlainCard& card, CString& room) {
    // DisplayName makes this test too, but returns a copy; here the usual case needs none.
    if (!IsBlank(card.formattedName))
        return card.formattedName;
    room = card.DisplayName();
    if (!IsBlank(room))
        return room;
    for (const CStringList* list : {&card.organizations, &card.emails})
        for (const CString& value : *list)
            if (!IsBlank(value))
                return value;
    // An empty name, which makes ToPerson return false.
    return {};
}

// Printable ASCII without blanks: its own simplified form.
bool IsOneWord(std::string_view text) {
    // Bytes above ASCII fail whether char is signed or not: they are either below 0x20 or above
    // 0x7F. An empty text passes, and PhoneLines drops it afterwards.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// White space trimmed, and each run of it inside made one blank.
CString Simplified(std::string_view text) {
    CString simple;
    // A blank is held back until a character follows it, so a run gives one: " home \t fax "
    // becomes "home fax".
    bool blank = false;
    for (const char c : Trimmed(text)) {
        if (documentutf8::IsSpace(c)) {
            blank = true;
            continue;
        }
        if (blank)
            simple += ' ';
        simple += c;
        blank = false;
    }
    return simple;
}

// The lines of a number of several lines that are not blank, trimmed.
void NumberLines(std::string_view number, std::vector<std::string_view>& lines) {
    lines.clear();
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = number.find_first_of("\r\n", begin);
        if (end == std::string_view::npos)
            end = number.size();
        if (const std::string_view line = Trimmed(number.substr(begin, end - begin)); !line.empty())
            lines.push_back(line);
        if (end == number.size())
            return;
        // CR LF counts as one break. After a break at the very end, begin equals the size, and the
        // next round finds an empty line and returns.
        begin = end + (number.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

std::string_view PhoneLines(const CPlainCard& card, CString& lines) {
    lines.clear();
    std::vector<std::string_view> parts;
    for (const CPlainPhone& phone : card.phones) {
        // A number of several lines gives a line each; its types follow the last.
        std::string_view number = phone.number;
        if (number.find_first_of("\r\n") != std::string_view::npos) {
            NumberLines(number, parts);
            // A number of blank lines alone drops the phone with its types, which would otherwise
            // end up on the line of the phone before.
            if (parts.empty())
                continue;
            for (std::size_t i = 0; i + 1 < parts.size(); ++i)
                AddLine(lines, parts[i]);
            number = parts.back();
        } else {
            number = Trimmed(number);
            if (number.empty())
                continue;
        }
        AddLine(lines, number);
        // The types stay on the number's line.
        bool first = true;
        // The first type that is not empty opens the bracket, and first still being true
        // afterwards means there is none to close.
        for (const CString& type : phone.types) {
            const CString simple = IsOneWord(type) ? type : Simplified(type);
            if (simple.empty())
                continue;
            lines += first ? " (" : kTypeSeparator;
            lines += simple;
            first = false;
        }
        if (!first)
            lines += ')';
    }
    return lines;
}

std::string_view NotesWithLabels(const CPlainCard& card, const CPlainAddress* main,
                                 CString& lines) {
    const auto none = [](const CStringList* list) { return list->empty(); };
    const CStringList* labelled[] = {&card.emails,    &card.organizations, &card.titles,
                                     &card.birthdays, &card.webPages,      &card.nicknames};
    // The common card, with nothing to label and no second address, gets its note back without a
    // copy.
    if (std::all_of(std::begin(labelled), std::end(labelled), none) && card.addresses.size() <= 1)
        return card.note;
    lines = card.note;
    // The prefix is written only once the value is known not to be blank, so no label stands
    // alone.
    auto add = [&lines](Label label, std::string_view value) {
        if (const std::string_view trimmed = Trimmed(value); !trimmed.empty()) {
            AddLine(lines, kLabels[static_cast<std::size_t>(label)].prefix);
            lines += trimmed;
        }
    };
    // The order here is the order of the lines below the note. An organization or e-mail address
    // that served as the name is listed all the same.
    const std::pair<Label, const CStringList*> lists[] = {
        {Label::Email, &card.emails},     {Label::Organization, &card.organizations},
        {Label::Title, &card.titles},     {Label::Birthday, &card.birthdays},
        {Label::WebPage, &card.webPages}, {Label::Nickname, &card.nicknames},
    };
    for (const auto& [label, values] : lists)
        for (const CString& value : *values)
            add(label, value);
    // The main address is told by its place in memory, not its value, so main must point into
    // card.addresses. A second address with the same text is still listed.
    for (const CPlainAddress& address : card.addresses)
        if (&address != main && !address.IsEmpty())
            add(Label::OtherAddress, address.OneLine());
    return lines;
}

} // namespace

bool ToPerson(const CPlainCard& card, CPerson& person, CString& room) {
    plaintext::AssignFitted(NameOf(card, room), false, person.m_strName);
    // Tested after fitting, which turns line breaks into blanks.
    if (person.m_strName.find_first_not_of(" \t") == CString::npos)
        return false;
    // Without a main address, the person's address fields stay empty as they came.
    const CPlainAddress* main = personcard::MainAddress(card.addresses);
    if (main) {
        plaintext::AssignFitted(AddressLines(*main, room), true, person.m_strAddress);
        plaintext::AssignFitted(main->locality, false, person.m_strCity);
        plaintext::AssignFitted(main->region, false, person.m_strState);
        plaintext::AssignFitted(main->postalCode, false, person.m_strZip);
        plaintext::AssignFitted(main->country, false, person.m_strCountry);
    }
    personcard::DropAddressOfBlanks(person);
    plaintext::AssignFitted(PhoneLines(card, room), true, person.m_strPhone);
    plaintext::AssignFitted(NotesWithLabels(card, main, room), true, person.m_strNotes);
    person.m_groups.reserve(card.categories.size());
    personcard::FoldedGroups folded;
    for (const CString& category : card.categories) {
        CString name;
        plaintext::AssignFitted(category, false, name);
        // One trimmed is counted on the Unicode path.
        if (personcard::AddGroup(person.m_groups, std::move(name), folded))
            return false;
    }
    return true;
}

} // namespace plainpersoncard
