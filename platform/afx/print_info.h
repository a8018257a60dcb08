// What one print or preview run knows, and the five operations through which printing asks the
// object being printed (a view) to take part.
#pragma once

#include "platform/afx/geometry.h"
#include "platform/win32/printer_setup.h"
#include "platform/win32/types.h"

#include <string>

class CDC;

class CPrintInfo {
public:
    CPrintInfo() = default;

    // The pages the document has. Without SetMaxPage a document has one page.
    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }

    // Printed without the print dialog (the direct-print command and the command line).
    BOOL m_bDirect = FALSE;
    // Drawn for the print preview rather than for a printer.
    BOOL m_bPreview = FALSE;
    // OnPrepareDC may clear it to end printing before the last page.
    BOOL m_bContinuePrinting = TRUE;
    // The page being printed or previewed, from 1.
    UINT m_nCurPage = 1;
    // The page's printable area in device pixels of the printer, set before each OnPrint.
    CRect m_rectDraw;
    // The printer and page chosen for this run (the print dialog's answer, or the setup kept from
    // Print Setup).
    pixmora::PrinterSetup m_printer;
    // The title of the document printed, which names the print job and the PDF file the print
    // dialog offers; empty when the client has no document.
    std::string m_strDocTitle;

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 1;
};

// What printing calls on the object it prints, in this order: OnPreparePrinting (which calls
// AfxDoPreparePrinting to show the print dialog; FALSE stops), OnBeginPrinting, for each page
// OnPrepareDC and OnPrint, and OnEndPrinting. A view derives from it so that its own virtuals are
// these.
class CPrintClient {
public:
    virtual ~CPrintClient() = default;

    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo) = 0;
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) = 0;
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) = 0;
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo) = 0;
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) = 0;
};
