#include "PersonCard.h"

#include "CodePageFit.h"
#include "DocumentText.h"
#include "DocumentUtf8.h"
#include "PersonFields.h"
#include "PersonLabels.h"
#include "PlainText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace personcard {
namespace {

using personlabels::kLabels;
using personlabels::kTypeSeparator;
using personlabels::Label;

bool IsMultiLine(CString CPerson::*member) {
    return member == &CPerson::m_strAddress || member == &CPerson::m_strPhone ||
           member == &CPerson::m_strNotes;
}

const char* LabelOf(CString CPerson::*member) {
    for (const PersonField& field : kPersonFields)
        if (field.member == member)
            return field.label;
    return "";
}

// Latin-1 letters and ASCII: the common case, held without a look-up.
bool HeldAtOnce(const QString& text) {
    const auto* in = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = 0;
    // Four characters at a time while they are ASCII.
    for (std::uint64_t word; i + 4 <= size; i += 4) {
        std::memcpy(&word, in + i, sizeof word);
        if ((word & 0xFF80FF80FF80FF80) != 0)
            break;
    }
    for (; i < size; ++i)
        if (in[i] > 0xFF || (in[i] >= 0x80 && in[i] < 0xA0))
            return false;
    return true;
}

class CFitter {
public:
    CFitter(const char* kind, int number, const CContactCard& card, CImportBatch& batch)
        : m_kind(kind), m_number(number), m_card(card), m_batch(batch) {}

    CString Fit(const QString& text, bool multiLine, const char* field) {
        if (HeldAtOnce(text))
            return documenttext::FromUnicode(text, multiLine);
        // Accents written apart from their letters join them first.
        const QString composed = text.normalized(QString::NormalizationForm_C);
        if (codepage::Holds(composed))
            return documenttext::FromUnicode(composed, multiLine);
        bool transliterated = false;
        bool notStored = false;
        for (const uint c : composed.toUcs4()) {
            const auto codePoint = static_cast<char32_t>(c);
            const QString character = QString::fromUcs4(&codePoint, 1);
            if (codepage::Holds(character))
                continue;
            (codepage::Fit(character).contains(QLatin1Char('?')) ? notStored : transliterated) =
                true;
        }
        const CTransliteratedField entry{EntryName(m_kind, m_number, m_card),
                                         QString::fromLatin1(field)};
        if (transliterated)
            m_batch.transliterated.push_back(entry);
        if (notStored)
            m_batch.notStored.push_back(entry);
        return documenttext::FromUnicode(codepage::Fit(composed), multiLine);
    }

private:
    const char* m_kind;
    int m_number;
    const CContactCard& m_card;
    CImportBatch& m_batch;
};

// Adds line to text, on a line of its own after any text before it.
void AddLine(QString& text, const QString& line) {
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    text += line;
}

QString AddressLines(const CPostalAddress& address) {
    QString lines;
    for (const QString* part : {&address.poBox, &address.extended, &address.street})
        if (!part->isEmpty())
            AddLine(lines, *part);
    return lines;
}

// The lines of a number of several lines that are not blank, trimmed.
QStringList NumberLines(const QString& number) {
    QStringList parts;
    for (const QString& part : documenttext::Lines(number))
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    return parts;
}

// Printable ASCII without blanks: its own simplified form.
bool IsOneWord(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

QString PhoneLines(const CContactCard& card) {
    QString lines;
    qsizetype length = 0;
    for (const CPhoneNumber& phone : card.phones) {
        length += phone.number.size() + 4;
        for (const QString& type : phone.types)
            length += type.size() + 2;
    }
    lines.reserve(length);
    for (const CPhoneNumber& phone : card.phones) {
        // A number of several lines gives a line each; its types follow the last.
        QStringList parts;
        QStringView number = phone.number;
        if (number.contains(QLatin1Char('\n')) || number.contains(QLatin1Char('\r'))) {
            parts = NumberLines(phone.number);
            if (parts.isEmpty())
                continue;
            for (qsizetype i = 0; i + 1 < parts.size(); ++i)
                AddLine(lines, parts[i]);
            number = parts.constLast();
        } else {
            number = number.trimmed();
            if (number.isEmpty())
                continue;
        }
        if (!lines.isEmpty())
            lines += QLatin1Char('\n');
        lines += number;
        // The types stay on the number's line.
        bool first = true;
        for (const QString& type : phone.types) {
            const QString simple = IsOneWord(type) ? type : type.simplified();
            if (simple.isEmpty())
                continue;
            lines += QLatin1String(first ? " (" : kTypeSeparator);
            lines += simple;
            first = false;
        }
        if (!first)
            lines += QLatin1Char(')');
    }
    return lines;
}

QString NotesWithLabels(const CContactCard& card, const CPostalAddress* main) {
    QString lines = card.note;
    auto add = [&lines](Label label, const QStringList& values) {
        for (const QString& value : values)
            if (const QString trimmed = value.trimmed(); !trimmed.isEmpty())
                AddLine(lines,
                        QLatin1String(kLabels[static_cast<std::size_t>(label)].prefix) + trimmed);
    };
    add(Label::Email, card.emails);
    add(Label::Organization, card.organizations);
    add(Label::Title, card.titles);
    add(Label::Birthday, card.birthdays);
    add(Label::WebPage, card.webPages);
    add(Label::Nickname, card.nicknames);
    QStringList others;
    for (const CPostalAddress& address : card.addresses)
        if (&address != main && !address.IsEmpty())
            others << address.OneLine();
    add(Label::OtherAddress, others);
    return lines;
}

bool IsAscii(const CString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when the two group names are the same without regard to case.
bool SameGroup(const CString& a, const CString& b) {
    if (IsAscii(a) && IsAscii(b))
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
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

// A name for a card that has none: its organization, else its e-mail address.
QString NameOf(const CContactCard& card) {
    const QString name = card.DisplayName();
    if (!name.trimmed().isEmpty())
        return name;
    for (const QStringList* list : {&card.organizations, &card.emails})
        for (const QString& value : *list)
            if (!value.trimmed().isEmpty())
                return value;
    return {};
}

} // namespace

QString EntryName(const char* kind, int number, const CContactCard& card) {
    const QString name = card.DisplayName().simplified();
    QString entry = QStringLiteral("%1 %2").arg(QLatin1String(kind)).arg(number);
    if (!name.isEmpty())
        entry += QStringLiteral(" (%1)").arg(name.left(60));
    return entry;
}

CPerson ToPerson(const CContactCard& card, const char* kind, int number, CImportBatch& batch) {
    CFitter fitter(kind, number, card, batch);
    const CPostalAddress* main = MainAddress(card.addresses);
    const CPostalAddress none;
    const CPostalAddress& address = main ? *main : none;
    const std::array<std::pair<CString CPerson::*, QString>, 8> values{{
        {&CPerson::m_strName, NameOf(card)},
        {&CPerson::m_strAddress, AddressLines(address)},
        {&CPerson::m_strCity, address.locality},
        {&CPerson::m_strState, address.region},
        {&CPerson::m_strZip, address.postalCode},
        {&CPerson::m_strCountry, address.country},
        {&CPerson::m_strPhone, PhoneLines(card)},
        {&CPerson::m_strNotes, NotesWithLabels(card, main)},
    }};
    CPerson person;
    for (const auto& [member, text] : values)
        person.*member = fitter.Fit(text, IsMultiLine(member), LabelOf(member));
    DropAddressOfBlanks(person);
    FoldedGroups folded;
    for (const QString& category : card.categories)
        if (AddGroup(person.m_groups, fitter.Fit(category, false, "Groups"), folded))
            ++batch.trimmedGroups;
    return person;
}

void DropAddressOfBlanks(CPerson& person) {
    CString* const parts[] = {&person.m_strCity, &person.m_strState, &person.m_strZip,
                              &person.m_strCountry};
    const auto blank = [](const CString* part) { return documentutf8::Trimmed(*part).empty(); };
    if (person.m_strAddress.empty() && std::all_of(std::begin(parts), std::end(parts), blank))
        for (CString* part : parts)
            part->clear();
}

bool AddGroup(CStringList& groups, CString name, FoldedGroups& folded) {
    const std::string_view trimmed = plaintext::TrimmedOfBlanks(name);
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

} // namespace personcard
