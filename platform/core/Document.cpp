/*
 * Carries a document between memory and disk, turning exceptions thrown on the way into a false
 * return and a message in m_strLastError. The On... steps move the contents, and the wrappers
 * below them set path and title only after a step succeeds. Each successful open or save also
 * records a stamp of the file, which ChangedOnDisk later compares with the disk.
 */
#include "Document.h"

#include "DocumentLock.h"
#include "SafeFile.h"

#include <sys/stat.h>

void CDocument::SetPathName(const std::string& path) {
    m_strPathName = path;
    // "/a/b.pnx" gives the title "b.pnx"; a path without a slash is its own title.
    const auto slash = path.rfind('/');
    m_strTitle = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CDocument::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    m_strPathName.clear();
    m_strTitle.clear();
    m_stampedPath.clear();
    m_stamp.reset();
    return true;
}

bool CDocument::OnOpenDocument(const std::string& path) {
    try {
        const std::string bytes = ReadWholeFile(path);
        auto fresh = CreateEmpty();
        CArchive ar(bytes);
        fresh->Serialize(ar);
        DeleteContents();
        TakeContents(*fresh);
        SetModifiedFlag(false);
        RememberFile(path);
        return true;
    } catch (const std::bad_alloc&) {
        m_strLastError = "Cannot open \"" + path + "\": not enough memory.";
    } catch (const std::exception& e) {
        m_strLastError = "Cannot open \"" + path + "\": " + e.what() + ".";
    }
    return false;
}

bool CDocument::OnSaveDocument(const std::string& path) {
    try {
        // Declared first, so released last: the lock outlives the writer and still covers
        // m_writeBeside.
        const CDocumentLock lock(path);
        CSafeFileWriter file(path);
        CArchive ar(file);
        Serialize(ar);
        // Must precede Commit, which closes the file and renames it over the target.
        ar.Flush();
        file.Commit();
        SetModifiedFlag(false);
        // Only after Commit, since the rename puts a new inode at path.
        RememberFile(path);
        if (m_writeBeside)
            m_writeBeside(path);
        return true;
    } catch (const std::bad_alloc&) {
        m_strLastError = "Cannot save \"" + path + "\": not enough memory.";
    } catch (const std::exception& e) {
        m_strLastError = "Cannot save \"" + path + "\": " + e.what() + ".";
    }
    return false;
}

bool CDocument::NewDocument() {
    return OnNewDocument();
}

bool CDocument::OpenDocumentFile(const std::string& path) {
    if (!OnOpenDocument(path))
        return false;
    SetPathName(path);
    return true;
}

bool CDocument::SaveDocumentAs(const std::string& path) {
    if (!OnSaveDocument(path))
        return false;
    SetPathName(path);
    return true;
}

std::optional<CDocument::FileStamp> CDocument::StampOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // Seconds and nanoseconds join in one count: 2 s and 5 ns give 2000000005.
    return FileStamp{st.st_dev, st.st_ino, st.st_size,
                     st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

void CDocument::RememberFile(const std::string& path) {
    m_stampedPath = path;
    // Stays empty when stat fails, and ChangedOnDisk then answers false.
    m_stamp = StampOf(path);
}

bool CDocument::ChangedOnDisk(const std::string& path) const {
    // Paths compare as text, so another spelling of the same file counts as unknown.
    if (path != m_stampedPath || !m_stamp)
        return false;
    const std::optional<FileStamp> now = StampOf(path);
    return now && *now != *m_stamp;
}
