#pragma once
// An exclusive advisory lock that every program changing a document holds
// for its whole read-modify-write, covering the document and what is stored
// beside it. It lives on a lock file beside the document ("doc.pnx.lock" for
// "doc.pnx"), since a save replaces the document's inode; the holder removes
// it as it lets go. Released when the object goes.
#include "FileDescriptor.h"
#include "SafeFile.h"

#include <chrono>
#include <string>

// Another program held the lock for the whole wait.
class CDocumentBusy : public CFileException {
public:
    using CFileException::CFileException;
};

class CDocumentLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{5000};

    // Waits up to wait for another holder; then throws CDocumentBusy. A lock
    // file that cannot be made throws CFileException naming the reason.
    explicit CDocumentLock(const std::string& documentPath,
                           std::chrono::milliseconds wait = kDefaultWait);

    ~CDocumentLock();
    CDocumentLock(CDocumentLock&&) noexcept = default;
    CDocumentLock& operator=(CDocumentLock&&) = delete;

    // The lock file of the document at documentPath, links followed.
    static std::string LockPathOf(const std::string& documentPath);

private:
    void OpenLockFile();

    std::string m_path;
    CFileDescriptor m_file;
    // Only a lock file this program could open for writing is its to remove.
    bool m_writable = false;
};
