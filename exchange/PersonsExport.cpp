#include "PersonsExport.h"

#include "CsvWriter.h"
#include "PersonFields.h"
#include "PersonVCardWriter.h"
#include "RandomUid.h"
#include "ValueLimits.h"

#include <algorithm>

namespace personsexport {
namespace {

constexpr long long kProgressStep = 256;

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
// writeEnd writes what follows the persons.
template <typename Writer, typename WritePerson, typename WriteEnd>
std::optional<Result> ExportWith(Writer& writer, const CPersonList& persons, const Sink& sink,
                                 const Progress& progress, WritePerson write, WriteEnd writeEnd) {
    COutputBuffer& output = writer.Output();
    output.Ensure(sink ? 2 * kPieceOctets : ExpectedOctets(persons));
    Result result;
    const auto total = static_cast<long long>(persons.GetCount());
    long long done = 0;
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
    writeEnd(writer);
    if (sink)
        output.Drain(sink);
    else
        result.bytes = output.Take();
    return result;
}

} // namespace

std::optional<Result> Export(const CPersonList& persons, Format format, const Sink& sink,
                             const Progress& progress, const UidSource& uids, const WriteKept& kept,
                             const WriteEnd& end) {
    if (format == Format::Csv) {
        CCsvWriter writer;
        return ExportWith(
            writer, persons, sink, progress,
            [](CCsvWriter& csv, const CPerson& person) { csv.Write(person); }, [](CCsvWriter&) {});
    }
    CPersonVCardWriter writer(format == Format::VCard4 ? vcard::Version::V4 : vcard::Version::V3);
    return ExportWith(
        writer, persons, sink, progress,
        [&](CPersonVCardWriter& vcard, const CPerson& person) {
            const std::string uid = uids ? uids(person) : RandomUid();
            if (!kept || !kept(person, uid, vcard.Version(), vcard.Output()))
                vcard.Write(person, uid);
        },
        [&](CPersonVCardWriter& vcard) {
            if (end)
                end(vcard.Version(), vcard.Output());
        });
}

} // namespace personsexport
