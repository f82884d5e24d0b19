#pragma once
// The document base: title, path, modified flag, and the open and save steps.
// Open loads into a fresh document and takes its contents only on success;
// save goes through CSafeFileWriter, holding the file's CDocumentLock. A
// failure leaves a message naming the file and the reason in LastError().
#include "Archive.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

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
    // What a save writes beside the document (its card store), after the
    // document and while its lock is still held; empty for nothing.
    void SetWriteBeside(std::function<void(const std::string& path)> write) {
        m_writeBeside = std::move(write);
    }

    // New, Open and Save As as the shell runs them: the step plus the path.
    bool NewDocument();
    bool OpenDocumentFile(const std::string& path);
    bool SaveDocumentAs(const std::string& path);

    const std::string& LastError() const { return m_strLastError; }

    // Whether the file at path is the one this document last opened or saved
    // there, but changed since by something else (its size, time or inode).
    // A path this document never opened or saved, or a missing file, is not.
    bool ChangedOnDisk(const std::string& path) const;

protected:
    virtual std::unique_ptr<CDocument> CreateEmpty() const = 0;
    // Moves the contents of from, a document of the same class, into this one.
    virtual void TakeContents(CDocument& from) = 0;

private:
    std::function<void(const std::string& path)> m_writeBeside;

    // What identifies one version of a file on disk.
    struct FileStamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modifiedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> StampOf(const std::string& path);
    void RememberFile(const std::string& path);

    std::string m_strTitle;
    std::string m_strPathName;
    std::string m_strLastError;
    bool m_bModified = false;
    std::string m_stampedPath;
    std::optional<FileStamp> m_stamp;
};
