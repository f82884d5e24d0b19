/*
 * Keeps the persons as owned raw pointers in a list: loading creates them, DeleteContents frees
 * them, and the destructor calls it. Loading appends to the list, so it has to begin with an empty
 * document. CreateEmpty and TakeContents supply a second document and a way to exchange contents
 * with it.
 */
#include "QorDoc.h"

#include "Resource.h"
#include "StringTable.h"

#include <algorithm>
#include <memory>

// Cuts one line off the front per step: for "A\nB\nC", docName, which is 1, removes A and returns
// B.
std::string CQorDoc::GetDocString(DocStringField field) {
    std::string_view rest = res::LoadString(IDR_MAINFRAME);
    for (int i = 0; i < field; ++i)
        rest.remove_prefix(rest.find('\n') + 1);
    return std::string(rest.substr(0, rest.find('\n')));
}

CQorDoc::~CQorDoc() {
    DeleteContents();
}

void CQorDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The count has 16 bits; refuse rather than write a file that lies.
        if (m_personList.GetCount() > kMaxPersons)
            throw CArchiveException("the document holds " +
                                    std::to_string(m_personList.GetCount()) +
                                    " persons, more than the 65535 a file can hold");
        ar.WriteStringList(m_groupList);
        ar.WriteWord(static_cast<std::uint16_t>(m_personList.GetCount()));
        for (CPerson* person : m_personList)
            person->Serialize(ar);
    } else {
        // A file of no bytes at all is an empty document.
        if (ar.GetPosition() == 0 && ar.BytesLeft() == 0)
            return;
        ar.ReadStringList(m_groupList);
        const std::uint16_t count = ar.ReadWord();
        // A person takes at least ten bytes, so a bogus count reserves little.
        m_personList.Reserve(std::min<std::size_t>(count, ar.BytesLeft() / 10));
        for (std::uint32_t i = 0; i < count; ++i) {
            // Until AddTail gets it, the unique_ptr owns the person, so an exception while reading
            // frees it; those already in the list are freed by DeleteContents.
            auto person = std::make_unique<CPerson>();
            person->Serialize(ar);
            m_personList.AddTail(person.release());
        }
    }
}

void CQorDoc::DeleteContents() {
    for (CPerson* person : m_personList)
        delete person;
    // The list must not keep the freed pointers, since the destructor runs this again.
    m_personList.RemoveAll();
    m_groupList.clear();
}

bool CQorDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return false;
    DeleteContents();
    return true;
}

bool CQorDoc::OnOpenDocument(const std::string& path) {
    return CDocument::OnOpenDocument(path);
}

std::unique_ptr<CDocument> CQorDoc::CreateEmpty() const {
    return std::make_unique<CQorDoc>();
}

void CQorDoc::TakeContents(CDocument& from) {
    // The cast needs from to be a CQorDoc, which is what CreateEmpty makes. After the swap it owns
    // the old contents.
    auto& other = static_cast<CQorDoc&>(from);
    m_personList.Swap(other.m_personList);
    m_groupList.swap(other.m_groupList);
}
