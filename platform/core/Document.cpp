#include "Document.h"

#include "SafeFile.h"

void CDocument::SetPathName(const std::string& path) {
    m_strPathName = path;
    const auto slash = path.rfind('/');
    m_strTitle = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool CDocument::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    m_strPathName.clear();
    m_strTitle.clear();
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
        CSafeFileWriter file(path);
        CArchive ar(file);
        Serialize(ar);
        ar.Flush();
        file.Commit();
        SetModifiedFlag(false);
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
