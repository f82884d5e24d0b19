/*
 * Reads contacts from delimited text: each row after the header becomes a contact card that is
 * handed to the caller's function. The CCsvFile constructor settles the encoding, the delimiter
 * and the header, and a header with no name column sets a refusal, which callers check before
 * reading rows. The header is turned into a CRowReader, which maps each column to a role and, for
 * addresses, phones, dates and events, to a slot that ties related columns together. ReadPiece
 * copies that reader and, for each row found, calls Take, then IsBlank and IsOverlong, then Fill,
 * before passing the card on. PieceStarts suggests offsets at which a large file can be cut, and
 * ReadPiece reports whether its piece really ended at a row. What no card field takes goes into
 * the note as "Header: value" lines.
 */
#include "CsvContacts.h"

#include "ContactDate.h"
#include "CsvTable.h"
#include "PersonFields.h"
#include "TextBytes.h"
#include "Utf8Unicode.h"
#include "ValueLimits.h"
#include "WhiteSpace.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

namespace csvcontacts {
namespace {

// What Fill does with a column's value. Headers that match no table or pattern have no role at
// all; their values go to the note as Role::Line values do, whereas Ignored drops them.
enum class Role {
    FullName,
    DisplayName, // the name only when there is no first and last name
    Given,
    Middle,
    Family,
    Prefix,
    Suffix,
    Nickname,
    Street,
    PoBox,
    Extended,
    City,
    State,
    Zip,
    Country,
    AddressLabel,
    Phone,
    PhoneLabel,
    Email,
    Organization,
    Title,
    Birthday,
    WebPage,
    Notes,
    Groups,     // split on " ::: "
    Categories, // split on ';'
    Line,       // a line of the notes, "Header: value", unless a default
    DateLine,   // a line of the notes with the date in ISO 8601
    // DateYear, DateMonth and DateDay must stay next to each other in this order: Fill subtracts
    // DateYear from the role to get index 0, 1 or 2, and AddDate passes those on as year, month
    // and day.
    DateYear,   // a date's parts in columns of their own
    DateMonth,
    DateDay,
    EventLabel, // Google's events: "Anniversary", and a date
    EventValue,
    EmailDisplayName,
    Ignored,
};

// What a header means, before the reader of rows is set up. Columns with equal slots belong
// together: "Address 2 - Street" and "Address 2 - City" both get "google address 2" and so fill
// one address.
struct Column {
    Role role;
    QString slot;  // which address or phone the column belongs to
    // The constructor of CRowReader splits this on a comma followed by a blank, so "home, fax"
    // gives two types; without the blank it would stay one.
    QString types; // a phone's types, comma-separated
};

using ColumnTable = std::map<QString, Column>;

// German Outlook's names of the columns the English ones have, other than
// those of the home and business address.
void AddGermanOutlookColumns(ColumnTable& table) {
    // The same slot as the English "other" address gets in FixedColumns. The three street columns
    // share it too, and Fill joins their values as lines of one street.
    const QString other = QStringLiteral("other");
    const std::pair<const char*, Role> otherAddress[] = {
        {"weitere straße", Role::Street},    {"weitere straße 2", Role::Street},
        {"weitere straße 3", Role::Street},  {"weiterer ort", Role::City},
        {"weitere stadt", Role::City},       {"weiteres/r bundesland/kanton", Role::State},
        {"weitere postleitzahl", Role::Zip}, {"weiteres/r land/region", Role::Country},
        {"weiteres postfach", Role::PoBox},
    };
    // Keys must be in lower case, since ColumnFor lowers the header before it looks it up;
    // fromUtf8 is needed for names such as "weitere straße".
    for (const auto& [name, role] : otherAddress)
        table[QString::fromUtf8(name)] = {role, other, {}};
    const std::pair<const char*, const char*> phones[] = {
        {"telefon privat 2", "home"}, {"telefon geschäftlich 2", "work"},
        {"fax privat", "home, fax"},  {"fax geschäftlich", "work, fax"},
        {"weiteres fax", "fax"},      {"weiteres telefon", ""},
        {"autotelefon", "car"},       {"haupttelefon", "pref"},
    };
    for (const auto& [name, types] : phones)
        table[QString::fromUtf8(name)] = {Role::Phone, {}, QString::fromLatin1(types)};
    // Outlook writes "E-Mail 2: Adresse"; some versions "E-Mail 2-Adresse".
    for (const char* number : {"2", "3"}) {
        // Gives "e-mail 2" and "e-mail 3", the slots of the English columns. Address and display
        // name must share a slot, because Fill compares the display name with the address found in
        // the same slot.
        const QString slot = QStringLiteral("e-mail ") + QLatin1String(number);
        for (const char* separator : {": ", "-"}) {
            const QString prefix = slot + QLatin1String(separator);
            table[prefix + QStringLiteral("adresse")] = {Role::Email, slot, {}};
            // DefaultsOf lists both spellings of this header with the value "smtp". A spelling
            // added here but not there would put a line such as "E-Mail 2: Typ: SMTP" into the
            // note of each person with a second address.
            table[prefix + QStringLiteral("typ")] = {Role::Line, {}, {}};
        }
        table[slot + QStringLiteral(": angezeigter name")] = {Role::EmailDisplayName, slot, {}};
    }
    table[QStringLiteral("webseite")] = {Role::WebPage, {}, {}};
}

// Headers of fixed name from every dialect, in lower case.
ColumnTable FixedColumns() {
    // "title" is a prefix to the name here, such as "Dr."; the title of a job comes from "job
    // title", "organization title" or "position". The assignments further down replace an entry of
    // the same key.
    ColumnTable table{
        {QStringLiteral("name"), {Role::FullName, {}, {}}},
        {QStringLiteral("display name"), {Role::DisplayName, {}, {}}},
        {QStringLiteral("first name"), {Role::Given, {}, {}}},
        {QStringLiteral("given name"), {Role::Given, {}, {}}},
        {QStringLiteral("vorname"), {Role::Given, {}, {}}},
        {QStringLiteral("middle name"), {Role::Middle, {}, {}}},
        {QStringLiteral("additional name"), {Role::Middle, {}, {}}},
        {QStringLiteral("weitere vornamen"), {Role::Middle, {}, {}}},
        {QStringLiteral("last name"), {Role::Family, {}, {}}},
        {QStringLiteral("family name"), {Role::Family, {}, {}}},
        {QStringLiteral("nachname"), {Role::Family, {}, {}}},
        {QStringLiteral("name prefix"), {Role::Prefix, {}, {}}},
        {QStringLiteral("title"), {Role::Prefix, {}, {}}},
        {QStringLiteral("anrede"), {Role::Prefix, {}, {}}},
        {QStringLiteral("name suffix"), {Role::Suffix, {}, {}}},
        {QStringLiteral("suffix"), {Role::Suffix, {}, {}}},
        {QStringLiteral("nickname"), {Role::Nickname, {}, {}}},
        {QStringLiteral("notes"), {Role::Notes, {}, {}}},
        {QStringLiteral("notizen"), {Role::Notes, {}, {}}},
        {QStringLiteral("labels"), {Role::Groups, {}, {}}},
        {QStringLiteral("group membership"), {Role::Groups, {}, {}}},
        {QStringLiteral("categories"), {Role::Categories, {}, {}}},
        {QStringLiteral("kategorien"), {Role::Categories, {}, {}}},
        {QStringLiteral("company"), {Role::Organization, {}, {}}},
        {QStringLiteral("organization"), {Role::Organization, {}, {}}},
        {QStringLiteral("organization name"), {Role::Organization, {}, {}}},
        {QStringLiteral("firma"), {Role::Organization, {}, {}}},
        {QStringLiteral("job title"), {Role::Title, {}, {}}},
        {QStringLiteral("organization title"), {Role::Title, {}, {}}},
        {QStringLiteral("position"), {Role::Title, {}, {}}},
        {QStringLiteral("birthday"), {Role::Birthday, {}, {}}},
        {QStringLiteral("geburtstag"), {Role::Birthday, {}, {}}},
        {QStringLiteral("web page"), {Role::WebPage, {}, {}}},
        {QStringLiteral("web page 1"), {Role::WebPage, {}, {}}},
        {QStringLiteral("web page 2"), {Role::WebPage, {}, {}}},
        {QStringLiteral("e-mail address"), {Role::Email, QStringLiteral("e-mail 1"), {}}},
        {QStringLiteral("e-mail 2 address"), {Role::Email, QStringLiteral("e-mail 2"), {}}},
        {QStringLiteral("e-mail 3 address"), {Role::Email, QStringLiteral("e-mail 3"), {}}},
        {QStringLiteral("primary email"), {Role::Email, {}, {}}},
        {QStringLiteral("secondary email"), {Role::Email, {}, {}}},
        {QStringLiteral("e-mail-adresse"), {Role::Email, QStringLiteral("e-mail 1"), {}}},
        {QStringLiteral("home phone"), {Role::Phone, {}, QStringLiteral("home")}},
        {QStringLiteral("home phone 2"), {Role::Phone, {}, QStringLiteral("home")}},
        {QStringLiteral("business phone"), {Role::Phone, {}, QStringLiteral("work")}},
        {QStringLiteral("business phone 2"), {Role::Phone, {}, QStringLiteral("work")}},
        {QStringLiteral("work phone"), {Role::Phone, {}, QStringLiteral("work")}},
        {QStringLiteral("mobile phone"), {Role::Phone, {}, QStringLiteral("cell")}},
        {QStringLiteral("mobile number"), {Role::Phone, {}, QStringLiteral("cell")}},
        {QStringLiteral("other phone"), {Role::Phone, {}, {}}},
        {QStringLiteral("primary phone"), {Role::Phone, {}, QStringLiteral("pref")}},
        {QStringLiteral("home fax"), {Role::Phone, {}, QStringLiteral("home, fax")}},
        {QStringLiteral("business fax"), {Role::Phone, {}, QStringLiteral("work, fax")}},
        {QStringLiteral("other fax"), {Role::Phone, {}, QStringLiteral("fax")}},
        {QStringLiteral("fax number"), {Role::Phone, {}, QStringLiteral("fax")}},
        {QStringLiteral("pager"), {Role::Phone, {}, QStringLiteral("pager")}},
        {QStringLiteral("pager number"), {Role::Phone, {}, QStringLiteral("pager")}},
        {QStringLiteral("car phone"), {Role::Phone, {}, QStringLiteral("car")}},
        {QStringLiteral("telefon privat"), {Role::Phone, {}, QStringLiteral("home")}},
        {QStringLiteral("telefon geschäftlich"), {Role::Phone, {}, QStringLiteral("work")}},
        {QStringLiteral("mobiltelefon"), {Role::Phone, {}, QStringLiteral("cell")}},
        {QStringLiteral("file as"), {Role::Ignored, {}, {}}},
        {QStringLiteral("e-mail display name"),
         {Role::EmailDisplayName, QStringLiteral("e-mail 1"), {}}},
        {QStringLiteral("e-mail 2 display name"),
         {Role::EmailDisplayName, QStringLiteral("e-mail 2"), {}}},
        {QStringLiteral("e-mail 3 display name"),
         {Role::EmailDisplayName, QStringLiteral("e-mail 3"), {}}},
        {QStringLiteral("e-mail: angezeigter name"),
         {Role::EmailDisplayName, QStringLiteral("e-mail 1"), {}}},
    };
    // Outlook's anniversary.
    for (const char* name : {"anniversary", "jahrestag"})
        table[QString::fromUtf8(name)] = {Role::DateLine, {}, {}};
    // Thunderbird's birthday and anniversary.
    for (const char* date : {"birth", "anniversary"}) {
        // Makes "birth year", "birth month" and "birth day", which are apart from the single
        // column "birthday". The reader looks the slot "birth" up by this name to tell a birthday
        // from an anniversary, so the two must be changed together.
        const QString slot = QString::fromLatin1(date);
        table[slot + QStringLiteral(" year")] = {Role::DateYear, slot, {}};
        table[slot + QStringLiteral(" month")] = {Role::DateMonth, slot, {}};
        table[slot + QStringLiteral(" day")] = {Role::DateDay, slot, {}};
    }
    // Outlook's columns that hold a default where nothing was entered (DefaultsOf).
    for (const char* name : {"gender", "geschlecht", "priority", "priorität", "sensitivity",
                             "sensibilität", "vertraulichkeit", "private", "privat", "e-mail type",
                             "e-mail 2 type", "e-mail 3 type", "e-mail-typ"})
        table[QString::fromUtf8(name)] = {Role::Line, {}, {}};
    // Our own export: its address parts are one address.
    const QString own = QStringLiteral("own");
    // The slot "own" does more than join the address parts: ReadColumn::isOwn is derived from it,
    // which makes Fill read the phone field line by line and keep group labels it drops from other
    // files.
    table[QStringLiteral("address")] = {Role::Street, own, {}};
    table[QStringLiteral("city")] = {Role::City, own, {}};
    table[QStringLiteral("state")] = {Role::State, own, {}};
    table[QStringLiteral("zip")] = {Role::Zip, own, {}};
    table[QStringLiteral("country")] = {Role::Country, own, {}};
    table[QStringLiteral("phone")] = {Role::Phone, own, {}};
    // Its groups are the persons' own, "* myContacts" and "* My Contacts" too.
    table[QStringLiteral("groups")] = {Role::Groups, own, {}};
    // Outlook's home, business and other addresses; Thunderbird's home and work.
    for (const char* place : {"home", "business", "other", "work"}) {
        // The place serves both as the beginning of the header and as the slot, so "home street",
        // "home address 2" and "home city" fill one address. "home" is also looked up by name to
        // mark the person's preferred address.
        const QString slot = QString::fromLatin1(place);
        const std::pair<const char*, Role> parts[] = {
            {" street", Role::Street},        {" street 2", Role::Street},
            {" street 3", Role::Street},      {" address", Role::Street},
            {" address 2", Role::Street},     {" city", Role::City},
            {" state", Role::State},          {" postal code", Role::Zip},
            {" zipcode", Role::Zip},          {" country/region", Role::Country},
            {" country", Role::Country},      {" po box", Role::PoBox},
            {" address po box", Role::PoBox},
        };
        for (const auto& [suffix, role] : parts)
            table[slot + QLatin1String(suffix)] = {role, slot, {}};
    }
    // Outlook's German headers.
    const std::pair<const char*, const char*> german[] = {{"privat", "home"},
                                                          {"geschäftlich", "business"}};
    // The German place names lead to the English slots, so "Straße privat" and "Ort privat" fill
    // the slot "home" and are preferred as the English home address is.
    for (const auto& [place, slotName] : german) {
        const QString slot = QString::fromLatin1(slotName);
        // Here the place comes last, "ort privat", and a street's number follows the place:
        // "straße privat 2". That is why the number is added to the whole header below and not to
        // the name of the part.
        const QString suffix = QLatin1Char(' ') + QString::fromUtf8(place);
        const std::pair<const char*, Role> parts[] = {
            {"straße", Role::Street},    {"ort", Role::City},
            {"postleitzahl", Role::Zip}, {"bundesland/kanton", Role::State},
            {"region", Role::State},     {"land/region", Role::Country},
            {"postfach", Role::PoBox},
        };
        for (const auto& [name, role] : parts) {
            const QString header = QString::fromUtf8(name) + suffix;
            table[header] = {role, slot, {}};
            for (const char* number : {" 2", " 3"})
                if (role == Role::Street)
                    table[header + QLatin1String(number)] = {role, slot, {}};
        }
    }
    AddGermanOutlookColumns(table);
    return table;
}

// The values Outlook writes into a column of its own where nothing was
// entered; in lower case.
Utf8List DefaultsOf(const QString& column) {
    // Built once, on the first call, and only read afterwards. Keys are spelled as in the tables
    // of columns: trimmed and in lower case.
    static const std::map<QString, Utf8List> defaults = [] {
        std::map<QString, Utf8List> table;
        // A birthday is put into the card as it is written, so without these values a person with
        // no birthday entered would get "0/0/00" as one.
        const Utf8List noDate{"0/0/00", "0.0.00"};
        for (const char* name : {"birthday", "geburtstag", "anniversary", "jahrestag"})
            table[QString::fromUtf8(name)] = noDate;
        for (const char* name : {"gender", "geschlecht"})
            table[QString::fromUtf8(name)] = {"unspecified", "nicht angegeben"};
        for (const char* name :
             {"priority", "priorität", "sensitivity", "sensibilität", "vertraulichkeit"})
            table[QString::fromUtf8(name)] = {"normal"};
        for (const char* name : {"private", "privat"})
            table[QString::fromUtf8(name)] = {"false", "aus"};
        for (const char* name : {"e-mail type", "e-mail 2 type", "e-mail 3 type", "e-mail-typ",
                                 "e-mail 2: typ", "e-mail 3: typ", "e-mail 2-typ", "e-mail 3-typ"})
            table[QString::fromUtf8(name)] = {"smtp"};
        return table;
    }();
    // A column without defaults gets an empty list, for which ReadColumn::IsDefault answers false
    // at once.
    const auto it = defaults.find(column);
    return it == defaults.end() ? Utf8List{} : it->second;
}

// Google's numbered columns: "Phone 1 - Value", "Address 2 - City".
std::optional<Column> NumberedColumn(const QString& header) {
    // Expects the header in lower case, as ColumnFor passes it. "phone 1 - value" is captured as
    // "phone", "1" and "value"; a header of another shape gives no column here and is treated as
    // unknown.
    static const QRegularExpression numbered(
        QStringLiteral("^(phone|address|e-mail|website|organization|event) (\\d+) - (.+)$"));
    const QRegularExpressionMatch match = numbered.match(header);
    if (!match.hasMatch())
        return std::nullopt;
    const QString kind = match.captured(1);
    // Kind and number make the slot, so "phone 1 - label" and "phone 1 - value" meet in "google
    // phone 1", while "address 1" and "phone 1" stay apart.
    const QString slot = QStringLiteral("google ") + kind + QLatin1Char(' ') + match.captured(2);
    const QString part = match.captured(3);
    // The column naming a value's kind can be headed "label" or "type"; both are taken.
    const bool isLabel = part == QLatin1String("label") || part == QLatin1String("type");
    if (kind == QLatin1String("phone"))
        return Column{isLabel ? Role::PhoneLabel : Role::Phone, slot, {}};
    if (kind == QLatin1String("e-mail"))
        return Column{part == QLatin1String("value") ? Role::Email : Role::Ignored, slot, {}};
    if (kind == QLatin1String("event"))
        return Column{isLabel ? Role::EventLabel
                              : (part == QLatin1String("value") ? Role::EventValue : Role::Ignored),
                      slot,
                      {}};
    if (kind == QLatin1String("website"))
        return Column{part == QLatin1String("value") ? Role::WebPage : Role::Ignored, slot, {}};
    if (kind == QLatin1String("organization")) {
        if (part == QLatin1String("name"))
            return Column{Role::Organization, slot, {}};
        return Column{part == QLatin1String("title") ? Role::Title : Role::Ignored, slot, {}};
    }
    const std::pair<const char*, Role> parts[] = {
        {"street", Role::Street},
        {"city", Role::City},
        {"po box", Role::PoBox},
        {"region", Role::State},
        {"postal code", Role::Zip},
        {"country", Role::Country},
        {"extended address", Role::Extended},
        {"label", Role::AddressLabel},
        {"type", Role::AddressLabel},
    };
    for (const auto& [name, role] : parts)
        if (part == QLatin1String(name))
            return Column{role, slot, {}};
    // A part not in the list is known but not wanted. Returning no column instead would make it an
    // unknown header, and its value would be repeated in the note.
    return Column{Role::Ignored, slot, {}};
}

std::optional<Column> ColumnFor(const QString& header) {
    // The fixed names are tried first, then the numbered pattern. No result is not an error: the
    // column's values become lines of the note under its header.
    static const ColumnTable fixed = FixedColumns();
    const QString key = header.trimmed().toLower();
    if (const auto it = fixed.find(key); it != fixed.end())
        return it->second;
    return NumberedColumn(key);
}

// The roles that can make a file acceptable: HasNameColumn looks for one of them, and the file is
// refused without. A middle name, a nickname or an organization alone is not enough.
bool IsNameRole(Role role) {
    return role == Role::FullName || role == Role::DisplayName || role == Role::Given ||
           role == Role::Family;
}

// Hands each part of the value between separators, without blanks and tabs
// around it, to take unless it is empty; other white space, such as a
// no-break space, is part of the text.
template <typename Take>
void ForEachValue(std::string_view value, std::string_view separator, Take&& take) {
    // With ";" the value "a; ;b;" hands over "a" and "b": the blank part and the empty one after
    // the last separator are dropped. The separator must not be empty, or begin would never move
    // on. Parts are views into value, so take has to copy what it keeps.
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = value.find(separator, begin);
        if (end == std::string_view::npos)
            end = value.size();
        if (const std::string_view part = TrimmedOfBlanks(value.substr(begin, end - begin));
            !part.empty())
            take(part);
        if (end == value.size())
            return;
        begin = end + separator.size();
    }
}

// Makes labels comparable: "* Home" and "home" both become "home". The leading "* " is a marker
// that exported labels can carry.
std::string Lower(std::string_view label) {
    label = utf8text::Trimmed(label);
    if (label.starts_with("* "))
        label.remove_prefix(2);
    return utf8text::Lower(label);
}

// The text as names and addresses are compared: one case, blanks simplified.
std::string Folded(std::string_view text) {
    return utf8text::Lower(utf8text::Simplified(text));
}

// True when an e-mail address's display name repeats only the person's name
// or the address, as Outlook fills it in: "Mary Major (mary@example.com)".
bool RepeatsNameOrAddress(std::string_view shown, const CContactCard& card,
                          std::string_view address) {
    // The shown text is compared with the address, the card's display name, and the given and
    // family name with and without the middle name, each alone or followed by the address in
    // parentheses. With an empty address the second form is not tried, since it would be "name
    // ()".
    const std::string text = Folded(shown);
    const std::string folded = Folded(address);
    const std::string names[] = {
        folded,
        Folded(card.DisplayName()),
        Folded(card.given + ' ' + card.family),
        Folded(card.given + ' ' + card.additional + ' ' + card.family),
    };
    for (const std::string& name : names)
        if (!name.empty() &&
            (text == name || (!folded.empty() && text == name + " (" + folded + ')')))
            return true;
    return false;
}

// Used for the header, which is kept as QString; the fields of rows are turned into UTF-8 views by
// Take instead.
QString DecodeField(QByteArrayView field, Encoding encoding) {
    return encoding == Encoding::Cp1252 ? textbytes::FromCp1252(field) : QString::fromUtf8(field);
}

// Longer fields leave their row out: room for any real text, none for a runaway line.
constexpr qsizetype kMaxFieldCharacters = valuelimits::kMaxValueBytes;

} // namespace

// The rows after the header, each read into a contact card.
class CCsvFile::CRowReader : public CCardRead {
public:
    // Resolves every header name once, so that rows need no lookup by name. Slot names become
    // indices in order of first appearance, which Fill uses for its vectors per slot.
    // m_trimmedHeader and m_columns must keep one entry for each header column, in the same order,
    // since a field is matched to them by its index.
    explicit CRowReader(const QStringList& header) : m_header(header) {
        for (const QString& name : header) {
            m_trimmedHeader.push_back(name.trimmed().toStdString());
            std::optional<Column> column = ColumnFor(name);
            if (!column) {
                // An unknown column still takes its place; leaving it out would shift all the
                // columns after it to the wrong fields.
                m_columns.push_back(std::nullopt);
                continue;
            }
            // The first column of a slot adds it, later ones find it: "Phone 1 - Label" and "Phone
            // 1 - Value" get one index.
            qsizetype slot = m_slots.indexOf(column->slot);
            if (slot < 0) {
                slot = m_slots.size();
                m_slots << column->slot;
            }
            Utf8List types;
            if (!column->types.isEmpty())
                for (const QString& type : column->types.split(QStringLiteral(", ")))
                    types.push_back(type.toStdString());
            m_columns.push_back(ReadColumn{column->role, slot, column->slot == QLatin1String("own"),
                                           std::move(types), DefaultsOf(name.trimmed().toLower())});
        }
        // Both are -1 when the header has no such columns. Fill tests the home slot before using
        // it as an index; AddDate merely compares the birth slot with real indices, which -1 never
        // equals.
        m_homeSlot = m_slots.indexOf(QStringLiteral("home"));
        m_birthSlot = m_slots.indexOf(QStringLiteral("birth"));
    }

    bool HasNameColumn() const {
        for (const auto& column : m_columns)
            if (column && IsNameRole(column->role))
                return true;
        return false;
    }

    const QStringList& Header() const { return m_header; }

    // Takes the next row's fields, valid until the one after, and its text.
    void Take(const std::vector<QByteArrayView>& fields, Encoding encoding, QByteArrayView source);
    // True when the row has nothing but white space.
    bool IsBlank() const { return m_blank; }
    // True when one of its fields is longer than a field may be.
    bool IsOverlong() const { return m_overlong; }
    // Reads the row taken into its card.
    void Fill();

private:
    // A column's value as a line of the notes: "Header: value".
    void AddColumnLine(std::size_t column, std::string_view value);
    // The date whose parts the row has in the slot's columns.
    void AddDate(std::size_t slot);
    // Google's event in the slot's columns: "Anniversary: 1995-06-01".
    void AddEvent(std::size_t slot);

    // Marks a part of a date or event for which the row has no value; no column index can reach
    // it.
    static constexpr std::size_t kNoColumn = std::size_t(-1);

    // A column as a row is read: its address or phone by the slot's index.
    struct ReadColumn {
        Role role;
        // Index into m_slots and into all of the vectors kept per slot, such as m_addresses,
        // m_phoneLabels and m_events.
        qsizetype slot;
        bool isOwn; // our own export's columns
        Utf8List types;
        Utf8List defaults; // values that carry nothing, in lower case

        // The value is trimmed and lowered first, so " Normal " in a priority column counts as
        // "normal".
        bool IsDefault(std::string_view value) const {
            if (defaults.empty())
                return false;
            const std::string lower = utf8text::Lower(utf8text::Trimmed(value));
            return std::find(defaults.begin(), defaults.end(), lower) != defaults.end();
        }
    };

    // A number waiting for its types. Both members point into the reader, the column into
    // m_columns and the number into a value of the current row, so an entry is of use only within
    // one Fill.
    struct PendingPhone {
        const ReadColumn* column;
        std::string_view number;
    };

    // A display name, kept as the line at its place among the lines of
    // other columns unless it repeats the name (or an e-mail address's).
    struct PendingDisplayName {
        std::size_t column;
        // How many note lines there were when the column was met, and so the index at which this
        // one has to be inserted.
        std::size_t line;
        std::string_view value;
    };

    QStringList m_header;
    // The names as the file spells them, case included, for the lines of the note; m_columns was
    // worked out from the lowered ones.
    Utf8List m_trimmedHeader;
    QStringList m_slots;
    qsizetype m_homeSlot = -1;
    qsizetype m_birthSlot = -1;
    std::vector<std::optional<ReadColumn>> m_columns;
    // The row being read: its fields as UTF-8, in room of their own when
    // the file's bytes are not.
    std::vector<std::string_view> m_values;
    std::vector<std::string> m_decoded;
    bool m_blank = false;
    bool m_overlong = false;
    // Room kept from row to row.
    std::vector<CPostalAddress> m_addresses;
    std::vector<std::size_t> m_addressOrder; // the slots in the order the row fills them
    // Tells for each slot whether the row has put anything into its address yet, so that the slot
    // enters m_addressOrder once.
    std::vector<bool> m_filled;
    std::vector<Utf8List> m_phoneLabels;
    std::vector<PendingPhone> m_phones;
    // The whole e-mail field of each slot, kept beside the card's list so that a display name can
    // be compared with the address it belongs to.
    std::vector<std::string_view> m_slotEmails;
    // The columns of each date's year, month and day, kNoColumn when none.
    std::vector<std::array<std::size_t, 3>> m_dateParts;
    // The columns of each event's label and date.
    std::vector<std::array<std::size_t, 2>> m_events;
    std::vector<PendingDisplayName> m_displayNames;
    // The lines for the end of the note, in column order, with the dates and events after them.
    // Fill puts the display names in by position last.
    Utf8List m_unknown;
};

// Makes one UTF-8 view per field without reading any meaning into it, so the caller can pass over
// blank and overlong rows before Fill. In a UTF-8 file the views lie in the file's own bytes; in a
// Windows-1252 file they lie in m_decoded and change with the next row.
void CCsvFile::CRowReader::Take(const std::vector<QByteArrayView>& fields, Encoding encoding,
                                QByteArrayView source) {
    m_source = source;
    m_values.resize(fields.size());
    if (encoding == Encoding::Cp1252)
        m_decoded.resize(fields.size());
    m_blank = true;
    m_overlong = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string_view& value = m_values[i];
        if (encoding == Encoding::Cp1252) {
            m_decoded[i] = utf8text::FromCp1252(utf8text::View(fields[i]));
            value = m_decoded[i];
        } else {
            value = utf8text::View(fields[i]);
            // Decoding drops a BOM that begins the field.
            if (value.starts_with("\xEF\xBB\xBF"))
                value.remove_prefix(3);
        }
        m_blank = m_blank && utf8text::IsBlank(value);
        // The cheap test comes first. A UTF-16 unit takes at least one byte of UTF-8, so a value
        // within the limit in bytes is also within it in units, and counting is needed only for
        // longer ones: "é" is two bytes but one unit.
        m_overlong = m_overlong || (static_cast<qsizetype>(value.size()) > kMaxFieldCharacters &&
                                    utf8text::Utf16Length(value) > kMaxFieldCharacters);
    }
}

// Works in two steps. The loop over the columns stores what stands by itself and sets aside what
// depends on other columns; after it come addresses, phones, display names, dates and events, and
// last the note. Take must have been called for the row. Where two columns fill the same single
// field, such as "first name" and "given name", the last value that isn't empty wins.
void CCsvFile::CRowReader::Fill() {
    const auto slotCount = static_cast<std::size_t>(m_slots.size());
    CContactCard& card = m_card;
    card.Clear();
    std::vector<CPostalAddress>& addresses = m_addresses;
    addresses.resize(slotCount);
    // The addresses are used again for each row. The last row may have moved some into its card,
    // which leaves their strings with unspecified contents, so every part has to be cleared here.
    for (CPostalAddress& address : addresses) {
        for (std::string* part :
             {&address.poBox, &address.extended, &address.street, &address.locality,
              &address.region, &address.postalCode, &address.country})
            part->clear();
        address.preference = 0;
    }
    std::vector<std::size_t>& addressOrder = m_addressOrder;
    addressOrder.clear();
    std::vector<bool>& filled = m_filled;
    filled.assign(slotCount, false);
    std::vector<Utf8List>& phoneLabels = m_phoneLabels;
    phoneLabels.resize(slotCount);
    for (Utf8List& labels : phoneLabels)
        labels.clear();
    Utf8List& unknown = m_unknown;
    unknown.clear();
    std::vector<PendingPhone>& phones = m_phones;
    phones.clear();
    std::vector<std::string_view>& slotEmails = m_slotEmails;
    slotEmails.assign(slotCount, {});
    m_dateParts.assign(slotCount, {kNoColumn, kNoColumn, kNoColumn});
    m_events.assign(slotCount, {kNoColumn, kNoColumn});
    m_displayNames.clear();
    std::optional<PendingDisplayName> displayName;
    // Fetches a slot's address and, at its first use in the row, notes its place, so the card
    // lists its addresses in the order in which the row first fills them.
    auto address = [&](qsizetype slot) -> CPostalAddress& {
        const auto index = static_cast<std::size_t>(slot);
        if (!filled[index]) {
            filled[index] = true;
            addressOrder.push_back(index);
        }
        return addresses[index];
    };
    auto appendLine = [](std::string& text, std::string_view line) {
        if (!text.empty())
            text += '\n';
        text += line;
    };
    auto addTo = [](Utf8List& list) {
        return [&list](std::string_view value) { list.emplace_back(value); };
    };
    // A row may have more or fewer fields than the header. With 5 columns and a row of 3 fields
    // the last two columns count as empty; fields beyond the header have no column and are not
    // read.
    const std::size_t count = std::min(m_values.size(), m_trimmedHeader.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view value = m_values[i];
        // Skipping here keeps an empty column from overwriting what an earlier one gave, and from
        // marking an address or a part of a date as present. A value of blanks is not empty and
        // goes on.
        if (value.empty())
            continue;
        const auto& slotColumn = m_columns[i];
        if (!slotColumn) {
            AddColumnLine(i, value);
            continue;
        }
        const ReadColumn& column = *slotColumn;
        if (column.IsDefault(value))
            continue;
        switch (column.role) {
        case Role::FullName:
            card.formattedName.assign(value);
            break;
        case Role::DisplayName:
            // Can be judged only once all name columns are read, which may stand further right, so
            // the value and its place among the note lines are remembered.
            displayName = PendingDisplayName{i, unknown.size(), value};
            break;
        case Role::Given:
            card.given.assign(value);
            break;
        case Role::Middle:
            card.additional.assign(value);
            break;
        case Role::Family:
            card.family.assign(value);
            break;
        case Role::Prefix:
            card.prefix.assign(value);
            break;
        case Role::Suffix:
            card.suffix.assign(value);
            break;
        case Role::Nickname:
            card.nicknames.emplace_back(value);
            break;
        case Role::Street:
            appendLine(address(column.slot).street, value);
            break;
        case Role::PoBox:
            address(column.slot).poBox.assign(value);
            break;
        case Role::Extended:
            address(column.slot).extended.assign(value);
            break;
        case Role::City:
            address(column.slot).locality.assign(value);
            break;
        case Role::State:
            address(column.slot).region.assign(value);
            break;
        case Role::Zip:
            address(column.slot).postalCode.assign(value);
            break;
        case Role::Country:
            address(column.slot).country.assign(value);
            break;
        case Role::AddressLabel:
            // Lower lets "* Home" count as well. Other labels leave the preference at 0.
            if (Lower(value) == "home")
                address(column.slot).preference = 1;
            break;
        case Role::Phone:
            phones.push_back({&column, value});
            break;
        case Role::PhoneLabel:
            phoneLabels[static_cast<std::size_t>(column.slot)].push_back(Lower(value));
            break;
        case Role::Email:
            slotEmails[static_cast<std::size_t>(column.slot)] = value;
            ForEachValue(value, kGroupSeparator, addTo(card.emails));
            break;
        case Role::EmailDisplayName:
            m_displayNames.push_back({i, unknown.size(), value});
            break;
        case Role::Line:
            AddColumnLine(i, value);
            break;
        case Role::DateLine:
            // The date is rewritten before it becomes a line; the header before it stays as in the
            // file.
            AddColumnLine(i, CContactDate::Normalised(value));
            break;
        case Role::DateYear:
        case Role::DateMonth:
        case Role::DateDay:
            // The column's index is stored, not its value, because AddDate needs the header too if
            // the parts make no date. A month, for instance, goes to index 1.
            m_dateParts[static_cast<std::size_t>(column.slot)]
                       [static_cast<std::size_t>(column.role) -
                        static_cast<std::size_t>(Role::DateYear)] = i;
            break;
        case Role::EventLabel:
            m_events[static_cast<std::size_t>(column.slot)][0] = i;
            break;
        case Role::EventValue:
            m_events[static_cast<std::size_t>(column.slot)][1] = i;
            break;
        case Role::Organization:
            card.organizations.emplace_back(value);
            break;
        case Role::Title:
            card.titles.emplace_back(value);
            break;
        case Role::Birthday:
            card.birthdays.emplace_back(value);
            break;
        case Role::WebPage:
            ForEachValue(value, kGroupSeparator, addTo(card.webPages));
            break;
        case Role::Notes:
            appendLine(card.note, value);
            break;
        case Role::Groups:
            ForEachValue(value, kGroupSeparator, [&card, &column](std::string_view label) {
                // Google's label of all contacts, as its current and older files write it.
                if (column.isOwn || (label != "* myContacts" && label != "* My Contacts"))
                    card.categories.emplace_back(label);
            });
            break;
        case Role::Categories:
            ForEachValue(value, ";", addTo(card.categories));
            break;
        case Role::Ignored:
            break;
        }
    }
    // Outlook's and Thunderbird's home address is the person's address.
    if (m_homeSlot >= 0 && filled[static_cast<std::size_t>(m_homeSlot)] &&
        addresses[static_cast<std::size_t>(m_homeSlot)].preference == 0)
        addresses[static_cast<std::size_t>(m_homeSlot)].preference = 1;
    // A street of blanks is kept, as a card's is.
    for (const std::size_t slot : addressOrder)
        if (CPostalAddress& found = addresses[slot]; !found.IsEmpty() || !found.street.empty())
            card.addresses.push_back(std::move(found));
    // Phones come after the loop because a number's label may stand in a column to the right of
    // it.
    for (const PendingPhone& phone : phones) {
        // Our own export has the phone field's lines, types included.
        if (phone.column->isOwn) {
            const std::string_view number = phone.number;
            // Blank lines are kept as entries of their own: "1\n\n2" gives "1", "" and "2". The
            // line goes whole into number and no types are set, as the text already holds them.
            for (std::size_t begin = 0, end = 0; end < number.size(); begin = end + 1) {
                end = number.find('\n', begin);
                if (end == std::string_view::npos)
                    end = number.size();
                const std::string_view part = number.substr(begin, end - begin);
                std::string& line = card.phones.emplace_back().number;
                // Carriage returns from line ends are dropped; a line without any is copied in one
                // go.
                if (part.find('\r') == std::string_view::npos) {
                    line.assign(part);
                    continue;
                }
                for (const char c : part)
                    if (c != '\r')
                        line += c;
            }
            continue;
        }
        // Starts with the types the header implies and adds the row's labels, without empty ones
        // and repeats. Several numbers in one field all get the same types.
        Utf8List types = phone.column->types;
        for (const std::string& label : phoneLabels[static_cast<std::size_t>(phone.column->slot)])
            if (!label.empty() && std::find(types.begin(), types.end(), label) == types.end())
                types.push_back(label);
        ForEachValue(phone.number, kGroupSeparator, [&](std::string_view number) {
            card.phones.push_back({std::string(number), types});
        });
    }
    // Thunderbird's display name is often the name with more:
    // "Linda Chen (work)"; the first and last name are the name.
    if (displayName) {
        // With no other name in the row the display name becomes the name. Otherwise it is kept
        // for the note if it differs from the card's name once case and blanks are evened out, and
        // dropped if it doesn't. This must come before the e-mail display names are checked, as
        // they are compared with the name settled here.
        if (utf8text::IsBlank(card.given) && utf8text::IsBlank(card.family) &&
            utf8text::IsBlank(card.formattedName))
            card.formattedName.assign(displayName->value);
        else if (Folded(displayName->value) != Folded(card.DisplayName()))
            m_displayNames.push_back(*displayName);
        // The display name was added at the end whatever its column, and the insertion below needs
        // the entries in rising order of line.
        std::stable_sort(m_displayNames.begin(), m_displayNames.end(),
                         [](const PendingDisplayName& a, const PendingDisplayName& b) {
                             return a.line < b.line;
                         });
    }
    // These add their lines at the end of m_unknown, so the positions remembered for display names
    // still hold.
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        AddDate(slot);
        AddEvent(slot);
    }
    // Inserting from the last position to the first keeps the earlier positions right. With lines
    // A, B, C and names x for 0 and y for 2, y goes in first, giving A, B, y, C, and then x,
    // giving x, A, B, y, C.
    for (auto it = m_displayNames.rbegin(); it != m_displayNames.rend(); ++it) {
        const ReadColumn& column = *m_columns[it->column];
        const bool ofName = column.role == Role::DisplayName;
        // The person's display name was already compared with the name above, so only those of
        // e-mail addresses are tested here.
        if (!ofName &&
            RepeatsNameOrAddress(it->value, card,
                                 utf8text::Trimmed(slotEmails[std::size_t(column.slot)])))
            continue;
        const std::string line =
            (ofName ? std::string("Display name") : m_trimmedHeader[it->column]) + ": " +
            std::string(it->value);
        unknown.insert(unknown.begin() + static_cast<std::ptrdiff_t>(it->line), line);
    }
    // Runs last, when the list is complete, so that the file's own notes come first and the
    // collected lines follow them.
    for (const std::string& line : unknown)
        appendLine(card.note, line);
}

// Runs for every slot, most often with no parts, and then does nothing. A part the row lacks is
// passed on as an empty text, and FromParts decides whether the rest makes a date.
void CCsvFile::CRowReader::AddDate(std::size_t slot) {
    const std::array<std::size_t, 3>& columns = m_dateParts[slot];
    if (std::all_of(columns.begin(), columns.end(),
                    [](std::size_t column) { return column == kNoColumn; }))
        return;
    std::string_view parts[3];
    for (std::size_t i = 0; i < 3; ++i)
        if (columns[i] != kNoColumn)
            parts[i] = m_values[columns[i]];
    const std::optional<CContactDate> date = CContactDate::FromParts(parts[0], parts[1], parts[2]);
    if (!date) {
        // Parts that make no date stay as they were written.
        for (std::size_t i = 0; i < 3; ++i)
            if (columns[i] != kNoColumn)
                AddColumnLine(columns[i], parts[i]);
    } else if (static_cast<qsizetype>(slot) == m_birthSlot) {
        m_card.birthdays.push_back(date->Iso());
    } else {
        // FixedColumns gives date parts to two slots, "birth" and "anniversary", so what isn't a
        // birthday is an anniversary. A further slot would need a label of its own here.
        m_unknown.push_back("Anniversary: " + date->Iso());
    }
}

// A label without a date is kept under its column's header. A date without a label becomes "Event:
// 1995-06-01", and "* Anniversary" loses its marker. The result is always a line of the note, even
// for an event labelled as a birthday.
void CCsvFile::CRowReader::AddEvent(std::size_t slot) {
    const auto [label, date] = m_events[slot];
    if (date == kNoColumn) {
        if (label != kNoColumn)
            AddColumnLine(label, m_values[label]);
        return;
    }
    std::string line(label == kNoColumn ? std::string_view() : utf8text::Trimmed(m_values[label]));
    if (line.starts_with("* "))
        line.erase(0, 2);
    if (line.empty())
        line = "Event";
    line += ": ";
    line += CContactDate::Normalised(m_values[date]);
    m_unknown.push_back(std::move(line));
}

// A column whose header is empty or blank gives no line, as there is nothing to put before the
// value.
void CCsvFile::CRowReader::AddColumnLine(std::size_t column, std::string_view value) {
    if (const std::string& name = m_trimmedHeader[column]; !name.empty()) {
        std::string& line = m_unknown.emplace_back(name);
        line += ": ";
        line += value;
    }
}

namespace {

// True when the bytes hold an odd number of quotes; eight bytes at a time,
// the quotes' bytes of all words marked in one word whose marks have the
// parity of the count.
bool HasOddQuotes(const char* begin, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
    // Combining with XOR cancels marks in pairs, so the number of bits set may differ from the
    // number of quotes but stays odd or even with it.
    std::uint64_t marks = 0;
    for (; end - begin >= 8; begin += 8) {
        std::uint64_t word;
        // Copied because begin may lie at any address, not just at one fit for reading a 64-bit
        // word.
        std::memcpy(&word, begin, 8);
        // Turns each quote byte into 0. For such a byte the next step gives 0x7F, whose inverse is
        // 0x80, one mark. Any other byte ends up as 0xFF, whose inverse is 0. Adding 0x7F to at
        // most 0x7F gives at most 0xFE, so nothing carries into the next byte.
        const std::uint64_t x = word ^ (kOnes * '"');
        // The high bit of each byte that is zero in x.
        marks ^= ~(((x & kLow7) + kLow7) | x | kLow7);
    }
    // Adds the up to seven bytes left after the last whole word, counted one by one.
    return (std::popcount(marks) + std::count(begin, end, '"')) % 2 != 0;
}

// Keeps the refusal short whatever the file holds: up to 12 names of up to 40 characters. A header
// of exactly 12 columns is shown without the closing ellipsis; a 13th column brings it.
QString FoundColumns(const QStringList& header) {
    QStringList shown;
    for (const QString& name : header) {
        if (shown.size() == 12) {
            shown << QStringLiteral("…");
            break;
        }
        shown << (name.size() > 40 ? name.left(40) + QStringLiteral("…") : name);
    }
    return shown.join(QStringLiteral(", "));
}

// Applies to the header the limit that Take applies to rows; a QString's size is in UTF-16 units
// as well.
bool HasOverlongField(const QStringList& row) {
    for (const QString& field : row)
        if (field.size() > kMaxFieldCharacters)
            return true;
    return false;
}

} // namespace

// Each of these names, in lower case, needs an entry in FixedColumns; a header without one is read
// back as an unknown column and its values land in the note.
QStringList OwnHeader() {
    QStringList header;
    for (const PersonField& field : kPersonFields)
        header << QString::fromLatin1(field.label);
    return header << QStringLiteral("Groups");
}

ReadResult Read(const QByteArray& bytes, const TakeCard& take) {
    const CCsvFile file(bytes);
    if (!file.Refusal().isEmpty())
        return {{}, file.Refusal()};
    // Reads the file as one piece. The header counts as row 1, so the first row after it is
    // reported as row 2.
    return {file.ReadPiece(file.RowsBegin(), file.Text().size(), 1, take).skipped, {}};
}

CCsvFile::CCsvFile(const QByteArray& bytes) : m_text(textbytes::WithoutBom(bytes)) {
    // UTF-8 when the whole file is, else Windows-1252 (Decode). Control
    // characters go before the fields are found: a file with any is read as
    // the UTF-8 of its text without them.
    if (const qsizetype ascii = textbytes::PlainAsciiLength(m_text); ascii < m_text.size()) {
        m_encoding = m_text.isValidUtf8() ? Encoding::Utf8 : Encoding::Cp1252;
        if (textbytes::HasControls(QByteArrayView(m_text).sliced(ascii))) {
            // Replaces the text, so it has to happen before the delimiter is sought and any offset
            // is taken: m_rowsBegin and the starts of pieces count bytes of the final m_text.
            m_text = textbytes::Decode(m_text).toUtf8();
            m_encoding = Encoding::Utf8;
        }
    }
    m_delimiter = csvtable::SniffDelimiter(m_text);
    // The header is the first row; no row gives none.
    QStringList header;
    // Stands for "no rows" unless a header is found. The function below then sets it to the offset
    // just after the header and returns false to stop at the first row.
    m_rowsBegin = m_text.size();
    csvtable::Parse(m_text, m_delimiter, 0, m_text.size(),
                    [&](const std::vector<QByteArrayView>& fields, qsizetype done, bool) {
                        for (const QByteArrayView field : fields)
                            header << DecodeField(field, m_encoding);
                        m_rowsBegin = done;
                        return false;
                    });
    // A header with an overlong field is replaced by one made-up name. It matches no known column,
    // so the file is refused below with that short text in the message. The reader made here
    // serves as the pattern that ReadPiece copies.
    m_header = std::make_unique<const CRowReader>(
        HasOverlongField(header)
            ? QStringList{QStringLiteral("(a header longer than %1)")
                              .arg(QString::fromStdString(valuelimits::MaxValueText()))}
            : header);
    if (!m_header->HasNameColumn())
        m_refusal = QStringLiteral("Its columns (%1) are none of the known kinds: "
                                   "Zandrel, Google Contacts, Outlook or Thunderbird.")
                        .arg(FoundColumns(m_header->Header()));
}

// Defined here because m_header owns a CRowReader, and deleting one needs the complete class,
// which is known only in this file.
CCsvFile::~CCsvFile() = default;

// Offsets at which pieces may begin: always the first row, then one line start for each further
// piece. 10 MB of rows with pieces of 1 MB and at most 8 gives 8 pieces; most must be at least 1.
// The starts are guesses from counting quotes, which a stray quote can mislead, so ReadPiece's
// endsAtRow has to confirm them.
std::vector<qsizetype> CCsvFile::PieceStarts(qsizetype pieceBytes, std::size_t most) const {
    const qsizetype size = m_text.size();
    const char* data = m_text.constData();
    const qsizetype rows = size - m_rowsBegin;
    const auto count = std::clamp<std::size_t>(
        static_cast<std::size_t>(rows / std::max<qsizetype>(pieceBytes, 1)), 1, most);
    std::vector<qsizetype> starts{m_rowsBegin};
    // Quotes come in pairs, one opening and one closing a field, or doubled
    // inside one: an odd count before a line break leaves it inside a field.
    qsizetype counted = m_rowsBegin;
    // True when the bytes from m_rowsBegin to counted hold an odd number of quotes. countTo keeps
    // the two in step and never goes back, so each byte is counted once.
    bool quoted = false;
    auto countTo = [&](qsizetype end) {
        quoted ^= HasOddQuotes(data + counted, data + end);
        counted = end;
    };
    for (std::size_t piece = 1; piece < count; ++piece) {
        // Aims at even shares: 1000 bytes in 4 pieces gives 250, 500 and 750. The search for the
        // piece before may have run past this point, for example through a long quoted field; max
        // then goes on from where it ended.
        countTo(std::max(counted, m_rowsBegin + rows / static_cast<qsizetype>(count) *
                                                    static_cast<qsizetype>(piece)));
        // On to the next line that begins outside quotes with more than a line break.
        for (;;) {
            const void* lf =
                std::memchr(data + counted, '\n', static_cast<std::size_t>(size - counted));
            // No line is left to begin at, so there are fewer pieces than planned. This also ends
            // the search when the last line break is the file's last byte, since nothing remains
            // to look through.
            if (!lf)
                return starts;
            countTo(static_cast<const char*>(lf) - data + 1);
            if (!quoted && counted < size && data[counted] != '\r' && data[counted] != '\n')
                break;
        }
        starts.push_back(counted);
    }
    return starts;
}

// Reads the rows from from until until and hands their cards to take. It changes nothing in the
// file object and works on its own copy of the reader, which lets the import read several pieces
// at once, each on its own thread.
CCsvFile::PieceResult CCsvFile::ReadPiece(qsizetype from, qsizetype until, int rowsBefore,
                                          const TakeCard& take) const {
    PieceResult result;
    // The pattern was never given a row, so the copy brings along the resolved columns but no
    // views into another reader's strings.
    CRowReader reader = *m_header;
    // Counts blank and overlong rows too, so the numbers in messages match the rows of the file.
    int rowNumber = rowsBefore;
    const qsizetype size = m_text.size();
    // Start of the current row's text: the end of one row is the beginning of the next.
    qsizetype rowBegin = from;
    auto readRow = [&](const std::vector<QByteArrayView>& fields, qsizetype done,
                       bool unclosedQuote) {
        ++rowNumber;
        if (unclosedQuote)
            result.mended << QStringLiteral("row %1: a quote is never closed; it was read "
                                            "as a plain character")
                                 .arg(rowNumber);
        reader.Take(fields, m_encoding, QByteArrayView(m_text).sliced(rowBegin, done - rowBegin));
        // Must come before the early returns; otherwise the source of the row after a skipped one
        // would begin with the skipped row.
        rowBegin = done;
        if (reader.IsBlank())
            return true;
        if (reader.IsOverlong()) {
            result.skipped << QStringLiteral("row %1: a field is longer than %2")
                                  .arg(rowNumber)
                                  .arg(QString::fromStdString(valuelimits::MaxValueText()));
            return true;
        }
        reader.Fill();
        return take(reader, rowNumber, done, size);
    };
    // False when the last row ran past until, which means that the piece was cut inside a row, and
    // also when take stopped the reading before until. The import joins pieces only where each one
    // ends where the next begins.
    result.endsAtRow = csvtable::Parse(m_text, m_delimiter, from, until, readRow) == until;
    result.rows = rowNumber - rowsBefore;
    return result;
}

} // namespace csvcontacts
