/*
 * Toolbars and status bars are kept here as child windows, each paired with a peer that does the
 * window system's part. CreateBar makes the peer first and the window second, so the other methods
 * check for a peer before they use it. At idle time the frame found through the window's parent is
 * handed to OnUpdateCmdUI, where a toolbar leaves the work to its peer and a status bar runs one
 * CStatusCmdUI per indicator. Each bar also keeps its own list of command ids, by which callers
 * and the update loop find an item by index.
 */
#include "platform/afx/control_bars.h"

#include "platform/afx/bar_peer.h"
#include "platform/afx/cmd_ui.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/resource_handle.h"
#include "platform/afx/toolbar_layout.h"
#include "platform/afx/win_app.h"

#include <string>

// WS_CHILD and WS_VISIBLE give 0x50000000; CBRS_TOP adds 0x2000 for the alignment and 0x0800 for
// the bottom border, hence 0x50002800.
static_assert((WS_CHILD | WS_VISIBLE | CBRS_TOP) == 0x50002800);
static_assert((WS_CHILD | WS_VISIBLE | CBRS_BOTTOM) == 0x50008200);
static_assert((CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC) == 0x34);

namespace {

// The id of item nIndex; 0 outside the items.
UINT ItemAt(const std::vector<UINT>& ids, int nIndex) {
    // With three ids, indexes 0 to 2 give an id while -1 and 3 give 0. A toolbar separator also
    // gives 0, so only GetCount tells the two apart.
    return nIndex >= 0 && static_cast<std::size_t>(nIndex) < ids.size()
               ? ids[static_cast<std::size_t>(nIndex)]
               : 0;
}

// An indicator pane shows its text while its update handler enables it.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusCmdUI(CStatusBar* pBar, int nIndex) : m_pBar(pBar), m_nIndex(nIndex) {}

protected:
    void OnEnable(BOOL bOn) override {
        // The id comes from m_nID, which the status bar sets before DoUpdate. Disabling writes an
        // empty text, so the pane stays but shows nothing.
        m_pBar->SetPaneText(m_nIndex, bOn ? std::string(pixmora::ResourceString(m_nID)).c_str() : "");
    }
    void OnSetCheck(int) override {}
    // This writes the same pane as OnEnable, so whichever of the two runs last decides the text.
    void OnSetText(LPCTSTR lpszText) override { m_pBar->SetPaneText(m_nIndex, lpszText); }

private:
    CStatusBar* m_pBar;
    int m_nIndex;
};

} // namespace

// CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;
CControlBar::~CControlBar() = default;

BOOL CControlBar::CreateBar(pixmora::BarKind kind, CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // A second call while the window exists fails before it can replace the peer that belongs to
    // that window.
    if (m_hWnd != nullptr) {
        return FALSE;
    }
    // A parent that is not a CFrameWnd reaches MakeBarPeer as null.
    m_pPeer = pixmora::MakeBarPeer(this, kind, dynamic_cast<CFrameWnd*>(pParentWnd), dwStyle, nID);
    if (m_pPeer == nullptr) {
        return FALSE;
    }
    // The CBRS_ bits all lie in the low 16 bits: 0x50002800 is kept as 0x2800. Of the rest, only
    // WS_VISIBLE is passed on to CreateEx.
    m_dwStyle = dwStyle & 0xFFFF;
    m_pPeer->AdoptBarWindow();
    return CreateEx(0, "", WS_CHILD | (dwStyle & WS_VISIBLE), 0, 0, 0, 0, pParentWnd->m_hWnd, nID);
}

DWORD CControlBar::GetBarStyle() const {
    return m_dwStyle;
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
    m_dwStyle = dwStyle & 0xFFFF;
}

void CControlBar::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    // Before the bar is created the wish is only remembered; nothing passes it to the peer later,
    // so call this after Create.
    if (m_pPeer == nullptr) {
        return;
    }
    CFrameWnd* pFrame = GetDockingFrame();
    // Only edges that both the bar and the frame accept count: 0xF000 from the bar and 0x3000 from
    // the frame leave 0x3000. If none is left, the bar's present alignment is used, so a style of
    // 0x2800 gives 0x2000, the top edge.
    const DWORD dwAllowed = m_dwDockStyle & (pFrame != nullptr ? pFrame->GetDockStyle() : 0);
    m_pPeer->SetDocking(m_dwDockStyle, dwAllowed != 0 ? dwAllowed : m_dwStyle & CBRS_ALIGN_ANY);
}

BOOL CControlBar::IsVisible() const {
    return m_pPeer != nullptr && m_hWnd != nullptr && m_pPeer->IsShown() ? TRUE : FALSE;
}

CFrameWnd* CControlBar::GetDockingFrame() const {
    return m_hWnd != nullptr ? dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)))
                             : nullptr;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // Hidden bars are skipped and catch up at an idle update after they are shown. wParam carries
    // the flag that becomes bDisableIfNoHndler.
    if (CFrameWnd* pFrame = GetDockingFrame(); pFrame != nullptr && IsVisible()) {
        OnUpdateCmdUI(pFrame, static_cast<BOOL>(wParam));
    }
    return 0;
}

// CToolBar

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateBar(pixmora::BarKind::ToolBar, pParentWnd, dwStyle, nID);
}

BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    std::optional<pixmora::ToolBarLayout> layout =
        pixmora::LoadToolBarLayout(AfxGetResourceHandle(), nIDResource);
    const pixmora::BitmapResource* bitmap = pixmora::LoadBitmapResource(AfxGetResourceHandle(), nIDResource);
    // The order matters: the layout is tested before it is dereferenced, and SetButtons runs last.
    // m_ids changes only after the peer has accepted the buttons, so a failed load leaves the old
    // ids in place.
    if (m_pPeer == nullptr || !layout || bitmap == nullptr || layout->buttonWidth == 0 ||
        layout->buttonHeight == 0 || !m_pPeer->SetButtons(*layout, *bitmap)) {
        return FALSE;
    }
    m_ids = layout->items;
    return TRUE;
}

UINT CToolBar::GetItemID(int nIndex) const {
    return ItemAt(m_ids, nIndex);
}

int CToolBar::GetCount() const {
    return static_cast<int>(m_ids.size());
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    if (m_pPeer != nullptr) {
        m_pPeer->UpdateButtons(pTarget, bDisableIfNoHndler);
    }
}

// CStatusBar

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CreateBar(pixmora::BarKind::StatusBar, pParentWnd, dwStyle, nID);
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    // A null array is accepted with a count of 0, which empties the list of panes. Otherwise the
    // array must hold nIDCount ids; they are copied, so it need not outlive the call.
    if (m_pPeer == nullptr || nIDCount < 0 || (lpIDArray == nullptr && nIDCount > 0)) {
        return FALSE;
    }
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    m_pPeer->SetPanes(m_ids);
    return TRUE;
}

void CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText) {
    // A negative index would turn into a huge pane number in the cast below.
    if (m_pPeer != nullptr && nIndex >= 0) {
        m_pPeer->SetPaneText(static_cast<std::size_t>(nIndex), lpszNewText);
    }
}

CString CStatusBar::GetPaneText(int nIndex) const {
    return m_pPeer != nullptr && nIndex >= 0 ? m_pPeer->GetPaneText(static_cast<std::size_t>(nIndex))
                                             : CString();
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return ItemAt(m_ids, nIndex);
}

int CStatusBar::GetCount() const {
    return static_cast<int>(m_ids.size());
}

// The message pane keeps what the menus and buttons put there; the indicators follow their update
// handlers.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == ID_SEPARATOR) {
            continue;
        }
        CStatusCmdUI ui(this, static_cast<int>(i));
        // The id must be set before DoUpdate, since OnEnable looks up the indicator's string by
        // it.
        ui.m_nID = m_ids[i];
        // The caller's flag is ignored and FALSE is passed instead, so an indicator is not
        // disabled merely for want of a handler.
        ui.DoUpdate(pTarget, FALSE);
    }
}
