#include "PersonCard.h"

#include "CodePageFit.h"
#include "DocumentText.h"
#include "PersonFields.h"
#include "PersonLabels.h"

#include <array>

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
    for (const QChar c : text)
        if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return false;
    return true;
}

class CFitter {
public:
    CFitter(const char* kind, int number, const CContactCard& card, CImportBatch& batch)
        : m_kind(kind), m_number(number), m_card(card), m_batch(batch) {}

    CString Fit(const QString& text, bool multiLine, const char* field) {
        if (HeldAtOnce(text) || codepage::Holds(text))
            return documenttext::FromUnicode(text, multiLine);
        m_batch.transliterated.push_back(
            {EntryName(m_kind, m_number, m_card), QString::fromLatin1(field)});
        return documenttext::FromUnicode(codepage::Fit(text), multiLine);
    }

private:
    const char* m_kind;
    int m_number;
    const CContactCard& m_card;
    CImportBatch& m_batch;
};

const CPostalAddress* MainAddress(const CContactCard& card) {
    const CPostalAddress* main = card.addresses.empty() ? nullptr : &card.addresses.front();
    for (const CPostalAddress& address : card.addresses)
        if (address.preference > 0 &&
            (main->preference == 0 || address.preference < main->preference))
            main = &address;
    return main;
}

QString AddressLines(const CPostalAddress& address) {
    QStringList lines;
    for (const QString& part : {address.poBox, address.extended, address.street})
        if (!part.isEmpty())
            lines << part;
    return lines.join(QLatin1Char('\n'));
}

QString PhoneLines(const CContactCard& card) {
    QStringList lines;
    for (const CPhoneNumber& phone : card.phones) {
        // A number of several lines gives a line each; its types follow the last.
        QStringList parts;
        for (const QString& part : documenttext::Lines(phone.number))
            if (!part.trimmed().isEmpty())
                parts << part.trimmed();
        if (parts.isEmpty())
            continue;
        const QString number = parts.takeLast();
        lines << parts;
        // The types stay on the number's line.
        QStringList types;
        for (const QString& type : phone.types)
            if (const QString simple = type.simplified(); !simple.isEmpty())
                types << simple;
        lines << (types.isEmpty()
                      ? number
                      : number + QStringLiteral(" (") + types.join(QLatin1String(kTypeSeparator)) +
                            QLatin1Char(')'));
    }
    return lines.join(QLatin1Char('\n'));
}

QString NotesWithLabels(const CContactCard& card, const CPostalAddress* main) {
    QStringList lines;
    if (!card.note.isEmpty())
        lines << card.note;
    auto add = [&lines](Label label, const QStringList& values) {
        for (const QString& value : values)
            if (const QString trimmed = value.trimmed(); !trimmed.isEmpty())
                lines << QLatin1String(kLabels[static_cast<std::size_t>(label)].prefix) + trimmed;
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
    return lines.join(QLatin1Char('\n'));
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
    const CPostalAddress* main = MainAddress(card);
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
    QStringList seen; // case-folded
    for (const QString& category : card.categories) {
        CString name = fitter.Fit(category, false, "Groups");
        const std::size_t first = name.find_first_not_of(" \t");
        if (first == CString::npos)
            continue;
        name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
        const QString key = documenttext::ToUnicode(name).toCaseFolded();
        if (seen.contains(key))
            continue;
        seen << key;
        person.m_groups.push_back(std::move(name));
    }
    return person;
}

} // namespace personcard
