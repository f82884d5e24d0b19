#include "VCardWriter.h"

#include <cstring>
#include <initializer_list>

namespace vcard {
namespace {

constexpr qsizetype kLineOctets = 75;

// Builds content lines straight into the output: each value is escaped,
// encoded as UTF-8 and folded at 75 octets, never inside a UTF-8 sequence, in
// one pass.
class CCardLines {
public:
    explicit CCardLines(QByteArray& out) : m_out(out) {}

    void Add(const char* nameAndParameters, QStringView value) {
        Add(nameAndParameters, {value}, ';', false);
    }
    void AddText(const char* nameAndParameters, QStringView value) {
        Add(nameAndParameters, {value}, ';', true);
    }
    // Text values joined by an unescaped separator.
    void AddTextList(const char* nameAndParameters, std::initializer_list<QStringView> parts,
                     char separator) {
        Add(nameAndParameters, parts, separator, true);
    }
    void AddTextList(const char* nameAndParameters, const QStringList& parts, char separator) {
        qsizetype characters = parts.size();
        for (const QString& part : parts)
            characters += part.size();
        StartLine(nameAndParameters, characters);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                Put(separator);
            PutText(parts[i], true);
        }
        EndLine();
    }

private:
    void Add(const char* nameAndParameters, std::initializer_list<QStringView> parts,
             char separator, bool escape) {
        qsizetype characters = static_cast<qsizetype>(parts.size());
        for (const QStringView part : parts)
            characters += part.size();
        StartLine(nameAndParameters, characters);
        bool first = true;
        for (const QStringView part : parts) {
            if (!first)
                Put(separator);
            first = false;
            PutText(part, escape);
        }
        EndLine();
    }

    // Makes room for the longest line the head and the characters can give:
    // three octets a character, and a fold every 74 octets at most.
    void StartLine(const char* nameAndParameters, qsizetype characters) {
        const auto headSize = static_cast<qsizetype>(std::strlen(nameAndParameters));
        const qsizetype octets = headSize + 1 + 3 * characters;
        const qsizetype start = m_out.size();
        m_out.resize(start + octets + 3 * (octets / (kLineOctets - 1) + 1) + 2);
        m_at = m_out.data() + start;
        m_segment = m_at;
        for (qsizetype i = 0; i < headSize; ++i)
            Put(nameAndParameters[i]);
        Put(':');
    }

    void EndLine() {
        *m_at++ = '\r';
        *m_at++ = '\n';
        m_out.truncate(m_at - m_out.constData());
    }

    // Folds before the octets that would not fit on the current line.
    void MakeRoom(qsizetype octets) {
        if (m_at - m_segment + octets <= kLineOctets)
            return;
        *m_at++ = '\r';
        *m_at++ = '\n';
        m_segment = m_at;
        *m_at++ = ' ';
    }

    void Put(char c) {
        MakeRoom(1);
        *m_at++ = c;
    }

    void PutText(QStringView text, bool escape) {
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = text[i].unicode();
            if (c < 0x80) {
                if (escape) {
                    if (c == u'\\' || c == u',' || c == u';') {
                        Put('\\');
                    } else if (c == u'\n') {
                        Put('\\');
                        Put('n');
                        continue;
                    } else if (c == u'\r') {
                        continue;
                    }
                }
                Put(static_cast<char>(c));
            } else if (c < 0x800) {
                MakeRoom(2);
                *m_at++ = static_cast<char>(0xC0 | (c >> 6));
                *m_at++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (!QChar::isSurrogate(c)) {
                MakeRoom(3);
                *m_at++ = static_cast<char>(0xE0 | (c >> 12));
                *m_at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *m_at++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                // A pair, or a lone surrogate encoded as the UTF-8 codec does.
                const qsizetype length =
                    QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate() ? 2
                                                                                              : 1;
                const QByteArray bytes = text.sliced(i, length).toUtf8();
                MakeRoom(bytes.size());
                std::memcpy(m_at, bytes.constData(), static_cast<std::size_t>(bytes.size()));
                m_at += bytes.size();
                i += length - 1;
            }
        }
    }

    QByteArray& m_out;
    char* m_at = nullptr;
    char* m_segment = nullptr; // where the current physical line starts
};

} // namespace

void Write(const CContactCard& card, Version version, QByteArray& out) {
    CCardLines lines(out);
    lines.Add("BEGIN", u"VCARD");
    lines.Add("VERSION", version == Version::V3 ? u"3.0" : u"4.0");
    lines.AddText("FN", card.formattedName);
    lines.AddTextList("N", {card.family, card.given, card.additional, card.prefix, card.suffix},
                      ';');
    for (const CPostalAddress& address : card.addresses)
        lines.AddTextList("ADR",
                          {address.poBox, address.extended, address.street, address.locality,
                           address.region, address.postalCode, address.country},
                          ';');
    for (const CPhoneNumber& phone : card.phones) {
        const QByteArray head = phone.types.isEmpty()
                                    ? QByteArray("TEL")
                                    : "TEL;TYPE=" + phone.types.join(QLatin1Char(',')).toUtf8();
        // Readers take a leading "tel:" for the URI scheme: a number that starts
        // with one keeps it behind another.
        const bool schemeLike = phone.number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive);
        lines.AddText(head.constData(),
                      schemeLike ? QLatin1String("tel:") + phone.number : phone.number);
    }
    if (!card.note.isEmpty())
        lines.AddText("NOTE", card.note);
    for (const QString& email : card.emails)
        lines.AddText("EMAIL", email);
    for (const QString& organization : card.organizations)
        lines.AddText("ORG", organization);
    for (const QString& title : card.titles)
        lines.AddText("TITLE", title);
    for (const QString& birthday : card.birthdays)
        lines.AddText("BDAY", birthday);
    for (const QString& webPage : card.webPages)
        lines.AddText("URL", webPage);
    if (!card.nicknames.isEmpty())
        lines.AddTextList("NICKNAME", card.nicknames, ',');
    if (!card.categories.isEmpty())
        lines.AddTextList("CATEGORIES", card.categories, ',');
    if (!card.uid.isEmpty())
        lines.Add("UID",
                  version == Version::V4 ? QStringLiteral("urn:uuid:") + card.uid : card.uid);
    lines.Add("END", u"VCARD");
}

} // namespace vcard
