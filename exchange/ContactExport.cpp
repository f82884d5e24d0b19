#include "ContactExport.h"

#include "CsvContacts.h"
#include "CsvTable.h"
#include "PersonCard.h"
#include "PersonFields.h"
#include "VCardWriter.h"

#include "Cp1252.h"

#include <QUuid>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include <unordered_map>

namespace contactexport {
namespace {

constexpr qsizetype kProgressStep = 256;

// The namespace of the name-based UIDs.
const QUuid kUidNamespace(QStringLiteral("{6f0c1d52-4a3e-5b7d-9c21-3e8f5a6b7c90}"));

bool HasName(const CPerson& person) {
    return person.m_strName.find_first_not_of(" \t") != CString::npos;
}

// The UTF-8 octets of every document byte.
struct Utf8Octets {
    std::array<char, 3> octets;
    std::size_t size;
};

const std::array<Utf8Octets, 256>& Utf8OfBytes() {
    static const std::array<Utf8Octets, 256> table = [] {
        std::array<Utf8Octets, 256> utf8{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            const char32_t c = cp1252::ToUnicode(static_cast<unsigned char>(byte));
            Utf8Octets& entry = utf8[byte];
            if (c < 0x80) {
                entry = {{static_cast<char>(c)}, 1};
            } else if (c < 0x800) {
                entry = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))},
                         2};
            } else {
                entry = {{static_cast<char>(0xE0 | (c >> 12)),
                          static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (c & 0x3F))},
                         3};
            }
        }
        return utf8;
    }();
    return table;
}

// One CSV row of document fields, written straight as UTF-8: RFC 4180
// quoting, every line break as CR LF.
class CCsvRow {
public:
    explicit CCsvRow(QByteArray& out) : m_out(out) {}

    // A field of the given parts, joined by the separator.
    void AddField(std::span<const CString> parts, const char* separator) {
        if (m_fields++ > 0)
            m_out.append(',');
        const std::size_t separatorSize = std::strlen(separator);
        bool quoted = false;
        std::size_t octets = 0;
        for (const CString& part : parts) {
            quoted = quoted || part.find_first_of(",\"\r\n") != CString::npos;
            octets += 3 * part.size() + separatorSize;
        }
        const qsizetype start = m_out.size();
        m_out.resize(start + static_cast<qsizetype>(2 * octets + 2));
        char* at = m_out.data() + start;
        if (quoted)
            *at++ = '"';
        bool first = true;
        for (const CString& part : parts) {
            if (!first)
                at = std::copy(separator, separator + separatorSize, at);
            first = false;
            at = PutText(part, at);
        }
        if (quoted)
            *at++ = '"';
        m_out.truncate(at - m_out.constData());
    }

    void End() { m_out.append("\r\n", 2); }

private:
    static char* PutText(const CString& text, char* at) {
        const std::array<Utf8Octets, 256>& utf8 = Utf8OfBytes();
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char byte = text[i];
            if (byte == '\r' || byte == '\n') {
                if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                *at++ = '\r';
                *at++ = '\n';
                continue;
            }
            if (byte == '"')
                *at++ = '"';
            const Utf8Octets& octets = utf8[static_cast<unsigned char>(byte)];
            at = std::copy(octets.octets.data(), octets.octets.data() + octets.size, at);
        }
        return at;
    }

    QByteArray& m_out;
    int m_fields = 0;
};

void AppendCsvRow(const CPerson& person, QByteArray& out) {
    CCsvRow row(out);
    for (const PersonField& field : kPersonFields)
        row.AddField(std::span<const CString>(&(person.*field.member), 1), "");
    row.AddField(person.m_groups, csvcontacts::kGroupSeparator);
    row.End();
}

} // namespace

QString PersonUid(const CString& name, int rankAmongNamesakes) {
    const QByteArray key =
        QByteArray::fromStdString(name) + '\n' + QByteArray::number(rankAmongNamesakes);
    return QUuid::createUuidV5(kUidNamespace, key).toString(QUuid::WithoutBraces);
}

std::optional<Result> Export(const CPersonList& persons, Format format, const Progress& progress) {
    Result result;
    const auto total = static_cast<qsizetype>(persons.GetCount());
    if (format == Format::Csv)
        result.bytes = "\xEF\xBB\xBF" + csvtable::Row(csvcontacts::OwnHeader()).toUtf8();
    result.bytes.reserve(total * 512);
    const vcard::Version version =
        format == Format::VCard4 ? vcard::Version::V4 : vcard::Version::V3;
    std::unordered_map<CString, int> namesakes;
    qsizetype done = 0;
    for (const CPerson* person : persons) {
        if (progress && done % kProgressStep == 0 && !progress(done, total))
            return std::nullopt;
        ++done;
        if (!HasName(*person)) {
            ++result.leftOut;
            continue;
        }
        ++result.exported;
        if (format == Format::Csv) {
            AppendCsvRow(*person, result.bytes);
            continue;
        }
        CContactCard card = personcard::FromPerson(*person);
        card.uid = PersonUid(person->m_strName, namesakes[person->m_strName]++);
        vcard::Write(card, version, result.bytes);
    }
    return result;
}

} // namespace contactexport
