/*
 * Frames tie views, documents and the application to a window whose system side is a peer.
 * LoadFrame loads the resources, makes the peer and then creates the window; its creation message
 * builds the view or the MDI client, and InitialUpdateFrame later activates, updates and shows it.
 * Commands go from the innermost active view outward until one object takes them. An MDI frame
 * asks its peer for the active child and compares it with the handle it remembers to find out
 * about changes. A frame deletes itself once its window is gone, so its pointer is dead after a
 * failed LoadFrame or a DestroyWindow.
 */
#include "platform/afx/frame_wnd.h"

#include "platform/afx/cmd_ui.h"
#include "platform/afx/command_text.h"
#include "platform/afx/control_bars.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_peer.h"
#include "platform/afx/resource_handle.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/afx/window_menu.h"
#include "platform/win32/key_state.h"

#include <string>

static_assert(WS_OVERLAPPEDWINDOW ==
              (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
// Pins the combined value, so that a changed style constant stops the build instead of altering
// frames silently.
static_assert((WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE) == 0x00CF8000);

namespace {

// A frame's title: the first field of its resource string.
CString FrameTitle(UINT nIDResource) {
    return CString(std::string(pixmora::LoadCommandText(nIDResource).prompt));
}

// Dock bar ids that name an edge for DockControlBar.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;

} // namespace

// CFrameWnd

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_CLOSE, OnCloseMessage)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_COMMAND(ID_VIEW_TOOLBAR, OnViewToolBar)
ON_COMMAND(ID_VIEW_STATUS_BAR, OnViewStatusBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

std::unique_ptr<pixmora::FramePeer> CFrameWnd::CreatePeer() {
    return pixmora::MakeFramePeer(this, pixmora::FrameKind::Main);
}

// Everything that must exist before the window does. One resource id serves for the title, menu,
// accelerators and icon; creation follows in LoadFrame.
void CFrameWnd::PrepareFrame(UINT nIDResource, DWORD dwDefaultStyle, void* pContext) {
    m_nIDHelp = nIDResource;
    m_strTitle = FrameTitle(nIDResource);
    HINSTANCE hInstance = AfxGetResourceHandle();
    // An id without a menu resource is stored as 0, which ShowMenu takes as no menu and
    // FollowActiveChild as a child that uses the main frame's.
    m_nIDMenu = pixmora::LoadMenuTree(hInstance, nIDResource).empty() ? 0 : nIDResource;
    m_accelTable = pixmora::LoadAcceleratorTable(hInstance, nIDResource);
    // A virtual call: each frame class asks for a peer of its own kind.
    m_pPeer = CreatePeer();
    m_pPeer->LoadResources(nIDResource);
    m_dwFrameStyle = dwDefaultStyle;
    // Kept for OnCreate, which runs inside CreateEx and hands it to OnCreateClient.
    m_pCreateContext = pContext;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, void* pContext) {
    PrepareFrame(nIDResource, dwDefaultStyle, pContext);
    // Must directly precede CreateEx, because the peer takes the next window made; another window
    // made in between would be taken instead.
    m_pPeer->AdoptFrameWindow();
    // A frame that fails to be made is deleted by PostNcDestroy: nothing of it may be touched then.
    if (!CreateEx(0, m_strTitle, dwDefaultStyle, 0, 0, 0, 0,
                  pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr, 0, pContext)) {
        return FALSE;
    }
    // The context belongs to the caller and is needed only during creation, so the pointer is not
    // kept beyond it.
    m_pCreateContext = nullptr;
    m_pPeer->ShowMenu(m_nIDMenu);
    OnUpdateFrameTitle(TRUE);
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    return CWnd::PreCreateWindow(cs);
}

// A frame without a context or a view class is valid and just has no view. FALSE makes OnCreate
// return -1, which fails the whole creation.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, void* pContext) {
    auto* pCreateContext = static_cast<CCreateContext*>(pContext);
    if (pCreateContext != nullptr && pCreateContext->m_pNewViewClass != nullptr) {
        return CreateView(pCreateContext) != nullptr;
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    auto* pView = dynamic_cast<CView*>(pObject);
    if (pView == nullptr) {
        // An object of a class other than CView is freed here, as it has no window to end its
        // life; deleting NULL does nothing.
        delete pObject;
        return nullptr;
    }
    // A view that fails to be made has deleted itself.
    if (!pView->CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd, nID, pContext)) {
        return nullptr;
    }
    return pView;
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* pView = GetActiveView();
    return pView != nullptr ? pView->GetDocument() : nullptr;
}

// Runs after creation and in this order: the active view is chosen, the views get their initial
// update, and only then is the frame shown, so that it does not appear with views not yet set up.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    if (GetActiveView() == nullptr) {
        for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
            if (auto* pView = dynamic_cast<CView*>(CWnd::FromHandlePermanent(h))) {
                // The first direct child that is a view is recorded without a notice, since it has
                // not had its initial update yet.
                SetActiveView(pView, FALSE);
                break;
            }
        }
    }
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (bMakeVisible) {
        ShowWindow(SW_SHOW);
    }
    if (pDoc != nullptr) {
        // Numbers the document's frames now that this one exists, before the caption is refreshed
        // below.
        pDoc->UpdateFrameCounts();
    }
    OnUpdateFrameTitle(TRUE);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    // A result of -1 makes the window system destroy the window and CreateEx fail.
    return OnCreateClient(lpCreateStruct, m_pCreateContext) ? 0 : -1;
}

// Ends the object's life after its window's. The application's pointer is cleared before the loop
// is told to quit, so nobody finds a deleted main window through it. Nothing may follow the
// delete.
void CFrameWnd::PostNcDestroy() {
    if (CWinApp* pApp = AfxGetApp(); pApp != nullptr && pApp->m_pMainWnd == this) {
        pApp->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    delete this;
}

// Closing the main window asks about every modified document and closes them all; closing the
// last frame of a document asks about that document and closes it.
LRESULT CFrameWnd::OnCloseMessage(WPARAM, LPARAM) {
    if (CWinApp* pApp = AfxGetApp(); pApp != nullptr && pApp->m_pMainWnd == this) {
        // Every question comes before anything is closed, so a Cancel at any document leaves all
        // of them open.
        if (!pApp->SaveAllModified()) {
            return 0;
        }
        pApp->CloseAllDocuments(FALSE);
        DestroyWindow();
        return 0;
    }
    if (CDocument* pDoc = GetActiveDocument()) {
        // FALSE means the user cancelled or a save failed; the frame stays.
        if (!pDoc->CanCloseFrame(this)) {
            return 0;
        }
        // Stays true only if all the document's views lie in this frame. With frames NAME:1 and
        // NAME:2, closing one finds a view in the other, and just this window is destroyed.
        bool bLastFrame = true;
        for (POSITION pos = pDoc->GetFirstViewPosition(); pos != nullptr;) {
            if (pDoc->GetNextView(pos)->GetParentFrame() != this) {
                bLastFrame = false;
            }
        }
        if (bLastFrame) {
            // Destroys the document's frames, this one among them, so no member may be used
            // afterwards.
            pDoc->OnCloseDocument();
            return 0;
        }
    }
    // Reached without an active document, or while other frames still show it.
    DestroyWindow();
    return 0;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM, LPARAM) {
    OnUpdateFrameTitle(TRUE);
    return 0;
}

// The view is remembered by its window handle, not by a pointer: once the view's window is
// destroyed, IsWindow fails and the answer is NULL instead of a dangling pointer.
CView* CFrameWnd::GetActiveView() const {
    return ::IsWindow(m_hViewActive) ? dynamic_cast<CView*>(CWnd::FromHandlePermanent(m_hViewActive))
                                     : nullptr;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* pViewOld = GetActiveView();
    if (pViewNew == pViewOld) {
        return;
    }
    // Stored before the notices, so a view that asks for the active view from OnActivateView
    // already gets the new one.
    m_hViewActive = pViewNew != nullptr ? pViewNew->m_hWnd : nullptr;
    if (bNotify) {
        // The old view hears that it lost activation before the new one hears that it gained it.
        // Either may be NULL.
        if (pViewOld != nullptr) {
            pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
        }
        if (pViewNew != nullptr) {
            pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
        }
    }
}

CFrameWnd* CFrameWnd::GetActiveFrame() {
    return this;
}

// Offers the command to the active view, then to this frame, then to the application; the first
// that handles it ends the route.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CView* pView = GetActiveView();
        pView != nullptr && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    // A frame shows and hides only bars of its own; a child frame leaves those commands to the
    // main frame.
    const bool barCommand = nID == ID_VIEW_TOOLBAR || nID == ID_VIEW_STATUS_BAR;
    // A bar's window id equals its command id, so GetControlBar tells whether this frame has that
    // bar. Without the check a child frame would take the command and ToggleBar would find nothing
    // to toggle.
    if ((!barCommand || GetControlBar(nID) != nullptr) && CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    // Only an outermost frame asks the application. A child returns FALSE, so the main frame gets
    // its turn first and the application is asked once.
    if (GetParentFrame() == nullptr) {
        if (CWinApp* pApp = AfxGetApp();
            pApp != nullptr && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
            return TRUE;
        }
    }
    return FALSE;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    // A bar docks at the edges that both it and its frame allow.
    for (HWND h = m_hWnd != nullptr ? ::GetWindow(m_hWnd, GW_CHILD) : nullptr; h != nullptr;
         h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (auto* pBar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(h))) {
            pBar->EnableDocking(pBar->GetDockStyle());
        }
    }
}

// Docks the bar at the edge that nDockBarID names, or with 0 at the first edge its alignment
// allows, in the order top, bottom, left, right.
void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, const RECT*) {
    // Before PrepareFrame has made the peer there is nothing to dock to.
    if (pBar == nullptr || m_pPeer == nullptr) {
        return;
    }
    const DWORD align = pBar->GetBarStyle() & CBRS_ALIGN_ANY;
    DWORD edge = CBRS_ALIGN_TOP;
    switch (nDockBarID) {
    case 0:
        // A bar that allows left and bottom goes to the bottom, as that is tested first; one that
        // names no edge goes to the top.
        edge = (align & CBRS_ALIGN_TOP) != 0      ? CBRS_ALIGN_TOP
               : (align & CBRS_ALIGN_BOTTOM) != 0 ? CBRS_ALIGN_BOTTOM
               : (align & CBRS_ALIGN_LEFT) != 0   ? CBRS_ALIGN_LEFT
               : (align & CBRS_ALIGN_RIGHT) != 0  ? CBRS_ALIGN_RIGHT
                                                  : CBRS_ALIGN_TOP;
        break;
    case AFX_IDW_DOCKBAR_TOP:
        edge = CBRS_ALIGN_TOP;
        break;
    case AFX_IDW_DOCKBAR_BOTTOM:
        edge = CBRS_ALIGN_BOTTOM;
        break;
    case AFX_IDW_DOCKBAR_LEFT:
        edge = CBRS_ALIGN_LEFT;
        break;
    case AFX_IDW_DOCKBAR_RIGHT:
        edge = CBRS_ALIGN_RIGHT;
        break;
    // An unknown id leaves the bar where it is.
    default:
        return;
    }
    m_pPeer->DockBar(pBar, edge);
}

// Looks only at direct child windows that are control bars and returns the first with this id.
// NULL before the frame's window exists or when it has no such bar.
CControlBar* CFrameWnd::GetControlBar(UINT nID) const {
    for (HWND h = m_hWnd != nullptr ? ::GetWindow(m_hWnd, GW_CHILD) : nullptr; h != nullptr;
         h = ::GetWindow(h, GW_HWNDNEXT)) {
        auto* pBar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(h));
        if (pBar != nullptr && static_cast<UINT>(::GetDlgCtrlID(h)) == nID) {
            return pBar;
        }
    }
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL) {
    if (pBar != nullptr) {
        pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    }
}

void CFrameWnd::ToggleBar(UINT nID) {
    if (CControlBar* pBar = GetControlBar(nID)) {
        // Reads the bar's present state instead of keeping a flag, so the command stays right when
        // other code has shown or hidden the bar.
        ShowControlBar(pBar, !pBar->IsVisible(), FALSE);
    }
}

void CFrameWnd::OnViewToolBar() {
    ToggleBar(ID_VIEW_TOOLBAR);
}

void CFrameWnd::OnViewStatusBar() {
    ToggleBar(ID_VIEW_STATUS_BAR);
}

// Without the bar the menu item is disabled and unchecked; otherwise the check mark follows its
// visibility.
void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CControlBar* pBar = GetControlBar(pCmdUI->m_nID);
    pCmdUI->Enable(pBar != nullptr);
    pCmdUI->SetCheck(pBar != nullptr && pBar->IsVisible() ? 1 : 0);
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* pCmdUI) {
    const int vk = pCmdUI->m_nID == ID_INDICATOR_CAPS  ? VK_CAPITAL
                   : pCmdUI->m_nID == ID_INDICATOR_NUM ? VK_NUMLOCK
                                                       : VK_SCROLL;
    // The low bit of GetKeyState is the toggle state, on or off; whether the key is held down is
    // in the high bit and does not matter here.
    pCmdUI->Enable((::GetKeyState(vk) & 1) != 0);
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
    // Goes outward to the nearest frame with a status bar, so text set on an MDI child appears in
    // the main window. With no status bar at all the text is dropped.
    for (CFrameWnd* pFrame = this; pFrame != nullptr; pFrame = pFrame->GetParentFrame()) {
        if (auto* pStatus = dynamic_cast<CStatusBar*>(pFrame->GetControlBar(AFX_IDW_STATUS_BAR))) {
            pStatus->SetPaneText(0, lpszText);
            return;
        }
    }
}

void CFrameWnd::SetMessageText(UINT nID) {
    CString message;
    // The idle message is shown whole, while the text of a command is split into fields and only
    // its prompt is used.
    if (nID == AFX_IDS_IDLEMESSAGE) {
        message = CString(std::string(pixmora::ResourceString(nID)));
    } else {
        GetMessageString(nID, message);
    }
    SetMessageText(message);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
    // The Window menu's list shares one prompt.
    if (nID >= AFX_IDM_FIRST_MDICHILD && nID <= AFX_IDM_WINDOW_MORE) {
        nID = AFX_IDS_MDICHILD;
    }
    rMessage = CString(std::string(pixmora::LoadCommandText(nID).prompt));
}

void CFrameWnd::OnUpdateFrameTitle(BOOL) {
    // A child frame's title is its document's, set where the document is shown.
    if (GetParentFrame() == nullptr) {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName) {
    CString title = m_strTitle;
    // With the style flag set, title App and document Doc give "App - Doc"; without the flag or a
    // name, the title stays "App".
    if ((m_dwFrameStyle & FWS_ADDTOTITLE) != 0 && lpszDocName != nullptr && *lpszDocName != '\0') {
        title += CString(" - ") + CString(lpszDocName);
    }
    SetFrameText(title);
}

// The window system may add a maximised child's name to the main window's caption by itself; the
// caption is brought back to the frame's title whenever the two differ.
void CFrameWnd::SetFrameText(const CString& title) {
    CString current;
    GetWindowText(current);
    // Setting the text only on a difference matters because this runs on every idle update; the
    // peer is asked too, as the window's text can match while the caption shown does not.
    if (!(current == title) || (m_pPeer != nullptr && !m_pPeer->ShowsCaption(title))) {
        SetWindowText(title);
    }
}

// CMDIFrameWnd

IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
ON_COMMAND(ID_WINDOW_TILE_VERT, OnWindowTileVert)
ON_COMMAND(ID_WINDOW_ARRANGE, OnWindowArrange)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd() = default;

std::unique_ptr<pixmora::FramePeer> CMDIFrameWnd::CreatePeer() {
    return pixmora::MakeFramePeer(this, pixmora::FrameKind::MdiMain);
}

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    return CFrameWnd::PreCreateWindow(cs);
}

// An MDI frame makes no view, whatever the context says: its client is a plain window that becomes
// the parent of the child frames. The peer must be told just before, as it takes the next window
// made.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, void*) {
    m_pPeer->AdoptClientWindow();
    m_hWndMDIClient =
        ::CreateWindowEx(0, &::DefWindowProc, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd, 0, nullptr);
    return m_hWndMDIClient != nullptr;
}

// The Window menu's own commands come first, then the active child with its view, and last this
// frame's handlers and the application.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (pixmora::WindowMenuCmdMsg(this, nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    if (CMDIChildWnd* pChild = MDIGetActive();
        pChild != nullptr && pChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* pChild = MDIGetActive();
    return pChild != nullptr ? static_cast<CFrameWnd*>(pChild) : this;
}

// NULL before the peer exists, without an active child, or when the active window is not a
// CMDIChildWnd. The flag is cleared first, so it has a value on each of these ways out.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    if (pbMaximized != nullptr) {
        *pbMaximized = FALSE;
    }
    const HWND hChild = m_pPeer != nullptr ? m_pPeer->ActiveChild(pbMaximized) : nullptr;
    return hChild != nullptr ? dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(hChild)) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    auto* pChild = dynamic_cast<CMDIChildWnd*>(pWndActivate);
    if (pChild != nullptr && m_pPeer != nullptr && pChild->Peer() != nullptr) {
        m_pPeer->ActivateChild(*pChild->Peer());
        // The peer only switches the child; the notices, menu and title follow from here.
        OnActiveChildChanged();
    }
}

// Like MDIPrev, needs a frame whose peer has been made; the peer alone decides which child is
// next.
void CMDIFrameWnd::MDINext() {
    m_pPeer->ActivateNextChild(false);
    OnActiveChildChanged();
}

void CMDIFrameWnd::MDIPrev() {
    m_pPeer->ActivateNextChild(true);
    OnActiveChildChanged();
}

void CMDIFrameWnd::OnActiveChildChanged() {
    FollowActiveChild(TRUE);
}

// Catches changes that reached the frame without a notice, such as an active child that was
// destroyed. The title is left out because the base class refreshes it in the next step.
LRESULT CMDIFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) {
    FollowActiveChild(FALSE);
    return CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
}

// Brings the frame in line with the child its peer calls active: notices to both children when it
// changed, then the menu, and the title on request.
void CMDIFrameWnd::FollowActiveChild(BOOL bUpdateTitle) {
    // A view told of its activation may activate another child, which leads back here; the inner
    // call returns at once, and a later idle update picks up what it skipped.
    if (m_bFollowing || m_hWnd == nullptr) {
        return;
    }
    m_bFollowing = true;
    // The destructor clears the flag on every way out, an exception from a notice included; a flag
    // left set would stop all later updates.
    struct EndFollowing {
        bool& bFollowing;
        ~EndFollowing() { bFollowing = false; }
    } end{m_bFollowing};
    CMDIChildWnd* pActive = MDIGetActive();
    const HWND hActive = pActive != nullptr ? pActive->m_hWnd : nullptr;
    if (hActive != m_hWndActiveChild) {
        const HWND hOld = m_hWndActiveChild;
        // Remembered before the notices go out, so the change is announced only once.
        m_hWndActiveChild = hActive;
        // A child whose window is already gone gets no notice, and the new child is told of NULL
        // as its predecessor.
        auto* pOld =
            ::IsWindow(hOld) ? dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(hOld)) : nullptr;
        if (pOld != nullptr) {
            pOld->OnMDIActivate(FALSE, pActive, pOld);
        }
        if (pActive != nullptr) {
            pActive->OnMDIActivate(TRUE, pActive, pOld);
        }
    }
    // Done even when the child is the same. A child without a menu of its own, and a frame without
    // children, show the main frame's menu.
    m_pPeer->ShowMenu(pActive != nullptr && pActive->GetMenuId() != 0 ? pActive->GetMenuId() : GetMenuId());
    if (bUpdateTitle) {
        OnUpdateFrameTitle(TRUE);
    }
}

// The shown children where as many new ones would go, the active one on top.
void CMDIFrameWnd::MDICascade() {
    m_pPeer->Cascade();
}

// Above the row of minimised children, topmost first: one above another across the whole width
// (MDITILE_HORIZONTAL) or side by side across the whole height; a maximised child is restored.
void CMDIFrameWnd::MDITile(int nType) {
    m_pPeer->Tile(static_cast<UINT>(nType));
}

// Minimised children in rows along the bottom edge of the client area.
void CMDIFrameWnd::MDIIconArrange() {
    m_pPeer->ArrangeIcons();
}

// Collected anew from the client's child windows at each call, so destroyed children drop out by
// themselves; windows that are not CMDIChildWnd objects are skipped. Empty before the client
// exists.
std::vector<CMDIChildWnd*> CMDIFrameWnd::MDIGetChildren() const {
    std::vector<CMDIChildWnd*> children;
    for (HWND h = m_hWndMDIClient != nullptr ? ::GetWindow(m_hWndMDIClient, GW_CHILD) : nullptr; h != nullptr;
         h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (auto* pChild = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(h))) {
            children.push_back(pChild);
        }
    }
    return children;
}

void CMDIFrameWnd::OnWindowCascade() {
    MDICascade();
}

void CMDIFrameWnd::OnWindowTile() {
    MDITile(MDITILE_HORIZONTAL);
}

void CMDIFrameWnd::OnWindowTileVert() {
    MDITile(MDITILE_VERTICAL);
}

// Opens a second frame on the active child's document; no data is read again. Does nothing without
// an active child, a document or a template.
void CMDIFrameWnd::OnWindowNew() {
    CMDIChildWnd* pActive = MDIGetActive();
    CDocument* pDoc = pActive != nullptr ? pActive->GetActiveDocument() : nullptr;
    CDocTemplate* pTemplate = pDoc != nullptr ? pDoc->GetDocTemplate() : nullptr;
    if (pTemplate == nullptr) {
        return;
    }
    if (CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, pActive)) {
        // Creation alone leaves the frame without its initial update, so this must follow.
        pTemplate->InitialUpdateFrame(pFrame, pDoc);
    }
}

void CMDIFrameWnd::OnWindowArrange() {
    MDIIconArrange();
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) {
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

// With title App and child Doc, a maximised child gives "App - [Doc]" whatever the style flag
// says; otherwise the base rule gives "App - Doc" or just "App". A FALSE argument leaves the
// child's name out.
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    BOOL bMaximized = FALSE;
    CMDIChildWnd* pChild = bAddToTitle ? MDIGetActive(&bMaximized) : nullptr;
    CString name;
    if (pChild != nullptr) {
        pChild->GetWindowText(name);
    }
    // A maximised child has no caption of its own: its name stands in brackets after the title.
    if (bMaximized && !name.IsEmpty()) {
        SetFrameText(m_strTitle + CString(" - [") + name + CString("]"));
        return;
    }
    UpdateFrameTitleForDocument(name.IsEmpty() ? nullptr : static_cast<LPCTSTR>(name));
}

// CMDIChildWnd

IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;
CMDIChildWnd::~CMDIChildWnd() = default;

std::unique_ptr<pixmora::FramePeer> CMDIChildWnd::CreatePeer() {
    return pixmora::MakeFramePeer(this, pixmora::FrameKind::MdiChild);
}

// The parent must be an MDI frame with its client made; with NULL the application's main window is
// used. On FALSE this object has been deleted.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, void* pContext) {
    auto* pMDIFrame = dynamic_cast<CMDIFrameWnd*>(pParentWnd != nullptr ? pParentWnd : AfxGetMainWnd());
    if (pMDIFrame == nullptr || pMDIFrame->m_hWndMDIClient == nullptr) {
        // No window was made, so nothing would trigger the deletion; calling this directly gives
        // the caller the same outcome as a failed CreateEx.
        PostNcDestroy();
        return FALSE;
    }
    PrepareFrame(nIDResource, dwDefaultStyle, pContext);
    // Must come before CreateEx, since the main frame's peer takes the next window made as this
    // child's.
    pMDIFrame->Peer()->AddChild(*m_pPeer);
    if (!CreateEx(0, m_strTitle, dwDefaultStyle | WS_CHILD, 0, 0, 0, 0, pMDIFrame->m_hWndMDIClient, 0,
                  pContext)) {
        return FALSE;
    }
    m_pCreateContext = nullptr;
    // Makes the new child active at once. Its view is not yet recorded as active, so OnMDIActivate
    // has nobody to tell; InitialUpdateFrame makes up for that.
    MDIActivate();
    return TRUE;
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
    return CFrameWnd::PreCreateWindow(cs);
}

// NULL when no MDI frame lies above this window, so callers test the result.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    return dynamic_cast<CMDIFrameWnd*>(GetParentFrame());
}

void CMDIChildWnd::MDIActivate() {
    if (CMDIFrameWnd* pFrame = GetMDIFrame()) {
        pFrame->MDIActivate(this);
    }
}

void CMDIChildWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    // A child shown for the first time takes its default size and its place in the cascade.
    if (CMDIFrameWnd* pFrame = GetMDIFrame(); bMakeVisible && pFrame != nullptr) {
        // Placed before the base class shows the window, so it does not first appear elsewhere and
        // then jump.
        pFrame->Peer()->PlaceNewChild(*m_pPeer);
    }
    CFrameWnd::InitialUpdateFrame(pDoc, bMakeVisible);
    if (bMakeVisible) {
        CMDIFrameWnd* pFrame = GetMDIFrame();
        // Read before MDIActivate, which makes the answer true in any case. A child that was not
        // active gets its notice through that call, so the one below is not sent twice.
        const bool bAlreadyActive = pFrame != nullptr && pFrame->MDIGetActive() == this;
        MDIActivate();
        // A child made active while it had no active view yet hears no change now: its view is
        // told here that it is the active one.
        if (bAlreadyActive) {
            OnMDIActivate(TRUE, this, nullptr);
        }
    }
}

// The view is passed as both new and old: the activation of its frame changed, not the choice of
// view inside it. Without an active view nobody is told.
void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd*, CWnd*) {
    if (CView* pView = GetActiveView()) {
        pView->OnActivateView(bActivate, pView, pView);
    }
}
