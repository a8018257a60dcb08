/*
 * Runs a print client against a screen surface instead of paper. AfxRunPrintPreview prepares the
 * client, opens the printer for its measurements and hands a CPreviewWnd to the print driver,
 * which asks it for pages until a command ends it. Each page goes through AfxPrintPage into a
 * CPreviewDC, whose output handle ends in a PageDevice that samples pictures down to the surface.
 * The CPrintInfo is shared by window and client for the whole run, so it must outlive the window.
 * Printing starts only after the preview has been taken down.
 */
#include "platform/afx/print_preview.h"

#include "platform/afx/cmd_ui.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/print_driver.h"
#include "platform/afx/print_page.h"
#include "platform/afx/printing.h"
#include "platform/afx/standard_ids.h"
#include "platform/win32/dialog.h"
#include "platform/win32/dialog_ids.h"
#include "platform/win32/modal_hook.h"

#include <algorithm>
#include <utility>

namespace {

// A page on paper: a device in the printer's coordinates that scales each picture it receives onto
// a page surface, each page pixel taking the picture pixel under its centre.
class PageDevice : public pixmora::GdiDevice {
public:
    PageDevice(std::shared_ptr<pixmora::GdiDevice> printer, std::shared_ptr<pixmora::Surface> page)
        : m_printer(std::move(printer)), m_page(std::move(page)) {}

    int GetCaps(int index) const override { return m_printer->GetCaps(index); }

    // Walks the pixels of the page surface, not those of the picture, so each is written at most
    // once per picture whatever the scale. The arithmetic is 64-bit because the products of
    // printer coordinates and picture sizes can pass the range of int.
    void DrawPicture(const RECT& rcDest, const RECT& rcClip, const pixmora::Surface& picture) override {
        // At least 1, so that a device reporting no extent still gives a valid page coordinate.
        const LONGLONG pageW = std::max(1, GetCaps(HORZRES));
        const LONGLONG pageH = std::max(1, GetCaps(VERTRES));
        const LONGLONG destW = static_cast<LONGLONG>(rcDest.right) - rcDest.left;
        const LONGLONG destH = static_cast<LONGLONG>(rcDest.bottom) - rcDest.top;
        if (destW <= 0 || destH <= 0 || picture.Width() <= 0 || picture.Height() <= 0)
            return;
        const LONGLONG left = std::max(rcDest.left, rcClip.left);
        const LONGLONG right = std::min(rcDest.right, rcClip.right);
        const LONGLONG top = std::max(rcDest.top, rcClip.top);
        const LONGLONG bottom = std::min(rcDest.bottom, rcClip.bottom);
        const LONGLONG outW = m_page->Width();
        const LONGLONG outH = m_page->Height();
        for (LONGLONG py = 0; py < outH; ++py) {
            // The centre of page row py in printer coordinates. With pageH 1000 and outH 100, row
            // 0 gives 1 * 1000 / 200 = 5 and row 99 gives 995.
            const LONGLONG y = (2 * py + 1) * pageH / (2 * outH);
            if (y < top || y >= bottom)
                continue;
            // The test above keeps y inside rcDest, so the quotient stays below the picture's
            // height and the row exists.
            const int row = static_cast<int>((y - rcDest.top) * picture.Height() / destH);
            const pixmora::Surface::Pixel* source = picture.Row(row);
            pixmora::Surface::Pixel* out = m_page->Row(static_cast<int>(py));
            for (LONGLONG px = 0; px < outW; ++px) {
                const LONGLONG x = (2 * px + 1) * pageW / (2 * outW);
                if (x >= left && x < right)
                    out[px] = source[(x - rcDest.left) * picture.Width() / destW];
            }
        }
    }

private:
    std::shared_ptr<pixmora::GdiDevice> m_printer;
    std::shared_ptr<pixmora::Surface> m_page;
};

} // namespace

// The attribute handle is set after Attach, so that the printer's handle is the one that stays for
// questions.
CPreviewDC::CPreviewDC(HDC hOutput, HDC hPrinter) {
    Attach(hOutput);
    m_hAttribDC = hPrinter;
    m_bPrinting = TRUE;
}

CPreviewDC::~CPreviewDC() {
    // Taken before DeleteDC, so that releasing the printer's handle does not depend on what that
    // call leaves in the member.
    const HDC hPrinter = m_hAttribDC;
    DeleteDC();
    if (hPrinter != NULL)
        ::DeleteDC(hPrinter);
}

// Returns the output's level alone, and RestoreDC uses it for both handles. The two must therefore
// be saved and restored in step, through this class, or the number names different states.
int CPreviewDC::SaveDC() {
    const int nSaved = ::SaveDC(m_hDC);
    ::SaveDC(m_hAttribDC);
    return nSaved;
}

BOOL CPreviewDC::RestoreDC(int nSavedDC) {
    // Both restores run before either result is tested; joined in one condition, a failure of the
    // first would skip the second.
    const BOOL bOutput = ::RestoreDC(m_hDC, nSavedDC);
    const BOOL bPrinter = ::RestoreDC(m_hAttribDC, nSavedDC);
    return bOutput && bPrinter ? TRUE : FALSE;
}

// Intersects the clip boxes of the two handles: an output box from 0 to 1000 and a page box from
// 200 to 1200 give 200 to 1000. On ERROR lpRect is left untouched. The boxes can be compared
// because SetViewportOrg moves both origins together.
int CPreviewDC::GetClipBox(LPRECT lpRect) const {
    RECT output;
    RECT page;
    if (lpRect == nullptr || ::GetClipBox(m_hDC, &output) == ERROR ||
        ::GetClipBox(m_hAttribDC, &page) == ERROR)
        return ERROR;
    *lpRect = RECT{std::max(output.left, page.left), std::max(output.top, page.top),
                   std::min(output.right, page.right), std::min(output.bottom, page.bottom)};
    // Boxes that do not meet give crossed edges, which are turned into an empty rectangle at the
    // origin.
    if (lpRect->left >= lpRect->right || lpRect->top >= lpRect->bottom) {
        *lpRect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    return SIMPLEREGION;
}

// The result is the output's former origin; the printer's is dropped.
POINT CPreviewDC::SetViewportOrg(int x, int y) {
    ::SetViewportOrgEx(m_hAttribDC, x, y, nullptr);
    return CDC::SetViewportOrg(x, y);
}

BEGIN_MESSAGE_MAP(CPreviewWnd, CWnd)
ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnNextPage)
ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPrevPage)
ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnNumPage)
ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnZoomIn)
ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, OnZoomOut)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, OnUpdateNextPage)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, OnUpdatePrevPage)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NUMPAGE, OnUpdateNumPage)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMIN, OnUpdateZoomIn)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMOUT, OnUpdateZoomOut)
END_MESSAGE_MAP()

CPreviewWnd::CPreviewWnd(CPrintClient* pClient, CPrintInfo* pInfo,
                         std::shared_ptr<pixmora::GdiDevice> printer)
    : m_pClient(pClient), m_pInfo(pInfo), m_printer(std::move(printer)), m_nCurPage(GetFirstPage()) {
}

CPreviewWnd::~CPreviewWnd() = default;

BOOL CPreviewWnd::Create(CWnd* pOwner) {
    // Kept apart because the window is created without a parent; GetOwnerWindow hands it out.
    m_hOwner = pOwner != nullptr ? pOwner->m_hWnd : nullptr;
    // Made like a dialog's window: the window system shows nothing for it, the print driver does.
    return CreateEx(0, "Print Preview", WS_POPUP, 0, 0, 640, 480, nullptr, 0, pixmora::DialogCreateParam());
}

// Read from the print info at each call, so a page range the client sets later, in OnBeginPrinting
// for instance, still counts. The constructor calls this, so m_pInfo must stay declared before
// m_nCurPage.
UINT CPreviewWnd::GetFirstPage() const {
    return std::max<UINT>(m_pInfo->GetMinPage(), 1);
}

UINT CPreviewWnd::GetLastPage() const {
    return std::max(m_pInfo->GetMaxPage(), GetFirstPage());
}

CSize CPreviewWnd::GetPageExtent() const {
    return CSize(m_printer->GetCaps(HORZRES), m_printer->GetCaps(VERTRES));
}

// Weights each side with its pixel aspect, since printer pixels need not be square: 4800 x 3300
// pixels with aspects 1 and 2 give 4800 / 6600, about 0.73. A page without height counts as
// square.
double CPreviewWnd::GetPageAspect() const {
    const CSize extent = GetPageExtent();
    const double width = static_cast<double>(extent.cx) * std::max(1, m_printer->GetCaps(ASPECTX));
    const double height = static_cast<double>(extent.cy) * std::max(1, m_printer->GetCaps(ASPECTY));
    return height > 0 ? width / height : 1.0;
}

// The printer is shared by both handles and by this window, so deleting the context leaves it
// usable for the next page.
std::unique_ptr<CPreviewDC> CPreviewWnd::MakeDC(std::shared_ptr<pixmora::Surface> page) {
    const HDC hOutput = pixmora::CreateDeviceDC(std::make_shared<PageDevice>(m_printer, std::move(page)));
    const HDC hPrinter = pixmora::CreateDeviceDC(m_printer);
    if (hOutput == NULL || hPrinter == NULL) {
        ::DeleteDC(hOutput);
        ::DeleteDC(hPrinter);
        return nullptr;
    }
    return std::make_unique<CPreviewDC>(hOutput, hPrinter);
}

pixmora::Surface CPreviewWnd::RenderPage(UINT nPage, int width, int height) {
    // The page is made and drawn while the window system paints: a page whose memory could not be
    // had is empty, a drawing that failed leaves it blank, rather than leave into the event loop.
    try {
        auto page =
            std::make_shared<pixmora::Surface>(width, height, pixmora::Surface::FromRgb(255, 255, 255));
        if (std::unique_ptr<CPreviewDC> dc = MakeDC(page)) {
            // An earlier page may have cleared the flag in OnPrepareDC; each page shown gets its
            // own chance.
            m_pInfo->m_bContinuePrinting = TRUE;
            const CSize extent = GetPageExtent();
            try {
                AfxPrintPage(dc.get(), m_pClient, m_pInfo, nPage, CRect(0, 0, extent.cx, extent.cy));
            } catch (...) {
                AfxHandleCurrentException(FALSE);
            }
        }
        // The context went out of scope with the block above, so nothing draws on the surface once
        // its pixels are moved out.
        return std::move(*page);
    } catch (...) {
        AfxHandleCurrentException(FALSE);
    }
    return pixmora::Surface(0, 0);
}

BOOL CPreviewWnd::IsCommandEnabled(UINT nID) {
    CProbeCmdUI probe;
    probe.m_nID = nID;
    probe.DoUpdate(this, TRUE);
    return probe.m_bEnabled;
}

CString CPreviewWnd::GetCommandText(UINT nID) {
    CProbeCmdUI probe;
    probe.m_nID = nID;
    probe.DoUpdate(this, TRUE);
    return probe.m_strText;
}

void CPreviewWnd::Changed() {
    if (m_onChange)
        m_onChange();
}

void CPreviewWnd::OnPreviewClose() {
    m_bEnded = TRUE;
    Changed();
}

// The print flag is set first, because OnPreviewClose notifies the listener, which may then read
// both flags.
void CPreviewWnd::OnPreviewPrint() {
    m_bPrint = TRUE;
    OnPreviewClose();
}

void CPreviewWnd::OnNextPage() {
    m_nCurPage = std::min(m_nCurPage + 1, GetLastPage());
    Changed();
}

void CPreviewWnd::OnPrevPage() {
    // Page numbers start at 1 or above, so the unsigned subtraction cannot wrap; from page 1 it
    // gives 0, which is raised to the first page.
    m_nCurPage = std::max(m_nCurPage - 1, GetFirstPage());
    Changed();
}

void CPreviewWnd::OnNumPage() {
    // Changes the stored choice even while zoomed in; GetPagesShown reports one page until the
    // zoom is back at 0.
    m_nPagesShown = m_nPagesShown == 1 ? 2 : 1;
    Changed();
}

void CPreviewWnd::OnZoomIn() {
    m_nZoom = std::min(m_nZoom + 1, kMaxZoom);
    Changed();
}

void CPreviewWnd::OnZoomOut() {
    m_nZoom = std::max(m_nZoom - 1, 0);
    Changed();
}

void CPreviewWnd::OnUpdateNextPage(CCmdUI* pCmdUI) {
    // Compares the last page visible, not the current one. Of 5 pages shown in pairs, page 3 gives
    // 3 + 2 - 1 = 4 and allows a step; page 4 gives 5 and does not.
    pCmdUI->Enable(m_nCurPage + static_cast<UINT>(GetPagesShown()) - 1 < GetLastPage());
}

void CPreviewWnd::OnUpdatePrevPage(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_nCurPage > GetFirstPage());
}

void CPreviewWnd::OnUpdateNumPage(CCmdUI* pCmdUI) {
    // Two pages side by side need two pages, and room: not while zoomed in.
    pCmdUI->Enable((GetLastPage() > GetFirstPage() && m_nZoom == 0) || m_nPagesShown == 2);
    // The text names the layout the command switches to, not the one on show.
    pCmdUI->SetText(m_nPagesShown == 1 ? "&Two Page" : "&One Page");
}

void CPreviewWnd::OnUpdateZoomIn(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_nZoom < kMaxZoom);
}

void CPreviewWnd::OnUpdateZoomOut(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_nZoom > 0);
}

BOOL AfxRunPrintPreview(CWnd* pOwner, CPrintClient* pClient) {
    if (pClient == nullptr)
        return FALSE;
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!pClient->OnPreparePrinting(&info))
        return FALSE;
    pixmora::PrintDriver* driver = AfxGetPrintDriver();
    if (driver == nullptr) {
        AfxReportPrintFault("Print preview is not available: the window system has no print engine.");
        return FALSE;
    }
    std::string error;
    // Opened only after OnPreparePrinting, which may have changed the printer in info.
    std::shared_ptr<pixmora::GdiDevice> printer = driver->OpenPrinterInfo(info.m_printer, error);
    if (!printer) {
        AfxReportPrintFault(error);
        return FALSE;
    }
    CPreviewWnd preview(pClient, &info, std::move(printer));
    if (!preview.Create(pOwner))
        return FALSE;
    {
        // Begin and end see a preview context as every page does.
        auto page = std::make_shared<pixmora::Surface>(1, 1);
        // OnBeginPrinting and OnEndPrinting share this one context; what they draw lands on a
        // single pixel that is never shown. Without a context both calls are skipped.
        std::unique_ptr<CPreviewDC> dc = preview.MakeDC(page);
        if (dc)
            pClient->OnBeginPrinting(dc.get(), &info);

        pixmora::ModalQuestion question{};
        question.kind = pixmora::ModalKind::PrintPreview;
        question.hOwner = pOwner != nullptr ? pOwner->m_hWnd : nullptr;
        question.hDlg = preview.m_hWnd;
        question.caption = "Print Preview";
        int answer = 0;
        // The hook stands for the user: each answer is a command, IDCANCEL (Esc) closes.
        while (!preview.IsEnded() && pixmora::AskModalHook(question, &answer)) {
            const UINT nID = answer == IDCANCEL ? AFX_ID_PREVIEW_CLOSE : static_cast<UINT>(answer);
            // Sent, not posted, so the command has run before the loop tests IsEnded again.
            preview.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0);
        }
        // The window is shown only if the hook stopped answering before a command ended the
        // preview.
        if (!preview.IsEnded())
            driver->RunPreview(preview);
        if (dc)
            pClient->OnEndPrinting(dc.get(), &info);
    }
    const BOOL bPrint = preview.IsPrintRequested();
    preview.DestroyWindow();
    if (!bPrint)
        return TRUE;
    // A fresh info has m_bPreview FALSE, so the client prepares for real printing. If it refuses
    // now, the result is still TRUE, since the preview itself ran.
    CPrintInfo printInfo;
    if (!pClient->OnPreparePrinting(&printInfo))
        return TRUE;
    return AfxRunPrint(pOwner, pClient, &printInfo);
}
