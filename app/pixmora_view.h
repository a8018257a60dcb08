// CPixmoraView: a scrolling view of one document's DIB. On screen it draws the picture one pixel to
// one pixel through the clip box; printed, it fits the whole picture onto the page in its physical
// proportions. It also realizes the document's palette on WM_PALETTE_REALIZE.
#pragma once

#include "app/pixmora_doc.h"
#include "platform/afx/view.h"

class CPixmoraView : public CScrollView {
    DECLARE_DYNCREATE(CPixmoraView)
public:
    CPixmoraView();
    ~CPixmoraView() override;

    CPixmoraDoc* GetDocument() const { return static_cast<CPixmoraDoc*>(m_pDocument); }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

    // The scroll range is the DIB's size, (0, 0) without a valid DIB.
    void ResetScrollSizes();

protected:
    afx_msg LRESULT OnRealizePalette(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
