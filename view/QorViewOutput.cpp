// The formatted report of the listed people, and printing the form's fields.
#include "QorView.h"

#include "FileDialogService.h"
#include "PrintInfoDlg.h"
#include "PrintPage.h"
#include "Printing.h"
#include "PromptService.h"
#include "ReportComposer.h"
#include "ReportViewer.h"
#include "SafeFile.h"
#include "Text.h"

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

} // namespace

void CQorView::OnFormattedReport() {
    CPrintInfoDlg options;
    const int answer = options.DoModal();
    const std::optional<CString> path = CFileDialogService::Instance().Run(ReportFileRequest());
    if (answer != IDOK || !path)
        return;

    std::vector<CPerson*> persons;
    const int count = m_lbPeople.GetCount();
    persons.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        persons.push_back(static_cast<CPerson*>(m_lbPeople.GetItemDataPtr(i)));
    try {
        WriteFileSafely(*path, ComposeReport(persons, options.ReportOptions()));
    } catch (const CFileException& e) {
        AfxMessageBox("Cannot write \"" + FromSystemText(*path) + "\": " + e.what() + ".");
        return;
    }
    if (options.m_bShowInViewer)
        StartReportViewer(*path);
}

void CQorView::OnFilePrint() {
    CPrintInfo info;
    if (OnPreparePrinting(&info))
        PrintPages(SharedPrinter(), info,
                   [this](CDC& dc, CPrintInfo& page) { OnPrint(&dc, &page); });
}

void CQorView::OnFilePrintPreview() {
    CPrintInfo info;
    info.m_bPreview = true;
    if (OnPreparePrinting(&info))
        ShowPrintPreview(info, [this](CDC& dc, CPrintInfo& page) { OnPrint(&dc, &page); });
}

bool CQorView::OnPreparePrinting(CPrintInfo* pInfo) {
    pInfo->SetMaxPage(1);
    return DoPreparePrinting(pInfo);
}

// The fields as typed now, stored or not.
void CQorView::OnPrint(CDC* pDC, CPrintInfo* /*pInfo*/) {
    UpdateData(true);
    CPerson fields;
    FieldsToPerson(&fields);
    PrintPersonPage(*pDC, fields);
}
