/*
 * Builds the message maps and window creation of a small MDI program whose command handlers each
 * append their level's name to one shared log. A command goes from the active view to its
 * document, then to the child frame, the main frame and the application, and stops at the first
 * handler. Opening a child stores its document before the window is made, because the view is
 * created from it while the child's creation is still running. The main frame likewise makes its
 * bars during its own creation, and a failure there refuses the whole frame.
 */
#include "frame_program.h"

#include "platform/afx/cmd_ui.h"
#include "platform/afx/standard_ids.h"
#include "res/resource.h"

#include <string>

// One log for the whole process, made on the first call. It carries over from one test to the next
// unless it is cleared.
std::vector<std::string>& CommandLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {

// Which level handles which command: each is handled by its level and every level after it, so
// the first level in the routing order wins.
constexpr UINT kAtView = ID_FILE_PRINT;
constexpr UINT kAtDoc = ID_EDIT_COPY;
constexpr UINT kAtChild = ID_FILE_CLOSE;
constexpr UINT kAtMain = ID_FILE_SAVE_AS;
constexpr UINT kAtApp = ID_APP_ABOUT;

// The order gives the pane numbers: 0 is the message pane, 1 Caps Lock, 2 Num Lock and 3 Scroll
// Lock.
const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

} // namespace

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(kAtView, OnCommandAtApp)
ON_COMMAND(kAtDoc, OnCommandAtApp)
ON_COMMAND(kAtChild, OnCommandAtApp)
ON_COMMAND(kAtMain, OnCommandAtApp)
ON_COMMAND(kAtApp, OnCommandAtApp)
END_MESSAGE_MAP()

void CTestApp::OnCommandAtApp() {
    CommandLog().push_back("app");
}

BEGIN_MESSAGE_MAP(CTestDoc, CCmdTarget)
ON_COMMAND(kAtView, OnCommandAtDoc)
ON_COMMAND(kAtDoc, OnCommandAtDoc)
ON_COMMAND(ID_EDIT_PASTE, OnCommandAtDoc)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePaste)
ON_COMMAND(ID_FILE_INFO, OnCommandAtDoc)
END_MESSAGE_MAP()

void CTestDoc::OnCommandAtDoc() {
    CommandLog().push_back("doc");
}

void CTestDoc::OnUpdatePaste(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_bCanPaste);
}

BEGIN_MESSAGE_MAP(CTestView, CView)
ON_COMMAND(kAtView, OnCommandAtView)
END_MESSAGE_MAP()

BOOL CTestView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The || asks the document only when the view has no handler. Print therefore ends here
    // although the document maps it too, while Copy goes on to the document.
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) ||
           m_pDoc->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CTestView::OnActivateView(BOOL bActivate, CView*, CView*) {
    m_nActivations += bActivate ? 1 : 0;
}

void CTestView::OnCommandAtView() {
    CommandLog().push_back("view");
}

BEGIN_MESSAGE_MAP(CTestChild, CMDIChildWnd)
ON_WM_CREATE()
ON_COMMAND(kAtView, OnCommandAtChild)
ON_COMMAND(kAtDoc, OnCommandAtChild)
ON_COMMAND(kAtChild, OnCommandAtChild)
END_MESSAGE_MAP()

CTestChild* CTestChild::Open(CMDIFrameWnd* pFrame, CTestDoc* pDoc, const char* title) {
    auto* pChild = new CTestChild;
    // Must be set before LoadFrame, which runs OnCreate, where the view takes this pointer.
    pChild->m_pDoc = pDoc;
    if (!pChild->LoadFrame(IDR_DIBTYPE, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           pFrame)) {
        // No delete here: a frame whose creation fails deletes itself.
        return nullptr;
    }
    pChild->SetWindowText(title);
    return pChild;
}

int CTestChild::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CMDIChildWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    m_pView = new CTestView(m_pDoc);
    if (!m_pView->CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd, 0xE900)) {
        return -1;
    }
    // Makes this view the one to which the child frame passes commands first.
    SetActiveView(m_pView);
    return 0;
}

void CTestChild::OnCommandAtChild() {
    CommandLog().push_back("child");
}

BEGIN_MESSAGE_MAP(CTestMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_PALETTECHANGED()
ON_WM_QUERYNEWPALETTE()
ON_COMMAND(kAtView, OnCommandAtMain)
ON_COMMAND(kAtDoc, OnCommandAtMain)
ON_COMMAND(kAtChild, OnCommandAtMain)
ON_COMMAND(kAtMain, OnCommandAtMain)
END_MESSAGE_MAP()

// The bars as the program's main frame makes them.
int CTestMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME)) {
        return -1;
    }
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(indicators, 4)) {
        return -1;
    }
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    // The bar and the frame must both allow docking before DockControlBar is called.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    return 0;
}

void CTestMainFrame::OnCommandAtMain() {
    CommandLog().push_back("main");
}

void CTestMainFrame::OnPaletteChanged(CWnd* pFocusWnd) {
    CMDIFrameWnd::OnPaletteChanged(pFocusWnd);
    // Null is recorded too, so the list also counts changes made by no window of this program.
    m_paletteChanges.push_back(pFocusWnd != nullptr ? pFocusWnd->m_hWnd : nullptr);
}

BOOL CTestMainFrame::OnQueryNewPalette() {
    ++m_nQueries;
    // FALSE says that no palette was realized here.
    return FALSE;
}
