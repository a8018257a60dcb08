// The window system's side of a frame, as the framework's frames see it: the main window with its
// menu bar and, for an MDI frame, the area its child windows live in. The window system installs a
// maker of peers (window_peers.h); without one (core tests) a frame gets a peer that shows nothing
// and only remembers which child was activated and which menu it was asked to show. The peer
// decides nothing about keys, menus or activation notices: it reports what happened to its frame
// (TranslateFrameKey, CMDIFrameWnd::OnActiveChildChanged) and shows what the frame gives it.
#pragma once

#include "platform/win32/window.h"

#include <memory>
#include <string>
#include <vector>

class CControlBar;
class CFrameWnd;

namespace pixmora {

enum class FrameKind { Main, MdiMain, MdiChild };

class FramePeer {
public:
    virtual ~FramePeer() = default;

    // The icon of the frame's resource id.
    virtual void LoadResources(UINT nIDResource) = 0;
    // Main windows: shows menu nIDMenu (0: none) in the one menu bar.
    virtual void ShowMenu(UINT nIDMenu) = 0;
    // The menu ShowMenu showed last, 0 before.
    virtual UINT ShownMenu() const = 0;
    // Main windows: opens the menu bar's first popup; false where there is none.
    virtual bool OpenMenuBar() = 0;
    // MDI children: opens the window's system menu.
    virtual void OpenSystemMenu() = 0;
    // The next window made (the frame's own) is shown by this peer.
    virtual void AdoptFrameWindow() = 0;
    // MDI frames: the next window made (the MDI client) is shown by the child area.
    virtual void AdoptClientWindow() = 0;
    // Whether the window shows this caption; the window system may change a caption by itself.
    virtual bool ShowsCaption(LPCTSTR lpszTitle) const = 0;
    // Docks the bar's window at the frame's edge (one CBRS_ALIGN_... value).
    virtual void DockBar(CControlBar* pBar, DWORD dwEdge) = 0;

    // MDI frames: takes in a child frame before its window is made (the next window made is the
    // child's), and places it in the cascade when it is about to show for the first time.
    virtual void AddChild(FramePeer& child) = 0;
    virtual void PlaceNewChild(FramePeer& child) = 0;
    // MDI frames: the active child's window (NULL without one) and whether it is maximised.
    virtual HWND ActiveChild(BOOL* pbMaximized) const = 0;
    virtual void ActivateChild(FramePeer& child) = 0;
    // MDI frames: activates the next child after the active one, or with bPrevious the one
    // before it.
    virtual void ActivateNextChild(bool bPrevious) = 0;
    virtual void Cascade() = 0;
    // MDITILE_HORIZONTAL or MDITILE_VERTICAL (frame_wnd.h).
    virtual void Tile(UINT nType) = 0;
    virtual void ArrangeIcons() = 0;
    // MDI frames: the Select Window dialog, a list of the names with *pnSelected marked; true with
    // the index chosen in *pnSelected, false when cancelled.
    virtual bool ChooseWindow(LPCTSTR lpszCaption, const std::vector<std::string>& names,
                              int* pnSelected) = 0;
};

// The installed maker's peer for the frame, or the peer that shows nothing.
std::unique_ptr<FramePeer> MakeFramePeer(CFrameWnd* pOwner, FrameKind kind);

} // namespace pixmora
