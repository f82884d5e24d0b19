#include "Printing.h"

#include "PainterDC.h"
#include "PromptService.h"
#include "Text.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include <memory>

namespace {

std::unique_ptr<QPrinter>& Printer() {
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

// How the user knows the printer: the file of a PDF printer, else its name.
QString PrinterName(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                         : printer.printerName();
}

} // namespace

QPrinter& SharedPrinter() {
    if (!Printer()) {
        Printer() = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Released with the application, while the print support still exists.
        qAddPostRoutine([] { Printer().reset(); });
    }
    return *Printer();
}

bool DoPreparePrinting(CPrintInfo* pInfo) {
    if (pInfo->m_bPreview)
        return true;
    QPrintDialog dialog(&SharedPrinter(), QApplication::activeWindow());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(pInfo->m_nMinPage, pInfo->m_nMaxPage);
    dialog.setFromTo(pInfo->m_nMinPage, pInfo->m_nMaxPage);
    return dialog.exec() == QDialog::Accepted;
}

bool PrintPages(QPrinter& printer, CPrintInfo& info, const PagePainter& page) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        AfxMessageBox("Cannot print to \"" + FromQString(PrinterName(printer)) + "\".");
        return false;
    }
    for (int n = info.m_nMinPage; n <= info.m_nMaxPage; ++n) {
        if (n > info.m_nMinPage)
            printer.newPage();
        info.m_nCurPage = n;
        painter.save();
        CPainterDC dc(painter);
        page(dc, info);
        painter.restore();
    }
    return painter.end();
}

void ShowPrintPreview(CPrintInfo& info, const PagePainter& page) {
    QPrintPreviewDialog preview(&SharedPrinter(), QApplication::activeWindow());
    // Room for a whole page, as a preview that fills the main window has.
    if (const QScreen* screen = preview.screen())
        preview.resize(screen->availableSize() * 3 / 4);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [&info, &page](QPrinter* printer) { PrintPages(*printer, info, page); });
    preview.exec();
}

void RunPrintSetup() {
    QPageSetupDialog dialog(&SharedPrinter(), QApplication::activeWindow());
    dialog.exec();
}
