// The window system on Qt: every window of the table has a peer widget, made by the driver for
// plain windows and adopted from the frame or bar that makes its own (a main window, an MDI child,
// a toolbar). While it is installed it also feeds the event loop's idle time to the application,
// reads the lock keys, shows the busy cursor and passes system palette changes on as
// WM_PALETTECHANGED. Private to platform/qt and its tests.
#pragma once

#include "platform/afx/window_peers.h"
#include "platform/win32/window_driver.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <unordered_map>

class WindowSystem final : public pixmora::WindowDriver {
public:
    // Installs the driver and its hooks; needs a QApplication.
    WindowSystem();
    ~WindowSystem() override;
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // NULL while none is installed.
    static WindowSystem* Instance();

    // The next window made takes this widget as its peer; its children go into host (the widget
    // itself when NULL). The driver deletes the widget when the window is destroyed.
    void AdoptNext(QWidget* widget, QWidget* host = nullptr);
    // The window that was to take the widget was never made: the widget is deleted.
    void CancelAdoption(QWidget* widget);
    QWidget* Widget(HWND hWnd) const;
    QWidget* Host(HWND hWnd) const;
    // The window whose peer is the widget or holds it; NULL when there is none.
    HWND Handle(const QWidget* widget) const;

    // Whether Caps Lock, Num Lock or Scroll Lock is on (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL).
    bool IsLockOn(int nVirtKey) const;

    void WindowCreated(HWND hWnd, const CREATESTRUCT& cs) override;
    void WindowDestroyed(HWND hWnd) override;
    void ShowWindow(HWND hWnd, int nCmdShow) override;
    void WindowTextChanged(HWND hWnd, LPCTSTR lpszText) override;
    void InvalidateRect(HWND hWnd, const RECT* lpRect, bool bErase) override;
    void UpdateWindow(HWND hWnd) override;
    void MessagesPosted() override;

private:
    struct Peer {
        QPointer<QWidget> widget;
        QPointer<QWidget> host;
    };
    class LockKeys;

    // Whether the idle round's profile write waits for a first frame still to come.
    bool HoldsIdleWrite();

    std::unordered_map<HWND, Peer> m_peers;
    QPointer<QWidget> m_pendingWidget;
    QPointer<QWidget> m_pendingHost;
    bool m_dispatchQueued = false;
    bool m_inIdle = false;
    QElapsedTimer m_idleWriteHeld; // since the write first waited, while it waits
    std::unique_ptr<LockKeys> m_lockKeys;
    std::unique_ptr<pixmora::WindowPeers> m_windowPeers;
    QMetaObject::Connection m_idleConnection;
};
