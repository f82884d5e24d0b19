#include "PersonVCardWriter.h"

#include "ContactDate.h"
#include "DocumentUtf8.h"
#include "WhiteSpace.h"

#include <optional>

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

// "a, b-2, c": the types of a phone line as the import writes them.
bool IsTypeList(std::string_view types) {
    const std::string_view separator(personlabels::kTypeSeparator);
    std::size_t i = 0;
    for (;;) {
        const std::size_t start = i;
        while (i < types.size() && ((types[i] >= 'a' && types[i] <= 'z') ||
                                    (types[i] >= '0' && types[i] <= '9') || types[i] == '-'))
            ++i;
        if (i == start)
            return false;
        if (i == types.size())
            return true;
        if (types.substr(i, separator.size()) != separator)
            return false;
        i += separator.size();
    }
}

struct PhoneLine {
    std::string_view number;
    std::string_view types; // "home, fax", or empty
};

// "NUMBER (TYPES)" as the import writes it, else the whole line is the number.
PhoneLine ParsePhone(std::string_view line) {
    const std::size_t open = line.rfind(" (");
    if (open == kNone || open == 0 || line.back() != ')' || IsUnicodeSpace(line[open - 1]))
        return {line, {}};
    const std::string_view types = line.substr(open + 2, line.size() - open - 3);
    if (!IsTypeList(types))
        return {line, {}};
    return {line.substr(0, open), types};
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
    WriteName(person.m_strName);

    // An address of blanks alone is none; without it, other addresses stay in the note.
    const bool hasMainAddress = !person.m_strAddress.empty() || HasText(person.m_strCity) ||
                                HasText(person.m_strState) || HasText(person.m_strZip) ||
                                HasText(person.m_strCountry);
    const std::string_view notes(person.m_strNotes);
    const std::string_view note = notes.substr(0, SplitNotes(notes, hasMainAddress));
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
    if (m_version == vcard::Version::V4)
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

// FN is the name; N is "Family, Given" when the name has a comma, else the
// last word is the family name.
void CPersonVCardWriter::WriteName(std::string_view name) {
    m_lines.Start("FN");
    m_lines.Text(name);
    m_lines.End();
    std::string_view family;
    std::string_view given;
    if (const std::size_t comma = name.find(','); comma != kNone) {
        family = TrimmedOfUnicodeSpace(name.substr(0, comma));
        given = TrimmedOfUnicodeSpace(name.substr(comma + 1));
    } else {
        const std::string_view trimmed = TrimmedOfUnicodeSpace(name);
        const std::size_t space = trimmed.rfind(' ');
        family = space == kNone ? trimmed : trimmed.substr(space + 1);
        if (space != kNone)
            given = TrimmedOfUnicodeSpace(trimmed.substr(0, space));
    }
    m_lines.Start("N");
    m_lines.Text(family);
    m_lines.Plain(";");
    m_lines.Text(given);
    m_lines.Plain(";;;");
    m_lines.End();
}

void CPersonVCardWriter::WritePhones(std::string_view phone) {
    ForEachLine(phone, [this](std::string_view line) {
        if (line.empty())
            return;
        const PhoneLine parsed = ParsePhone(line);
        m_head.assign("TEL");
        if (!parsed.types.empty()) {
            m_head.append(";TYPE=");
            for (const char c : parsed.types)
                if (c != ' ')
                    m_head.push_back(c);
        }
        m_lines.Start(m_head);
        // A number that starts with "tel:" keeps it behind another.
        if (StartsWithScheme(parsed.number))
            m_lines.Plain("tel:");
        m_lines.Text(parsed.number);
        m_lines.End();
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
            // A birthday that is no date stays in the notes alone.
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
