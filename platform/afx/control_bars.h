// Control bars: the toolbar and the status bar of a frame. A bar is a child window of its frame
// with a window id (AFX_IDW_TOOLBAR, AFX_IDW_STATUS_BAR) that the View menu's commands of the same
// number show and hide. When the event loop goes idle each bar routes the update of every command
// it shows through its frame, so its buttons and panes follow the update handlers.
#pragma once

#include "platform/afx/bar_peer.h"
#include "platform/afx/cstring.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/wnd.h"

#include <memory>
#include <vector>

// Bar styles
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;

class CFrameWnd;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    DWORD GetBarStyle() const;
    // Tooltips, fly-by prompts and the alignment take effect at once.
    void SetBarStyle(DWORD dwStyle);
    // The edges of the frame this bar may dock at (CBRS_ALIGN_...); 0 keeps it where it is.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    BOOL IsVisible() const;
    CFrameWnd* GetDockingFrame() const;

    // Updates what the bar shows of each command through pTarget.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

    // The window system's side of the bar.
    pixmora::BarPeer* Peer() const { return m_pPeer.get(); }

protected:
    // The window of a bar and its peer, made by the subclass's Create; FALSE where the parent
    // cannot have the bar.
    BOOL CreateBar(pixmora::BarKind kind, CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    std::unique_ptr<pixmora::BarPeer> m_pPeer;

    DECLARE_MESSAGE_MAP()
};

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
                UINT nID = AFX_IDW_TOOLBAR);
    // Buttons and separators from toolbar resource nIDResource, glyphs from the bitmap of that id.
    BOOL LoadToolBar(UINT nIDResource);
    // The command of button nIndex (0 for a separator), counting separators.
    UINT GetItemID(int nIndex) const;
    int GetCount() const;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

private:
    std::vector<UINT> m_ids;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id, left to right: ID_SEPARATOR is the message pane, any other id an indicator
    // whose text is the string of that id, shown while its update handler enables it.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    void SetPaneText(int nIndex, LPCTSTR lpszNewText);
    CString GetPaneText(int nIndex) const;
    UINT GetItemID(int nIndex) const;
    int GetCount() const;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

private:
    std::vector<UINT> m_ids;
};
