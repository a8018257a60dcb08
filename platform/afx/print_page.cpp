/*
 * Draws one page through the client for both printing and preview, and shows print faults in a
 * message box. The client's OnPrepareDC and OnPrint run between a save and a restore of the
 * context.
 */
#include "platform/afx/print_page.h"

#include "platform/afx/cdc.h"
#include "platform/afx/message_box.h"

namespace {

// Restores the context to the state saved when made, however the page ends.
class SavedState {
public:
    explicit SavedState(CDC& dc) : m_dc(dc), m_nSaved(dc.SaveDC()) {}
    ~SavedState() { m_dc.RestoreDC(m_nSaved); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    CDC& m_dc;
    int m_nSaved;
};

} // namespace

BOOL AfxPrintPage(CDC* pDC, CPrintClient* pClient, CPrintInfo* pInfo, UINT nPage, const CRect& page,
                  const std::function<bool()>& startPage) {
    pInfo->m_nCurPage = nPage;
    const SavedState saved(*pDC);
    pClient->OnPrepareDC(pDC, pInfo);
    if (!pInfo->m_bContinuePrinting)
        return FALSE;
    // Asked only after OnPrepareDC, so a client that ends the document there leaves no extra page
    // opened.
    if (startPage && !startPage())
        return FALSE;
    pInfo->m_rectDraw = page;
    pClient->OnPrint(pDC, pInfo);
    return TRUE;
}

void AfxReportPrintFault(const std::string& text) {
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}
