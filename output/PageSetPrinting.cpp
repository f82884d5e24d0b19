/*
 * Joins page sets to the print architecture. A starter lays the set out and reports its page
 * count, and a painter then draws the page the print info names. Printer and PDF output pair the
 * same two callbacks, with a fresh print info for each call. The paper class puts a label sheet's
 * size on the printer for as long as it lives.
 */
#include "PageSetPrinting.h"

#include "PrintInfo.h"

#include "Text.h"

#include <QDate>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>

JobStarter PageSetStarter(CPageSet& pages) {
    // The callback holds a reference, so the page set must outlive the job.
    return [&pages](CDC& dc, CPrintInfo& info) {
        dc.SetMapModeTwips();
        info.SetMaxPage(pages.Paginate(dc));
    };
}

PagePainter PageSetPainter(CPageSet& pages) {
    return [&pages](CDC& dc, CPrintInfo& info) {
        dc.SetMapModeTwips();
        pages.DrawPage(dc, info.m_nCurPage);
    };
}

bool DrawPageSet(QPrinter& printer, CPageSet& pages) {
    CPrintInfo info;
    return DrawPages(printer, info, PageSetPainter(pages), PageSetStarter(pages));
}

bool DrawPageSetToPdf(CSafePdfFile& pdf, const QPrinter& printer, CPageSet& pages) {
    CPrintInfo info;
    return DrawPagesToPdf(pdf, printer, info, PageSetPainter(pages), PageSetStarter(pages));
}

namespace {

QPageSize SheetPageSize(const CLabelSheet& sheet) {
    const QSizeF size(sheet.paperWidth, sheet.paperHeight);
    const QPageSize::PageSizeId id =
        QPageSize::id(size, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    // Only a size that matches no standard one keeps the sheet's own measures and name.
    return id == QPageSize::Custom
               ? QPageSize(size, QPageSize::Millimeter, sheet.paperName, QPageSize::ExactMatch)
               : QPageSize(id);
}

} // namespace

// Both old settings are read in the initializer list, before the body changes the printer.
CSheetPaper::CSheetPaper(QPrinter& printer, const CLabelSheet& sheet)
    : m_printer(printer), m_previous(printer.pageLayout()),
      m_bPreviousFullPage(printer.fullPage()) {
    // Set before the layout, which asks for zero margins.
    printer.setFullPage(true);
    // A printer that cannot go to the paper's edges still takes the paper.
    if (!printer.setPageLayout(QPageLayout(SheetPageSize(sheet), QPageLayout::Portrait, QMarginsF(),
                                           QPageLayout::Millimeter))) {
        printer.setPageSize(SheetPageSize(sheet));
        printer.setPageOrientation(QPageLayout::Portrait);
    }
}

CSheetPaper::~CSheetPaper() {
    m_printer.setPageLayout(m_previous);
    m_printer.setFullPage(m_bPreviousFullPage);
}

CString PrintedDate() {
    return FromQString(QLocale().toString(QDate::currentDate(), QLocale::LongFormat));
}
