#pragma once
// The standard Open and Save dialogs. Tests install a scripted service that
// answers with the next file name from a queue (an empty name cancels).
#include "Service.h"
#include "Strings.h"

#include <deque>
#include <optional>

struct CFileDialogRequest {
    bool bOpen = true;
    CString strTitle;
    CString strFilterName;    // "Address Files (*.pnx)"
    CString strFilterPattern; // "*.pnx"
    CString strDefaultExt;    // added to a name typed without extension: ".PNX", "txt"
    CString strInitialName;   // "export.txt"
    bool bOverwritePrompt = true;
};

class CFileDialogService : public CService<CFileDialogService> {
public:
    virtual ~CFileDialogService() = default;
    // The chosen path (extension added as the request says), or nothing.
    virtual std::optional<CString> Run(const CFileDialogRequest& request) = 0;

    // Appends the default extension to a path whose file name has none.
    static CString WithDefaultExtension(const CString& path, const CString& ext);
};
template <> std::unique_ptr<CFileDialogService> CService<CFileDialogService>::MakeDefault();

class CQtFileDialogs : public CFileDialogService {
public:
    std::optional<CString> Run(const CFileDialogRequest& request) override;
};

class CScriptedFileDialogs : public CFileDialogService {
public:
    std::optional<CString> Run(const CFileDialogRequest& request) override;
    void setNextFileName(const CString& path) { m_names.push_back(path); }
    int RunCount() const { return m_runs; }
    const CFileDialogRequest& LastRequest() const { return m_last; }

private:
    std::deque<CString> m_names;
    CFileDialogRequest m_last;
    int m_runs = 0;
};
