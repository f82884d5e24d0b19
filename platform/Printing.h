#pragma once
// The print architecture: one printer for the whole program, so that the
// choices of Print Setup and of the Print dialog carry over; the Print
// dialog; the page loop on a printer; and the preview window.
#include "DC.h"
#include "PrintInfo.h"

#include <functional>

class CSafePdfFile;
class QPrinter;

// Draws the page info.m_nCurPage on a device context in its initial state.
using PagePainter = std::function<void(CDC& dc, CPrintInfo& info)>;
// Called once as a job begins, before the first page, with a device context
// for the job's pages: the place to count them (CPrintInfo::SetMaxPage).
using JobStarter = std::function<void(CDC& dc, CPrintInfo& info)>;

// The program's printer (high resolution).
QPrinter& SharedPrinter();

// Shows the Print dialog over the shared printer, offering the info's pages;
// false when it is cancelled. A preview needs no dialog and gets true.
bool DoPreparePrinting(CPrintInfo* pInfo);

// Draws the info's pages, one after another, on the printer; of a page range
// chosen in the Print dialog only the pages inside it. False when the printer
// cannot start or finish.
bool DrawPages(QPrinter& printer, CPrintInfo& info, const PagePainter& page,
               const JobStarter& begin = {});

// DrawPages onto a PDF file, with the printer's settings and page range;
// false when painting cannot start. A file that cannot be written whole
// throws CFileException, and the target stays as it was.
bool DrawPagesToPdf(CSafePdfFile& pdf, const QPrinter& printer, CPrintInfo& info,
                    const PagePainter& page, const JobStarter& begin = {});

// DrawPages, reporting a printer that cannot start in a message box. A PDF
// printer's file is written by the safe writer's rules, and a failure to
// write it whole is reported too.
bool PrintPages(QPrinter& printer, CPrintInfo& info, const PagePainter& page,
                const JobStarter& begin = {});

// The modal preview window over the shared printer; it draws the pages again
// each time it needs them.
void ShowPrintPreview(CPrintInfo& info, const PagePainter& page, const JobStarter& begin = {});

// Print Setup: the page setup dialog over the shared printer.
void RunPrintSetup();
