/*
 * Passes paint and resize calls from a window system's peer to the view, and picks the peer a new
 * view gets.
 */
#include "platform/afx/view_peer.h"

#include "platform/afx/view.h"
#include "platform/afx/window_peers.h"

namespace pixmora {

namespace {

class NullViewPeer final : public ViewPeer {
public:
    SIZE ClientSize() const override { return SIZE{0, 0}; }
    POINT ScrollPosition() const override { return m_position; }
    void ScrollTo(POINT pt) override { m_position = pt; }
    void SetScrollBars(SIZE, SIZE, SIZE) override {}
    void Detach() override {}

private:
    POINT m_position{0, 0};
};

} // namespace

// Friendship is not inherited, so derived peers reach the view's protected OnDraw and private
// UpdateBars through these base-class functions.
void ViewPeer::DrawView(CView* pView, CDC* pDC) {
    pView->OnPrepareDC(pDC, nullptr);
    pView->OnDraw(pDC);
}

void ViewPeer::ViewResized(CView* pView) {
    if (auto* pScroll = dynamic_cast<CScrollView*>(pView)) {
        pScroll->UpdateBars();
    }
}

std::unique_ptr<ViewPeer> MakeViewPeer(CView* pView, HWND hWndParent) {
    WindowPeers* pPeers = GetWindowPeers();
    std::unique_ptr<ViewPeer> peer = pPeers != nullptr ? pPeers->MakeViewPeer(pView, hWndParent) : nullptr;
    // With no window system, or a maker that returns null, the inert peer steps in, so the result
    // is never null.
    return peer != nullptr ? std::move(peer) : std::make_unique<NullViewPeer>();
}

} // namespace pixmora
