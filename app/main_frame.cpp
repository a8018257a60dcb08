/*
 * Builds the main window's bars and routes palette messages to the views. Both palette handlers
 * look up the active view through the active MDI child and pass its window in wParam.
 * OnQueryNewPalette sends to that view alone, while OnPaletteChanged reaches every descendant, so
 * the other views can realize in the background.
 */
#include "app/main_frame.h"

#include "app/palette_realize.h"
#include "platform/afx/view.h"
#include "res/resource.h"

#include <iterator>

namespace {

// The status bar's panes, left to right: the message pane, then the lock keys.
const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

} // namespace

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_PALETTECHANGED()
ON_WM_QUERYNEWPALETTE()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // Returning -1 from here or any step below makes the creation of the window fail.
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR))
        return -1;
    if (!m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR))
        return -1;
    if (!m_wndStatusBar.SetIndicators(indicators, static_cast<int>(std::size(indicators))))
        return -1;
    // The flags are added to the current style, so CBRS_TOP from Create is kept.
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    // Docking needs the consent of both the bar and the frame, so both calls come before
    // DockControlBar.
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    return 0;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    return CMDIFrameWnd::PreCreateWindow(cs);
}

void CMainFrame::OnPaletteChanged(CWnd* pFocusWnd) {
    CFrameWnd::OnPaletteChanged(pFocusWnd);
    // The views realize in a device context of this window, so the changes they cause come back
    // with this window as the cause and stop here.
    if (pFocusWnd == this)
        return;
    CMDIChildWnd* pChild = MDIGetActive();
    if (pChild == nullptr)
        return;
    CView* pView = pChild->GetActiveView();
    if (pView == nullptr)
        return;
    // TRUE makes the search deep, since the views sit inside the child frames.
    SendMessageToDescendants(WM_PALETTE_REALIZE, reinterpret_cast<WPARAM>(pView->m_hWnd), 0, TRUE, FALSE);
}

BOOL CMainFrame::OnQueryNewPalette() {
    CMDIChildWnd* pChild = MDIGetActive();
    if (pChild == nullptr)
        return FALSE;
    CView* pView = pChild->GetActiveView();
    if (pView == nullptr)
        return FALSE;
    pView->SendMessage(WM_PALETTE_REALIZE, reinterpret_cast<WPARAM>(pView->m_hWnd), 0);
    return TRUE;
}
