// Fuzz target: any bytes either fail to load with an archive error or load
// into a document that stores and loads back equal.
#include "QorDoc.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Flush() comes before Bytes() is read, so that everything the archive was given has reached the
// sink when the string is returned.
std::string Store(CQorDoc& doc) {
    CMemorySink sink;
    CArchive ar(sink);
    doc.Serialize(ar);
    ar.Flush();
    return sink.Bytes();
}

bool Equal(const CQorDoc& a, const CQorDoc& b) {
    // Comparing the counts first is what makes the walk below valid: q advances in step with p and
    // has no end check of its own.
    if (a.m_groupList != b.m_groupList || a.m_personList.GetCount() != b.m_personList.GetCount())
        return false;
    auto q = b.m_personList.begin();
    for (const CPerson* p : a.m_personList) {
        const CPerson* r = *q++;
        if (p->m_strName != r->m_strName || p->m_strAddress != r->m_strAddress ||
            p->m_strCity != r->m_strCity || p->m_strState != r->m_strState ||
            p->m_strZip != r->m_strZip || p->m_strCountry != r->m_strCountry ||
            p->m_strPhone != r->m_strPhone || p->m_strNotes != r->m_strNotes ||
            p->m_groups != r->m_groups)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CQorDoc doc;
    // Only CArchiveException counts as a proper refusal; an exception of another type leaves the
    // function and ends the run.
    try {
        CArchive ar(std::span<const unsigned char>(data, size));
        doc.Serialize(ar);
    } catch (const CArchiveException&) {
        return 0;
    }
    const std::string stored = Store(doc);
    CQorDoc again;
    CArchive ar(stored);
    again.Serialize(ar);
    // The stored bytes are compared with a second store, not with the input, which may carry extra
    // bytes that loading ignores.
    if (!Equal(doc, again) || Store(again) != stored)
        std::abort();
    return 0;
}
