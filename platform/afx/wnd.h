// The framework's window: a command target that owns one window of the system. Its messages arrive
// through its message map; WM_COMMAND is routed through OnCmdMsg, and a command whose update handler
// disables it is not run, wherever it came from (menus, accelerators and toolbar buttons all send
// WM_COMMAND without a control window).
#pragma once

#include "platform/afx/cmd_target.h"
#include "platform/afx/cstring.h"
#include "platform/win32/window.h"

class CFrameWnd;

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() = default;
    // Destroys the window if it still has one.
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window; NULL before it is created and after it is destroyed.
    HWND m_hWnd = nullptr;

    // The framework's object of a window; NULL for a stale handle and for a window that has none.
    static CWnd* FromHandlePermanent(HWND hWnd);

    // Runs PreCreateWindow and creates the window, which receives WM_CREATE with m_hWnd already set.
    // FALSE when PreCreateWindow refuses or the window cannot be made (OnCreate returning -1); the
    // object then learns of it through PostNcDestroy, which may delete it, so the caller must not
    // touch the object after a FALSE.
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                  int nHeight, HWND hWndParent, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // The object may be gone when this returns (see PostNcDestroy).
    virtual BOOL DestroyWindow();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Sends the message to every child window, and with bDeep to their children at every depth;
    // with bOnlyPerm only to windows that have a framework object. The window itself gets nothing.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                  BOOL bOnlyPerm = FALSE);

    void SetWindowText(LPCTSTR lpszString);
    void GetWindowText(CString& rString) const;

    CWnd* GetParent() const;
    // The nearest frame among the windows above this one: a view's frame, a child frame's main
    // frame; NULL for a main frame and for a window without one.
    CFrameWnd* GetParentFrame() const;
    int GetDlgCtrlID() const;
    BOOL ShowWindow(int nCmdShow);
    // The whole client area, with the background erased when bErase is TRUE.
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow();

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Looks the message up in the map chain; TRUE, with its result, when a handler took it.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The last thing the object hears of its window, after WM_NCDESTROY or when creating it failed.
    // Classes whose objects live on the heap for as long as their window delete themselves here.
    virtual void PostNcDestroy();

    // What a window does on these messages by default; handlers of derived classes call them first.
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnNcDestroy();

    DECLARE_MESSAGE_MAP()

private:
    static LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Attach(HWND hWnd);
    void Detach();
};

namespace afx_map {

template <auto pfn>
LRESULT Create(CCmdTarget* pTarget, WPARAM, LPARAM lParam) {
    using C = ClassOf<pfn>;
    static_assert(std::is_same_v<decltype(pfn), int (C::*)(LPCREATESTRUCT)>,
                  "OnCreate is int OnCreate(LPCREATESTRUCT)");
    return (static_cast<C*>(pTarget)->*pfn)(reinterpret_cast<LPCREATESTRUCT>(lParam));
}

template <auto pfn>
LRESULT PaletteChanged(CCmdTarget* pTarget, WPARAM wParam, LPARAM) {
    using C = ClassOf<pfn>;
    static_assert(std::is_same_v<decltype(pfn), void (C::*)(CWnd*)>,
                  "OnPaletteChanged is void OnPaletteChanged(CWnd*)");
    (static_cast<C*>(pTarget)->*pfn)(CWnd::FromHandlePermanent(reinterpret_cast<HWND>(wParam)));
    return 0;
}

template <auto pfn>
LRESULT QueryNewPalette(CCmdTarget* pTarget, WPARAM, LPARAM) {
    using C = ClassOf<pfn>;
    static_assert(std::is_same_v<decltype(pfn), BOOL (C::*)()>,
                  "OnQueryNewPalette is BOOL OnQueryNewPalette()");
    return (static_cast<C*>(pTarget)->*pfn)();
}

template <auto pfn>
LRESULT NcDestroy(CCmdTarget* pTarget, WPARAM, LPARAM) {
    using C = ClassOf<pfn>;
    static_assert(std::is_same_v<decltype(pfn), void (C::*)()>, "OnNcDestroy is void OnNcDestroy()");
    (static_cast<C*>(pTarget)->*pfn)();
    return 0;
}

} // namespace afx_map

// WM_CREATE: int OnCreate(LPCREATESTRUCT); -1 makes the creation fail.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, &::afx_map::Create<&ThisClass::OnCreate>},
// WM_PALETTECHANGED: void OnPaletteChanged(CWnd* pFocusWnd), the window that changed the system
// palette (NULL when it has no framework object).
#define ON_WM_PALETTECHANGED()                                                                               \
    {WM_PALETTECHANGED, 0, 0, &::afx_map::PaletteChanged<&ThisClass::OnPaletteChanged>},
// WM_QUERYNEWPALETTE: BOOL OnQueryNewPalette(), TRUE when a palette was realized.
#define ON_WM_QUERYNEWPALETTE()                                                                              \
    {WM_QUERYNEWPALETTE, 0, 0, &::afx_map::QueryNewPalette<&ThisClass::OnQueryNewPalette>},
// WM_NCDESTROY: void OnNcDestroy(); an override calls CWnd::OnNcDestroy last.
#define ON_WM_NCDESTROY() {WM_NCDESTROY, 0, 0, &::afx_map::NcDestroy<&ThisClass::OnNcDestroy>},
