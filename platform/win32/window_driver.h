// The seam between windows and the window system that puts them on the screen. The window system
// installs one driver at start-up; the window table tells it of windows coming and going and hands
// it what only a real screen can do. Without a driver (core tests) windows and messages work alike
// and nothing is shown.
#pragma once

#include "platform/win32/window.h"

namespace pixmora {

class WindowDriver {
public:
    virtual ~WindowDriver() = default;

    // A window was made; it stays hidden until ShowWindow. Called before WM_CREATE, so that the
    // window's children made in WM_CREATE find it there.
    virtual void WindowCreated(HWND hWnd, const CREATESTRUCT& cs) = 0;
    // The window's handle has been retired, after its WM_NCDESTROY; its children went before it.
    virtual void WindowDestroyed(HWND hWnd) = 0;
    virtual void ShowWindow(HWND hWnd, int nCmdShow) = 0;
    // The window's text changed (a frame shows it as its caption).
    virtual void WindowTextChanged(HWND hWnd, LPCTSTR lpszText) = 0;
    // lpRect is NULL for the whole client area.
    virtual void InvalidateRect(HWND hWnd, const RECT* lpRect, bool bErase) = 0;
    virtual void UpdateWindow(HWND hWnd) = 0;
    // Messages are waiting in the queue: the event loop is to call DispatchPostedMessages soon.
    // Called on every PostMessage; the driver coalesces.
    virtual void MessagesPosted() = 0;
};

// Not owned; NULL removes the driver.
void SetWindowDriver(WindowDriver* pDriver);
// The driver installed, NULL for none.
WindowDriver* GetWindowDriver();

// Delivers the messages that were queued when it was called, oldest first, and returns how many
// reached a window. Messages posted meanwhile wait for the next call.
int DispatchPostedMessages();

} // namespace pixmora
