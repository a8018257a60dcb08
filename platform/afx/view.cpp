/*
 * Ties a view's window to its document, its scrolling peer and printing. The peer is made before
 * the window, the document is attached during creation, and destruction detaches the peer before
 * the view deletes itself and leaves its document. Commands try the view's own map before the
 * document. The scroll view keeps only sizes; the scroll position lives in the peer, and drawing
 * reads it back from there.
 */
#include "platform/afx/view.h"

#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/print_preview.h"
#include "platform/afx/printing.h"
#include "platform/afx/standard_ids.h"

#include <algorithm>

// CView

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_NCDESTROY()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView() {
    // The document may still list this view, so it has to drop the pointer before the object is
    // gone.
    if (m_pDocument != nullptr) {
        m_pDocument->RemoveView(this);
    }
}

// The view's window goes into its frame's client area.
BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CWnd::PreCreateWindow(cs)) {
        return FALSE;
    }
    m_pPeer = pixmora::MakeViewPeer(this, cs.hwndParent);
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    auto* pContext = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    // Creation parameters, when given, must point to a CCreateContext, since the cast checks
    // nothing. Without a document the view is still created, unattached.
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr) {
        pContext->m_pCurrentDoc->AddView(this);
    }
    return 0;
}

// The peer's window outlives the view's a little: it must not call the view again.
void CView::OnNcDestroy() {
    if (m_pPeer != nullptr) {
        m_pPeer->Detach();
    }
    CWnd::OnNcDestroy();
}

void CView::PostNcDestroy() {
    // The view must have been allocated with new, and nothing may touch it after this call.
    delete this;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Recorded before dispatch because the handler runs inside the call below and receives no id.
    // Queries that pass pHandlerInfo leave the value alone.
    if (nCode == CN_COMMAND && pHandlerInfo == nullptr)
        m_nCommand = nID;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL, CView*, CView*) {
}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {
}

BOOL CView::OnPreparePrinting(CPrintInfo*) {
    return TRUE;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {
}

void CView::OnPrint(CDC* pDC, CPrintInfo*) {
    OnDraw(pDC);
}

void CView::OnEndPrinting(CDC*, CPrintInfo*) {
}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    if (pInfo != nullptr && m_pDocument != nullptr)
        pInfo->m_strDocTitle = m_pDocument->GetTitle().GetString();
    return AfxDoPreparePrinting(this, pInfo);
}

void CView::OnFilePrint() {
    CPrintInfo info;
    // Both print commands may share this handler, so the id stored by OnCmdMsg tells them apart.
    info.m_bDirect = m_nCommand == ID_FILE_PRINT_DIRECT;
    if (OnPreparePrinting(&info))
        AfxRunPrint(this, this, &info);
}

void CView::OnFilePrintPreview() {
    AfxRunPrintPreview(this, this);
}

// CScrollView

IMPLEMENT_DYNAMIC(CScrollView, CView)

const CSize CScrollView::sizeDefault(0, 0);

// MM_TEXT is the one mode: logical units are device pixels.
void CScrollView::SetScrollSizes(int /*nMapMode*/, SIZE sizeTotal, const SIZE& sizePage,
                                 const SIZE& sizeLine) {
    // Negative totals become 0, so the peer never gets a negative extent from here.
    m_totalLog =
        CSize(std::max(0, static_cast<int>(sizeTotal.cx)), std::max(0, static_cast<int>(sizeTotal.cy)));
    m_pageDev = CSize(sizePage.cx, sizePage.cy);
    m_lineDev = CSize(sizeLine.cx, sizeLine.cy);
    UpdateBars();
}

CSize CScrollView::GetPageSize() const {
    const SIZE client = m_pPeer != nullptr ? m_pPeer->ClientSize() : SIZE{0, 0};
    // Each axis falls back separately: a page of (0, 200) in a 640 by 480 client area gives (640,
    // 200).
    return CSize(m_pageDev.cx != 0 ? m_pageDev.cx : client.cx, m_pageDev.cy != 0 ? m_pageDev.cy : client.cy);
}

CSize CScrollView::GetLineSize() const {
    const CSize page = GetPageSize();
    // A default line is at least one pixel: an 805-pixel page gives 80, while a 5-pixel page
    // divides to 0 and becomes 1.
    return CSize(m_lineDev.cx != 0 ? m_lineDev.cx : std::max(1, page.cx / 10),
                 m_lineDev.cy != 0 ? m_lineDev.cy : std::max(1, page.cy / 10));
}

void CScrollView::UpdateBars() {
    if (m_pPeer != nullptr) {
        m_pPeer->SetScrollBars(m_totalLog, GetPageSize(), GetLineSize());
    }
}

POINT CScrollView::GetScrollPosition() const {
    return m_pPeer != nullptr ? m_pPeer->ScrollPosition() : POINT{0, 0};
}

void CScrollView::ScrollToPosition(POINT pt) {
    if (m_pPeer != nullptr) {
        m_pPeer->ScrollTo(pt);
    }
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    // Printed pages must not shift with the screen's scroll position. On screen, position (0, 120)
    // sets the origin to (0, -120), so logical row 120 lands on the window's top row.
    if (!pDC->IsPrinting()) {
        const POINT pos = GetScrollPosition();
        pDC->SetViewportOrg(-pos.x, -pos.y);
    }
    CView::OnPrepareDC(pDC, pInfo);
}
