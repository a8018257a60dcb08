// Windows and their messages. A window is known by its handle and has a window procedure that
// receives every message sent or posted to it, a parent (NULL for a top-level window), children in
// the order they were created, a style and a child id. A handle whose window has been destroyed is
// never issued again: every call given it fails, returning its failure value with the last error
// ERROR_INVALID_WINDOW_HANDLE. Used from the user-interface thread only.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/window_styles.h"

DECLARE_HANDLE(HWND);

// Messages
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_QUERYNEWPALETTE = 0x030F;
constexpr UINT WM_PALETTECHANGED = 0x0311;
// The first message number that programs define for themselves.
constexpr UINT WM_USER = 0x0400;

// The halves of a message parameter: WM_COMMAND carries the command id in the low word of wParam,
// where it came from in the high word (0 a menu, 1 an accelerator, or a control's notification
// code) and the control's window, if any, in lParam.
constexpr WORD LOWORD(UINT_PTR value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(UINT_PTR value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}

// What WM_CREATE points to in lParam: the arguments of CreateWindowEx.
struct CREATESTRUCT {
    LPVOID lpCreateParams;
    HWND hwndParent;
    UINT nID; // the child id
    int cy;
    int cx;
    int y;
    int x;
    DWORD style;
    LPCTSTR lpszName;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

using WNDPROC = LRESULT (*)(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Makes a window whose messages go to lpfnWndProc, and sends it WM_CREATE before it can be shown.
// A child window (WS_CHILD) needs a live parent. When the procedure answers WM_CREATE with -1 the
// window is destroyed again (WM_DESTROY, WM_NCDESTROY) and NULL returned; the same happens,
// before the exception goes on, when it throws. A window created with WS_VISIBLE is shown once
// WM_CREATE has succeeded.
HWND CreateWindowEx(DWORD dwExStyle, WNDPROC lpfnWndProc, LPCTSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, UINT nID, LPVOID lpParam);
// Sends WM_DESTROY to the window, destroys its children the same way, sends it WM_NCDESTROY and
// retires its handle. Destroying a window that is already being destroyed does nothing more.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);

HWND GetParent(HWND hWnd);
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
// GW_CHILD: the first child; GW_HWNDNEXT: the next sibling. NULL at the end.
HWND GetWindow(HWND hWnd, UINT uCmd);
int GetDlgCtrlID(HWND hWnd);

// The window's text: a frame's caption. GetWindowText copies it cut to nMaxCount - 1 characters and
// terminated, and returns the characters copied.
BOOL SetWindowText(HWND hWnd, LPCTSTR lpString);
int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount);
int GetWindowTextLength(HWND hWnd);

// Delivers the message to the window procedure now and returns its result.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message; the event loop delivers it later (see window_driver.h). Messages for a window
// that is destroyed before then are dropped.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// What a window does with a message it does not handle itself: WM_CLOSE destroys the window,
// everything else is answered with 0.
LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

// Shows the window in the given state or hides it (SW_HIDE). Returns whether it was visible before.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
// TRUE when the window and all its ancestors are shown.
BOOL IsWindowVisible(HWND hWnd);

// Marks the rectangle of the client area (all of it for NULL) for repainting, erasing its
// background first when bErase is TRUE; the paint follows from the event loop.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
// Paints what is marked for repainting now.
BOOL UpdateWindow(HWND hWnd);
