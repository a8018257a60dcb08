// The framework's view: a child window of a frame that shows a document. Commands reach the active
// view first; a view passes on what it does not handle itself by overriding OnCmdMsg.
#pragma once

#include "platform/afx/wnd.h"

class CFrameWnd;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView() = default;

    // The frame the view sits in.
    CFrameWnd* GetParentFrame() const;
    // The frame made this view its active one (bActivate TRUE) or another one.
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
};
