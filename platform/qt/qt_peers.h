// The peers of the framework's windows on Qt, which the window system installs as it starts.
// Private to platform/qt.
#pragma once

#include "platform/afx/window_peers.h"

#include <memory>

std::unique_ptr<pixmora::WindowPeers> MakeQtWindowPeers();

// The peers' makers, each in the file of its peer. NULL where the parent window has no place for a
// view.
std::unique_ptr<pixmora::ViewPeer> MakeQtViewPeer(CView* pView, HWND hWndParent);
std::unique_ptr<pixmora::BarPeer> MakeQtBarPeer(CControlBar* pBar, pixmora::BarKind kind, CFrameWnd* pFrame,
                                                DWORD dwStyle, UINT nID);
