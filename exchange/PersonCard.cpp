#include "PersonCard.h"

#include "AsciiCase.h"
#include "CodePageFit.h"
#include "ContactDate.h"
#include "DocumentText.h"
#include "PersonFields.h"
#include "PersonLabels.h"
#include "PhoneWords.h"
#include "Utf8Unicode.h"
#include "WhiteSpace.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace personcard {
namespace {

using personlabels::kLabels;
using personlabels::kTypeSeparator;
using personlabels::Label;
using utf8text::IsBlank;
using utf8text::Trimmed;

const char* LabelOf(CString CPerson::*member) {
    for (const PersonField& field : kPersonFields)
        if (field.member == member)
            return field.label;
    return "";
}

// Whether the character, which the code page lacks, is stored as '?' for want
// of a transliteration: asked of ICU once for each character and thread.
bool BecomesQuestionMark(char32_t codePoint) {
    thread_local std::unordered_map<char32_t, bool> known;
    const auto [found, isNew] = known.try_emplace(codePoint, false);
    if (isNew)
        found->second = codepage::Fit(QString::fromUcs4(&codePoint, 1)).contains(QLatin1Char('?'));
    return found->second;
}

// Each field's text into the person's bytes, and an account of the fields
// whose text the code page cannot hold.
class CFitter {
public:
    CFitter(const char* kind, int number, const CContactCard& card, CImportBatch& batch)
        : m_kind(kind), m_number(number), m_card(card), m_batch(batch) {}

    // The text as it stands, its accents joined to their letters; false, with
    // out partly written, when the code page lacks some of its characters.
    static bool FitStraight(std::string_view text, bool multiLine, CString& out) {
        if (utf8text::AssignCp1252(text, multiLine, out))
            return true;
        // Accents written apart from their letters join them first.
        const QString composed = utf8text::ToUnicode(text).normalized(QString::NormalizationForm_C);
        if (!codepage::Holds(composed))
            return false;
        out = documenttext::FromUnicode(composed, multiLine);
        return true;
    }

    void Fit(std::string_view text, bool multiLine, const char* field, CString& out) {
        if (FitStraight(text, multiLine, out))
            return;
        const QString composed = utf8text::ToUnicode(text).normalized(QString::NormalizationForm_C);
        bool transliterated = false;
        bool notStored = false;
        for (const uint c : composed.toUcs4()) {
            const auto codePoint = static_cast<char32_t>(c);
            if (codepage::Holds(QString::fromUcs4(&codePoint, 1)))
                continue;
            (BecomesQuestionMark(codePoint) ? notStored : transliterated) = true;
        }
        const CTransliteratedField entry = Entry(field);
        if (transliterated)
            m_batch.transliterated.push_back(entry);
        if (notStored)
            m_batch.notStored.push_back(entry);
        out = documenttext::FromUnicode(codepage::Fit(composed), multiLine);
    }

    // A name the code page cannot hold, as its reading: counted as
    // transliterated, however much of it the code page holds.
    void FitReading(std::string_view reading, CString& out) {
        if (FitStraight(reading, false, out))
            m_batch.transliterated.push_back(Entry(LabelOf(&CPerson::m_strName)));
        else
            Fit(reading, false, LabelOf(&CPerson::m_strName), out);
    }

    void Fit(std::string_view text, CString CPerson::*member, CPerson& person) {
        const bool multiLine = member == &CPerson::m_strAddress || member == &CPerson::m_strPhone ||
                               member == &CPerson::m_strNotes;
        Fit(text, multiLine, LabelOf(member), person.*member);
    }

private:
    CTransliteratedField Entry(const char* field) const {
        return {EntryName(m_kind, m_number, m_card), QString::fromLatin1(field)};
    }

    const char* m_kind;
    int m_number;
    const CContactCard& m_card;
    CImportBatch& m_batch;
};

// Adds line to text, on a line of its own after any text before it.
void AddLine(std::string& text, std::string_view line) {
    if (!text.empty())
        text += '\n';
    text += line;
}

// The address a person keeps: the one of the lowest preference given, else
// the first; none when there is no address.
const CPostalAddress* MainAddress(const std::vector<CPostalAddress>& addresses) {
    const CPostalAddress* main = addresses.empty() ? nullptr : &addresses.front();
    for (const CPostalAddress& address : addresses)
        if (address.preference > 0 &&
            (main->preference == 0 || address.preference < main->preference))
            main = &address;
    return main;
}

std::string_view AddressLines(const CPostalAddress& address, std::string& room) {
    if (address.poBox.empty() && address.extended.empty())
        return address.street;
    room.clear();
    for (const std::string* part : {&address.poBox, &address.extended, &address.street})
        if (!part->empty())
            AddLine(room, *part);
    return room;
}

// A name for a card that has none, as phones list such contacts: its
// organization, else its e-mail address, else its phone number.
std::string_view NameOf(const CContactCard& card, std::string& room) {
    if (!IsBlank(card.formattedName))
        return card.formattedName;
    room = card.DisplayName();
    if (!IsBlank(room))
        return room;
    for (const Utf8List* list : {&card.organizations, &card.emails})
        for (const std::string& value : *list)
            if (!IsBlank(value))
                return value;
    for (const CPhoneNumber& phone : card.phones) {
        // The first line of a number of several.
        const std::string_view number = Trimmed(phone.number);
        if (!number.empty())
            return Trimmed(number.substr(0, number.find_first_of("\r\n")));
    }
    return {};
}

// The reading of the card's name, where it has readings of its name parts:
// each part of N as its reading or, without one, as it is, the family name
// first where the name puts it first; empty without readings.
std::string Reading(const CContactCard& card, std::string_view name) {
    if (IsBlank(card.phoneticFamily) && IsBlank(card.phoneticGiven) &&
        IsBlank(card.phoneticAdditional))
        return {};
    const auto part = [](const std::string& reading, const std::string& written) {
        return IsBlank(reading) ? Trimmed(written) : Trimmed(reading);
    };
    std::string reading;
    const auto add = [&reading](std::string_view text) {
        if (text.empty())
            return;
        if (!reading.empty())
            reading += ' ';
        reading += text;
    };
    const std::string_view family = part(card.phoneticFamily, card.family);
    const std::string_view written = Trimmed(card.family);
    const bool familyFirst = !written.empty() && Trimmed(name).starts_with(written);
    if (familyFirst)
        add(family);
    add(part(card.phoneticGiven, card.given));
    add(part(card.phoneticAdditional, card.additional));
    if (!familyFirst)
        add(family);
    return reading;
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
        begin = end + (number.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

// The phones in the order they are listed: the preferred first.
std::vector<const CPhoneNumber*> PhoneOrder(const CContactCard& card) {
    std::vector<const CPhoneNumber*> order;
    order.reserve(card.phones.size());
    bool preferred = false;
    for (const CPhoneNumber& phone : card.phones) {
        order.push_back(&phone);
        preferred = preferred || phone.preference > 0;
    }
    if (preferred)
        std::stable_sort(
            order.begin(), order.end(), [](const CPhoneNumber* a, const CPhoneNumber* b) {
                return a->preference > 0 && (b->preference == 0 || a->preference < b->preference);
            });
    return order;
}

std::string_view PhoneLines(const CContactCard& card, std::string& lines) {
    lines.clear();
    std::vector<std::string_view> parts;
    for (const CPhoneNumber* listed : PhoneOrder(card)) {
        const CPhoneNumber& phone = *listed;
        // A number of several lines gives a line each; its types follow the last.
        std::string_view number = phone.number;
        if (number.find_first_of("\r\n") != std::string_view::npos) {
            NumberLines(number, parts);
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
        // The types and label stay on the number's line, in words.
        bool first = true;
        for (const std::string& word : phonewords::WordsOf(phone)) {
            lines += first ? " (" : kTypeSeparator;
            lines += word;
            first = false;
        }
        if (!first)
            lines += ')';
    }
    return lines;
}

std::string_view NotesWithLabels(const CContactCard& card, const CPostalAddress* main,
                                 std::string& lines) {
    const auto none = [](const Utf8List* list) { return list->empty(); };
    const Utf8List* labelled[] = {&card.emails,    &card.organizations, &card.titles,
                                  &card.birthdays, &card.webPages,      &card.nicknames};
    if (std::all_of(std::begin(labelled), std::end(labelled), none) && card.addresses.size() <= 1)
        return card.note;
    lines = card.note;
    auto add = [&lines](Label label, std::string_view value) {
        if (const std::string_view trimmed = Trimmed(value); !trimmed.empty()) {
            AddLine(lines, kLabels[static_cast<std::size_t>(label)].prefix);
            lines += trimmed;
        }
    };
    const std::pair<Label, const Utf8List*> lists[] = {
        {Label::Email, &card.emails},     {Label::Organization, &card.organizations},
        {Label::Title, &card.titles},     {Label::Birthday, &card.birthdays},
        {Label::WebPage, &card.webPages}, {Label::Nickname, &card.nicknames},
    };
    for (const auto& [label, values] : lists)
        for (const std::string& value : *values)
            if (label == Label::Birthday)
                add(label, CContactDate::Normalised(value));
            else
                add(label, value);
    for (const CPostalAddress& address : card.addresses)
        if (&address != main && !address.IsEmpty())
            add(Label::OtherAddress, address.OneLine());
    return lines;
}

// An address of blanks alone is none, as the export has it: a person whose
// address field is empty keeps no city, state, ZIP or country of blanks.
void DropAddressOfBlanks(CPerson& person) {
    CString* const parts[] = {&person.m_strCity, &person.m_strState, &person.m_strZip,
                              &person.m_strCountry};
    const auto blank = [](const CString* part) { return TrimmedOfUnicodeSpace(*part).empty(); };
    if (person.m_strAddress.empty() && std::all_of(std::begin(parts), std::end(parts), blank))
        for (CString* part : parts)
            part->clear();
}

bool IsAscii(const CString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// True when the two group names are the same without regard to case.
bool SameGroup(const CString& a, const CString& b) {
    if (IsAscii(a) && IsAscii(b))
        return EqualsIgnoringAsciiCase(a, b);
    return documenttext::ToUnicode(a).toCaseFolded() == documenttext::ToUnicode(b).toCaseFolded();
}

// The group name as SameGroup compares it.
CString Folded(const CString& name) {
    if (!IsAscii(name))
        return documenttext::ToUnicode(name).toCaseFolded().toStdString();
    CString folded = name;
    for (char& c : folded)
        c = AsciiLower(c);
    return folded;
}

// The names of a person's groups folded to one case, once they are many.
using FoldedGroups = std::unordered_set<CString>;

// Adds a group of the person's, trimmed of blanks and tabs, unless it is blank
// or equal to one of groups without regard to case; folded is kept from one
// group of the person's to the next. True when the name was trimmed.
bool AddGroup(CStringList& groups, CString name, FoldedGroups& folded) {
    const std::string_view trimmed = TrimmedOfBlanks(name);
    if (trimmed.empty())
        return false;
    const bool wasTrimmed = trimmed.size() < name.size();
    if (wasTrimmed)
        name = CString(trimmed);
    // A few are compared one by one; more go into folded, each once.
    constexpr std::size_t kFew = 8;
    if (groups.size() < kFew) {
        const auto same = [&name](const CString& group) { return SameGroup(group, name); };
        if (std::none_of(groups.begin(), groups.end(), same))
            groups.push_back(std::move(name));
        return wasTrimmed;
    }
    if (folded.empty())
        for (const CString& group : groups)
            folded.insert(Folded(group));
    if (folded.insert(Folded(name)).second)
        groups.push_back(std::move(name));
    return wasTrimmed;
}

} // namespace

QString EntryName(const char* kind, int number, const CContactCard& card) {
    const QString name = utf8text::ToUnicode(card.DisplayName()).simplified();
    QString entry = QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(number);
    if (!name.isEmpty())
        entry += QStringLiteral(" (%1)").arg(name.left(60));
    return entry;
}

void ToPerson(const CContactCard& card, const char* kind, int number, CImportBatch& batch,
              CPerson& person, std::string& room) {
    CFitter fitter(kind, number, card, batch);
    const std::string_view fullName = NameOf(card, room);
    if (!CFitter::FitStraight(fullName, false, person.m_strName)) {
        // A name in a script the code page lacks is better read than transliterated.
        const std::string reading =
            IsBlank(card.DisplayName()) ? std::string() : Reading(card, fullName);
        if (reading.empty())
            fitter.Fit(fullName, &CPerson::m_strName, person);
        else
            fitter.FitReading(reading, person.m_strName);
    }
    const CPostalAddress* main = MainAddress(card.addresses);
    if (main) {
        fitter.Fit(AddressLines(*main, room), &CPerson::m_strAddress, person);
        fitter.Fit(main->locality, &CPerson::m_strCity, person);
        fitter.Fit(main->region, &CPerson::m_strState, person);
        fitter.Fit(main->postalCode, &CPerson::m_strZip, person);
        fitter.Fit(main->country, &CPerson::m_strCountry, person);
    }
    DropAddressOfBlanks(person);
    fitter.Fit(PhoneLines(card, room), &CPerson::m_strPhone, person);
    fitter.Fit(NotesWithLabels(card, main, room), &CPerson::m_strNotes, person);
    person.m_groups.reserve(card.categories.size());
    FoldedGroups folded;
    for (const std::string& category : card.categories) {
        CString name;
        fitter.Fit(category, false, "Groups", name);
        if (AddGroup(person.m_groups, std::move(name), folded))
            ++batch.trimmedGroups;
    }
}

CString GroupName(const CContactCard& card, const char* kind, int number, CImportBatch& batch) {
    CFitter fitter(kind, number, card, batch);
    CString name;
    fitter.Fit(card.DisplayName(), false, "Groups", name);
    return CString(TrimmedOfBlanks(name));
}

bool HasNoName(const CPerson& person) {
    return TrimmedOfBlanks(person.m_strName).empty();
}

} // namespace personcard
