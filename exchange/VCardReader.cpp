#include "VCardReader.h"

#include "DocumentUtf8.h"
#include "PlainText.h"
#include "TextBytes.h"
#include "ValueLimits.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

namespace vcard {
namespace {

// Lines longer than a value and this are passed over: room for a photo and
// a property's name, none for a runaway line.
constexpr qsizetype kLineRoom = 4096;

bool IsOverlong(QByteArrayView line) {
    return valuelimits::IsLongerThanAValue(line, '\\', kLineRoom);
}

// Names and values are views into the line being read.
struct Parameter {
    QByteArrayView name; // empty for a bare 2.1 parameter
    QByteArrayView value;
};

// True when the text is wanted, an upper-case ASCII name, in any case.
bool Equals(QByteArrayView text, QByteArrayView wanted) {
    if (text.size() != wanted.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != wanted[i])
            return false;
    }
    return true;
}

struct Property {
    QByteArrayView name; // without its group
    std::vector<Parameter> parameters;
    QByteArrayView value;

    bool Is(QByteArrayView wanted) const { return Equals(name, wanted); }
    QByteArrayView ValueOf(QByteArrayView wanted) const {
        for (const auto& parameter : parameters)
            if (Equals(parameter.name, wanted))
                return parameter.value;
        return {};
    }
    bool HasBare(QByteArrayView wanted) const {
        for (const auto& parameter : parameters)
            if (parameter.name.isEmpty() && Equals(parameter.value, wanted))
                return true;
        return false;
    }
};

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

// The value as text, before unescaping; nothing for binary values.
std::optional<QString> ValueText(const Property& property) {
    if (IsEncoding(property, "B") || IsEncoding(property, "BASE64"))
        return std::nullopt;
    if (IsEncoding(property, "QUOTED-PRINTABLE"))
        return textbytes::Decode(DecodeQuotedPrintable(property.value),
                                 property.ValueOf("CHARSET"));
    return textbytes::Decode(property.value, property.ValueOf("CHARSET"));
}

// The escape a backslash starts in text at i (the backslash's position)
// undone into out; returns the position after it.
qsizetype AppendEscape(const QChar* text, qsizetype i, QString& out) {
    const QChar next = text[i + 1];
    if (next == QLatin1Char('n') || next == QLatin1Char('N'))
        out += QLatin1Char('\n');
    else if (next == QLatin1Char('\\') || next == QLatin1Char(',') || next == QLatin1Char(';') ||
             next == QLatin1Char(':'))
        out += next;
    else
        out.append(text + i, 2);
    return i + 2;
}

// Hands each part of the text between unescaped separators to take, with
// its escapes undone.
template <typename Take> void ForEachUnescaped(const QString& text, QChar separator, Take&& take) {
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    if (!text.contains(QLatin1Char('\\'))) {
        qsizetype begin = 0;
        for (qsizetype end; (end = text.indexOf(separator, begin)) >= 0; begin = end + 1)
            take(QString(data + begin, end - begin));
        take(QString(data + begin, size - begin));
        return;
    }
    qsizetype begin = 0;
    for (;;) {
        // The part ends at the next separator that no backslash escapes.
        qsizetype end = begin;
        while (end < size && data[end] != separator)
            end += data[end] == QLatin1Char('\\') && end + 1 < size ? 2 : 1;
        QString part;
        part.reserve(end - begin);
        qsizetype run = begin; // where the characters not yet added to part begin
        for (qsizetype i = begin; i + 1 < end; ++i) {
            if (data[i] != QLatin1Char('\\'))
                continue;
            part.append(data + run, i - run);
            run = AppendEscape(data, i, part);
            i = run - 1;
        }
        part.append(data + run, end - run);
        take(std::move(part));
        if (end >= size)
            return;
        begin = end + 1;
    }
}

// The text with its escapes undone (and any NUL left out, as between parts).
QString Unescaped(const QString& text) {
    if (!text.contains(QLatin1Char('\\')))
        return text;
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    QString whole;
    whole.reserve(size);
    qsizetype run = 0; // where the characters not yet added begin
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == QChar()) {
            whole.append(data + run, i - run);
            run = i + 1;
        } else if (data[i] == QLatin1Char('\\') && i + 1 < size) {
            whole.append(data + run, i - run);
            run = AppendEscape(data, i, whole);
            i = run - 1;
        }
    }
    whole.append(data + run, size - run);
    return whole;
}

// The ;-separated components of the text into fields, in order; extra ones are dropped.
void Components(const QString& text, std::initializer_list<QString*> fields) {
    const auto end = fields.end();
    auto field = fields.begin();
    ForEachUnescaped(text, QLatin1Char(';'), [&](QString&& part) {
        if (field != end)
            **field++ = std::move(part);
    });
}

bool IsEncodingName(QByteArrayView value) {
    for (const QByteArrayView name : {"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT", "B"})
        if (Equals(value, name))
            return true;
    return false;
}

// TYPE values and bare 2.1 parameters other than encodings, in lower case.
QStringList Types(const Property& property) {
    QStringList types;
    for (const auto& parameter : property.parameters) {
        const bool bare = parameter.name.isEmpty() && !IsEncodingName(parameter.value);
        if (!Equals(parameter.name, "TYPE") && !bare)
            continue;
        QByteArrayView rest = parameter.value;
        while (!rest.isEmpty()) {
            qsizetype comma = rest.indexOf(',');
            if (comma < 0)
                comma = rest.size();
            const QString name = textbytes::Decode(rest.first(comma)).trimmed().toLower();
            if (!name.isEmpty() && !types.contains(name))
                types << name;
            rest = rest.sliced(std::min(comma + 1, rest.size()));
        }
    }
    return types;
}

int Preference(const Property& property) {
    bool ok = false;
    const int pref = property.ValueOf("PREF").toInt(&ok);
    if (ok && pref > 0)
        return pref;
    return Types(property).contains(QStringLiteral("pref")) ? 1 : 0;
}

void AddTo(QStringList& list, const QString& value) {
    if (!value.isEmpty())
        list << value;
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
    };
    for (const auto& [name, kept] : kKept)
        if (property.Is(name))
            return kept;
    return Kept::None;
}

void Apply(const Property& property, CContactCard& card) {
    const Kept kept = KeptAs(property);
    if (kept == Kept::None)
        return;
    const std::optional<QString> text = ValueText(property);
    if (!text)
        return;
    switch (kept) {
    case Kept::FN:
        card.formattedName = Unescaped(*text);
        break;
    case Kept::N:
        card.family.clear();
        card.given.clear();
        card.additional.clear();
        card.prefix.clear();
        card.suffix.clear();
        Components(*text,
                   {&card.family, &card.given, &card.additional, &card.prefix, &card.suffix});
        break;
    case Kept::ADR: {
        CPostalAddress& address = card.addresses.emplace_back();
        Components(*text, {&address.poBox, &address.extended, &address.street, &address.locality,
                           &address.region, &address.postalCode, &address.country});
        address.preference = Preference(property);
        break;
    }
    case Kept::TEL: {
        QString number = Unescaped(*text).trimmed();
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            number.remove(0, 4);
        if (!number.isEmpty())
            card.phones.push_back({number, Types(property)});
        break;
    }
    case Kept::NOTE: {
        const QString note = Unescaped(*text);
        card.note = card.note.isEmpty() ? note : card.note + QLatin1Char('\n') + note;
        break;
    }
    case Kept::EMAIL:
        AddTo(card.emails, Unescaped(*text).trimmed());
        break;
    case Kept::ORG: {
        QStringList units;
        ForEachUnescaped(*text, QLatin1Char(';'), [&units](QString&& unit) { AddTo(units, unit); });
        AddTo(card.organizations, units.join(QStringLiteral(", ")));
        break;
    }
    case Kept::TITLE:
        AddTo(card.titles, Unescaped(*text));
        break;
    case Kept::BDAY:
        AddTo(card.birthdays, Unescaped(*text).trimmed());
        break;
    case Kept::URL:
        AddTo(card.webPages, Unescaped(*text).trimmed());
        break;
    case Kept::NICKNAME:
        ForEachUnescaped(*text, QLatin1Char(','),
                         [&card](QString&& nickname) { AddTo(card.nicknames, nickname); });
        break;
    case Kept::CATEGORIES:
        ForEachUnescaped(*text, QLatin1Char(','),
                         [&card](QString&& category) { AddTo(card.categories, category); });
        break;
    case Kept::None:
        break;
    }
}

// Plain values (PlainText.h) are read straight into a plain card; the first
// value that is not makes the card read again as a contact card.

// The value's Windows-1252 bytes, escapes still in; false when it is not
// plain. An ASCII value is its own bytes, anything else goes to scratch.
bool PlainBytes(const Property& property, CString& scratch, QByteArrayView& bytes) {
    if (!property.parameters.empty() &&
        (IsEncoding(property, "QUOTED-PRINTABLE") || !property.ValueOf("CHARSET").isEmpty()))
        return false;
    if (textbytes::PlainAsciiLength(property.value) == property.value.size()) {
        bytes = property.value;
        return true;
    }
    scratch.clear();
    if (!plaintext::AppendUtf8(property.value, scratch))
        return false;
    bytes = QByteArrayView(scratch.data(), static_cast<qsizetype>(scratch.size()));
    return true;
}

std::string_view View(QByteArrayView bytes) {
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

// The escape a backslash starts in text at i (the backslash's position)
// undone into out, as Unescaped does it; returns the position after it.
qsizetype AppendEscape(const char* text, qsizetype i, CString& out) {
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
qsizetype Find(QByteArrayView text, char c, qsizetype from) {
    const void* at =
        std::memchr(text.data() + from, c, static_cast<std::size_t>(text.size() - from));
    return at ? static_cast<const char*>(at) - text.data() : text.size();
}

// The text with its escapes undone, as Unescaped does it, into out.
void AssignUnescaped(QByteArrayView text, CString& out) {
    const char* data = text.data();
    const qsizetype size = text.size();
    out.clear();
    qsizetype run = 0; // where the bytes not yet added begin
    for (qsizetype i = Find(text, '\\', 0); i + 1 < size; i = Find(text, '\\', run)) {
        out.append(data + run, static_cast<std::size_t>(i - run));
        run = AppendEscape(data, i, out);
    }
    out.append(data + run, static_cast<std::size_t>(size - run));
}

// Hands each part of the text between unescaped separators to take, with its
// escapes undone, as ForEachUnescaped does it; part is room for one.
template <typename Take>
void ForEachPlainPart(QByteArrayView text, char separator, CString& part, Take&& take) {
    const char* data = text.data();
    const qsizetype size = text.size();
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

void PlainComponents(QByteArrayView text, CString& part, std::initializer_list<CString*> fields) {
    const auto end = fields.end();
    auto field = fields.begin();
    ForEachPlainPart(text, ';', part, [&](std::string_view value) {
        if (field != end)
            (*field++)->assign(value);
    });
}

// Types as Types gives them; false when one is not plain ASCII.
bool PlainTypes(const Property& property, CStringList& types) {
    types.clear();
    for (const auto& parameter : property.parameters) {
        const bool bare = parameter.name.isEmpty() && !IsEncodingName(parameter.value);
        if (!Equals(parameter.name, "TYPE") && !bare)
            continue;
        QByteArrayView rest = parameter.value;
        if (textbytes::PlainAsciiLength(rest) != rest.size())
            return false;
        while (!rest.isEmpty()) {
            qsizetype comma = rest.indexOf(',');
            if (comma < 0)
                comma = rest.size();
            CString name(documentutf8::Trimmed(View(rest.first(comma))));
            for (char& c : name)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            if (!name.empty() && std::find(types.begin(), types.end(), name) == types.end())
                types.push_back(std::move(name));
            rest = rest.sliced(std::min(comma + 1, rest.size()));
        }
    }
    return true;
}

bool PlainPreference(const Property& property, int& preference) {
    bool ok = false;
    const int pref = property.ValueOf("PREF").toInt(&ok);
    if (ok && pref > 0) {
        preference = pref;
        return true;
    }
    CStringList types;
    if (!PlainTypes(property, types))
        return false;
    preference = std::find(types.begin(), types.end(), "pref") != types.end() ? 1 : 0;
    return true;
}

void AddPlain(CStringList& list, std::string_view value) {
    if (!value.empty())
        list.emplace_back(value);
}

// Reads the property into the card as Apply does; false when a value it
// keeps is not plain.
bool ApplyPlain(const Property& property, CPlainCard& card, CString (&room)[2]) {
    const Kept kept = KeptAs(property);
    if (kept == Kept::None)
        return true;
    if (!property.parameters.empty() &&
        (IsEncoding(property, "B") || IsEncoding(property, "BASE64")))
        return true;
    QByteArrayView text;
    if (!PlainBytes(property, room[0], text))
        return false;
    CString& part = room[1];
    auto unescaped = [&]() -> const CString& {
        AssignUnescaped(text, part);
        return part;
    };
    switch (kept) {
    case Kept::FN:
        AssignUnescaped(text, card.formattedName);
        break;
    case Kept::N:
        for (CString* name :
             {&card.family, &card.given, &card.additional, &card.prefix, &card.suffix})
            name->clear();
        PlainComponents(text, part,
                        {&card.family, &card.given, &card.additional, &card.prefix, &card.suffix});
        break;
    case Kept::ADR: {
        CPlainAddress& address = card.addresses.emplace_back();
        PlainComponents(text, part,
                        {&address.poBox, &address.extended, &address.street, &address.locality,
                         &address.region, &address.postalCode, &address.country});
        return PlainPreference(property, address.preference);
    }
    case Kept::TEL: {
        std::string_view number = documentutf8::Trimmed(unescaped());
        if (number.size() >= 4 && qstrnicmp(number.data(), 4, "tel:", 4) == 0)
            number.remove_prefix(4);
        if (number.empty())
            break;
        CPlainPhone& phone = card.phones.emplace_back();
        phone.number.assign(number);
        return PlainTypes(property, phone.types);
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
        AddPlain(card.emails, documentutf8::Trimmed(unescaped()));
        break;
    case Kept::ORG: {
        CString units;
        ForEachPlainPart(text, ';', part, [&units](std::string_view unit) {
            if (unit.empty())
                return;
            if (!units.empty())
                units += ", ";
            units += unit;
        });
        AddPlain(card.organizations, units);
        break;
    }
    case Kept::TITLE:
        AddPlain(card.titles, unescaped());
        break;
    case Kept::BDAY:
        AddPlain(card.birthdays, documentutf8::Trimmed(unescaped()));
        break;
    case Kept::URL:
        AddPlain(card.webPages, documentutf8::Trimmed(unescaped()));
        break;
    case Kept::NICKNAME:
        ForEachPlainPart(text, ',', part, [&card](std::string_view nickname) {
            AddPlain(card.nicknames, nickname);
        });
        break;
    case Kept::CATEGORIES:
        ForEachPlainPart(text, ',', part, [&card](std::string_view category) {
            AddPlain(card.categories, category);
        });
        break;
    case Kept::None:
        break;
    }
    return true;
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

// A card whose lines are read again as a contact card when asked: as Read
// reads them, without counting bad lines a second time.
class CVCardRead : public CCardRead {
public:
    void Begin() {
        m_plainCard.Clear();
        m_plain = true;
    }
    void ReadPlain(const Property& property, CString (&room)[2]) {
        if (m_plain)
            m_plain = ApplyPlain(property, m_plainCard, room);
    }
    // Its lines between the BEGIN and END lines.
    void End(QByteArrayView lines) { m_lines = lines; }

    const CContactCard& Card() override {
        m_card.Clear();
        Property property;
        int depth = 1;
        ForEachLogicalLine(m_lines, [&](QByteArrayView line, qsizetype, qsizetype) {
            if (IsOverlong(line) || !ParseLine(line, property))
                return true;
            if (IsVCardMarker(property, "BEGIN"))
                ++depth;
            else if (IsVCardMarker(property, "END"))
                --depth; // the card's own END is not among its lines
            else if (depth == 1 && OpensNestedCard(property))
                ++depth;
            else if (depth == 1)
                Apply(property, m_card);
            return true;
        });
        return m_card;
    }

private:
    QByteArrayView m_lines;
    CContactCard m_card;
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
    CString room[2];
    Property property;
    int depth = 0;
    const QByteArrayView text = m_text;
    qsizetype linesBegin = 0; // of the card being read, after its BEGIN line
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
                    card.End(text.sliced(linesBegin, begin - linesBegin));
                    result.read.cardsWithoutEnd.push_back(++taken);
                    if (!take(card, begin, text.size()))
                        return false;
                    depth = 0;
                }
                if (depth++ == 0) {
                    card.Begin();
                    linesBegin = next;
                }
            } else if (IsVCardMarker(property, "END")) {
                const bool ended = depth == 1;
                if (depth == 0)
                    ++result.read.badLines;
                depth = depth > 0 ? depth - 1 : 0;
                if (ended) {
                    card.End(text.sliced(linesBegin, begin - linesBegin));
                    ++taken;
                    if (!take(card, next, text.size()))
                        return false;
                }
            } else if (depth == 1) {
                if (OpensNestedCard(property))
                    ++depth;
                else
                    card.ReadPlain(property, room);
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
