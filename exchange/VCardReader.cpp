#include "VCardReader.h"

#include "AsciiCase.h"
#include "CodePageFit.h"
#include "ContactDate.h"
#include "TextBytes.h"
#include "Utf8Unicode.h"
#include "ValueLimits.h"

#include <QByteArrayView>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace vcard {
namespace {

// Lines longer than a value and this are passed over: room for a photo and
// a property's name, none for a runaway line.
constexpr qsizetype kLineRoom = 4096;

using utf8text::View;

bool IsOverlong(QByteArrayView line) {
    return valuelimits::IsLongerThanAValue(View(line), '\\', kLineRoom);
}

// True when the text is wanted, an ASCII name, in any case.
bool Equals(QByteArrayView text, QByteArrayView wanted) {
    return EqualsIgnoringAsciiCase(View(text), View(wanted));
}

} // namespace

bool Property::Is(QByteArrayView wanted) const {
    return Equals(name, wanted);
}

QByteArrayView Property::ValueOf(QByteArrayView wanted) const {
    for (const auto& parameter : parameters)
        if (Equals(parameter.name, wanted))
            return parameter.value;
    return {};
}

bool Property::HasBare(QByteArrayView wanted) const {
    for (const auto& parameter : parameters)
        if (parameter.name.isEmpty() && Equals(parameter.value, wanted))
            return true;
    return false;
}

namespace {

// The position of the first c outside double quotes, or -1.
qsizetype FindUnquoted(QByteArrayView text, char c, qsizetype from = 0) {
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == c && !quoted)
            return i;
    }
    return -1;
}

bool IsQuotedPrintable(QByteArrayView line) {
    static constexpr QByteArrayView kName("QUOTED-PRINTABLE");
    const qsizetype colon = FindUnquoted(line, ':');
    const QByteArrayView head = colon < 0 ? line : line.first(colon);
    for (qsizetype i = 0; i + kName.size() <= head.size(); ++i)
        if ((head[i] == 'Q' || head[i] == 'q') &&
            qstrnicmp(head.data() + i, kName.size(), kName.data(), kName.size()) == 0)
            return true;
    return false;
}

// True when the line is "BEGIN:VCARD" or "END:VCARD", in any case, blanks after.
bool IsCardBoundary(QByteArrayView line) {
    while (line.endsWith(' ') || line.endsWith('\t'))
        line.chop(1);
    for (const QByteArrayView marker : {QByteArrayView("BEGIN:VCARD"), QByteArrayView("END:VCARD")})
        if (line.size() == marker.size() &&
            qstrnicmp(line.data(), line.size(), marker.data(), marker.size()) == 0)
            return true;
    return false;
}

// Physical lines joined into logical ones, each handed to read: a line
// starting with a blank continues the one before, and so does the line after
// a quoted-printable soft break. Joining bytes heals a fold inside a UTF-8
// sequence. A line that is not folded is passed as it stands in the bytes,
// with the offsets it begins at and the next line begins at; read returns
// false to stop. The lines are read from the offset from on, where one begins.
template <typename Read>
void ForEachLogicalLine(QByteArrayView bytes, Read&& read, qsizetype from = 0) {
    QByteArrayView unfolded; // the line as it stands, until a fold joins it
    qsizetype begin = 0;     // where it begins
    QByteArray joined;
    bool isJoined = false;
    bool haveCurrent = false;
    // Whether the line is quoted-printable, asked only of one ending in '='.
    enum class QuotedPrintable { Unknown, No, Yes } quotedPrintable = QuotedPrintable::Unknown;
    const auto isQuotedPrintable = [&] {
        if (quotedPrintable == QuotedPrintable::Unknown)
            quotedPrintable =
                IsQuotedPrintable(unfolded) ? QuotedPrintable::Yes : QuotedPrintable::No;
        return quotedPrintable == QuotedPrintable::Yes;
    };
    auto current = [&]() -> QByteArrayView { return isJoined ? QByteArrayView(joined) : unfolded; };
    auto join = [&](QByteArrayView continuation, bool softBreak) {
        if (!isJoined) {
            joined.resize(0);
            joined.append(unfolded);
            isJoined = true;
        }
        if (softBreak)
            joined.chop(1);
        joined.append(continuation);
    };
    auto flush = [&](qsizetype offset) {
        const bool more = !haveCurrent || current().isEmpty() || read(current(), begin, offset);
        haveCurrent = false;
        isJoined = false;
        return more;
    };
    qsizetype start = from;
    const qsizetype size = bytes.size();
    const char* data = bytes.data();
    // The next CR and LF at or after start, found again once passed.
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
    auto next = [&](char c, qsizetype& found) {
        if (found < start) {
            const void* at = std::memchr(data + start, c, static_cast<std::size_t>(size - start));
            found = at ? static_cast<const char*>(at) - data : size;
        }
        return found;
    };
    while (start <= size) {
        const qsizetype end =
            start < size ? std::min(next('\r', nextCr), next('\n', nextLf)) : size;
        const QByteArrayView line(data + start, end - start);
        // A card's BEGIN or END line is never part of a value.
        const bool softBreak =
            haveCurrent && current().endsWith('=') && isQuotedPrintable() && !IsCardBoundary(line);
        if (haveCurrent && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            join(line.sliced(1), softBreak);
        } else if (softBreak) {
            join(line, true);
        } else {
            if (!flush(start))
                return;
            unfolded = line;
            begin = start;
            haveCurrent = true;
            quotedPrintable = QuotedPrintable::Unknown;
        }
        const bool crLf = end + 1 < size && data[end] == '\r' && data[end + 1] == '\n';
        start = end + (crLf ? 2 : 1);
    }
    flush(size);
}

QByteArrayView Unquoted(QByteArrayView value) {
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.sliced(1, value.size() - 2);
    return value;
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// Fills property from the line; false when the line is no property.
bool ParseLine(QByteArrayView line, Property& property) {
    // Most lines are a name and its value: "FN:Ada Lamb", "item1.TEL:555".
    qsizetype plainEnd = 0;
    qsizetype plainGroup = 0; // where the name begins after its group prefix
    for (; plainEnd < line.size() && IsNameCharacter(line[plainEnd]); ++plainEnd)
        if (line[plainEnd] == '.')
            plainGroup = plainEnd + 1;
    if (plainEnd < line.size() && line[plainEnd] == ':' && plainGroup < plainEnd) {
        property.group = line.first(plainGroup > 0 ? plainGroup - 1 : 0);
        property.name = line.sliced(plainGroup, plainEnd - plainGroup);
        property.parameters.clear();
        property.value = line.sliced(plainEnd + 1);
        return true;
    }
    const qsizetype colon = FindUnquoted(line, ':');
    if (colon <= 0)
        return false;
    property.value = line.sliced(colon + 1);
    property.parameters.clear();
    const QByteArrayView head = line.first(colon);
    qsizetype nameEnd = FindUnquoted(head, ';');
    if (nameEnd < 0)
        nameEnd = head.size();
    QByteArrayView name = head.first(nameEnd).trimmed();
    qsizetype group = 0; // where the name begins after its group prefix
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!IsNameCharacter(name[i]))
            return false;
        if (name[i] == '.')
            group = i + 1;
    }
    property.group = name.first(group > 0 ? group - 1 : 0);
    name = name.sliced(group);
    if (name.isEmpty())
        return false;
    property.name = name;
    qsizetype start = nameEnd + 1;
    while (start <= head.size()) {
        qsizetype end = FindUnquoted(head, ';', start);
        if (end < 0)
            end = head.size();
        const QByteArrayView parameter = head.sliced(start, end - start).trimmed();
        start = end + 1;
        if (parameter.isEmpty())
            continue;
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0)
            property.parameters.push_back({{}, Unquoted(parameter)});
        else
            property.parameters.push_back({parameter.first(equals).trimmed(),
                                           Unquoted(parameter.sliced(equals + 1).trimmed())});
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray DecodeQuotedPrintable(QByteArrayView value) {
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
            HexDigit(value[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
            i += 2;
        } else if (value[i] != '=' || i + 1 < value.size()) {
            // A soft break at the value's end joins nothing.
            bytes += value[i];
        }
    }
    return bytes;
}

bool IsEncoding(const Property& property, QByteArrayView encoding) {
    return Equals(property.ValueOf("ENCODING"), encoding) || property.HasBare(encoding);
}
// The value as UTF-8 text, before unescaping; false for binary values. A
// value that is UTF-8 already is its own text, any other is decoded into room.
bool ValueText(const Property& property, std::string& room, std::string_view& text) {
    if (!property.parameters.empty()) {
        if (IsEncoding(property, "B") || IsEncoding(property, "BASE64"))
            return false;
        const QByteArrayView charset = property.ValueOf("CHARSET");
        if (IsEncoding(property, "QUOTED-PRINTABLE")) {
            room = textbytes::Decode(DecodeQuotedPrintable(property.value), charset).toStdString();
            text = room;
            return true;
        }
        if (!charset.isEmpty()) {
            room = textbytes::Decode(property.value, charset).toStdString();
            text = room;
            return true;
        }
    }
    const QByteArrayView value = property.value;
    const qsizetype ascii = textbytes::PlainAsciiLength(value);
    const QByteArrayView rest = value.sliced(ascii);
    // Decoding drops a BOM that begins the value.
    if (ascii == value.size() || (!value.startsWith("\xEF\xBB\xBF") && rest.isValidUtf8() &&
                                  !textbytes::HasControls(rest))) {
        text = View(value);
        return true;
    }
    room = textbytes::Decode(value).toStdString();
    text = room;
    return true;
}

// The escape a backslash starts in text at i (the backslash's position)
// undone into out; returns the position after it.
qsizetype AppendEscape(const char* text, qsizetype i, std::string& out) {
    const char next = text[i + 1];
    if (next == 'n' || next == 'N')
        out += '\n';
    else if (next == '\\' || next == ',' || next == ';' || next == ':')
        out += next;
    else
        out.append(text + i, 2);
    return i + 2;
}

// The position of c at or after from in the text, or its size.
qsizetype Find(std::string_view text, char c, qsizetype from) {
    const void* at =
        std::memchr(text.data() + from, c, text.size() - static_cast<std::size_t>(from));
    return at ? static_cast<const char*>(at) - text.data() : static_cast<qsizetype>(text.size());
}

// The text with its escapes undone into out.
void AssignUnescaped(std::string_view text, std::string& out) {
    const char* data = text.data();
    const auto size = static_cast<qsizetype>(text.size());
    out.clear();
    qsizetype run = 0; // where the bytes not yet added begin
    for (qsizetype i = Find(text, '\\', 0); i + 1 < size; i = Find(text, '\\', run)) {
        out.append(data + run, static_cast<std::size_t>(i - run));
        run = AppendEscape(data, i, out);
    }
    out.append(data + run, static_cast<std::size_t>(size - run));
}

// Hands each part of the text between unescaped separators to take, with its
// escapes undone; part is room for one.
template <typename Take>
void ForEachPart(std::string_view text, char separator, std::string& part, Take&& take) {
    const char* data = text.data();
    const auto size = static_cast<qsizetype>(text.size());
    if (Find(text, '\\', 0) == size) {
        for (qsizetype begin = 0;;) {
            const qsizetype end = Find(text, separator, begin);
            take(std::string_view(data + begin, static_cast<std::size_t>(end - begin)));
            if (end == size)
                return;
            begin = end + 1;
        }
    }
    qsizetype begin = 0;
    for (;;) {
        // The part ends at the next separator that no backslash escapes.
        qsizetype end = begin;
        while (end < size && data[end] != separator)
            end += data[end] == '\\' && end + 1 < size ? 2 : 1;
        part.clear();
        qsizetype run = begin;
        for (qsizetype i = begin; i + 1 < end; ++i) {
            if (data[i] != '\\')
                continue;
            part.append(data + run, static_cast<std::size_t>(i - run));
            run = AppendEscape(data, i, part);
            i = run - 1;
        }
        part.append(data + run, static_cast<std::size_t>(end - run));
        take(std::string_view(part));
        if (end >= size)
            return;
        begin = end + 1;
    }
}

// The ;-separated components of the text into fields, in order; extra ones are dropped.
void Components(std::string_view text, std::string& part,
                std::initializer_list<std::string*> fields) {
    const auto end = fields.end();
    auto field = fields.begin();
    ForEachPart(text, ';', part, [&](std::string_view value) {
        if (field != end)
            (*field++)->assign(value);
    });
}

bool IsEncodingName(QByteArrayView value) {
    for (const QByteArrayView name : {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT", "B"})
        if (Equals(value, name))
            return true;
    return false;
}

// Invisible characters (a stray BOM, joiners) make no other word of a type:
// fitted to Windows-1252 they are gone, and the word reads as the plain one.
QString WithoutFormatCharacters(QString text) {
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return text;
}

// TYPE values and bare 2.1 parameters other than encodings, in lower case.
void Types(const Property& property, Utf8List& types) {
    types.clear();
    for (const auto& parameter : property.parameters) {
        const bool bare = parameter.name.isEmpty() && !IsEncodingName(parameter.value);
        if (!Equals(parameter.name, "TYPE") && !bare)
            continue;
        QByteArrayView rest = parameter.value;
        while (!rest.isEmpty()) {
            qsizetype comma = rest.indexOf(',');
            if (comma < 0)
                comma = rest.size();
            const QByteArrayView item = rest.first(comma);
            std::string name = textbytes::PlainAsciiLength(item) == item.size()
                                   ? utf8text::Lower(utf8text::Trimmed(View(item)))
                                   : WithoutFormatCharacters(textbytes::Decode(item))
                                         .trimmed()
                                         .toLower()
                                         .toStdString();
            if (!name.empty() && std::find(types.begin(), types.end(), name) == types.end())
                types.push_back(std::move(name));
            rest = rest.sliced(std::min(comma + 1, rest.size()));
        }
    }
}

int Preference(const Property& property) {
    bool ok = false;
    const int pref = property.ValueOf("PREF").toInt(&ok);
    if (ok && pref > 0)
        return pref;
    Utf8List types;
    Types(property, types);
    return std::find(types.begin(), types.end(), "pref") != types.end() ? 1 : 0;
}

void AddTo(Utf8List& list, std::string_view value) {
    if (!value.empty())
        list.emplace_back(value);
}

// The properties a card keeps; the rest are passed over unread.
enum class Kept {
    None,
    FN,
    N,
    ADR,
    TEL,
    NOTE,
    EMAIL,
    ORG,
    TITLE,
    BDAY,
    URL,
    NICKNAME,
    CATEGORIES,
    KIND,
    MEMBER,
    PHONETIC_FAMILY,
    PHONETIC_GIVEN,
    PHONETIC_ADDITIONAL,
};

Kept KeptAs(const Property& property) {
    static constexpr std::pair<QByteArrayView, Kept> kKept[] = {
        {"FN", Kept::FN},
        {"N", Kept::N},
        {"ADR", Kept::ADR},
        {"TEL", Kept::TEL},
        {"NOTE", Kept::NOTE},
        {"EMAIL", Kept::EMAIL},
        {"ORG", Kept::ORG},
        {"TITLE", Kept::TITLE},
        {"BDAY", Kept::BDAY},
        {"URL", Kept::URL},
        {"NICKNAME", Kept::NICKNAME},
        {"CATEGORIES", Kept::CATEGORIES},
        {"KIND", Kept::KIND},
        {"X-ADDRESSBOOKSERVER-KIND", Kept::KIND},
        {"MEMBER", Kept::MEMBER},
        {"X-ADDRESSBOOKSERVER-MEMBER", Kept::MEMBER},
        {"X-PHONETIC-LAST-NAME", Kept::PHONETIC_FAMILY},
        {"X-PHONETIC-FIRST-NAME", Kept::PHONETIC_GIVEN},
        {"X-PHONETIC-MIDDLE-NAME", Kept::PHONETIC_ADDITIONAL},
    };
    for (const auto& [name, kept] : kKept)
        if (property.Is(name))
            return kept;
    return Kept::None;
}
// The readings 4.0's SORT-AS of N gives the family and given names
// ("Yamada,Taro"), where no X-PHONETIC- property gave them.
void SortAsReadings(const Property& property, CContactCard& card) {
    const QByteArrayView sortAs = property.ValueOf("SORT-AS");
    if (sortAs.isEmpty())
        return;
    const QString readings = textbytes::Decode(sortAs);
    const QStringList parts = readings.split(QLatin1Char(','));
    std::string* const fields[] = {&card.phoneticFamily, &card.phoneticGiven};
    for (qsizetype i = 0; i < parts.size() && i < 2; ++i)
        if (fields[i]->empty())
            *fields[i] = parts[i].trimmed().toStdString();
}

// Room for the texts a property's value becomes on the way into a card.
struct Room {
    std::string decoded;
    std::string part;
};

// Apple's label of a phone, on a line of its group after the phone's.
void ApplyLabel(const Property& property, CContactCard& card) {
    if (property.group.isEmpty() || !property.Is("X-ABLABEL"))
        return;
    std::string text;
    if (!ValueAsText(property, text))
        return;
    for (CPhoneNumber& phone : card.phones)
        if (EqualsIgnoringAsciiCase(phone.group, View(property.group)))
            AssignUnescaped(utf8text::Trimmed(text), phone.label);
}

// Whether Windows-1252 holds the UTF-8 text, its accents joined to their letters.
bool Cp1252Holds(std::string_view text) {
    CString bytes;
    return utf8text::AssignCp1252(text, false, bytes) ||
           codepage::Holds(utf8text::ToUnicode(text).normalized(QString::NormalizationForm_C));
}

// The FN properties of a card, of which it takes one: the most preferred
// (PREF=1 before PREF=2, TYPE=pref), else the first; of the alternatives
// sharing that one's ALTID (the name in other languages or scripts), the
// first Windows-1252 holds.
class CFormattedNames {
public:
    void Clear() { m_count = 0; }

    void Add(std::string_view escaped, int preference, QByteArrayView altId) {
        if (m_count == m_names.size())
            m_names.emplace_back();
        Name& name = m_names[m_count++];
        AssignUnescaped(escaped, name.text);
        name.preference = preference;
        name.altId.assign(altId.data(), static_cast<std::size_t>(altId.size()));
    }

    void ChooseInto(std::string& formattedName) const {
        if (m_count == 0)
            return;
        const Name* chosen = &m_names.front();
        for (std::size_t i = 1; i < m_count; ++i) {
            const int preference = m_names[i].preference;
            if (preference > 0 && (chosen->preference == 0 || preference < chosen->preference))
                chosen = &m_names[i];
        }
        if (!chosen->altId.empty() && !Cp1252Holds(chosen->text))
            for (std::size_t i = 0; i < m_count; ++i)
                if (m_names[i].altId == chosen->altId && Cp1252Holds(m_names[i].text)) {
                    chosen = &m_names[i];
                    break;
                }
        formattedName.assign(chosen->text);
    }

private:
    struct Name {
        std::string text;
        int preference = 0;
        std::string altId;
    };
    std::vector<Name> m_names;
    std::size_t m_count = 0; // the first so many of m_names are the card's
};

// Properties about the card itself, or labels of another property of their
// group: no contact data of their own is lost without a field for them.
bool IsBookkeeping(const Property& property) {
    for (const QByteArrayView name :
         {"VERSION", "PRODID", "UID", "REV", "CLIENTPIDMAP", "X-ABUID", "X-ABLABEL"})
        if (property.Is(name))
            return true;
    return false;
}

void Apply(const Property& property, CContactCard& card, CFormattedNames& names, Room& room) {
    const Kept kept = KeptAs(property);
    if (kept == Kept::None) {
        if (!IsBookkeeping(property))
            card.unmapped.emplace_back(View(property.name));
        return ApplyLabel(property, card);
    }
    std::string_view text;
    if (!ValueText(property, room.decoded, text))
        return;
    std::string& part = room.part;
    auto unescaped = [&]() -> const std::string& {
        AssignUnescaped(text, part);
        return part;
    };
    switch (kept) {
    case Kept::FN:
        names.Add(text, Preference(property), property.ValueOf("ALTID"));
        break;
    case Kept::N:
        for (std::string* name :
             {&card.family, &card.given, &card.additional, &card.prefix, &card.suffix})
            name->clear();
        Components(text, part,
                   {&card.family, &card.given, &card.additional, &card.prefix, &card.suffix});
        SortAsReadings(property, card);
        break;
    case Kept::ADR: {
        CPostalAddress& address = card.addresses.emplace_back();
        Components(text, part,
                   {&address.poBox, &address.extended, &address.street, &address.locality,
                    &address.region, &address.postalCode, &address.country});
        address.preference = Preference(property);
        break;
    }
    case Kept::TEL: {
        std::string_view number = utf8text::Trimmed(unescaped());
        if (number.size() >= 4 && qstrnicmp(number.data(), 4, "tel:", 4) == 0)
            number.remove_prefix(4);
        if (number.empty())
            break;
        CPhoneNumber& phone = card.phones.emplace_back();
        phone.number.assign(number);
        Types(property, phone.types);
        phone.preference = Preference(property);
        phone.group.assign(View(property.group));
        break;
    }
    case Kept::NOTE:
        if (card.note.empty()) {
            AssignUnescaped(text, card.note);
        } else {
            card.note += '\n';
            card.note += unescaped();
        }
        break;
    case Kept::EMAIL:
        AddTo(card.emails, utf8text::Trimmed(unescaped()));
        break;
    case Kept::ORG: {
        std::string units;
        ForEachPart(text, ';', part, [&units](std::string_view unit) {
            if (unit.empty())
                return;
            if (!units.empty())
                units += ", ";
            units += unit;
        });
        AddTo(card.organizations, units);
        break;
    }
    case Kept::TITLE:
        AddTo(card.titles, unescaped());
        break;
    case Kept::BDAY: {
        // Apple's 3.0 cards give a birthday without a year a year they name.
        const std::string_view bday = utf8text::Trimmed(unescaped());
        const std::optional<CContactDate> date = CContactDate::Parse(bday);
        bool ok = false;
        if (date && property.ValueOf("X-APPLE-OMIT-YEAR").toInt(&ok) == date->Year() && ok)
            AddTo(card.birthdays, date->WithoutYear().Iso());
        else
            AddTo(card.birthdays, bday);
        break;
    }
    case Kept::URL:
        AddTo(card.webPages, utf8text::Trimmed(unescaped()));
        break;
    case Kept::NICKNAME:
        ForEachPart(text, ',', part,
                    [&card](std::string_view nickname) { AddTo(card.nicknames, nickname); });
        break;
    case Kept::CATEGORIES:
        ForEachPart(text, ',', part,
                    [&card](std::string_view category) { AddTo(card.categories, category); });
        break;
    case Kept::KIND:
        card.isGroup = EqualsIgnoringAsciiCase(utf8text::Trimmed(unescaped()), "group");
        break;
    case Kept::MEMBER:
        AddTo(card.members, utf8text::Trimmed(unescaped()));
        break;
    case Kept::PHONETIC_FAMILY:
        AssignUnescaped(text, card.phoneticFamily);
        break;
    case Kept::PHONETIC_GIVEN:
        AssignUnescaped(text, card.phoneticGiven);
        break;
    case Kept::PHONETIC_ADDITIONAL:
        AssignUnescaped(text, card.phoneticAdditional);
        break;
    case Kept::None:
        break;
    }
}

bool IsVCardMarker(const Property& property, QByteArrayView name) {
    return property.Is(name) && Equals(property.value.trimmed(), "VCARD");
}

// An AGENT whose card follows on the lines below (2.1) opens a nested card.
bool OpensNestedCard(const Property& property) {
    if (!property.Is("AGENT"))
        return false;
    const QByteArray value = property.value.trimmed().toByteArray().toUpper();
    return value.startsWith("BEGIN:VCARD") && !value.contains("END:VCARD");
}

// A card as it is read: its contact card filled property by property.
class CVCardRead : public CCardRead {
public:
    void Begin() {
        m_card.Clear();
        m_names.Clear();
    }
    void Read(const Property& property, Room& room) { Apply(property, m_card, m_names, room); }
    // Its text, from its BEGIN line to the end of its END line.
    void End(QByteArrayView source) {
        m_names.ChooseInto(m_card.formattedName);
        m_source = source;
    }

private:
    CFormattedNames m_names;
};

// True when the line before the one at start is "END:VCARD", in any case.
bool FollowsCardEnd(QByteArrayView text, qsizetype start) {
    static constexpr QByteArrayView kEnd("END:VCARD");
    qsizetype end = start - 1; // the line's LF
    if (end > 0 && text[end - 1] == '\r')
        --end;
    const qsizetype begin = end - kEnd.size();
    return begin >= 0 && (begin == 0 || text[begin - 1] == '\n') &&
           qstrnicmp(text.data() + begin, kEnd.size(), kEnd.data(), kEnd.size()) == 0;
}

// The first line at or after from that begins "BEGIN:VCARD" right after a
// line "END:VCARD", or the text's size.
qsizetype NextCardAfterAnEnd(QByteArrayView text, qsizetype from) {
    static constexpr QByteArrayView kBegin("BEGIN:VCARD");
    const char* data = text.data();
    const qsizetype size = text.size();
    for (qsizetype start = from; start < size;) {
        const void* lf = std::memchr(data + start, '\n', static_cast<std::size_t>(size - start));
        if (!lf)
            break;
        start = static_cast<const char*>(lf) - data + 1;
        if (size - start >= kBegin.size() &&
            qstrnicmp(data + start, kBegin.size(), kBegin.data(), kBegin.size()) == 0 &&
            FollowsCardEnd(text, start))
            return start;
    }
    return size;
}

} // namespace

void ForEachProperty(QByteArrayView source, const TakeProperty& take) {
    Property property;
    int depth = 0;
    ForEachLogicalLine(source, [&](QByteArrayView line, qsizetype begin, qsizetype next) {
        if (IsOverlong(line) || !ParseLine(line, property))
            return true;
        if (IsVCardMarker(property, "BEGIN"))
            ++depth;
        else if (IsVCardMarker(property, "END"))
            --depth;
        else if (depth == 1 && OpensNestedCard(property))
            ++depth;
        else if (depth == 1)
            return take(property, begin, next);
        return true;
    });
}

bool ValueAsText(const Property& property, std::string& text) {
    std::string room;
    std::string_view view;
    if (!ValueText(property, room, view))
        return false;
    text.assign(view);
    return true;
}

bool LooksLikeVCard(const QByteArray& bytes) {
    const QByteArray text = textbytes::WithoutBom(bytes.left(4096)).trimmed();
    return text.left(11).toUpper() == "BEGIN:VCARD" || text.left(9).toUpper() == "END:VCARD";
}

ReadResult Read(const QByteArray& bytes, const TakeCard& take) {
    const CVCardFile file(bytes);
    return file.ReadPiece(0, file.Text().size(), take).read;
}

CVCardFile::CVCardFile(const QByteArray& bytes) : m_text(textbytes::WithoutBom(bytes)) {}

std::vector<qsizetype> CVCardFile::PieceStarts(qsizetype pieceBytes, std::size_t most) const {
    const QByteArrayView text = m_text;
    const auto count = std::clamp<std::size_t>(
        static_cast<std::size_t>(text.size() / std::max<qsizetype>(pieceBytes, 1)), 1, most);
    std::vector<qsizetype> starts{0};
    for (std::size_t piece = 1; piece < count; ++piece) {
        const qsizetype start = NextCardAfterAnEnd(
            text, std::max(starts.back(), text.size() / static_cast<qsizetype>(count) *
                                              static_cast<qsizetype>(piece)));
        if (start == text.size())
            break;
        starts.push_back(start);
    }
    return starts;
}

CVCardFile::PieceResult CVCardFile::ReadPiece(qsizetype from, qsizetype until,
                                              const TakeCard& take) const {
    PieceResult result;
    CVCardRead card;
    Room room;
    Property property;
    int depth = 0;
    const QByteArrayView text = m_text;
    qsizetype cardBegin = 0; // where the BEGIN line of the card being read begins
    int taken = 0;
    // True after a line "AGENT:" of the card, whose card follows below it.
    bool afterAgent = false;
    ForEachLogicalLine(
        text,
        [&](QByteArrayView line, qsizetype begin, qsizetype next) {
            if (begin >= until) {
                result.endsBetweenCards = begin == until && depth == 0;
                return false;
            }
            if (IsOverlong(line) || !ParseLine(line, property)) {
                if (!line.trimmed().isEmpty())
                    ++result.read.badLines;
                return true;
            }
            if (IsVCardMarker(property, "BEGIN")) {
                if (depth >= 1 && !afterAgent) {
                    // A card without its END:VCARD ends where the next begins,
                    // with any AGENT's card in it.
                    card.End(text.sliced(cardBegin, begin - cardBegin));
                    result.read.cardsWithoutEnd.push_back(++taken);
                    if (!take(card, begin, text.size()))
                        return false;
                    depth = 0;
                }
                if (depth++ == 0) {
                    card.Begin();
                    cardBegin = begin;
                }
            } else if (IsVCardMarker(property, "END")) {
                const bool ended = depth == 1;
                if (depth == 0)
                    ++result.read.badLines;
                depth = depth > 0 ? depth - 1 : 0;
                if (ended) {
                    card.End(text.sliced(cardBegin, next - cardBegin));
                    ++taken;
                    if (!take(card, next, text.size()))
                        return false;
                }
            } else if (depth == 1) {
                card.Read(property, room);
                if (OpensNestedCard(property))
                    ++depth;
            }
            afterAgent = depth >= 1 && property.Is("AGENT") && property.value.trimmed().isEmpty();
            return true;
        },
        from);
    if (depth > 0)
        ++result.read.unendedCards;
    return result;
}

} // namespace vcard