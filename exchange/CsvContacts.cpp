#include "CsvContacts.h"

#include "CsvTable.h"
#include "PersonFields.h"
#include "PlainText.h"
#include "TextBytes.h"
#include "ValueLimits.h"

#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>

namespace csvcontacts {
namespace {

enum class Role {
    FullName,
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
    Ignored,
};

struct Column {
    Role role;
    QString slot;  // which address or phone the column belongs to
    QString types; // a phone's types, comma-separated
};

using ColumnTable = std::map<QString, Column>;

// Headers of fixed name from every dialect, in lower case.
ColumnTable FixedColumns() {
    ColumnTable table{
        {QStringLiteral("name"), {Role::FullName, {}, {}}},
        {QStringLiteral("display name"), {Role::FullName, {}, {}}},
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
        {QStringLiteral("e-mail address"), {Role::Email, {}, {}}},
        {QStringLiteral("e-mail 2 address"), {Role::Email, {}, {}}},
        {QStringLiteral("e-mail 3 address"), {Role::Email, {}, {}}},
        {QStringLiteral("primary email"), {Role::Email, {}, {}}},
        {QStringLiteral("secondary email"), {Role::Email, {}, {}}},
        {QStringLiteral("e-mail-adresse"), {Role::Email, {}, {}}},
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
        {QStringLiteral("fax number"), {Role::Phone, {}, QStringLiteral("fax")}},
        {QStringLiteral("pager"), {Role::Phone, {}, QStringLiteral("pager")}},
        {QStringLiteral("pager number"), {Role::Phone, {}, QStringLiteral("pager")}},
        {QStringLiteral("car phone"), {Role::Phone, {}, QStringLiteral("car")}},
        {QStringLiteral("telefon privat"), {Role::Phone, {}, QStringLiteral("home")}},
        {QStringLiteral("telefon geschäftlich"), {Role::Phone, {}, QStringLiteral("work")}},
        {QStringLiteral("mobiltelefon"), {Role::Phone, {}, QStringLiteral("cell")}},
        {QStringLiteral("file as"), {Role::Ignored, {}, {}}},
    };
    // Our own export: its address parts are one address.
    const QString own = QStringLiteral("own");
    table[QStringLiteral("address")] = {Role::Street, own, {}};
    table[QStringLiteral("city")] = {Role::City, own, {}};
    table[QStringLiteral("state")] = {Role::State, own, {}};
    table[QStringLiteral("zip")] = {Role::Zip, own, {}};
    table[QStringLiteral("country")] = {Role::Country, own, {}};
    table[QStringLiteral("phone")] = {Role::Phone, own, {}};
    // Its groups are the persons' own, "* myContacts" too.
    table[QStringLiteral("groups")] = {Role::Groups, own, {}};
    // Outlook's home, business and other addresses; Thunderbird's home and work.
    for (const char* place : {"home", "business", "other", "work"}) {
        const QString slot = QString::fromLatin1(place);
        const std::pair<const char*, Role> parts[] = {
            {" street", Role::Street},    {" street 2", Role::Street},
            {" street 3", Role::Street},  {" address", Role::Street},
            {" address 2", Role::Street}, {" city", Role::City},
            {" state", Role::State},      {" postal code", Role::Zip},
            {" zipcode", Role::Zip},      {" country/region", Role::Country},
            {" country", Role::Country},  {" po box", Role::PoBox},
        };
        for (const auto& [suffix, role] : parts)
            table[slot + QLatin1String(suffix)] = {role, slot, {}};
    }
    // Outlook's German headers.
    const std::pair<const char*, const char*> german[] = {{"privat", "home"},
                                                          {"geschäftlich", "business"}};
    for (const auto& [place, slotName] : german) {
        const QString slot = QString::fromLatin1(slotName);
        const QString suffix = QLatin1Char(' ') + QString::fromUtf8(place);
        const std::pair<const char*, Role> parts[] = {
            {"straße", Role::Street},       {"ort", Role::City},
            {"postleitzahl", Role::Zip},    {"bundesland/kanton", Role::State},
            {"land/region", Role::Country},
        };
        for (const auto& [name, role] : parts) {
            const QString header = QString::fromUtf8(name) + suffix;
            table[header] = {role, slot, {}};
            for (const char* number : {" 2", " 3"})
                if (role == Role::Street)
                    table[header + QLatin1String(number)] = {role, slot, {}};
        }
    }
    return table;
}

// Google's numbered columns: "Phone 1 - Value", "Address 2 - City".
std::optional<Column> NumberedColumn(const QString& header) {
    static const QRegularExpression numbered(
        QStringLiteral("^(phone|address|e-mail|website|organization) (\\d+) - (.+)$"));
    const QRegularExpressionMatch match = numbered.match(header);
    if (!match.hasMatch())
        return std::nullopt;
    const QString kind = match.captured(1);
    const QString slot = QStringLiteral("google ") + kind + QLatin1Char(' ') + match.captured(2);
    const QString part = match.captured(3);
    const bool isLabel = part == QLatin1String("label") || part == QLatin1String("type");
    if (kind == QLatin1String("phone"))
        return Column{isLabel ? Role::PhoneLabel : Role::Phone, slot, {}};
    if (kind == QLatin1String("e-mail"))
        return Column{part == QLatin1String("value") ? Role::Email : Role::Ignored, slot, {}};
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
    return Column{Role::Ignored, slot, {}};
}

std::optional<Column> ColumnFor(const QString& header) {
    static const ColumnTable fixed = FixedColumns();
    const QString key = header.trimmed().toLower();
    if (const auto it = fixed.find(key); it != fixed.end())
        return it->second;
    return NumberedColumn(key);
}

bool IsNameRole(Role role) {
    return role == Role::FullName || role == Role::Given || role == Role::Family;
}

// Blanks and tabs around a value go, as around a card's categories; other
// white space, such as a no-break space, is part of the text.
QStringView TrimBlanks(QStringView text) {
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QStringList SplitValues(const QString& value, QLatin1String separator) {
    QStringList values;
    qsizetype begin = 0;
    for (;;) {
        qsizetype end = value.indexOf(separator, begin);
        if (end < 0)
            end = value.size();
        const QStringView part = TrimBlanks(QStringView(value).sliced(begin, end - begin));
        if (!part.isEmpty())
            values << (part.size() == value.size() ? value : part.toString());
        if (end == value.size())
            return values;
        begin = end + separator.size();
    }
}

QString Lower(QString label) {
    label = label.trimmed();
    if (label.startsWith(QLatin1String("* ")))
        label.remove(0, 2);
    return label.toLower();
}

// Plain rows of columns whose values land in a card as they are: the roles
// of our own export, names and labelled values.
bool IsPlainRole(Role role, bool isOwn) {
    switch (role) {
    case Role::Street:
    case Role::City:
    case Role::State:
    case Role::Zip:
    case Role::Country:
    case Role::Phone:
        return isOwn;
    case Role::PoBox:
    case Role::Extended:
    case Role::AddressLabel:
    case Role::PhoneLabel:
        return false;
    default:
        return true;
    }
}

// Hands each part of the value between separators, without blanks and tabs
// around it, to take unless it is empty, as SplitValues does.
template <typename Take>
void ForEachPlainValue(std::string_view value, std::string_view separator, Take&& take) {
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = value.find(separator, begin);
        if (end == std::string_view::npos)
            end = value.size();
        if (const std::string_view part =
                plaintext::TrimmedOfBlanks(value.substr(begin, end - begin));
            !part.empty())
            take(part);
        if (end == value.size())
            return;
        begin = end + separator.size();
    }
}

QString DecodeField(QByteArrayView field, Encoding encoding) {
    return encoding == Encoding::Cp1252 ? textbytes::FromCp1252(field) : QString::fromUtf8(field);
}

// Longer fields leave their row out: room for any real text, none for a runaway line.
constexpr qsizetype kMaxFieldCharacters = valuelimits::kMaxValueBytes;

} // namespace

// The rows after the header, each read as plain text when it is, else as text.
class CCsvFile::CRowReader : public CCardRead {
public:
    explicit CRowReader(const QStringList& header) : m_header(header) {
        for (const QString& name : header) {
            std::optional<Column> column = ColumnFor(name);
            if (!column) {
                m_columns.push_back(std::nullopt);
                continue;
            }
            qsizetype slot = m_slots.indexOf(column->slot);
            if (slot < 0) {
                slot = m_slots.size();
                m_slots << column->slot;
            }
            const bool isOwn = column->slot == QLatin1String("own");
            m_columns.push_back(
                ReadColumn{column->role, slot, isOwn, IsPlainRole(column->role, isOwn),
                           column->types.isEmpty() ? QStringList()
                                                   : column->types.split(QStringLiteral(", "))});
        }
    }

    bool HasNameColumn() const {
        for (const auto& column : m_columns)
            if (column && IsNameRole(column->role))
                return true;
        return false;
    }

    const QStringList& Header() const { return m_header; }

    // Takes the next row's fields, valid until the one after: read as plain
    // text when its every value is.
    void Take(const std::vector<QByteArrayView>& fields, Encoding encoding) {
        m_fields = &fields;
        m_encoding = encoding;
        m_decoded = false;
        m_plain = TakePlain();
    }
    // True when the row, plain, has nothing but white space.
    bool IsBlank() const { return m_blank; }
    // The row's fields as text.
    const QStringList& Row();
    // The row's card, valid until the next row is read.
    const CContactCard& Card() override { return CardOf(Row()); }

private:
    // A column as a row is read: its address or phone by the slot's index.
    struct ReadColumn {
        Role role;
        qsizetype slot;
        bool isOwn; // our own export's columns
        bool plain; // its value lands in a plain card as it is
        QStringList types;
    };

    bool TakePlain();
    const CContactCard& CardOf(const QStringList& row);

    struct PendingPhone {
        const ReadColumn* column;
        QString number;
    };

    QStringList m_header;
    QStringList m_slots;
    std::vector<std::optional<ReadColumn>> m_columns;
    // Room kept from row to row.
    CContactCard m_card;
    std::vector<CPostalAddress> m_addresses;
    std::vector<std::size_t> m_addressOrder; // the slots in the order the row fills them
    std::vector<bool> m_filled;
    std::vector<QStringList> m_phoneLabels;
    std::vector<PendingPhone> m_phones;
    QStringList m_unknown;
    // The row being read.
    const std::vector<QByteArrayView>* m_fields = nullptr;
    Encoding m_encoding = Encoding::Utf8;
    bool m_decoded = false;
    QStringList m_row;
    std::vector<CString> m_plainFields;
    bool m_blank = false;
};

const QStringList& CCsvFile::CRowReader::Row() {
    if (!m_decoded) {
        m_row.clear();
        for (const QByteArrayView field : *m_fields)
            m_row << DecodeField(field, m_encoding);
        m_decoded = true;
    }
    return m_row;
}

bool CCsvFile::CRowReader::TakePlain() {
    const std::vector<QByteArrayView>& fields = *m_fields;
    m_plainFields.resize(fields.size());
    m_blank = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        CString& value = m_plainFields[i];
        value.clear();
        if (fields[i].size() > kMaxFieldCharacters)
            return false;
        // The file holds no control characters: Windows-1252 bytes are the person's.
        if (m_encoding != Encoding::Utf8)
            value.assign(fields[i].data(), static_cast<std::size_t>(fields[i].size()));
        else if (!plaintext::AppendUtf8(fields[i], value))
            return false;
        m_blank = m_blank && plaintext::IsBlank(value);
    }
    if (m_blank)
        return true;
    CPlainCard& card = m_plainCard;
    card.Clear();
    CPlainAddress* address = nullptr; // our own export's one address
    auto ownAddress = [&]() -> CPlainAddress& {
        if (!address)
            address = &card.addresses.emplace_back();
        return *address;
    };
    auto appendLine = [](CString& text, CString& line) {
        if (text.empty()) {
            text.swap(line);
            return;
        }
        text += '\n';
        text += line;
    };
    auto addTo = [](CStringList& list) {
        return [&list](std::string_view value) { list.emplace_back(value); };
    };
    const std::size_t count = std::min(fields.size(), static_cast<std::size_t>(m_header.size()));
    std::size_t phones = 0; // our own phone fields come after the rest
    for (std::size_t i = 0; i < count; ++i) {
        // Values move into the card; their room comes back for the next row.
        CString& value = m_plainFields[i];
        if (value.empty())
            continue;
        const auto& slotColumn = m_columns[i];
        if (!slotColumn || !slotColumn->plain)
            return false;
        switch (slotColumn->role) {
        case Role::FullName:
            card.formattedName.swap(value);
            break;
        case Role::Given:
            card.given.swap(value);
            break;
        case Role::Middle:
            card.additional.swap(value);
            break;
        case Role::Family:
            card.family.swap(value);
            break;
        case Role::Prefix:
            card.prefix.swap(value);
            break;
        case Role::Suffix:
            card.suffix.swap(value);
            break;
        case Role::Nickname:
            card.nicknames.push_back(std::move(value));
            break;
        case Role::Street:
            appendLine(ownAddress().street, value);
            break;
        case Role::City:
            ownAddress().locality.swap(value);
            break;
        case Role::State:
            ownAddress().region.swap(value);
            break;
        case Role::Zip:
            ownAddress().postalCode.swap(value);
            break;
        case Role::Country:
            ownAddress().country.swap(value);
            break;
        case Role::Phone:
            ++phones;
            break;
        case Role::Email:
            ForEachPlainValue(value, kGroupSeparator, addTo(card.emails));
            break;
        case Role::Organization:
            card.organizations.push_back(std::move(value));
            break;
        case Role::Title:
            card.titles.push_back(std::move(value));
            break;
        case Role::Birthday:
            card.birthdays.push_back(std::move(value));
            break;
        case Role::WebPage:
            ForEachPlainValue(value, kGroupSeparator, addTo(card.webPages));
            break;
        case Role::Notes:
            appendLine(card.note, value);
            break;
        case Role::Groups:
            ForEachPlainValue(value, kGroupSeparator, [&card, slotColumn](std::string_view label) {
                if (slotColumn->isOwn || label != "* myContacts")
                    card.categories.emplace_back(label);
            });
            break;
        case Role::Categories:
            ForEachPlainValue(value, ";", addTo(card.categories));
            break;
        default:
            break;
        }
    }
    // A street of blanks is kept, as a card's is.
    if (address && address->IsEmpty() && address->street.empty())
        card.addresses.pop_back();
    // Our own export has the phone field's lines, types included.
    for (std::size_t i = 0; phones > 0 && i < count; ++i) {
        const CString& number = m_plainFields[i];
        if (number.empty() || m_columns[i]->role != Role::Phone)
            continue;
        --phones;
        for (std::size_t begin = 0, end = 0; end < number.size(); begin = end + 1) {
            end = number.find('\n', begin);
            if (end == CString::npos)
                end = number.size();
            CString& line = card.phones.emplace_back().number;
            for (std::size_t k = begin; k < end; ++k)
                if (number[k] != '\r')
                    line += number[k];
        }
    }
    return true;
}

const CContactCard& CCsvFile::CRowReader::CardOf(const QStringList& row) {
    const auto slotCount = static_cast<std::size_t>(m_slots.size());
    CContactCard& card = m_card;
    card.Clear();
    std::vector<CPostalAddress>& addresses = m_addresses;
    addresses.assign(slotCount, CPostalAddress());
    std::vector<std::size_t>& addressOrder = m_addressOrder;
    addressOrder.clear();
    std::vector<bool>& filled = m_filled;
    filled.assign(slotCount, false);
    std::vector<QStringList>& phoneLabels = m_phoneLabels;
    phoneLabels.resize(slotCount);
    for (QStringList& labels : phoneLabels)
        labels.clear();
    QStringList& unknown = m_unknown;
    unknown.clear();
    std::vector<PendingPhone>& phones = m_phones;
    phones.clear();
    auto address = [&](qsizetype slot) -> CPostalAddress& {
        const auto index = static_cast<std::size_t>(slot);
        if (!filled[index]) {
            filled[index] = true;
            addressOrder.push_back(index);
        }
        return addresses[index];
    };
    auto appendLine = [](QString& text, const QString& line) {
        text = text.isEmpty() ? line : text + QLatin1Char('\n') + line;
    };
    for (qsizetype i = 0; i < row.size() && i < m_header.size(); ++i) {
        const QString& value = row[i];
        if (value.isEmpty())
            continue;
        const auto& slotColumn = m_columns[static_cast<std::size_t>(i)];
        if (!slotColumn) {
            if (!m_header[i].trimmed().isEmpty())
                unknown << m_header[i].trimmed() + QStringLiteral(": ") + value;
            continue;
        }
        const ReadColumn& column = *slotColumn;
        switch (column.role) {
        case Role::FullName:
            card.formattedName = value;
            break;
        case Role::Given:
            card.given = value;
            break;
        case Role::Middle:
            card.additional = value;
            break;
        case Role::Family:
            card.family = value;
            break;
        case Role::Prefix:
            card.prefix = value;
            break;
        case Role::Suffix:
            card.suffix = value;
            break;
        case Role::Nickname:
            card.nicknames << value;
            break;
        case Role::Street:
            appendLine(address(column.slot).street, value);
            break;
        case Role::PoBox:
            address(column.slot).poBox = value;
            break;
        case Role::Extended:
            address(column.slot).extended = value;
            break;
        case Role::City:
            address(column.slot).locality = value;
            break;
        case Role::State:
            address(column.slot).region = value;
            break;
        case Role::Zip:
            address(column.slot).postalCode = value;
            break;
        case Role::Country:
            address(column.slot).country = value;
            break;
        case Role::AddressLabel:
            if (Lower(value) == QLatin1String("home"))
                address(column.slot).preference = 1;
            break;
        case Role::Phone:
            phones.push_back({&column, value});
            break;
        case Role::PhoneLabel:
            phoneLabels[static_cast<std::size_t>(column.slot)] << Lower(value);
            break;
        case Role::Email:
            card.emails << SplitValues(value, QLatin1String(kGroupSeparator));
            break;
        case Role::Organization:
            card.organizations << value;
            break;
        case Role::Title:
            card.titles << value;
            break;
        case Role::Birthday:
            card.birthdays << value;
            break;
        case Role::WebPage:
            card.webPages << SplitValues(value, QLatin1String(kGroupSeparator));
            break;
        case Role::Notes:
            appendLine(card.note, value);
            break;
        case Role::Groups:
            for (const QString& label : SplitValues(value, QLatin1String(kGroupSeparator)))
                if (column.isOwn || label != QLatin1String("* myContacts"))
                    card.categories << label;
            break;
        case Role::Categories:
            card.categories << SplitValues(value, QLatin1String(";"));
            break;
        case Role::Ignored:
            break;
        }
    }
    // Outlook's and Thunderbird's home address is the person's address.
    if (const qsizetype home = m_slots.indexOf(QStringLiteral("home"));
        home >= 0 && filled[static_cast<std::size_t>(home)] &&
        addresses[static_cast<std::size_t>(home)].preference == 0)
        addresses[static_cast<std::size_t>(home)].preference = 1;
    // A street of blanks is kept, as a card's is.
    for (const std::size_t slot : addressOrder)
        if (CPostalAddress& found = addresses[slot]; !found.IsEmpty() || !found.street.isEmpty())
            card.addresses.push_back(std::move(found));
    for (const PendingPhone& phone : phones) {
        // Our own export has the phone field's lines, types included.
        if (phone.column->isOwn) {
            const QStringView number = phone.number;
            for (qsizetype begin = 0, end = 0; end < number.size(); begin = end + 1) {
                end = number.indexOf(QLatin1Char('\n'), begin);
                if (end < 0)
                    end = number.size();
                QString line = number.sliced(begin, end - begin).toString();
                if (line.contains(QLatin1Char('\r')))
                    line.remove(QLatin1Char('\r'));
                card.phones.push_back({std::move(line), {}});
            }
            continue;
        }
        QStringList types = phone.column->types;
        for (const QString& label : phoneLabels[static_cast<std::size_t>(phone.column->slot)])
            if (!label.isEmpty() && !types.contains(label))
                types << label;
        for (const QString& number : SplitValues(phone.number, QLatin1String(kGroupSeparator)))
            card.phones.push_back({number, types});
    }
    for (const QString& line : unknown)
        appendLine(card.note, line);
    return card;
}

namespace {

// True when the bytes hold an odd number of quotes; eight bytes at a time,
// the quotes' bytes of all words marked in one word whose marks have the
// parity of the count.
bool HasOddQuotes(const char* begin, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
    std::uint64_t marks = 0;
    for (; end - begin >= 8; begin += 8) {
        std::uint64_t word;
        std::memcpy(&word, begin, 8);
        const std::uint64_t x = word ^ (kOnes * '"');
        // The high bit of each byte that is zero in x.
        marks ^= ~(((x & kLow7) + kLow7) | x | kLow7);
    }
    return (std::popcount(marks) + std::count(begin, end, '"')) % 2 != 0;
}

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

bool HasOverlongField(const QStringList& row) {
    for (const QString& field : row)
        if (field.size() > kMaxFieldCharacters)
            return true;
    return false;
}

bool IsEmptyRow(const QStringList& row) {
    for (const QString& field : row)
        if (!field.trimmed().isEmpty())
            return false;
    return true;
}

} // namespace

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
    return {file.ReadPiece(file.RowsBegin(), file.Text().size(), 1, take).skipped, {}};
}

CCsvFile::CCsvFile(const QByteArray& bytes) : m_text(textbytes::WithoutBom(bytes)) {
    // UTF-8 when the whole file is, else Windows-1252 (Decode). Control
    // characters go before the fields are found: a file with any is read as
    // the UTF-8 of its text without them.
    if (const qsizetype ascii = textbytes::PlainAsciiLength(m_text); ascii < m_text.size()) {
        m_encoding = m_text.isValidUtf8() ? Encoding::Utf8 : Encoding::Cp1252;
        if (textbytes::HasControls(QByteArrayView(m_text).sliced(ascii))) {
            m_text = textbytes::Decode(m_text).toUtf8();
            m_encoding = Encoding::Utf8;
        }
    }
    m_delimiter = csvtable::SniffDelimiter(m_text);
    // The header is the first row; no row gives none.
    QStringList header;
    m_rowsBegin = m_text.size();
    csvtable::Parse(m_text, m_delimiter, 0, m_text.size(),
                    [&](const std::vector<QByteArrayView>& fields, qsizetype done, bool) {
                        for (const QByteArrayView field : fields)
                            header << DecodeField(field, m_encoding);
                        m_rowsBegin = done;
                        return false;
                    });
    m_header = std::make_unique<const CRowReader>(
        HasOverlongField(header) ? QStringList{QStringLiteral("(a header longer than %1)")
                                                   .arg(valuelimits::MaxValueText())}
                                 : header);
    if (!m_header->HasNameColumn())
        m_refusal = QStringLiteral("Its columns (%1) are none of the known kinds: "
                                   "Zandrel, Google Contacts, Outlook or Thunderbird.")
                        .arg(FoundColumns(m_header->Header()));
}

CCsvFile::~CCsvFile() = default;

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
    bool quoted = false;
    auto countTo = [&](qsizetype end) {
        quoted ^= HasOddQuotes(data + counted, data + end);
        counted = end;
    };
    for (std::size_t piece = 1; piece < count; ++piece) {
        countTo(std::max(counted, m_rowsBegin + rows / static_cast<qsizetype>(count) *
                                                    static_cast<qsizetype>(piece)));
        // On to the next line that begins outside quotes with more than a line break.
        for (;;) {
            const void* lf =
                std::memchr(data + counted, '\n', static_cast<std::size_t>(size - counted));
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

CCsvFile::PieceResult CCsvFile::ReadPiece(qsizetype from, qsizetype until, int rowsBefore,
                                          const TakeCard& take) const {
    PieceResult result;
    CRowReader reader = *m_header;
    int rowNumber = rowsBefore;
    const qsizetype size = m_text.size();
    auto readRow = [&](const std::vector<QByteArrayView>& fields, qsizetype done,
                       bool unclosedQuote) {
        ++rowNumber;
        if (unclosedQuote)
            result.mended << QStringLiteral("row %1: a quote is never closed; it was read "
                                            "as a plain character")
                                 .arg(rowNumber);
        reader.Take(fields, m_encoding);
        if (reader.Plain()) {
            if (reader.IsBlank())
                return true;
        } else {
            const QStringList& row = reader.Row();
            if (IsEmptyRow(row))
                return true;
            if (HasOverlongField(row)) {
                result.skipped << QStringLiteral("row %1: a field is longer than %2")
                                      .arg(rowNumber)
                                      .arg(valuelimits::MaxValueText());
                return true;
            }
        }
        return take(reader, rowNumber, done, size);
    };
    result.endsAtRow = csvtable::Parse(m_text, m_delimiter, from, until, readRow) == until;
    result.rows = rowNumber - rowsBefore;
    return result;
}

} // namespace csvcontacts
