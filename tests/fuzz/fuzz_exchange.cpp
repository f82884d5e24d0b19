// Fuzz target: any bytes read as vCard or CSV either are refused or give
// persons that every export format writes and reads back equal; each card's
// text read alone gives the person it gives read with its file, and hands
// out its properties in order, inside it; read in small pieces on threads of
// their own they give what they give read whole; whatever damage they hold,
// a card or row after them is still read.
#include "ContactExport.h"
#include "ContactImport.h"
#include "CsvContacts.h"
#include "CsvTable.h"
#include "PersonCard.h"
#include "TextBytes.h"
#include "VCardReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// CSV cannot tell a group holding its separator from two groups.
bool CsvCanCarry(const CImportedPersons& persons) {
    for (const CPerson& person : persons)
        for (const CString& group : person.m_groups)
            if (group.find(":::") != CString::npos)
                return false;
    return true;
}

// The persons exported and read again; aborts when they are not all there.
CImportedPersons ExportedAndRead(const CImportedPersons& persons, contactexport::Format format) {
    CPersonList list;
    for (const CPerson& person : persons)
        list.AddTail(new CPerson(person));
    const std::optional<contactexport::Result> written = contactexport::Export(list, format);
    for (CPerson* person : list)
        delete person;
    std::optional<CImportBatch> again = contactimport::Read(written->bytes);
    if (written->exported != static_cast<int>(persons.size()) || !again ||
        !again->refusal.isEmpty() || again->persons.size() != persons.size() ||
        !again->transliterated.empty())
        std::abort();
    return std::move(again->persons);
}

bool SameButPhones(const CImportedPersons& one, const CImportedPersons& other) {
    for (std::size_t i = 0; i < one.size(); ++i) {
        CPerson a = one[i];
        CPerson b = other[i];
        a.m_strPhone.clear();
        b.m_strPhone.clear();
        if (!(a == b))
            return false;
    }
    return true;
}

// The phone words earlier imports wrote ("cell, voice") come back in today's
// ("mobile"), which then come back as they are.
void ExpectSameAfter(const CImportedPersons& persons, contactexport::Format format) {
    const CImportedPersons again = ExportedAndRead(persons, format);
    if (!SameButPhones(again, persons) || !(ExportedAndRead(again, format) == again))
        std::abort();
}

// A card that never ends (the next card's BEGIN ended it) gives none alone.
bool SamePersonAlone(const CCardRead& entry, std::string& room) {
    CImportBatch batch;
    CPerson expected;
    personcard::ToPerson(entry.Card(), "card", 1, batch, expected, room);
    const std::optional<CImportBatch> alone = contactimport::Read(entry.Source().toByteArray());
    if (!alone || alone->persons.size() > 1)
        return false;
    if (alone->persons.empty())
        return true;
    return alone->persons.front() == expected &&
           alone->transliterated.size() == batch.transliterated.size();
}

bool PropertiesInOrderInside(const CCardRead& entry) {
    const QByteArrayView source = entry.Source();
    qsizetype after = 0;
    bool inside = true;
    vcard::ForEachProperty(source, [&](const vcard::Property&, qsizetype begin, qsizetype end) {
        inside = inside && begin >= after && end > begin && end <= source.size();
        after = end;
        return inside;
    });
    return inside;
}

void ExpectEachCardAsAlone(const QByteArray& bytes) {
    if (!vcard::LooksLikeVCard(bytes))
        return;
    std::string room;
    vcard::Read(bytes, [&](const CCardRead& entry, qsizetype, qsizetype) {
        if (!SamePersonAlone(entry, room) || !PropertiesInOrderInside(entry))
            std::abort();
        return true;
    });
}

bool SameBatches(const CImportBatch& a, const CImportBatch& b) {
    if (a.transliterated.size() != b.transliterated.size())
        return false;
    for (std::size_t i = 0; i < a.transliterated.size(); ++i)
        if (a.transliterated[i].entry != b.transliterated[i].entry ||
            a.transliterated[i].field != b.transliterated[i].field)
            return false;
    return a.refusal == b.refusal && a.skipped == b.skipped && a.badLines == b.badLines &&
           a.persons == b.persons;
}

void ExpectTheSameInPieces(const QByteArray& bytes, const CImportBatch& whole) {
    contactimport::CPieceReader reader({0, 16, 4});
    const std::optional<CImportBatch> cut = reader.Read(bytes);
    if (!cut || !SameBatches(*cut, whole))
        std::abort();
}

// The bytes and a card or row more, named so that it is found whatever
// columns a CSV file has.
QByteArray WithOneMore(const QByteArray& bytes) {
    constexpr const char* kName = "Next Entry";
    if (vcard::LooksLikeVCard(bytes))
        // A property first: an "AGENT:" line would make the card its own.
        return bytes + "\r\nX-NEXT:1\r\nBEGIN:VCARD\r\nFN:" + kName + "\r\nEND:VCARD\r\n";
    // As many fields as the header could have columns, the name among them.
    const QByteArray text = textbytes::WithoutBom(bytes);
    const char delimiter = csvtable::SniffDelimiter(text);
    qsizetype header = text.indexOf('\n');
    header = header < 0 ? text.size() : header;
    QByteArray row = kName;
    for (qsizetype i = 0; i < header; ++i)
        row += delimiter + QByteArray(kName);
    return bytes + "\r\n" + row + "\r\n";
}

void ExpectTheNextEntryRead(const QByteArray& bytes) {
    // UTF-16 is told by its bytes, which one more entry in ASCII would change.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return;
    const std::optional<CImportBatch> more = contactimport::Read(WithOneMore(bytes));
    if (!more || !more->refusal.isEmpty() || more->persons.empty() ||
        more->persons.back().m_strName.find("Next Entry") == CString::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<CImportBatch> first = contactimport::Read(bytes);
    if (!first)
        std::abort();
    ExpectTheSameInPieces(bytes, *first);
    if (!bytes.contains('\0'))
        ExpectEachCardAsAlone(bytes);
    if (first->refusal.isEmpty() && !bytes.contains('\0'))
        ExpectTheNextEntryRead(bytes);
    if (!first->refusal.isEmpty() || first->persons.empty())
        return 0;
    ExpectSameAfter(first->persons, contactexport::Format::VCard3);
    ExpectSameAfter(first->persons, contactexport::Format::VCard4);
    if (CsvCanCarry(first->persons))
        ExpectSameAfter(first->persons, contactexport::Format::Csv);
    return 0;
}
