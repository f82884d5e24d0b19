#include "VCardWriter.h"

namespace vcard {
namespace {

constexpr qsizetype kLineOctets = 75;

bool NeedsEscapes(const QString& text) {
    for (const QChar c : text)
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';') ||
            c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    return false;
}

QString Escaped(const QString& text) {
    if (!NeedsEscapes(text))
        return text;
    QString escaped(text.size() * 2, Qt::Uninitialized);
    QChar* out = escaped.data();
    qsizetype length = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            out[length++] = QLatin1Char('\\');
            out[length++] = c;
        } else if (c == QLatin1Char('\n')) {
            out[length++] = QLatin1Char('\\');
            out[length++] = QLatin1Char('n');
        } else if (c != QLatin1Char('\r')) {
            out[length++] = c;
        }
    }
    escaped.truncate(length);
    return escaped;
}

QString EscapedList(const QStringList& parts, QChar separator) {
    QStringList escaped;
    escaped.reserve(parts.size());
    for (const QString& part : parts)
        escaped << Escaped(part);
    return escaped.join(separator);
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Appends the line folded at 75 octets, never inside a UTF-8 sequence.
void AppendFolded(const QByteArray& line, QByteArray& out) {
    qsizetype start = 0;
    qsizetype room = kLineOctets;
    while (line.size() - start > room) {
        qsizetype end = start + room;
        while (end > start + 1 && IsContinuationByte(line[end]))
            --end;
        out.append(line.constData() + start, end - start);
        out.append("\r\n ");
        start = end;
        room = kLineOctets - 1;
    }
    out.append(line.constData() + start, line.size() - start);
    out.append("\r\n");
}

class CCardLines {
public:
    explicit CCardLines(QByteArray& out) : m_out(out) {}
    void Add(const char* nameAndParameters, const QString& value) {
        const qsizetype start = m_out.size();
        m_out += nameAndParameters;
        m_out += ':';
        m_out += value.toUtf8();
        if (m_out.size() - start <= kLineOctets) {
            m_out += "\r\n";
            return;
        }
        const QByteArray line = m_out.sliced(start);
        m_out.truncate(start);
        AppendFolded(line, m_out);
    }

private:
    QByteArray& m_out;
};

} // namespace

void Write(const CContactCard& card, Version version, QByteArray& out) {
    CCardLines lines(out);
    lines.Add("BEGIN", QStringLiteral("VCARD"));
    lines.Add("VERSION", version == Version::V3 ? QStringLiteral("3.0") : QStringLiteral("4.0"));
    lines.Add("FN", Escaped(card.formattedName));
    lines.Add("N", EscapedList({card.family, card.given, card.additional, card.prefix, card.suffix},
                               QLatin1Char(';')));
    for (const CPostalAddress& address : card.addresses)
        lines.Add("ADR",
                  EscapedList({address.poBox, address.extended, address.street, address.locality,
                               address.region, address.postalCode, address.country},
                              QLatin1Char(';')));
    for (const CPhoneNumber& phone : card.phones) {
        const QByteArray head = phone.types.isEmpty()
                                    ? QByteArray("TEL")
                                    : "TEL;TYPE=" + phone.types.join(QLatin1Char(',')).toUtf8();
        lines.Add(head.constData(), Escaped(phone.number));
    }
    if (!card.note.isEmpty())
        lines.Add("NOTE", Escaped(card.note));
    for (const QString& email : card.emails)
        lines.Add("EMAIL", Escaped(email));
    for (const QString& organization : card.organizations)
        lines.Add("ORG", Escaped(organization));
    for (const QString& title : card.titles)
        lines.Add("TITLE", Escaped(title));
    for (const QString& birthday : card.birthdays)
        lines.Add("BDAY", Escaped(birthday));
    for (const QString& webPage : card.webPages)
        lines.Add("URL", Escaped(webPage));
    if (!card.nicknames.isEmpty())
        lines.Add("NICKNAME", EscapedList(card.nicknames, QLatin1Char(',')));
    if (!card.categories.isEmpty())
        lines.Add("CATEGORIES", EscapedList(card.categories, QLatin1Char(',')));
    if (!card.uid.isEmpty())
        lines.Add("UID",
                  version == Version::V4 ? QStringLiteral("urn:uuid:") + card.uid : card.uid);
    lines.Add("END", QStringLiteral("VCARD"));
}

} // namespace vcard
