#include "platform/qt/qt_peers.h"

#include "platform/qt/qt_frame_peer.h"

namespace {

class QtWindowPeers final : public WindowPeers {
public:
    std::unique_ptr<FramePeer> MakeFramePeer(CFrameWnd* pOwner, FrameKind kind) override {
        return std::make_unique<QtFrame>(pOwner, kind);
    }
    std::unique_ptr<ViewPeer> MakeViewPeer(CView* pView, HWND hWndParent) override {
        return MakeQtViewPeer(pView, hWndParent);
    }
    std::unique_ptr<BarPeer> MakeBarPeer(CControlBar* pBar, BarKind kind, CFrameWnd* pFrame, DWORD dwStyle,
                                         UINT nID) override {
        return MakeQtBarPeer(pBar, kind, pFrame, dwStyle, nID);
    }
};

} // namespace

std::unique_ptr<WindowPeers> MakeQtWindowPeers() {
    return std::make_unique<QtWindowPeers>();
}
