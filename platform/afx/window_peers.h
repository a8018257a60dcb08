// The seam between the framework's windows and the window system that shows them: the window
// system installs one maker of peers when it starts (as it installs the window driver); frames,
// views and bars take their peers from it as they are made. Without one (core tests) every peer
// shows nothing.
#pragma once

#include "platform/afx/bar_peer.h"
#include "platform/afx/frame_peer.h"
#include "platform/afx/view_peer.h"

#include <memory>

namespace pixmora {

class WindowPeers {
public:
    virtual ~WindowPeers() = default;

    virtual std::unique_ptr<FramePeer> MakeFramePeer(CFrameWnd* pOwner, FrameKind kind) = 0;
    // NULL where the parent window has no place for a view.
    virtual std::unique_ptr<ViewPeer> MakeViewPeer(CView* pView, HWND hWndParent) = 0;
    // NULL where the frame cannot have this bar.
    virtual std::unique_ptr<BarPeer> MakeBarPeer(CControlBar* pBar, BarKind kind, CFrameWnd* pFrame,
                                                 DWORD dwStyle, UINT nID) = 0;
};

// Not owned; NULL removes the maker.
void SetWindowPeers(WindowPeers* pPeers);
WindowPeers* GetWindowPeers();

} // namespace pixmora
