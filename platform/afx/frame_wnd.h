// Frame windows: the main window (CFrameWnd, or CMDIFrameWnd with an MDI client area) and the MDI
// child windows (CMDIChildWnd) inside it. LoadFrame takes menu, accelerators, icon and title from
// the resources of one id. Commands route from the active child frame's active view to its
// document, the child frame, the main frame and then the application; each frame routes its own share in
// OnCmdMsg. While a child is active the main window shows the child's menu (its own when the
// child brings none); the MDI frame decides that, and the order of the children's activation
// notices, whenever its peer reports that the active child may have changed.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/wnd.h"
#include "platform/win32/resources.h"

#include <memory>
#include <span>
#include <vector>

// Frame styles
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
// How MDITile lays the windows out: side by side, or one above another.
constexpr int MDITILE_VERTICAL = 0x0000;
constexpr int MDITILE_HORIZONTAL = 0x0001;

class CControlBar;
class CDocument;
class CMDIChildWnd;
struct CCreateContext;
class CView;

namespace pixmora {
class FramePeer;
} // namespace pixmora

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame with the menu, accelerator table, icon and title (the text before the first
    // newline of the string) of nIDResource. pParentWnd is the main frame for an MDI child.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, void* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // The view that commands reach first; NULL when there is none.
    CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    // The frame whose view is active: the frame itself, or an MDI frame's active child.
    virtual CFrameWnd* GetActiveFrame();
    // The active view's document; NULL without one.
    virtual CDocument* GetActiveDocument();
    // Makes the context's view as the frame's pane (child id nID); NULL when it cannot be made.
    CWnd* CreateView(CCreateContext* pContext, UINT nID = 0xE900);
    // The document is ready: the views get OnInitialUpdate, the first becomes active and, with
    // bMakeVisible, the frame shows and becomes the active one.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

    // Docking at the frame's edges (CBRS_ALIGN_...), and docking a bar by its own alignment.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, const RECT* lpRect = nullptr);
    // The bar with window id nID; NULL when there is none.
    CControlBar* GetControlBar(UINT nID) const;
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);

    // The status bar's message pane: a text, or the prompt of command nID (the text before the
    // newline of its string, empty without one).
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    // The prompt of command nID.
    void GetMessageString(UINT nID, CString& rMessage) const;

    // The title: with FWS_ADDTOTITLE the frame's own title with the active document's name.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The menu (0 without one) and the accelerator table of the frame's resource id.
    UINT GetMenuId() const { return m_nIDMenu; }
    std::span<const ACCEL> GetAccelTable() const { return m_accelTable; }

    // The frame's resource id and its own title.
    UINT m_nIDHelp = 0;
    CString m_strTitle;

    // The window system's side of the frame.
    pixmora::FramePeer* Peer() const { return m_pPeer.get(); }

protected:
    // Makes what fills the client area: nothing for a plain frame, the MDI client for an MDI frame.
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, void* pContext);
    // Called when the frame is being created, before CreateEx, to make its window-system side.
    virtual std::unique_ptr<pixmora::FramePeer> CreatePeer();
    // What every frame takes from its resource id before its window is made: title, peer, menu,
    // accelerators and icon, style and creation context.
    void PrepareFrame(UINT nIDResource, DWORD dwDefaultStyle, void* pContext);
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg LRESULT OnCloseMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg void OnViewToolBar();
    afx_msg void OnViewStatusBar();
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    afx_msg void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

    std::unique_ptr<pixmora::FramePeer> m_pPeer;
    void* m_pCreateContext = nullptr;

    DECLARE_MESSAGE_MAP()

    // Sets the window's title unless it shows that already.
    void SetFrameText(const CString& title);

private:
    void ToggleBar(UINT nID);
    HWND m_hViewActive = nullptr;
    DWORD m_dwDockStyle = 0;
    UINT m_nIDMenu = 0;
    std::span<const ACCEL> m_accelTable;

protected:
    DWORD m_dwFrameStyle = 0;
};

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    CFrameWnd* GetActiveFrame() override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    // The active child window; NULL when none is open. pbMaximized, when given, says whether it is
    // maximised.
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    // The next child after the active one, and the one before it.
    void MDINext();
    void MDIPrev();
    void MDICascade();
    void MDITile(int nType = MDITILE_HORIZONTAL);
    void MDIIconArrange();
    // The child windows in the order they were made.
    std::vector<CMDIChildWnd*> MDIGetChildren() const;

    // The window system reports that the active child may have changed: the child that stopped
    // being active hears OnMDIActivate(FALSE) first, then the new one OnMDIActivate(TRUE); the
    // menu bar shows the active child's menu, and the title follows.
    void OnActiveChildChanged();

    // The MDI client area: the parent of the child windows.
    HWND m_hWndMDIClient = nullptr;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, void* pContext) override;
    std::unique_ptr<pixmora::FramePeer> CreatePeer() override;

    // Follows the active child, then updates the title once.
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    afx_msg void OnWindowCascade();
    afx_msg void OnWindowTile();
    afx_msg void OnWindowTileVert();
    afx_msg void OnWindowArrange();
    afx_msg void OnUpdateMDIWindowCmd(CCmdUI* pCmdUI);
    // New Window: another child frame on the active child's document.
    afx_msg void OnWindowNew();

    DECLARE_MESSAGE_MAP()

private:
    // The notices and the menu of OnActiveChildChanged, and with bUpdateTitle the title. A change
    // that the notices themselves cause is left to the next call.
    void FollowActiveChild(BOOL bUpdateTitle);
    HWND m_hWndActiveChild = nullptr;
    bool m_bFollowing = false;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIChildWnd)
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // pParentWnd is the MDI frame (the main window when NULL). The menu of nIDResource replaces the
    // main window's menu while this child is active.
    BOOL LoadFrame(UINT nIDResource,
                   DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, void* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) override;

    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    // The framework tells the child that it became (bActivate) or stopped being the active one.
    virtual void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);

protected:
    std::unique_ptr<pixmora::FramePeer> CreatePeer() override;

    DECLARE_MESSAGE_MAP()
};
