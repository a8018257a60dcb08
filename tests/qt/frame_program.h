// A small framework program for the window-system tests: an application, an MDI main frame with
// its toolbar and status bar, child frames each holding one view of a document. Each level
// handles a few commands and records which of them ran, so that the routing order shows.
#pragma once

#include "platform/afx/control_bars.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"

#include <string>
#include <vector>

// What ran, in order: "view 57607", "doc 57634", ...
std::vector<std::string>& CommandLog();

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp(nullptr) {}
    afx_msg void OnCommandAtApp();
    DECLARE_MESSAGE_MAP()
};

class CTestDoc : public CCmdTarget {
public:
    afx_msg void OnCommandAtDoc();
    afx_msg void OnUpdatePaste(CCmdUI* pCmdUI);
    BOOL m_bCanPaste = FALSE;
    DECLARE_MESSAGE_MAP()
};

class CTestView : public CView {
public:
    explicit CTestView(CTestDoc* pDoc) : m_pDoc(pDoc) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    afx_msg void OnCommandAtView();
    int m_nActivations = 0;
    DECLARE_MESSAGE_MAP()

protected:
    void OnDraw(CDC*) override {}

private:
    CTestDoc* m_pDoc;
};

class CTestChild : public CMDIChildWnd {
public:
    // The view is made in OnCreate, for this document.
    static CTestChild* Open(CMDIFrameWnd* pFrame, CTestDoc* pDoc, const char* title);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnCommandAtChild();
    CTestView* m_pView = nullptr;
    CTestDoc* m_pDoc = nullptr;
    DECLARE_MESSAGE_MAP()
};

class CTestMainFrame : public CMDIFrameWnd {
public:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnCommandAtMain();
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg BOOL OnQueryNewPalette();
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    std::vector<HWND> m_paletteChanges;
    int m_nQueries = 0;
    DECLARE_MESSAGE_MAP()
};
