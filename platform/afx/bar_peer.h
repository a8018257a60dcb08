// The window system's side of a control bar: a toolbar with buttons, or a status bar with panes,
// docked in its frame's main window. Without a window system (core tests) a bar's peer keeps the
// panes' texts and shows nothing.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/window.h"

#include <cstddef>
#include <memory>
#include <span>

class CControlBar;
class CFrameWnd;

namespace pixmora {
struct BitmapResource;
struct ToolBarLayout;

enum class BarKind { ToolBar, StatusBar };

class BarPeer {
public:
    virtual ~BarPeer() = default;

    // The next window made (the bar's) is shown by this peer.
    virtual void AdoptBarWindow() = 0;
    // Whether the bar is shown where its frame shows it.
    virtual bool IsShown() const = 0;
    // Toolbars: whether the bar can be moved and floated (a dock style other than 0) and the edges
    // it may dock at (CBRS_ALIGN_...).
    virtual void SetDocking(DWORD dwDockStyle, DWORD dwAllowedEdges) = 0;

    // Toolbars: the buttons of the layout (ID_SEPARATOR for a separator) with their glyphs, left to
    // right, from the bitmap; false when the bitmap cannot be shown.
    virtual bool SetButtons(const ToolBarLayout& layout, const BitmapResource& bitmap) = 0;
    // Toolbars: runs the update handlers of the buttons through pTarget.
    virtual void UpdateButtons(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

    // Status bars: one pane per id, left to right (ID_SEPARATOR is the message pane).
    virtual void SetPanes(std::span<const UINT> ids) = 0;
    virtual void SetPaneText(std::size_t nIndex, LPCTSTR lpszText) = 0;
    virtual CString GetPaneText(std::size_t nIndex) const = 0;
};

// The installed maker's peer for a bar of the frame, or without a maker the peer that shows
// nothing; NULL where the frame cannot have this bar.
std::unique_ptr<BarPeer> MakeBarPeer(CControlBar* pBar, BarKind kind, CFrameWnd* pFrame, DWORD dwStyle,
                                     UINT nID);

} // namespace pixmora
