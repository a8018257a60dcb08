// Printing: the print dialog, the print loop on a printer device context, Print Setup, and printing
// from the command line. The printer and page chosen in Print Setup are kept for the rest of the
// run and used by every later print and preview.
#pragma once

#include "platform/afx/print_info.h"

class CWnd;

// Fills pInfo->m_printer with the kept setup and, unless pInfo->m_bDirect or m_bPreview, shows the
// print dialog (owned by pOwner) to change it. FALSE when the user cancels, or when there is no
// printer to print to (a message says so). The choice of the dialog is kept like Print Setup's.
// Printing from the kept setup into PDF files, the file is named after the document as the dialog
// offers it.
BOOL AfxDoPreparePrinting(CWnd* pOwner, CPrintInfo* pInfo);

// Prints pages GetMinPage() to GetMaxPage() of pClient on pInfo->m_printer: OnBeginPrinting, then
// for each page OnPrepareDC and OnPrint (stopping when OnPrepareDC clears m_bContinuePrinting),
// then OnEndPrinting, all with a printer device context whose attribute handle is the printer.
// FALSE, after a message naming the fault, when the printer cannot be opened or the document not
// written. A job that the printer holds (a paused queue) is printed, and a message box says so.
BOOL AfxRunPrint(CWnd* pOwner, CPrintClient* pClient, CPrintInfo* pInfo);

// The Print Setup dialog; the choice is kept. FALSE when cancelled.
BOOL AfxPrintSetup(CWnd* pOwner);

// The printer and page that print and preview start from: the last choice of Print Setup or the
// print dialog, else the system's default printer (empty printer name when there is none).
pixmora::PrinterSetup AfxGetPrinterSetup();
void AfxSetPrinterSetup(const pixmora::PrinterSetup& setup);

// Command-line printing: prints pClient without a dialog to lpszPrinter, or to the default printer
// when lpszPrinter is NULL or empty (the /p switch). The printer name "PDF" writes a PDF file named
// by lpszPort (/pt FILE PDF PDF out.pdf); lpszDriver is accepted and not used. A printer that the
// system does not know, /p where no default printer is set, or PDF without a file, shows a message
// and returns FALSE. What a job that went through has to tell is one line on standard error.
BOOL AfxPrintFromCommandLine(CPrintClient* pClient, LPCTSTR lpszPrinter, LPCTSTR lpszDriver,
                             LPCTSTR lpszPort);
