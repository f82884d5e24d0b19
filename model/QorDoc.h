#pragma once
// The contact document: owns every person and the names of all groups, and
// stores them as a .PNX file.
#include "Document.h"
#include "Person.h"
#include "PtrList.h"

#include <cstddef>
#include <string>

using CPersonList = CPtrList<CPerson>;

class CQorDoc : public CDocument {
public:
    // The most persons the file's 16-bit count can hold.
    static constexpr std::size_t kMaxPersons = 65535;

    // The fields of the document type's description, the string IDR_MAINFRAME.
    enum DocStringField {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    static std::string GetDocString(DocStringField field);

    CQorDoc() = default;
    ~CQorDoc() override;
    CQorDoc(const CQorDoc&) = delete;
    CQorDoc& operator=(const CQorDoc&) = delete;

    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;

    CPersonList m_personList;
    CStringList m_groupList;

protected:
    std::unique_ptr<CDocument> CreateEmpty() const override;
    void TakeContents(CDocument& from) override;
};
