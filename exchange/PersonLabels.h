#pragma once
// How a person's fields carry what a card holds beyond them: labelled lines
// after the note text ("E-mail: …"), and a phone's types after its number
// ("555-0100 (home, fax)"). The import writes them, the export reads them.
#include <array>

namespace personlabels {

// The labelled lines of the notes, in the order they follow the note text.
enum class Label { Email, Organization, Title, Birthday, WebPage, Nickname, OtherAddress };

struct LabelName {
    Label label;
    const char* prefix;
};

inline constexpr std::array<LabelName, 7> kLabels{{
    {Label::Email, "E-mail: "},
    {Label::Organization, "Organization: "},
    {Label::Title, "Title: "},
    {Label::Birthday, "Birthday: "},
    {Label::WebPage, "Web page: "},
    {Label::Nickname, "Nickname: "},
    {Label::OtherAddress, "Other address: "},
}};

inline constexpr const char* kTypeSeparator = ", ";

} // namespace personlabels
