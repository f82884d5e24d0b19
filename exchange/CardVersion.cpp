/*
 * Rewrites a vCard of version 2.1, 3.0 or 4.0 as 3.0 or 4.0. The inner Converted reads the
 * source's version, writes a new frame and passes each property to ConvertedLine, which builds a
 * Line: parameters first, then the value, then UID, name and preference for the target version.
 * The finished Line is joined to text and folded by AppendFolded. An AGENT card nested in a 2.1
 * source goes through Converted again and ends up escaped inside its property's value. The public
 * functions at the end map the reader's version type to the one used here.
 */
#include "CardVersion.h"

#include "RandomUid.h"
#include "VCardReader.h"

#include <QByteArrayList>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace cardversion {
namespace {

// V21 occurs only as a source; the version converted to is V3 or V4, which is why the tests on the
// target below have just two branches.
enum class Version { V21, V3, V4 };

bool Equals(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsOneOf(QByteArrayView name, std::initializer_list<QByteArrayView> names) {
    return std::any_of(names.begin(), names.end(),
                       [name](QByteArrayView wanted) { return Equals(name, wanted); });
}

// Properties of 2.1 and 3.0 that 4.0 no longer has, and those 4.0 brought
// that 3.0 has no place for: each goes out as X-NAME in the other version,
// and comes back from it.
constexpr std::array<QByteArrayView, 7> kGoneIn4 = {"AGENT", "CLASS",   "LABEL",      "MAILER",
                                                    "NAME",  "PROFILE", "SORT-STRING"};
// KIND and MEMBER are absent here because ConvertName maps them to particular X- names instead of
// plainly prefixing them.
constexpr std::array<QByteArrayView, 6> kNewIn4 = {"ANNIVERSARY", "CLIENTPIDMAP", "GENDER",
                                                   "LANG",        "RELATED",      "XML"};

// Whose values hold text escaped as 3.0 and 4.0 escape it; 2.1 escaped less.
enum class Kind { Text, Structured, List, Other };

// Asked for values of 2.1 sources only, with the property's name before any renaming. Anything not
// listed is Other and gets no new backslashes, which would change a URL or a date.
Kind KindOf(QByteArrayView name) {
    if (IsOneOf(name, {"FN", "NOTE", "TITLE", "ROLE", "LABEL", "MAILER", "SORT-STRING"}))
        return Kind::Text;
    if (IsOneOf(name, {"N", "ADR", "ORG"}))
        return Kind::Structured;
    if (IsOneOf(name, {"CATEGORIES", "NICKNAME"}))
        return Kind::List;
    return Kind::Other;
}

bool IsBinaryProperty(QByteArrayView name) {
    return IsOneOf(name, {"PHOTO", "LOGO", "SOUND", "KEY"});
}

struct Parameter {
    QByteArray name;
    QByteArray value;
};

struct Line {
    QByteArray group;
    QByteArray name;
    std::vector<Parameter> parameters;
    QByteArray value;
};

// Escapes undone as the reader undoes them.
std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'n' || next == 'N')
            out += '\n';
        else if (next == '\\' || next == ',' || next == ';' || next == ':')
            out += next;
        else
            out.append({'\\', next});
    }
    return out;
}

// Line breaks as "\n", and with all, backslashes, commas and semicolons escaped.
QByteArray Escaped(std::string_view text, bool all) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\n";
        } else {
            if (all && (c == '\\' || c == ',' || c == ';'))
                out += '\\';
            out += c;
        }
    }
    return out;
}

// The parts of the text between separators no backslash escapes.
std::vector<std::string_view> Parts(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '\\') {
            ++i;
            continue;
        }
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return parts;
}

// A 2.1 value escaped as the later versions escape its kind.
QByteArray Reescaped(std::string_view text, Kind kind) {
    if (kind == Kind::Other)
        return Escaped(text, false);
    if (kind == Kind::Text)
        return Escaped(Unescaped(text), true);
    const char separator = kind == Kind::Structured ? ';' : ',';
    QByteArray out;
    bool first = true;
    for (const std::string_view part : Parts(text, separator)) {
        if (!first)
            out += separator;
        first = false;
        out += Escaped(Unescaped(part), true);
    }
    return out;
}

// Base64 data may be folded over several lines; the breaks and blanks must go, as they are no part
// of the data and would break up a data: URI.
QByteArray WithoutBlanks(QByteArrayView value) {
    QByteArray out;
    out.reserve(value.size());
    for (const char c : value)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out += c;
    return out;
}

// The media type a 2.1 or 3.0 TYPE of an inline value stands for.
QByteArray MediaType(QByteArrayView property, QByteArrayView type) {
    const QByteArray lower = type.toByteArray().toLower();
    if (lower.contains('/'))
        return lower;
    if (Equals(property, "KEY"))
        return Equals(type, "PGP") ? "application/pgp-keys" : "application/" + lower;
    return (Equals(property, "SOUND") ? "audio/" : "image/") + lower;
}

// Removes the first TYPE value of the line and returns it, or empty.
QByteArray TakeFirstType(Line& line) {
    for (auto it = line.parameters.begin(); it != line.parameters.end(); ++it) {
        if (it->name != "TYPE")
            continue;
        QByteArrayList values = it->value.split(',');
        const QByteArray first = values.takeFirst();
        if (values.isEmpty())
            line.parameters.erase(it);
        else
            it->value = values.join(',');
        return first;
    }
    return {};
}

// The comparison is exact; it works because ConvertedLine has put standard parameter names in
// upper case.
bool HasParameter(const Line& line, QByteArrayView name) {
    return std::any_of(line.parameters.begin(), line.parameters.end(),
                       [name](const Parameter& p) { return p.name == name; });
}

void RemoveParameter(Line& line, QByteArrayView name) {
    std::erase_if(line.parameters, [name](const Parameter& p) { return p.name == name; });
}

// TYPE=pref, one of 3.0's types, is PREF=1 in 4.0, and back.
void ConvertPreference(Line& line, Version to) {
    if (to == Version::V3) {
        if (HasParameter(line, "PREF")) {
            RemoveParameter(line, "PREF");
            line.parameters.push_back({"TYPE", "pref"});
        }
        return;
    }
    bool preferred = false;
    for (Parameter& parameter : line.parameters) {
        if (parameter.name != "TYPE")
            continue;
        QByteArrayList values = parameter.value.split(',');
        const auto removed = values.removeIf(
            [](const QByteArray& value) { return Equals(value.trimmed(), "pref"); });
        if (removed == 0)
            continue;
        preferred = true;
        parameter.value = values.join(',');
    }
    std::erase_if(line.parameters,
                  [](const Parameter& p) { return p.name == "TYPE" && p.value.isEmpty(); });
    if (preferred && !HasParameter(line, "PREF"))
        line.parameters.push_back({"PREF", "1"});
}

// The name the property goes by in the other version, and the value where
// that changes too; false when the property has no place there.
bool ConvertName(Line& line, Version to) {
    const auto renamed = [&line](const auto& names, bool toX) {
        for (const QByteArrayView name : names) {
            // A standard name is in upper case by now and can be compared exactly, but an X- name
            // keeps the case it was written in, hence Equals below.
            if (toX && line.name == name) {
                line.name = "X-" + line.name;
                return true;
            }
            if (!toX && Equals(line.name, "X-" + name.toByteArray())) {
                line.name = name.toByteArray();
                return true;
            }
        }
        return false;
    };
    if (to == Version::V4) {
        if (renamed(kGoneIn4, true) || renamed(kNewIn4, false))
            return true;
        if (Equals(line.name, "X-ABSHOWAS")) {
            // Any other value has no counterpart in KIND, so the property passes through under its
            // own name.
            if (!Equals(line.value, "COMPANY"))
                return true;
            // The braces build a whole new Line before it is assigned, so reading line.group
            // inside them is fine. The old parameters are dropped.
            line = {line.group, "KIND", {}, "org"};
        } else if (Equals(line.name, "X-ADDRESSBOOKSERVER-KIND")) {
            line = {line.group, "KIND", {}, line.value.toLower()};
        } else if (Equals(line.name, "X-ADDRESSBOOKSERVER-MEMBER")) {
            line.name = "MEMBER";
        }
        return true;
    }
    if (renamed(kNewIn4, true) || renamed(kGoneIn4, false))
        return true;
    if (line.name == "KIND") {
        // A card without KIND already stands for an individual, so nothing is lost by leaving the
        // line out.
        if (Equals(line.value, "individual"))
            return false;
        if (Equals(line.value, "org"))
            line = {line.group, "X-ABShowAs", {}, "COMPANY"};
        else if (Equals(line.value, "group"))
            line = {line.group, "X-ADDRESSBOOKSERVER-KIND", {}, "group"};
        else
            line.name = "X-KIND";
    } else if (line.name == "MEMBER") {
        line.name = "X-ADDRESSBOOKSERVER-MEMBER";
    }
    return true;
}

// An inline value as the version asked carries one.
void ConvertBinary(Line& line, QByteArrayView value, Version to) {
    const QByteArray data = WithoutBlanks(value);
    if (to == Version::V3) {
        line.parameters.insert(line.parameters.begin(), {"ENCODING", "b"});
        line.value = data;
        return;
    }
    const QByteArray type = TakeFirstType(line);
    line.value =
        "data:" + (type.isEmpty() ? QByteArray() : MediaType(line.name, type)) + ";base64," + data;
}

// A data: URI of 4.0 as 3.0's inline value, any other URI marked as one.
void ConvertUri(Line& line) {
    const qsizetype comma = line.value.indexOf(',');
    if (line.value.startsWith("data:") && comma > 0 && line.value.left(comma).endsWith(";base64")) {
        // 5 is the length of "data:" and 7 that of ";base64". In "data:image/jpeg;base64,AAAA" the
        // comma is at 22, so 10 characters are taken, "image/jpeg", and the TYPE below becomes
        // JPEG.
        const QByteArray media = line.value.mid(5, comma - 5 - 7);
        RemoveParameter(line, "MEDIATYPE");
        RemoveParameter(line, "VALUE");
        line.parameters.insert(line.parameters.begin(), {"ENCODING", "b"});
        // The position after begin() counts on the ENCODING just inserted in front.
        if (const qsizetype slash = media.indexOf('/'); slash >= 0)
            line.parameters.insert(line.parameters.begin() + 1,
                                   {"TYPE", media.mid(slash + 1).toUpper()});
        line.value = line.value.mid(comma + 1);
    } else if (!HasParameter(line, "VALUE")) {
        line.parameters.push_back({"VALUE", "uri"});
    }
}

bool IsStandardName(QByteArrayView name) {
    return !name.startsWith("X-") && !name.startsWith("x-");
}

// Upper case for standard names is what lets later steps compare them with ==.
QByteArray NameAsWritten(QByteArrayView name) {
    return IsStandardName(name) ? name.toByteArray().toUpper() : name.toByteArray();
}

// Declared ahead because ConvertedLine calls it for a nested card, and it calls ConvertedLine in
// turn.
QByteArray Converted(QByteArrayView card, Version to);

// The nested card of a 2.1 AGENT, from its BEGIN line to its END line.
QByteArrayView NestedCard(QByteArrayView source, qsizetype from) {
    int depth = 0;
    qsizetype start = from;
    while (start < source.size()) {
        qsizetype end = source.indexOf('\n', start);
        end = end < 0 ? source.size() : end + 1;
        const QByteArrayView line = source.sliced(start, end - start).trimmed();
        if (Equals(line, "BEGIN:VCARD"))
            ++depth;
        else if (Equals(line, "END:VCARD") && --depth == 0)
            return source.sliced(from, end - from);
        start = end;
    }
    return {};
}

// The card a 2.1 AGENT nests below its line, or begins on it; empty for none.
QByteArrayView AgentCard(const vcard::Property& property, const std::string& text,
                         QByteArrayView source, qsizetype end) {
    if (text.empty())
        return NestedCard(source, end);
    // The value's offset in source can be computed only if the view points into source, so this is
    // checked before the subtraction.
    const bool inSource = property.value.data() >= source.data() &&
                          property.value.data() < source.data() + source.size();
    if (!inSource || !QByteArrayView(text).trimmed().startsWith("BEGIN:VCARD"))
        return {};
    return NestedCard(source, property.value.data() - source.data());
}

std::optional<Line> ConvertedLine(const vcard::Property& property, QByteArrayView source,
                                  qsizetype end, Version from, Version to) {
    Line line;
    line.group = property.group.toByteArray();
    line.name = NameAsWritten(property.name);
    bool binary = false;
    for (const vcard::Parameter& parameter : property.parameters) {
        const QByteArray name = NameAsWritten(parameter.name);
        const QByteArray value = parameter.value.toByteArray();
        // 2.1 may write an encoding without its name, as in "PHOTO;BASE64:". It is recognised by
        // its value here, or it would be taken for a TYPE further down.
        const bool encoding =
            name == "ENCODING" ||
            (name.isEmpty() && IsOneOf(value, {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"}));
        if (encoding) {
            binary = binary || IsOneOf(value, {"B", "BASE64"});
            continue;
        }
        if (name == "CHARSET")
            continue;
        if (name == "VALUE" && from == Version::V21 && Equals(value, "URL")) {
            line.parameters.push_back({name, "uri"});
            continue;
        }
        // 2.1 writes types bare: "TEL;HOME;PREF:" becomes TYPE=HOME and TYPE=PREF, and
        // ConvertPreference finds the latter when going to 4.0.
        line.parameters.push_back({name.isEmpty() ? QByteArray("TYPE") : name, value});
    }
    if (binary) {
        ConvertBinary(line, property.value, to);
    } else {
        std::string text;
        vcard::ValueAsText(property, text);
        const QByteArrayView nested = from == Version::V21 && Equals(property.name, "AGENT")
                                          ? AgentCard(property, text, source, end)
                                          : QByteArrayView();
        // Trimming removes the final line break, which would otherwise be escaped to a trailing
        // "\n" in the value. The nested card's own VERSION decides how it is read.
        if (!nested.isEmpty()) {
            // The later versions escape the agent's card into the value.
            line.value = Escaped(Converted(nested, to).trimmed().toStdString(), true);
        } else {
            // Values of 3.0 and 4.0 already carry the escapes the target uses, so only real line
            // breaks are replaced.
            line.value = from == Version::V21 ? Reescaped(text, KindOf(property.name))
                                              : Escaped(text, false);
        }
        if (from == Version::V4 && to == Version::V3) {
            if (IsBinaryProperty(line.name)) {
                // Has to follow the assignment of the value above, which it takes apart and
                // replaces.
                ConvertUri(line);
            } else if (line.name == "TEL" && line.value.startsWith("tel:")) {
                // "TEL;VALUE=uri:tel:+4930" becomes "TEL:+4930"; VALUE goes too, since what
                // remains is no URI.
                RemoveParameter(line, "VALUE");
                line.value = line.value.mid(4);
            }
        }
    }
    if (line.name == "UID")
        line.value =
            ConvertedUid(line.value, to == Version::V4 ? vcard::Version::V4 : vcard::Version::V3);
    if (!ConvertName(line, to))
        return std::nullopt;
    ConvertPreference(line, to);
    return line;
}

// A parameter value with what would end it quoted; TYPE's commas part its values.
QByteArray ParameterValue(const Parameter& parameter) {
    const QByteArray& value = parameter.value;
    if (value.contains(':') || value.contains(';') ||
        (value.contains(',') && parameter.name != "TYPE"))
        return '"' + value + '"';
    return value;
}

// The line folded at 75 octets, never inside a UTF-8 character.
void AppendFolded(QByteArray& out, const QByteArray& line) {
    constexpr qsizetype kOctets = 75;
    qsizetype octets = 0;
    for (qsizetype i = 0; i < line.size();) {
        qsizetype length = 1;
        // The first byte of a UTF-8 character tells its length, and a byte below 0xC0 counts as
        // one. The min keeps a character cut off at the end of the line from reaching past it.
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        length = std::min(length, line.size() - i);
        // The limit leaves out the line break, but the blank opening a continuation counts, so
        // octets restarts at 1 and 74 remain for content. A two-byte character at octet 74 would
        // make 76 and moves to the next line whole.
        if (octets + length > kOctets) {
            out += "\r\n ";
            octets = 1;
        }
        out += line.mid(i, length);
        octets += length;
        i += length;
    }
    out += "\r\n";
}

// A card without VERSION, or with a value other than 2.1 and 4.0, is read as 3.0.
Version VersionOf(QByteArrayView card) {
    Version version = Version::V3;
    vcard::ForEachProperty(card, [&version](const vcard::Property& property, qsizetype, qsizetype) {
        if (!property.Is("VERSION"))
            return true;
        const QByteArrayView value = property.value.trimmed();
        version = value == "2.1" ? Version::V21 : value == "4.0" ? Version::V4 : Version::V3;
        return false;
    });
    return version;
}

QByteArray Converted(QByteArrayView card, Version to) {
    const Version from = VersionOf(card);
    // VERSION is written here directly after BEGIN, where 4.0 requires it, and the source's own is
    // skipped below so that there are not two.
    QByteArray out = "BEGIN:VCARD\r\nVERSION:";
    out += to == Version::V4 ? "4.0\r\n" : "3.0\r\n";
    vcard::ForEachProperty(card, [&](const vcard::Property& property, qsizetype, qsizetype end) {
        if (property.Is("VERSION"))
            return true;
        const std::optional<Line> line = ConvertedLine(property, card, end, from, to);
        // No line means ConvertName found no place for the property in the target.
        if (!line)
            return true;
        QByteArray text = line->group.isEmpty() ? QByteArray() : line->group + '.';
        text += line->name;
        for (const Parameter& parameter : line->parameters)
            text += ';' + parameter.name + '=' + ParameterValue(parameter);
        text += ':' + line->value;
        AppendFolded(out, text);
        return true;
    });
    out += "END:VCARD\r\n";
    return out;
}

} // namespace

// Only UUIDs change form: 4.0 gets the "urn:uuid:" prefix, 3.0 loses it. Any other UID returns as
// it is, so the entry's identity survives. The 9 is the length of the prefix, and startsWith runs
// first so that sliced stays in range.
QByteArray ConvertedUid(const QByteArray& uid, vcard::Version to) {
    static const QByteArray kUrn = "urn:uuid:";
    const auto isUuid = [](QByteArrayView text) {
        return IsUuid(std::string_view(text.data(), static_cast<std::size_t>(text.size())));
    };
    if (to == vcard::Version::V4 && isUuid(uid))
        return kUrn + uid;
    if (to == vcard::Version::V3 && uid.startsWith(kUrn) && isUuid(QByteArrayView(uid).sliced(9)))
        return uid.mid(9);
    return uid;
}

// Any version but V4 gives 3.0. The arguments' types select the inner overload, so this does not
// call itself.
QByteArray Converted(const QByteArray& card, vcard::Version to) {
    return Converted(QByteArrayView(card), to == vcard::Version::V4 ? Version::V4 : Version::V3);
}

} // namespace cardversion
