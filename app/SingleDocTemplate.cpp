/*
 * Owns the document and its frame and carries out the file commands on them. Whatever would
 * replace the document asks SaveModified first, and the ways to open a file meet in
 * OpenFileQuietly, which shows no message for a failed open, so that its caller can report it at
 * once or gather it. The two ways to save lend the document a callback that writes the cards along
 * with it. An open or a Save As that succeeds then updates the recent list, the title and the
 * frame's Sync.
 */
#include "SingleDocTemplate.h"

#include "FileDialogService.h"
#include "KeptUntilExit.h"
#include "MainFrame.h"
#include "PromptService.h"
#include "QorDoc.h"
#include "QorView.h"
#include "RecentFileList.h"
#include "Resource.h"
#include "ShellOpenQueue.h"
#include "StringTable.h"
#include "Text.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

constexpr const char* kUntitled = "Untitled";
// Failed hand-overs this close together are reported in one message.
constexpr int kGatherHandOversMs = 300;
// A message names at most this many of them.
constexpr std::size_t kListedFailures = 10;

CFileDialogRequest FileRequest(bool bOpen, const char* title) {
    CFileDialogRequest request;
    request.bOpen = bOpen;
    request.strTitle = title;
    request.strFilterName = CQorDoc::GetDocString(CQorDoc::filterName);
    request.strDefaultExt = CQorDoc::GetDocString(CQorDoc::filterExt);
    request.strFilterPattern =
        "*" + QString::fromStdString(request.strDefaultExt).toLower().toStdString();
    return request;
}

} // namespace

// The view is given plain pointers to the document and the frame, so both must exist before it is
// made.
CSingleDocTemplate::CSingleDocTemplate(CRecentFileList& recentFiles)
    : m_pDocument(std::make_unique<CQorDoc>()), m_pFrame(std::make_unique<CMainFrame>(*this)),
      m_pView(new CQorView(m_pDocument.get(), m_pFrame.get())), m_recentFiles(recentFiles),
      m_pShellOpens(std::make_unique<CShellOpenQueue>([this](const CString& path) {
          m_pFrame->ActivateFrame();
          OpenHandedOver(path);
      })),
      m_pReportHandOvers(std::make_unique<QTimer>()) {
    m_pReportHandOvers->setSingleShot(true);
    m_pReportHandOvers->setInterval(kGatherHandOversMs);
    QObject::connect(m_pReportHandOvers.get(), &QTimer::timeout,
                     [this] { ReportHandOverFailures(); });
    m_pFrame->SetView(m_pView);
    m_pFrame->RegisterCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    m_pFrame->RegisterCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    m_pFrame->RegisterCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    m_pFrame->RegisterCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    // Relies on the ids being consecutive: the distance from the first one is the index into the
    // recent list, so the first menu item stands for entry 0.
    for (unsigned id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
        m_pFrame->RegisterCommand(id, [this, id] { OnOpenRecentFile(id - ID_FILE_MRU_FILE1); });
    m_pFrame->UpdateRecentFileMenu(m_recentFiles);
    m_pFrame->OnUpdateFrameTitle();
}

CSingleDocTemplate::~CSingleDocTemplate() = default;

// Hands the document's ownership on. The file commands use m_pDocument without a null test, so
// none may run after this.
void CSingleDocTemplate::KeepDocumentUntilExit() {
    KeepUntilExit(std::move(m_pDocument));
}

CString CSingleDocTemplate::FullPath(const CString& path) {
    // A relative path is resolved against the current folder; the file need not exist, as Save As
    // needs for a new one.
    return FromQStringPath(QFileInfo(ToQStringPath(path)).absoluteFilePath());
}

CString CSingleDocTemplate::GetDisplayTitle() const {
    return m_pDocument->GetTitle().empty() ? kUntitled : m_pDocument->GetTitle();
}

void CSingleDocTemplate::OnFileNew() {
    // If the user cancels, NewDocument is not called and the document stays as it is.
    if (!SaveModified() || !m_pDocument->NewDocument())
        return;
    m_pView->Cards().Reset();
    InitialUpdateFrame();
    m_pFrame->Sync().OnDocumentOpened();
}

void CSingleDocTemplate::OnFileOpen() {
    const auto path = CFileDialogService::Instance().Run(FileRequest(true, "Open"));
    if (path)
        OpenDocumentFile(*path);
}

bool CSingleDocTemplate::OnFileSave() {
    const CString path = m_pDocument->GetPathName();
    // The result matters to SaveModified: a cancelled Save As returns false and so stops whatever
    // was about to replace the document.
    return path.empty() ? OnFileSaveAs() : DoSave(path);
}

bool CSingleDocTemplate::OnFileSaveAs() {
    CFileDialogRequest request = FileRequest(false, "Save As");
    request.strInitialName = m_pDocument->GetPathName().empty()
                                 ? GetDisplayTitle() + request.strDefaultExt
                                 : m_pDocument->GetPathName();
    const auto chosen = CFileDialogService::Instance().Run(request);
    if (!chosen)
        return false;
    const CString path =
        FullPath(CFileDialogService::WithDefaultExtension(*chosen, request.strDefaultExt));
    std::string cardsProblem;
    WriteCardsWhenSaved(cardsProblem);
    const bool saved = m_pDocument->SaveDocumentAs(path);
    // Cleared before either outcome is handled, because the callback holds a reference to the
    // local cardsProblem.
    m_pDocument->SetWriteBeside({});
    if (!saved) {
        AfxMessageBox(FromSystemText(m_pDocument->LastError()));
        return false;
    }
    ReportCardsProblem(cardsProblem);
    AddToRecentFileList(path);
    m_pFrame->OnUpdateFrameTitle();
    // The copy is bound to no address book.
    m_pFrame->Sync().OnDocumentRenamed();
    return true;
}

void CSingleDocTemplate::OnOpenRecentFile(std::size_t nIndex) {
    if (nIndex >= m_recentFiles.GetSize() || !SaveModified())
        return;
    if (!OpenFile(m_recentFiles[nIndex])) {
        m_recentFiles.Remove(nIndex);
        m_recentFiles.WriteList();
        m_pFrame->UpdateRecentFileMenu(m_recentFiles);
    }
}

void CSingleDocTemplate::OnShellOpen(const CString& path) {
    // The window comes forward at once, though the path may have to wait; the queue's callback
    // activates it again when the path's turn comes.
    m_pFrame->ActivateFrame();
    m_pShellOpens->Enqueue(path);
}

bool CSingleDocTemplate::OpenDocumentFile(const CString& path) {
    return SaveModified() && OpenFile(path);
}

bool CSingleDocTemplate::OpenFile(const CString& path) {
    if (OpenFileQuietly(path))
        return true;
    AfxMessageBox(FromSystemText(m_pDocument->LastError()));
    return false;
}

bool CSingleDocTemplate::OpenFileQuietly(const CString& path) {
    // Makes a copy before the recent list changes: path may refer to an entry of that list, which
    // Add moves.
    const CString fullPath = FullPath(path);
    // Starts before the document is opened, so a failed open has to cancel it.
    m_pView->Cards().ReadAhead(fullPath);
    if (!m_pDocument->OpenDocumentFile(fullPath)) {
        m_pView->Cards().CancelReadAhead();
        return false;
    }
    // A problem with the cards does not undo the open: it is reported once the frame has been
    // updated, and the result is still true.
    const std::string problem = m_pView->Cards().AfterOpen(*m_pDocument, fullPath);
    AddToRecentFileList(fullPath);
    InitialUpdateFrame();
    ReportCardsProblem(problem);
    m_pView->ShowKeptCards();
    m_pFrame->Sync().OnDocumentOpened();
    return true;
}

void CSingleDocTemplate::OpenHandedOver(const CString& path) {
    // Declining at the save question drops the path and is not counted as a failure.
    if (!SaveModified() || OpenFileQuietly(path))
        return;
    m_handOverFailures.push_back(FromSystemText(m_pDocument->LastError()));
    // Each failure starts the wait afresh: with failures at 0 and 200 ms, the report is tried at
    // 500 ms.
    m_pReportHandOvers->start();
}

void CSingleDocTemplate::ReportHandOverFailures() {
    // Paths still arriving or waiting belong to the same message.
    if (m_pShellOpens->GetCount() > 0 || QApplication::activeModalWidget()) {
        m_pReportHandOvers->start();
        return;
    }
    // Emptied before a message is shown, since the message box runs an event loop in which new
    // failures may arrive; those go into the next message.
    const CStringList failures = std::exchange(m_handOverFailures, {});
    if (failures.size() == 1) {
        AfxMessageBox(failures.front());
        return;
    }
    CString text = res::LoadString(IDS_FILES_NOT_OPENED);
    // The string must contain "%1": otherwise find returns npos and replace throws
    // std::out_of_range.
    text.replace(text.find("%1"), 2, std::to_string(failures.size()));
    for (std::size_t i = 0; i < failures.size() && i < kListedFailures; ++i)
        text += "\n" + failures[i];
    // With 13 failures the heading counts 13, ten are listed and this line counts the other 3.
    if (failures.size() > kListedFailures) {
        CString more = res::LoadString(IDS_FILES_NOT_OPENED_MORE);
        more.replace(more.find("%1"), 2, std::to_string(failures.size() - kListedFailures));
        text += "\n" + more;
    }
    AfxMessageBox(text);
}

// Returns whether the document may be replaced. The view's edits come first, so that IsModified is
// asked after they have been dealt with. Yes counts only if the save succeeds, and No returns
// true, leaving the changes unsaved.
bool CSingleDocTemplate::SaveModified() {
    if (!m_pView->SaveModifiedEdits())
        return false;
    if (!m_pDocument->IsModified())
        return true;
    switch (AfxMessageBox(FromSystemText("Save changes to " + GetDisplayTitle() + "?"),
                          MB_YESNOCANCEL)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return OnFileSave();
    default:
        return true;
    }
}

bool CSingleDocTemplate::DoSave(const CString& path) {
    // Anything but Yes leaves the file on disk alone and counts as not saved, which also stops a
    // pending New or Open.
    if (m_pDocument->ChangedOnDisk(path)) {
        CString question = res::LoadString(IDS_FILE_CHANGED_ON_DISK);
        question.replace(question.find("%1"), 2, path);
        if (AfxMessageBox(FromSystemText(question), MB_YESNO) != IDYES)
            return false;
    }
    std::string cardsProblem;
    WriteCardsWhenSaved(cardsProblem);
    const bool saved = m_pDocument->OnSaveDocument(path);
    m_pDocument->SetWriteBeside({});
    if (saved) {
        ReportCardsProblem(cardsProblem);
        return true;
    }
    AfxMessageBox(FromSystemText(m_pDocument->LastError()));
    return false;
}

// problem is captured by reference and filled in during the save, so the caller must keep it alive
// until it has cleared the callback with SetWriteBeside({}).
void CSingleDocTemplate::WriteCardsWhenSaved(std::string& problem) {
    // The store is written under the document's lock, so no other writer
    // comes between the document and its cards.
    m_pDocument->SetWriteBeside([this, &problem](const std::string& saved) {
        problem = m_pView->Cards().AfterSave(*m_pDocument, saved);
    });
}

void CSingleDocTemplate::ReportCardsProblem(const std::string& problem) {
    if (!problem.empty())
        AfxMessageBox(FromSystemText(problem));
}

void CSingleDocTemplate::AddToRecentFileList(const CString& path) {
    m_recentFiles.Add(path);
    // Stored at each change and not at exit, so the list survives a program that ends
    // unexpectedly.
    m_recentFiles.WriteList();
    m_pFrame->UpdateRecentFileMenu(m_recentFiles);
}

void CSingleDocTemplate::InitialUpdateFrame() {
    m_pView->OnInitialUpdate();
    m_pFrame->ResizeParentToFit();
    m_pFrame->OnUpdateFrameTitle();
}
