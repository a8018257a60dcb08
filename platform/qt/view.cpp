#include "platform/afx/view.h"

#include "platform/afx/frame_wnd.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

CFrameWnd* CView::GetParentFrame() const {
    for (HWND h = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr; h != nullptr; h = ::GetParent(h)) {
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(h))) {
            return pFrame;
        }
    }
    return nullptr;
}

void CView::OnActivateView(BOOL, CView*, CView*) {
}
