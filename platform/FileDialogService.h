#pragma once
// The standard Open and Save dialogs. Tests install a scripted service that
// answers with the next file name from a queue (an empty name cancels).
#include "Service.h"
#include "Strings.h"

#include <deque>
#include <optional>
#include <vector>

struct CFileFilter {
    CString strName;    // "CSV Files"
    CString strPattern; // "*.csv", or several: "*.vcf *.csv"
};

struct CFileDialogRequest {
    bool bOpen = true;
    CString strTitle;
    CString strFilterName;    // "Address Files (*.pnx)"
    CString strFilterPattern; // "*.pnx"
    CString strDefaultExt;    // added to a name typed without extension: ".PNX", "txt"
    CString strInitialName;   // "export.txt"
    bool bOverwritePrompt = true;
    // Filters offered after the first; Choose tells which one was chosen.
    std::vector<CFileFilter> moreFilters;
    bool bMultipleFiles = false; // Open: one or more files
};

// The answer of Choose: the files, and the filter shown (0 = the first).
struct CFileChoice {
    std::vector<CString> paths;
    std::size_t nFilter = 0;
};

class CFileDialogService : public CService<CFileDialogService> {
public:
    virtual ~CFileDialogService() = default;
    // The chosen path (extension added as the request says), or nothing.
    virtual std::optional<CString> Run(const CFileDialogRequest& request) = 0;
    // Every file chosen and the filter; by default the one file Run gives.
    virtual std::optional<CFileChoice> Choose(const CFileDialogRequest& request);

    // Appends the default extension to a path whose file name has none.
    static CString WithDefaultExtension(const CString& path, const CString& ext);
    // The extension a Save dialog adds with the given filter shown: the
    // request's default for the first, else the filter's own ("csv" for "*.csv").
    static CString DefaultExtension(const CFileDialogRequest& request, std::size_t filter);
};
template <> std::unique_ptr<CFileDialogService> CService<CFileDialogService>::MakeDefault();

class CQtFileDialogs : public CFileDialogService {
public:
    std::optional<CString> Run(const CFileDialogRequest& request) override;
    std::optional<CFileChoice> Choose(const CFileDialogRequest& request) override;
};

class CScriptedFileDialogs : public CFileDialogService {
public:
    std::optional<CString> Run(const CFileDialogRequest& request) override;
    // Several files are one name with the paths separated by '\n'; the
    // filter is the next from setNextFilter, else the first.
    std::optional<CFileChoice> Choose(const CFileDialogRequest& request) override;
    void setNextFileName(const CString& path) { m_names.push_back(path); }
    void setNextFilter(std::size_t filter) { m_filters.push_back(filter); }
    int RunCount() const { return m_runs; }
    const CFileDialogRequest& LastRequest() const { return m_last; }

private:
    std::deque<CString> m_names;
    std::deque<std::size_t> m_filters;
    CFileDialogRequest m_last;
    int m_runs = 0;
};
