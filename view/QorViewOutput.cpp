// The formatted report of the listed people, and printing the form's fields.
#include "QorView.h"

#include "FileDialogService.h"
#include "LabelPages.h"
#include "ListPages.h"
#include "PageSetPrinting.h"
#include "PrintInfoDlg.h"
#include "PrintLabelsDlg.h"
#include "PrintListDlg.h"
#include "PrintPage.h"
#include "Printing.h"
#include "PromptService.h"
#include "ReportComposer.h"
#include "ReportViewer.h"
#include "SafeFile.h"
#include "Text.h"

#include <QMainWindow>
#include <QStatusBar>

#include <vector>

namespace {

CFileDialogRequest ReportFileRequest() {
    CFileDialogRequest request;
    request.bOpen = false;
    request.strFilterName = "Text Files";
    request.strFilterPattern = "*.txt";
    request.strDefaultExt = "txt";
    request.strInitialName = "export.txt";
    request.bOverwritePrompt = true;
    return request;
}

// The Print dialog offers pages up to this before the list is laid out.
constexpr int kUnknownPageCount = 9999;

// Prints the pages, or shows them in the preview; false when the Print
// dialog is cancelled or the printer fails.
bool PrintOrPreview(CPageSet& pages, bool preview) {
    CPrintInfo info;
    info.m_bPreview = preview;
    if (preview) {
        // A preview counts as done however it is left, so OnPrintLabels goes on to its message.
        ShowPrintPreview(info, PageSetPainter(pages), PageSetStarter(pages));
        return true;
    }
    info.SetMaxPage(kUnknownPageCount);
    return DoPreparePrinting(&info) &&
           PrintPages(SharedPrinter(), info, PageSetPainter(pages), PageSetStarter(pages));
}

} // namespace

// Gives the persons behind the rows, in row order. The pointers are those of the rows' item data
// and nothing is copied, so the persons must outlive the use of the result.
std::vector<const CPerson*> CQorView::ListedPeople() const {
    std::vector<const CPerson*> persons;
    const int count = m_lbPeople.GetCount();
    persons.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        persons.push_back(static_cast<const CPerson*>(m_lbPeople.GetItemDataPtr(i)));
    return persons;
}

void CQorView::OnPrintList() {
    CPrintListDlg options(window());
    if (options.DoModal() != IDOK)
        return;
    const CString& title = GetDocument()->GetTitle();
    // The pages take the people listed now, not the whole document, in the order and columns
    // chosen in the dialog. A document without a title is printed as Untitled.
    CListPages pages(options.Ordered(ListedPeople()), options.Columns(),
                     title.empty() ? CString("Untitled") : FromSystemText(title), PrintedDate());
    PrintOrPreview(pages, options.m_bPreview);
}

void CQorView::OnPrintLabels() {
    CPrintLabelsDlg options(window());
    if (options.DoModal() != IDOK)
        return;
    // The start is passed on one higher than m_nStart: a choice of 0 becomes 1.
    CLabelPages pages(ListedPeople(), options.Sheet(), options.m_nStart + 1);
    bool done = false;
    {
        // Lives for this block only: it is made before the Print dialog or the preview opens and
        // is gone before the message below is built.
        const CSheetPaper paper(SharedPrinter(), options.Sheet());
        done = PrintOrPreview(pages, options.m_bPreview);
    }
    if (!done)
        return;
    // Gives, for example, "12 labels; 2 persons without an address or city left out". The later
    // parts are added only when they have something to tell.
    CString text = std::to_string(pages.LabelCount()) + " labels";
    if (pages.LeftOutCount() > 0)
        text += "; " + std::to_string(pages.LeftOutCount()) +
                " persons without an address or city left out";
    if (const CString cut = pages.NotFittingText(); !cut.empty())
        text += "; " + cut;
    // In a top-level window that is not a main window there is no status bar to use, and the text
    // is dropped.
    if (auto* frame = qobject_cast<QMainWindow*>(window()))
        frame->statusBar()->showMessage(ToQString(text));
}

void CQorView::OnFormattedReport() {
    CPrintInfoDlg options(window());
    const int answer = options.DoModal();
    const std::optional<CString> path = CFileDialogService::Instance().Run(ReportFileRequest());
    if (answer != IDOK || !path)
        return;

    std::vector<CPerson*> persons;
    const int count = m_lbPeople.GetCount();
    persons.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        persons.push_back(static_cast<CPerson*>(m_lbPeople.GetItemDataPtr(i)));
    // A failed write is reported and ends the command, so the viewer is not started for a report
    // that could not be written.
    try {
        WriteFileSafely(*path, ComposeReport(persons, options.ReportOptions()));
    } catch (const CFileException& e) {
        AfxMessageBox("Cannot write \"" + FromSystemText(*path) + "\": " + e.what() + ".");
        return;
    }
    if (options.m_bShowInViewer)
        StartReportViewer(*path);
}

// Runs OnPreparePrinting first and prints nothing if it returns false; PrintPages then calls back
// into OnPrint to draw the form.
void CQorView::OnFilePrint() {
    CPrintInfo info;
    if (OnPreparePrinting(&info))
        PrintPages(SharedPrinter(), info,
                   [this](CDC& dc, CPrintInfo& page) { OnPrint(&dc, &page); });
}

void CQorView::OnFilePrintPreview() {
    CPrintInfo info;
    // Set before OnPreparePrinting, which hands info on to DoPreparePrinting.
    info.m_bPreview = true;
    if (OnPreparePrinting(&info))
        ShowPrintPreview(info, [this](CDC& dc, CPrintInfo& page) { OnPrint(&dc, &page); });
}

bool CQorView::OnPreparePrinting(CPrintInfo* pInfo) {
    // The form takes one page; OnPrint relies on this, as it ignores the page it is asked for and
    // draws the same content each time.
    pInfo->SetMaxPage(1);
    return DoPreparePrinting(pInfo);
}

// The fields as typed now, stored or not.
void CQorView::OnPrint(CDC* pDC, CPrintInfo* /*pInfo*/) {
    UpdateData(true);
    // A temporary person takes the fields, so printing text not yet stored changes no person of
    // the document.
    CPerson fields;
    FieldsToPerson(&fields);
    PrintPersonPage(*pDC, fields);
}
