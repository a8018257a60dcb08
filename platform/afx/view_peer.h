// The window system's side of a view: the scrolling window that shows it. Sizes and positions are
// in device pixels. The window system paints the view and tells it of a new size through the
// peer's own calls, DrawView and ViewResized. Without a window system (core tests) a view's peer
// has no client area and only remembers the scroll position.
#pragma once

#include "platform/win32/window.h"

#include <memory>

class CDC;
class CView;

namespace pixmora {

class ViewPeer {
public:
    virtual ~ViewPeer() = default;

    virtual SIZE ClientSize() const = 0;
    virtual POINT ScrollPosition() const = 0;
    virtual void ScrollTo(POINT pt) = 0;
    // The bars over the total size with steps of a page and a line; none where the window is large
    // enough.
    virtual void SetScrollBars(SIZE total, SIZE page, SIZE line) = 0;
    // The view's window is going: the peer, which may live a little longer, no longer calls it.
    virtual void Detach() = 0;

protected:
    // OnPrepareDC, then OnDraw, into pDC, whose clip box is the area to repaint.
    static void DrawView(CView* pView, CDC* pDC);
    // A scroll view's bars follow the window's new size.
    static void ViewResized(CView* pView);
};

// The installed maker's peer for the view that is about to be made in the window hWndParent, or the
// peer that shows nothing.
std::unique_ptr<ViewPeer> MakeViewPeer(CView* pView, HWND hWndParent);

} // namespace pixmora
