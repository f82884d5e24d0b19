#include "VCardReader.h"

#include "TextBytes.h"

#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

namespace vcard {
namespace {

// Longer lines are passed over: room for a photo, none for a runaway line.
constexpr qsizetype kMaxLineBytes = 4 << 20;

struct Parameter {
    QByteArray name; // upper case; empty for a bare 2.1 parameter
    QByteArray value;
};

struct Property {
    QByteArray name; // upper case, without its group
    std::vector<Parameter> parameters;
    QByteArray value;

    QByteArray ValueOf(const char* wanted) const {
        for (const auto& parameter : parameters)
            if (parameter.name == wanted)
                return parameter.value;
        return {};
    }
    bool HasBare(const char* wanted) const {
        for (const auto& parameter : parameters)
            if (parameter.name.isEmpty() && parameter.value.toUpper() == wanted)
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

// Physical lines joined into logical ones: a line starting with a blank
// continues the one before, and so does the line after a quoted-printable
// soft break. Joining bytes heals a fold inside a UTF-8 sequence.
std::vector<QByteArray> LogicalLines(const QByteArray& bytes) {
    std::vector<QByteArray> lines;
    QByteArray current;
    bool haveCurrent = false;
    bool quotedPrintable = false;
    auto flush = [&] {
        if (haveCurrent && !current.isEmpty())
            lines.push_back(std::move(current));
        current = QByteArray();
        haveCurrent = false;
    };
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start <= size) {
        qsizetype end = start;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArrayView line(bytes.constData() + start, end - start);
        const bool softBreak = haveCurrent && quotedPrintable && current.endsWith('=');
        if (haveCurrent && !line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            if (softBreak)
                current.chop(1);
            current.append(line.sliced(1));
        } else if (softBreak) {
            current.chop(1);
            current.append(line);
        } else {
            flush();
            current = line.toByteArray();
            haveCurrent = true;
            quotedPrintable = IsQuotedPrintable(line);
        }
        if (end < size && bytes[end] == '\r' && end + 1 < size && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    flush();
    return lines;
}

QByteArray Unquoted(QByteArray value) {
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

std::optional<Property> ParseLine(const QByteArray& line) {
    const qsizetype colon = FindUnquoted(line, ':');
    if (colon <= 0)
        return std::nullopt;
    Property property;
    property.value = line.mid(colon + 1);
    const QByteArrayView head(line.constData(), colon);
    qsizetype nameEnd = FindUnquoted(head, ';');
    if (nameEnd < 0)
        nameEnd = head.size();
    QByteArray name = head.first(nameEnd).toByteArray().trimmed();
    for (const char c : name)
        if (!IsNameCharacter(c))
            return std::nullopt;
    name = name.mid(name.lastIndexOf('.') + 1).toUpper();
    if (name.isEmpty())
        return std::nullopt;
    property.name = name;
    qsizetype start = nameEnd + 1;
    while (start <= head.size()) {
        qsizetype end = FindUnquoted(head, ';', start);
        if (end < 0)
            end = head.size();
        const QByteArray parameter = head.sliced(start, end - start).toByteArray().trimmed();
        start = end + 1;
        if (parameter.isEmpty())
            continue;
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0)
            property.parameters.push_back({{}, Unquoted(parameter)});
        else
            property.parameters.push_back({parameter.left(equals).trimmed().toUpper(),
                                           Unquoted(parameter.mid(equals + 1).trimmed())});
    }
    return property;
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

QByteArray DecodeQuotedPrintable(const QByteArray& value) {
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '=' && i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
            HexDigit(value[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
            i += 2;
        } else {
            bytes += value[i];
        }
    }
    return bytes;
}

bool IsEncoding(const Property& property, const char* encoding) {
    return property.ValueOf("ENCODING").toUpper() == encoding || property.HasBare(encoding);
}

// The value as text, before unescaping; nothing for binary values.
std::optional<QString> ValueText(const Property& property) {
    if (IsEncoding(property, "B") || IsEncoding(property, "BASE64"))
        return std::nullopt;
    const QByteArray bytes = IsEncoding(property, "QUOTED-PRINTABLE")
                                 ? DecodeQuotedPrintable(property.value)
                                 : property.value;
    return textbytes::Decode(bytes, property.ValueOf("CHARSET"));
}

// Splits on separator where it is not escaped, then undoes the escapes.
QStringList SplitUnescaped(const QString& text, QChar separator) {
    if (!text.contains(QLatin1Char('\\')))
        return separator.isNull() ? QStringList{text} : text.split(separator);
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text[++i];
            if (next == QLatin1Char('n') || next == QLatin1Char('N'))
                part += QLatin1Char('\n');
            else if (next == QLatin1Char('\\') || next == QLatin1Char(',') ||
                     next == QLatin1Char(';') || next == QLatin1Char(':'))
                part += next;
            else
                part += QLatin1Char('\\') + QString(next);
        } else if (c == separator) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    return parts;
}

QString Unescaped(const QString& text) {
    if (!text.contains(QLatin1Char('\\')))
        return text;
    return SplitUnescaped(text, QChar()).join(QString());
}

QString Component(const QStringList& parts, qsizetype index) {
    return index < parts.size() ? parts[index] : QString();
}

// TYPE values and bare 2.1 parameters other than encodings, in lower case.
QStringList Types(const Property& property) {
    static const QList<QByteArray> kNotTypes{"QUOTED-PRINTABLE", "BASE64", "8BIT", "7BIT", "B"};
    QStringList types;
    for (const auto& parameter : property.parameters) {
        const bool bare =
            parameter.name.isEmpty() && !kNotTypes.contains(parameter.value.toUpper());
        if (parameter.name != "TYPE" && !bare)
            continue;
        for (const QByteArray& type : parameter.value.split(',')) {
            const QString name = textbytes::Decode(type).trimmed().toLower();
            if (!name.isEmpty() && !types.contains(name))
                types << name;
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

void Apply(const Property& property, CContactCard& card) {
    const std::optional<QString> text = ValueText(property);
    if (!text)
        return;
    const QByteArray& name = property.name;
    if (name == "FN") {
        card.formattedName = Unescaped(*text);
    } else if (name == "N") {
        const QStringList parts = SplitUnescaped(*text, QLatin1Char(';'));
        card.family = Component(parts, 0);
        card.given = Component(parts, 1);
        card.additional = Component(parts, 2);
        card.prefix = Component(parts, 3);
        card.suffix = Component(parts, 4);
    } else if (name == "ADR") {
        const QStringList parts = SplitUnescaped(*text, QLatin1Char(';'));
        CPostalAddress address;
        address.poBox = Component(parts, 0);
        address.extended = Component(parts, 1);
        address.street = Component(parts, 2);
        address.locality = Component(parts, 3);
        address.region = Component(parts, 4);
        address.postalCode = Component(parts, 5);
        address.country = Component(parts, 6);
        address.preference = Preference(property);
        card.addresses.push_back(address);
    } else if (name == "TEL") {
        QString number = Unescaped(*text).trimmed();
        if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            number.remove(0, 4);
        if (!number.isEmpty())
            card.phones.push_back({number, Types(property)});
    } else if (name == "NOTE") {
        const QString note = Unescaped(*text);
        card.note = card.note.isEmpty() ? note : card.note + QLatin1Char('\n') + note;
    } else if (name == "EMAIL") {
        AddTo(card.emails, Unescaped(*text).trimmed());
    } else if (name == "ORG") {
        QStringList units;
        for (const QString& unit : SplitUnescaped(*text, QLatin1Char(';')))
            AddTo(units, unit);
        AddTo(card.organizations, units.join(QStringLiteral(", ")));
    } else if (name == "TITLE") {
        AddTo(card.titles, Unescaped(*text));
    } else if (name == "BDAY") {
        AddTo(card.birthdays, Unescaped(*text).trimmed());
    } else if (name == "URL") {
        AddTo(card.webPages, Unescaped(*text).trimmed());
    } else if (name == "NICKNAME") {
        for (const QString& nickname : SplitUnescaped(*text, QLatin1Char(',')))
            AddTo(card.nicknames, nickname);
    } else if (name == "CATEGORIES") {
        for (const QString& category : SplitUnescaped(*text, QLatin1Char(',')))
            AddTo(card.categories, category);
    } else if (name == "UID") {
        card.uid = Unescaped(*text);
    }
}

bool IsVCardMarker(const Property& property, const char* name) {
    return property.name == name && property.value.trimmed().toUpper() == "VCARD";
}

// An AGENT whose card follows on the lines below (2.1) opens a nested card.
bool OpensNestedCard(const Property& property) {
    if (property.name != "AGENT")
        return false;
    const QByteArray value = property.value.trimmed().toUpper();
    return value.startsWith("BEGIN:VCARD") && !value.contains("END:VCARD");
}

} // namespace

bool LooksLikeVCard(const QByteArray& bytes) {
    const QByteArray text = textbytes::WithoutBom(bytes.left(4096)).trimmed();
    return text.left(11).toUpper() == "BEGIN:VCARD";
}

ReadResult Read(const QByteArray& bytes) {
    ReadResult result;
    CContactCard card;
    int depth = 0;
    for (const QByteArray& line : LogicalLines(textbytes::WithoutBom(bytes))) {
        const std::optional<Property> property =
            line.size() <= kMaxLineBytes ? ParseLine(line) : std::nullopt;
        if (!property) {
            if (!line.trimmed().isEmpty())
                ++result.badLines;
            continue;
        }
        if (IsVCardMarker(*property, "BEGIN")) {
            if (depth++ == 0)
                card = CContactCard();
        } else if (IsVCardMarker(*property, "END")) {
            if (depth == 1)
                result.cards.push_back(std::move(card));
            depth = depth > 0 ? depth - 1 : 0;
        } else if (depth == 1) {
            if (OpensNestedCard(*property))
                ++depth;
            else
                Apply(*property, card);
        }
    }
    if (depth > 0)
        ++result.unendedCards;
    return result;
}

} // namespace vcard
