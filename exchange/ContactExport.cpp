#include "ContactExport.h"

#include "CsvWriter.h"
#include "PersonFields.h"
#include "PersonVCardWriter.h"
#include "ValueLimits.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace contactexport {
namespace {

constexpr qsizetype kProgressStep = 256;

bool HasName(const CPerson& person) {
    return person.m_strName.find_first_not_of(" \t") != CString::npos;
}

// True when a value is longer than the readers take in.
bool HasOverlongValue(const CPerson& person) {
    const auto overlong = [](const CString& value) {
        return value.size() > static_cast<std::size_t>(valuelimits::kMaxValueBytes);
    };
    for (const PersonField& field : kPersonFields)
        if (overlong(person.*field.member))
            return true;
    return std::any_of(person.m_groups.begin(), person.m_groups.end(), overlong);
}

// A name-based UUID (version 5) of a person's name and rank among namesakes,
// in a namespace of its own, as 36 characters.
using Uid = std::array<char, 36>;

Uid UidOf(QCryptographicHash& sha1, std::string_view name, int rankAmongNamesakes) {
    // {6f0c1d52-4a3e-5b7d-9c21-3e8f5a6b7c90}
    static constexpr char kNamespace[] = "\x6f\x0c\x1d\x52\x4a\x3e\x5b\x7d"
                                         "\x9c\x21\x3e\x8f\x5a\x6b\x7c\x90";
    sha1.reset();
    sha1.addData(QByteArrayView(kNamespace, sizeof kNamespace - 1));
    sha1.addData(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
    char rank[16] = {'\n'};
    const char* rankEnd = std::to_chars(rank + 1, rank + sizeof rank, rankAmongNamesakes).ptr;
    sha1.addData(QByteArrayView(rank, rankEnd - rank));
    std::array<unsigned char, 16> octets;
    std::memcpy(octets.data(), sha1.resultView().data(), octets.size());
    octets[6] = static_cast<unsigned char>((octets[6] & 0x0F) | 0x50);
    octets[8] = static_cast<unsigned char>((octets[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    Uid uid;
    std::size_t at = 0;
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            uid[at++] = '-';
        uid[at++] = kHex[octets[i] >> 4];
        uid[at++] = kHex[octets[i] & 0x0F];
    }
    return uid;
}

// How many persons of each name came before, in a flat table with room for
// every name: a name seen once costs one probe.
class CNamesakes {
public:
    explicit CNamesakes(std::size_t names) {
        std::size_t size = 16;
        while (size < 2 * names)
            size *= 2;
        m_slots.resize(size);
    }

    int NextRank(const CString& name) {
        const std::size_t hash = std::hash<std::string_view>()(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.name == nullptr) {
                slot = {hash, &name, 1};
                return 0;
            }
            if (slot.hash == hash && *slot.name == name)
                return slot.count++;
        }
    }

private:
    struct Slot {
        std::size_t hash = 0;
        const CString* name = nullptr;
        int count = 0;
    };
    std::vector<Slot> m_slots;
};

// About what the persons take in either format: their bytes twice over, and
// the names of the properties or the commas.
std::size_t ExpectedOctets(const CPersonList& persons) {
    std::size_t octets = 0;
    for (const CPerson* person : persons) {
        octets += 128;
        for (const PersonField& field : kPersonFields)
            octets += 2 * (person->*field.member).size();
        for (const CString& group : person->m_groups)
            octets += 2 * group.size() + 8;
    }
    return octets;
}

constexpr std::size_t kPieceOctets = 1 << 20;

// The persons through the writer, into the result's bytes or, with a sink,
// on to it a piece at a time.
template <typename Writer, typename WritePerson>
std::optional<Result> ExportWith(Writer& writer, const CPersonList& persons, const Sink& sink,
                                 const Progress& progress, WritePerson write) {
    COutputBuffer& output = writer.Output();
    output.Ensure(sink ? 2 * kPieceOctets : ExpectedOctets(persons));
    Result result;
    const auto total = static_cast<qsizetype>(persons.GetCount());
    qsizetype done = 0;
    for (const CPerson* person : persons) {
        if (progress && done % kProgressStep == 0 && !progress(done, total))
            return std::nullopt;
        ++done;
        if (!HasName(*person)) {
            ++result.leftOut;
            continue;
        }
        if (HasOverlongValue(*person)) {
            ++result.overlong;
            continue;
        }
        ++result.exported;
        write(writer, *person);
        if (sink && output.Size() >= kPieceOctets)
            output.Drain(sink);
    }
    if (sink)
        output.Drain(sink);
    else
        result.bytes = output.Take();
    return result;
}

std::optional<Result> ExportIn(Format format, const CPersonList& persons, const Sink& sink,
                               const Progress& progress) {
    if (format == Format::Csv) {
        CCsvWriter writer;
        return ExportWith(writer, persons, sink, progress,
                          [](CCsvWriter& csv, const CPerson& person) { csv.Write(person); });
    }
    CPersonVCardWriter writer(format == Format::VCard4 ? vcard::Version::V4 : vcard::Version::V3);
    CNamesakes namesakes(persons.GetCount());
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    return ExportWith(
        writer, persons, sink, progress, [&](CPersonVCardWriter& vcard, const CPerson& person) {
            const Uid uid = UidOf(sha1, person.m_strName, namesakes.NextRank(person.m_strName));
            vcard.Write(person, std::string_view(uid.data(), uid.size()));
        });
}

} // namespace

QString PersonUid(const CString& name, int rankAmongNamesakes) {
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    const Uid uid = UidOf(sha1, name, rankAmongNamesakes);
    return QString::fromLatin1(uid.data(), static_cast<qsizetype>(uid.size()));
}

std::optional<Result> Export(const CPersonList& persons, Format format, const Progress& progress) {
    return ExportIn(format, persons, {}, progress);
}

std::optional<Result> ExportTo(const CPersonList& persons, Format format, const Sink& sink,
                               const Progress& progress) {
    return ExportIn(format, persons, sink, progress);
}

} // namespace contactexport
