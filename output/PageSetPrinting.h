#pragma once
// Page sets through the print architecture: on a printer, to PDF, in the preview.
#include "LabelSheet.h"
#include "PageSet.h"
#include "Printing.h"

#include <QPageLayout>

class CSafePdfFile;
class QPrinter;

// Lays the set out when a job begins and counts its pages.
JobStarter PageSetStarter(CPageSet& pages);
// Draws the job's current page of the set.
PagePainter PageSetPainter(CPageSet& pages);

// Every page of the set on the printer, without a dialog; false when the
// printer cannot start or finish.
bool DrawPageSet(QPrinter& printer, CPageSet& pages);
// Every page of the set into the PDF file with the printer's settings, as
// DrawPagesToPdf: false when painting cannot start; a file that cannot be
// written whole throws CFileException.
bool DrawPageSetToPdf(CSafePdfFile& pdf, const QPrinter& printer, CPageSet& pages);

// While it lives, the printer's paper is the sheet's, drawn on from its very
// corner, so the labels land where the sheet has them; the layout before
// comes back afterwards.
class CSheetPaper {
public:
    CSheetPaper(QPrinter& printer, const CLabelSheet& sheet);
    ~CSheetPaper();
    CSheetPaper(const CSheetPaper&) = delete;
    CSheetPaper& operator=(const CSheetPaper&) = delete;

private:
    QPrinter& m_printer;
    const QPageLayout m_previous;
    const bool m_bPreviousFullPage;
};

// Today's date as the title line of a printed list shows it.
CString PrintedDate();
