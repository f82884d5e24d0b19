#pragma once
// The document base: title, path, modified flag, and the open and save steps.
// Open loads into a fresh document and takes its contents only on success;
// save goes through CSafeFileWriter. A failure leaves a message naming the
// file and the reason in LastError().
#include "Archive.h"

#include <memory>
#include <string>

class CDocument {
public:
    virtual ~CDocument() = default;

    const std::string& GetTitle() const { return m_strTitle; }
    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path and takes the file's name as the title.
    void SetPathName(const std::string& path);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    virtual void Serialize(CArchive& ar) = 0;
    virtual void DeleteContents() = 0;

    // Empties the document and clears the modified flag, path and title.
    virtual bool OnNewDocument();
    // Loads path into a fresh document; on success takes its contents and
    // clears the modified flag. On failure nothing of this document changes.
    virtual bool OnOpenDocument(const std::string& path);
    // Stores the document into path; on success clears the modified flag.
    virtual bool OnSaveDocument(const std::string& path);

    // New, Open and Save As as the shell runs them: the step plus the path.
    bool NewDocument();
    bool OpenDocumentFile(const std::string& path);
    bool SaveDocumentAs(const std::string& path);

    const std::string& LastError() const { return m_strLastError; }

protected:
    virtual std::unique_ptr<CDocument> CreateEmpty() const = 0;
    // Moves the contents of from, a document of the same class, into this one.
    virtual void TakeContents(CDocument& from) = 0;

private:
    std::string m_strTitle;
    std::string m_strPathName;
    std::string m_strLastError;
    bool m_bModified = false;
};
