// Fuzz target: any bytes read as vCard or CSV either are refused or give
// persons that every export format writes and reads back equal.
#include "ContactExport.h"
#include "ContactImport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// CSV cannot tell a group holding its separator from two groups.
bool CsvCanCarry(const std::vector<CPerson>& persons) {
    for (const CPerson& person : persons)
        for (const CString& group : person.m_groups)
            if (group.find(":::") != CString::npos)
                return false;
    return true;
}

void ExpectSameAfter(const std::vector<CPerson>& persons, contactexport::Format format) {
    CPersonList list;
    for (const CPerson& person : persons)
        list.AddTail(new CPerson(person));
    const std::optional<contactexport::Result> written = contactexport::Export(list, format);
    for (CPerson* person : list)
        delete person;
    const std::optional<CImportBatch> again = contactimport::Read(written->bytes);
    if (written->exported != static_cast<int>(persons.size()) || !again ||
        !again->refusal.isEmpty() || again->persons != persons || !again->transliterated.empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<CImportBatch> first = contactimport::Read(bytes);
    if (!first)
        std::abort();
    if (!first->refusal.isEmpty() || first->persons.empty())
        return 0;
    ExpectSameAfter(first->persons, contactexport::Format::VCard3);
    ExpectSameAfter(first->persons, contactexport::Format::VCard4);
    if (CsvCanCarry(first->persons))
        ExpectSameAfter(first->persons, contactexport::Format::Csv);
    return 0;
}
