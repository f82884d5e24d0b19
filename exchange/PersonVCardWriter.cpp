#include "PersonVCardWriter.h"

#include "AsciiCase.h"
#include "ContactDate.h"
#include "DocumentUtf8.h"
#include "NameParts.h"
#include "PhoneWords.h"
#include "RandomUid.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

using personlabels::Label;

constexpr std::size_t kNone = std::string_view::npos;

// The property of each labelled line; other addresses are ADR.
constexpr std::array<const char*, 7> kLabelProperties{
    "EMAIL", "ORG", "TITLE", "BDAY", "URL", "NICKNAME", "ADR",
};

bool IsLineBreak(char byte) {
    return byte == '\r' || byte == '\n';
}

// Calls take for every line of the text, split at CR LF, CR or LF.
template <typename Take> void ForEachLine(std::string_view text, Take take) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsLineBreak(text[i]))
            continue;
        take(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    take(text.substr(start));
}

bool HasText(std::string_view text) {
    return !TrimmedOfUnicodeSpace(text).empty();
}

struct PhoneLine {
    std::string_view number;
    phonewords::Written written; // its types and label
};

// "NUMBER (WORDS)" as the import writes it, else the whole line is the number.
PhoneLine ParsePhone(std::string_view line) {
    PhoneLine parsed{line, {}};
    const std::size_t open = line.rfind(" (");
    if (open == kNone || open == 0 || line.back() != ')' || IsUnicodeSpace(line[open - 1]))
        return parsed;
    if (phonewords::Read(line.substr(open + 2, line.size() - open - 3), parsed.written))
        parsed.number = line.substr(0, open);
    else
        parsed.written = {};
    return parsed;
}

// Readers take a leading "tel:" for the URI scheme.
bool StartsWithScheme(std::string_view number) {
    const std::string_view scheme("tel:");
    if (number.size() < scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = number[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i])
            return false;
    }
    return true;
}

struct Parsed {
    Label label;
    std::string_view value;
};

// A labelled line as the import writes it: a value without blanks around it.
std::optional<Parsed> ParseLabelled(std::string_view line) {
    for (const personlabels::LabelName& name : personlabels::kLabels) {
        const std::string_view prefix(name.prefix);
        if (!line.starts_with(prefix))
            continue;
        const std::string_view value = line.substr(prefix.size());
        if (value.empty() || IsUnicodeSpace(value.front()) || IsUnicodeSpace(value.back()))
            return std::nullopt;
        return Parsed{name.label, value};
    }
    return std::nullopt;
}

} // namespace

void CPersonVCardWriter::Write(const CPerson& person, std::string_view uid) {
    m_lines.Start("BEGIN");
    m_lines.Plain("VCARD");
    m_lines.End();
    m_lines.Start("VERSION");
    m_lines.Plain(m_version == vcard::Version::V3 ? "3.0" : "4.0");
    m_lines.End();
    // An address of blanks alone is none; without it, other addresses stay in the note.
    const bool hasMainAddress = !person.m_strAddress.empty() || HasText(person.m_strCity) ||
                                HasText(person.m_strState) || HasText(person.m_strZip) ||
                                HasText(person.m_strCountry);
    const std::string_view notes(person.m_strNotes);
    std::string note(notes.substr(0, SplitNotes(notes, hasMainAddress)));
    // A birthday that is no date has no BDAY to go to: it stays in the note.
    for (auto it = m_labelled.rbegin(); it != m_labelled.rend(); ++it)
        if (it->label == Label::Birthday && !CContactDate::Parse(it->value)) {
            if (!note.empty())
                note += "\r\n";
            note += personlabels::kLabels[std::size_t(Label::Birthday)].prefix;
            note += it->value;
        }
    WriteName(person.m_strName);
    if (hasMainAddress) {
        m_lines.Start("ADR");
        m_lines.Plain(";;");
        m_lines.Text(person.m_strAddress);
        for (const CString* part :
             {&person.m_strCity, &person.m_strState, &person.m_strZip, &person.m_strCountry}) {
            m_lines.Plain(";");
            m_lines.Text(*part);
        }
        m_lines.End();
    }
    for (auto it = m_labelled.rbegin(); it != m_labelled.rend(); ++it) {
        if (it->label != Label::OtherAddress)
            continue;
        m_lines.Start("ADR");
        m_lines.Plain(";;");
        m_lines.Text(it->value);
        m_lines.Plain(";;;;");
        m_lines.End();
    }
    WritePhones(person.m_strPhone);
    if (!note.empty()) {
        m_lines.Start("NOTE");
        m_lines.Text(note);
        m_lines.End();
    }
    WriteLabelledLines();
    if (!person.m_groups.empty()) {
        m_lines.Start("CATEGORIES");
        bool first = true;
        for (const CString& group : person.m_groups) {
            if (!first)
                m_lines.Plain(",");
            first = false;
            m_lines.Text(group);
        }
        m_lines.End();
    }
    m_lines.Start("UID");
    // A UUID is a URN in 4.0; a UID that is a URI already, or other text, stays as it is.
    if (m_version == vcard::Version::V4 && IsUuid(uid))
        m_lines.Plain("urn:uuid:");
    m_lines.Plain(uid);
    m_lines.End();
    m_lines.Start("END");
    m_lines.Plain("VCARD");
    m_lines.End();
}

// The notes' closing labelled lines, in the order the import writes them, go
// back to their properties: they are kept, last first, and the note is the
// text before them, up to the returned size.
std::size_t CPersonVCardWriter::SplitNotes(std::string_view notes, bool hasMainAddress) {
    m_labelled.clear();
    std::size_t noteEnd = notes.size();
    for (;;) {
        std::size_t start = noteEnd;
        while (start > 0 && !IsLineBreak(notes[start - 1]))
            --start;
        const auto line = ParseLabelled(notes.substr(start, noteEnd - start));
        if (!line || (!m_labelled.empty() && m_labelled.back().label < line->label) ||
            (line->label == Label::OtherAddress && !hasMainAddress))
            return noteEnd;
        m_labelled.push_back({line->label, line->value});
        if (start == 0)
            return 0;
        // The line break before the line goes with it.
        noteEnd = start - 1;
        if (notes[noteEnd] == '\n' && noteEnd > 0 && notes[noteEnd - 1] == '\r')
            --noteEnd;
    }
}

// True when the name is the person's organization: the name of a company.
bool CPersonVCardWriter::NamesOrganization(std::string_view name) const {
    const std::string_view trimmed = TrimmedOfUnicodeSpace(name);
    return std::any_of(m_labelled.begin(), m_labelled.end(), [trimmed](const LabelledLine& line) {
        return line.label == Label::Organization && EqualsIgnoringAsciiCase(line.value, trimmed);
    });
}

// FN is the name; N its parts (NameParts.h), or empty for an organization,
// which says what it is as each version can.
void CPersonVCardWriter::WriteName(std::string_view name) {
    const bool organization = NamesOrganization(name);
    if (organization && m_version == vcard::Version::V4) {
        m_lines.Start("KIND");
        m_lines.Plain("org");
        m_lines.End();
    }
    m_lines.Start("FN");
    m_lines.Text(name);
    m_lines.End();
    m_lines.Start("N");
    if (organization) {
        m_lines.Plain(";;;;");
    } else {
        const CNameParts parts = CNameParts::Of(TrimmedOfUnicodeSpace(name));
        const auto list = [this](const std::vector<std::string>& values) {
            m_lines.Plain(";");
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i > 0)
                    m_lines.Plain(",");
                m_lines.Text(values[i]);
            }
        };
        m_lines.Text(parts.family);
        m_lines.Plain(";");
        m_lines.Text(parts.given);
        list(parts.additional);
        list(parts.prefixes);
        list(parts.suffixes);
    }
    m_lines.End();
    if (organization && m_version == vcard::Version::V3) {
        m_lines.Start("X-ABShowAs");
        m_lines.Plain("COMPANY");
        m_lines.End();
    }
}

// A phone with a label goes into a group of its own with Apple's X-ABLabel.
void CPersonVCardWriter::WritePhones(std::string_view phone) {
    int group = 0;
    ForEachLine(phone, [this, &group](std::string_view line) {
        if (line.empty())
            return;
        const PhoneLine parsed = ParsePhone(line);
        const std::string item =
            parsed.written.label.empty() ? std::string() : "item" + std::to_string(++group) + '.';
        m_head.assign(item);
        m_head.append("TEL");
        for (std::size_t i = 0; i < parsed.written.types.size(); ++i) {
            m_head.append(i == 0 ? ";TYPE=" : ",");
            m_head.append(parsed.written.types[i]);
        }
        m_lines.Start(m_head);
        // A number that starts with "tel:" keeps it behind another.
        if (StartsWithScheme(parsed.number))
            m_lines.Plain("tel:");
        m_lines.Text(parsed.number);
        m_lines.End();
        if (!item.empty()) {
            m_lines.Start(item + "X-ABLabel");
            m_lines.Text(parsed.written.label);
            m_lines.End();
        }
    });
}

// In the order of their labels, which the lines already have; the nicknames
// share one line.
void CPersonVCardWriter::WriteLabelledLines() {
    bool nicknames = false;
    for (auto it = m_labelled.rbegin(); it != m_labelled.rend(); ++it) {
        if (it->label == Label::OtherAddress)
            break;
        if (it->label == Label::Nickname) {
            if (nicknames)
                m_lines.Plain(",");
            else
                m_lines.Start(kLabelProperties[static_cast<std::size_t>(it->label)]);
            nicknames = true;
        } else if (it->label == Label::Birthday) {
            const std::optional<CContactDate> date = CContactDate::Parse(it->value);
            if (date) {
                m_lines.Start("BDAY");
                m_lines.Plain(date->Iso());
                m_lines.End();
            }
            continue;
        } else {
            m_lines.Start(kLabelProperties[static_cast<std::size_t>(it->label)]);
        }
        m_lines.Text(it->value);
        if (it->label != Label::Nickname)
            m_lines.End();
    }
    if (nicknames)
        m_lines.End();
}
