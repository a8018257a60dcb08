/*
 * Gives the framework one stateless factory through which its frames, views and control bars each
 * get their Qt counterpart, owned by the caller.
 */
#include "platform/qt/qt_peers.h"

#include "platform/qt/qt_frame_peer.h"

namespace {

class QtWindowPeers final : public pixmora::WindowPeers {
public:
    std::unique_ptr<pixmora::FramePeer> MakeFramePeer(CFrameWnd* pOwner, pixmora::FrameKind kind) override {
        return std::make_unique<QtFrame>(pOwner, kind);
    }
    std::unique_ptr<pixmora::ViewPeer> MakeViewPeer(CView* pView, HWND hWndParent) override {
        // The result is null when the parent handle is null, no window system exists, or it has no
        // host widget for that parent.
        return MakeQtViewPeer(pView, hWndParent);
    }
    std::unique_ptr<pixmora::BarPeer> MakeBarPeer(CControlBar* pBar, pixmora::BarKind kind, CFrameWnd* pFrame,
                                                  DWORD dwStyle, UINT nID) override {
        return MakeQtBarPeer(pBar, kind, pFrame, dwStyle, nID);
    }
};

} // namespace

std::unique_ptr<pixmora::WindowPeers> MakeQtWindowPeers() {
    return std::make_unique<QtWindowPeers>();
}
