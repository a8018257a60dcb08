/*
 * Draws the document's DIB on screen and on paper and realizes its palette. The view keeps
 * neither: each handler fetches them from the document again. The scroll range is set at the first
 * update and after a kHintNewDib. Activation sends the view WM_PALETTE_REALIZE, and a realization
 * that changes colours repaints the views through the document.
 */
#include "app/pixmora_view.h"

#include "app/page_fit.h"
#include "app/palette_realize.h"
#include "dib/dib.h"
#include "dib/section_dc.h"
#include "dib/section_dib.h"
#include "platform/afx/gdi_object.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/win_app.h"
#include "res/resource.h"

IMPLEMENT_DYNCREATE(CPixmoraView, CScrollView)

BEGIN_MESSAGE_MAP(CPixmoraView, CScrollView)
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
ON_MESSAGE(WM_PALETTE_REALIZE, OnRealizePalette)
END_MESSAGE_MAP()

CPixmoraView::CPixmoraView() = default;

CPixmoraView::~CPixmoraView() = default;

BOOL CPixmoraView::PreCreateWindow(CREATESTRUCT& cs) {
    return CScrollView::PreCreateWindow(cs);
}

void CPixmoraView::OnInitialUpdate() {
    // The base call updates the view with hint 0, which is kHintRepaint and leaves the scroll
    // range alone, so the range is set separately.
    CView::OnInitialUpdate();
    ResetScrollSizes();
}

void CPixmoraView::ResetScrollSizes() {
    CDib* pDib = GetDocument()->GetDib();
    CSize sizeTotal(0, 0);
    if (pDib != nullptr && pDib->IsValid())
        sizeTotal = pDib->GetSize();
    SetScrollSizes(MM_TEXT, sizeTotal, sizeDefault, sizeDefault);
}

void CPixmoraView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    if (lHint == kHintNewDib) {
        ResetScrollSizes();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    } else {
        CView::OnUpdate(pSender, lHint, pHint);
    }
}

void CPixmoraView::OnDraw(CDC* pDC) {
    CDib* pDib = GetDocument()->GetDib();
    if (pDib == nullptr || !pDib->IsValid())
        return;
    pDC->SaveDC();

    CPalette* pPalette = GetDocument()->GetPalette();
    if (pPalette != nullptr) {
        // TRUE selects the palette in the background: painting adapts to the system palette and
        // leaves the foreground claim to OnRealizePalette.
        pDC->SelectPalette(pPalette, TRUE);
        ::RealizePalette(pDC->m_hDC);
    }

    CRect rcDest;
    CRect rcSrc;
    if (pDC->IsPrinting()) {
        // The measures come from m_hAttribDC because in print preview it describes the printer
        // while m_hDC is where the output goes.
        rcDest = FitPictureToPage(
            pDib->GetWidth(), pDib->GetHeight(), ::GetDeviceCaps(pDC->m_hAttribDC, HORZRES),
            ::GetDeviceCaps(pDC->m_hAttribDC, VERTRES), ::GetDeviceCaps(pDC->m_hAttribDC, ASPECTX),
            ::GetDeviceCaps(pDC->m_hAttribDC, ASPECTY));
        rcSrc = pDib->GetRect();
    } else {
        // The scroll view has moved the origin by the scroll position: the clip box is the area
        // to repaint in picture coordinates.
        pDC->GetClipBox(&rcDest);
        rcSrc = rcDest;
    }

    // A section can be blitted from a device context opened on it; any other DIB draws itself.
    if (pDib->IsKindOf(RUNTIME_CLASS(CSectionDib))) {
        CSectionDC sectionDC;
        sectionDC.Open(static_cast<CSectionDib*>(pDib));
        ::StretchBlt(pDC->m_hDC, rcDest.left, rcDest.top, rcDest.Width(), rcDest.Height(), sectionDC.m_hDC,
                     rcSrc.left, rcSrc.top, rcSrc.Width(), rcSrc.Height(), SRCCOPY);
        sectionDC.Close();
    } else {
        pDib->Draw(pDC, rcDest, rcSrc, DIB_RGB_COLORS, SRCCOPY);
    }

    // Also takes the document's palette out of the device context again.
    pDC->RestoreDC(-1);
}

BOOL CPixmoraView::OnPreparePrinting(CPrintInfo* pInfo) {
    return DoPreparePrinting(pInfo);
}

void CPixmoraView::OnBeginPrinting(CDC*, CPrintInfo*) {
}

void CPixmoraView::OnEndPrinting(CDC*, CPrintInfo*) {
}

void CPixmoraView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // Passing its own handle makes the view realize in the foreground.
    if (bActivate)
        ::SendMessage(m_hWnd, WM_PALETTE_REALIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

LRESULT CPixmoraView::OnRealizePalette(WPARAM wParam, LPARAM) {
    CPalette* pPalette = GetDocument()->GetPalette();
    if (pPalette == nullptr)
        return 0;
    CClientDC dc(AfxGetMainWnd());
    const BOOL bBackground = reinterpret_cast<HWND>(wParam) != m_hWnd;
    CPalette* pOldPalette = dc.SelectPalette(pPalette, bBackground);
    if (pOldPalette != nullptr) {
        // The result counts the entries whose mapping changed. Zero means the pixels on screen
        // still match, so nothing is repainted.
        if (::RealizePalette(dc.m_hDC) != 0)
            GetDocument()->InvalidateAllViews();
        // The document may delete its palette later, so it must not stay selected in the device
        // context.
        dc.SelectPalette(pOldPalette, TRUE);
    }
    return 0;
}
