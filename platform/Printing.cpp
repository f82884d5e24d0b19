#include "Printing.h"

#include "PainterDC.h"
#include "PromptService.h"
#include "SafePdfFile.h"
#include "Text.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <optional>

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

namespace {

// The pages on a painter that has begun on the device, in the printer's page
// range; false when it cannot finish.
bool DrawPagesOn(QPainter& painter, QPagedPaintDevice& device, const QPrinter& printer,
                 CPrintInfo& info, const PagePainter& page, const JobStarter& begin) {
    if (begin) {
        painter.save();
        CPainterDC dc(painter);
        begin(dc, info);
        painter.restore();
    }
    int first = info.m_nMinPage;
    int last = info.m_nMaxPage;
    // The preview shows every page, whatever range was printed last.
    if (!info.m_bPreview && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage());
    }
    for (int n = first; n <= last; ++n) {
        if (n > first)
            device.newPage();
        info.m_nCurPage = n;
        painter.save();
        CPainterDC dc(painter);
        page(dc, info);
        painter.restore();
    }
    return painter.end();
}

} // namespace

bool DrawPages(QPrinter& printer, CPrintInfo& info, const PagePainter& page,
               const JobStarter& begin) {
    QPainter painter;
    return painter.begin(&printer) && DrawPagesOn(painter, printer, printer, info, page, begin);
}

bool DrawPagesToPdf(CSafePdfFile& pdf, const QPrinter& printer, CPrintInfo& info,
                    const PagePainter& page, const JobStarter& begin) {
    QPainter painter;
    if (!painter.begin(&pdf.Writer()) ||
        !DrawPagesOn(painter, pdf.Writer(), printer, info, page, begin))
        return false;
    pdf.Commit();
    return true;
}

bool PrintPages(QPrinter& printer, CPrintInfo& info, const PagePainter& page,
                const JobStarter& begin) {
    const auto cannotStart = [&printer] {
        AfxMessageBox("Cannot print to \"" + FromQString(PrinterName(printer)) + "\".");
        return false;
    };
    // A PDF file is saved as every file is, and its failure reported the same way.
    const QString pdfFile =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (!pdfFile.isEmpty()) {
        std::optional<CSafePdfFile> pdf;
        try {
            pdf.emplace(FromQStringPath(pdfFile), printer);
            return DrawPagesToPdf(*pdf, printer, info, page, begin) || cannotStart();
        } catch (const CFileException& e) {
            if (!pdf)
                return cannotStart();
            AfxMessageBox("Cannot write \"" + FromQString(pdfFile) + "\": " + e.what() + ".");
            return false;
        }
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return cannotStart();
    return DrawPagesOn(painter, printer, printer, info, page, begin);
}

void ShowPrintPreview(CPrintInfo& info, const PagePainter& page, const JobStarter& begin) {
    QPrintPreviewDialog preview(&SharedPrinter(), QApplication::activeWindow());
    // Room for a whole page, as a preview that fills the main window has.
    if (const QScreen* screen = preview.screen())
        preview.resize(screen->availableSize() * 3 / 4);
    QObject::connect(
        &preview, &QPrintPreviewDialog::paintRequested,
        [&info, &page, &begin](QPrinter* printer) { DrawPages(*printer, info, page, begin); });
    preview.exec();
}

void RunPrintSetup() {
    QPageSetupDialog dialog(&SharedPrinter(), QApplication::activeWindow());
    dialog.exec();
}
