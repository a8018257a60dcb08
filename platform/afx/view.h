// The framework's view: a child window of a frame that shows a document. Commands reach the active
// view first and then its document. The window system paints a view through a window device
// context of the software GDI whose clip box is the area to repaint: OnPrepareDC, then OnDraw.
// CScrollView adds scroll bars over a total size, and moves the viewport origin by the scroll
// position before OnDraw.
#pragma once

#include "platform/afx/cdc.h"
#include "platform/afx/print_info.h"
#include "platform/afx/view_peer.h"
#include "platform/afx/wnd.h"

#include <memory>

class CDocument;
class CFrameWnd;

// Sent to a frame's views once their document is ready, before the frame shows.
constexpr UINT WM_INITIALUPDATE = 0x0364;
// The child id of a frame's view.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// A view is also the client of printing (print_info.h): its printing virtuals are CPrintClient's.
class CView : public CWnd, public CPrintClient {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;
    // Takes the view out of its document's list.
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The document is ready: the default calls OnUpdate(NULL, 0, NULL).
    virtual void OnInitialUpdate();
    // The document changed; the default repaints the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    // The frame made this view its active one (bActivate TRUE) or another one.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    // Sets up the device context before OnDraw (and before each printed page).
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

    // Printing, with the framework's signatures; the printing machinery calls them.
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    // The print dialog (not for direct printing or the preview); FALSE when cancelled.
    BOOL DoPreparePrinting(CPrintInfo* pInfo);

    // The framework's print commands, for a view's map: ID_FILE_PRINT (with the print dialog) and
    // ID_FILE_PRINT_DIRECT (without) both map to OnFilePrint; ID_FILE_PRINT_PREVIEW to
    // OnFilePrintPreview.
    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintPreview();

    // Called by the document when it takes or drops the view.
    void SetDocument(CDocument* pDocument) { m_pDocument = pDocument; }

protected:
    virtual void OnDraw(CDC* pDC) = 0;
    // A view lives on the heap as long as its window.
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnNcDestroy();
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM wParam, LPARAM lParam);

    CDocument* m_pDocument = nullptr;
    // The window system's side of the view, made with its window.
    std::unique_ptr<pixmora::ViewPeer> m_pPeer;

    DECLARE_MESSAGE_MAP()

private:
    friend class pixmora::ViewPeer;
    // The command being run, so that OnFilePrint tells direct printing apart.
    UINT m_nCommand = 0;
};

// Mapping modes: MM_TEXT is one logical unit per device pixel, y growing downward.
constexpr int MM_TEXT = 1;

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView() = default;

    // The marker for the default steps: a page is the window's size, a line a tenth of a page.
    static const CSize sizeDefault;

    // The area to scroll over, in logical units of nMapMode (MM_TEXT is the one mode), and the steps
    // of a page and a line.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return m_totalLog; }
    // The top-left point of the picture shown in the window's top-left corner.
    POINT GetScrollPosition() const;
    void ScrollToPosition(POINT pt);
    // The steps in device pixels as they apply to the window's present size.
    CSize GetPageSize() const;
    CSize GetLineSize() const;

    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

private:
    void UpdateBars();
    friend class pixmora::ViewPeer;

    CSize m_totalLog;
    CSize m_pageDev;
    CSize m_lineDev;
};
