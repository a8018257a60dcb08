// CMainFrame: the program's main window, an MDI frame with a toolbar, a status bar with the lock
// indicators, and the MDI client area. It turns the system's palette messages into
// WM_PALETTE_REALIZE for the views.
#pragma once

#include "platform/afx/control_bars.h"
#include "platform/afx/frame_wnd.h"

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg BOOL OnQueryNewPalette();

    DECLARE_MESSAGE_MAP()
};
