#pragma once
// The one document, its main frame and its form view, and the document
// commands that replace or store the document: New, Open, Save, Save As,
// the recent files, a dropped file and a path handed over by a later start.
// A modified document is offered for saving before it is replaced.
#include "Strings.h"

#include <cstddef>
#include <memory>

class CMainFrame;
class QTimer;
class CShellOpenQueue;
class CQorDoc;
class CQorView;
class CRecentFileList;

class CSingleDocTemplate {
public:
    explicit CSingleDocTemplate(CRecentFileList& recentFiles);
    ~CSingleDocTemplate();
    CSingleDocTemplate(const CSingleDocTemplate&) = delete;
    CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

    CQorDoc* GetDocument() const { return m_pDocument.get(); }
    CMainFrame* GetFrame() const { return m_pFrame.get(); }
    CQorView* GetView() const { return m_pView; }

    void OnFileNew();
    void OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnOpenRecentFile(std::size_t nIndex);
    // Raises the window; the path opens once no modal window is open.
    void OnShellOpen(const CString& path);

    // Opens path in place of the document after the save prompt; false when
    // the prompt was cancelled or the open failed (and was reported).
    bool OpenDocumentFile(const CString& path);
    // Before the document goes: the form's edits not yet stored, then the
    // save prompt for a modified document. False when the user cancels or a
    // store or save fails.
    bool SaveModified();
    // The document's title, "Untitled" for a document without a file.
    CString GetDisplayTitle() const;
    // path made absolute against the current folder.
    static CString FullPath(const CString& path);
    // At the program's end, once the document's file is closed: its memory
    // goes back to the system with the process instead of being freed
    // person by person. The view keeps its pointer; the template has none.
    void KeepDocumentUntilExit();

private:
    // Opens path without the prompt; reports a failure.
    bool OpenFile(const CString& path);
    // Opens path without reporting a failure.
    bool OpenFileQuietly(const CString& path);
    // A handed-over path: a failure is kept to be reported with the others
    // handed over together, in one message.
    void OpenHandedOver(const CString& path);
    void ReportHandOverFailures();
    bool DoSave(const CString& path);
    // A message of the kept cards beside the document, when there is one.
    // Has the next save write the kept cards; problem takes what went wrong.
    void WriteCardsWhenSaved(std::string& problem);
    void ReportCardsProblem(const std::string& problem);
    void AddToRecentFileList(const CString& path);
    void InitialUpdateFrame();

    std::unique_ptr<CQorDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pFrame;
    CQorView* m_pView;
    CRecentFileList& m_recentFiles;
    std::unique_ptr<CShellOpenQueue> m_pShellOpens;
    CStringList m_handOverFailures;
    std::unique_ptr<QTimer> m_pReportHandOvers;
};
