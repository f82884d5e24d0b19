#pragma once
// The print architecture: one printer for the whole program, so that the
// choices of Print Setup and of the Print dialog carry over; the Print
// dialog; the page loop on a printer; and the preview window.
#include "DC.h"
#include "PrintInfo.h"

#include <functional>

class QPrinter;

// Draws the page info.m_nCurPage on a device context in its initial state.
using PagePainter = std::function<void(CDC& dc, CPrintInfo& info)>;

// The program's printer (high resolution).
QPrinter& SharedPrinter();

// Shows the Print dialog over the shared printer, offering the info's pages;
// false when it is cancelled. A preview needs no dialog and gets true.
bool DoPreparePrinting(CPrintInfo* pInfo);

// Draws the info's pages, one after another, on the printer. A printer that
// cannot start is reported in a message box; false then.
bool PrintPages(QPrinter& printer, CPrintInfo& info, const PagePainter& page);

// The modal preview window over the shared printer; it draws the pages again
// each time it needs them.
void ShowPrintPreview(CPrintInfo& info, const PagePainter& page);

// Print Setup: the page setup dialog over the shared printer.
void RunPrintSetup();
