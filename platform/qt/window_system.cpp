#include "platform/qt/window_system.h"

#include "platform/afx/event_loop.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/wait_cursor.h"
#include "platform/afx/win_app.h"
#include "platform/qt/peer_widgets.h"
#include "platform/qt/qt_peers.h"
#include "platform/win32/dialog.h"
#include "platform/win32/gdi_device.h"
#include "platform/win32/key_state.h"

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QSettings>
#include <QTimer>
#include <QWindow>

#if defined(PIXMORA_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

WindowSystem* g_instance = nullptr;

class QtEventLoop final : public pixmora::EventLoop {
public:
    void Run() override { QApplication::exec(); }
    void Quit(int nExitCode) override { QCoreApplication::exit(nExitCode); }
};

// The keyboard LEDs of the X server, where bit 0 is Caps Lock, bit 1 Num Lock and bit 2 Scroll
// Lock (the indicator numbering of the X keyboard extension's standard keymaps). Empty when the
// platform is not xcb or the server does not answer.
std::optional<std::uint32_t> ReadX11Leds() {
#if defined(PIXMORA_HAVE_XCB)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return std::nullopt;
    }
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return std::nullopt;
    }
    xcb_get_keyboard_control_reply_t* reply =
        xcb_get_keyboard_control_reply(connection, xcb_get_keyboard_control(connection), nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    const std::uint32_t leds = reply->led_mask;
    std::free(reply);
    return leds;
#else
    return std::nullopt;
#endif
}

// A window shown but not yet on the screen (the window manager has still to map it): the idle
// round that writes the profile waits until its first frame has been painted, or a window that
// is never exposed (one put on another workspace) has held it for kFirstFrameWait.
constexpr int kFirstFrameWait = 1000; // ms

bool AwaitsFirstFrame() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        const QWindow* handle = window->windowHandle();
        return window->isVisible() && !window->isMinimized() && handle != nullptr && !handle->isExposed();
    });
}

int LedBit(int nVirtKey) {
    return nVirtKey == VK_CAPITAL ? 0 : nVirtKey == VK_NUMLOCK ? 1 : 2;
}

} // namespace

// Where the keyboard itself cannot be asked, the lock keys are recorded as they are pressed in
// this program.
class WindowSystem::LockKeys : public QObject {
public:
    bool IsOn(int nVirtKey) {
        std::optional<std::uint32_t> leds = m_passLeds;
        if (!leds) {
            leds = ReadX11Leds();
            if (m_inPass)
                m_passLeds = leds;
        }
        if (leds) {
            return ((*leds >> LedBit(nVirtKey)) & 1) != 0;
        }
        return m_recorded[LedBit(nVirtKey)];
    }

    // While the bars are brought up to date the three lock panes ask in turn: the server is asked
    // once for all of them.
    void BeginPass() { m_inPass = true; }
    void EndPass() {
        m_inPass = false;
        m_passLeds.reset();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key event reaches the window first and then each widget from the focus up; the
            // window's delivery is counted, once per press.
            if (!key->isAutoRepeat() && watched->isWindowType()) {
                switch (key->key()) {
                case Qt::Key_CapsLock:
                    Toggle(VK_CAPITAL);
                    break;
                case Qt::Key_NumLock:
                    Toggle(VK_NUMLOCK);
                    break;
                case Qt::Key_ScrollLock:
                    Toggle(VK_SCROLL);
                    break;
                default:
                    break;
                }
            }
        }
        return false;
    }

private:
    void Toggle(int nVirtKey) { m_recorded[LedBit(nVirtKey)] = !m_recorded[LedBit(nVirtKey)]; }
    bool m_recorded[3] = {false, false, false};
    bool m_inPass = false;
    std::optional<std::uint32_t> m_passLeds;
};

WindowSystem::WindowSystem() : m_lockKeys(std::make_unique<LockKeys>()), m_windowPeers(MakeQtWindowPeers()) {
    g_instance = this;
    // Qt's file dialog keeps its history in a settings file of Qt's own in the user's folders;
    // the program remembers only what its profile holds, so Qt's user settings go nowhere.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    pixmora::SetWindowDriver(this);
    pixmora::SetWindowPeers(m_windowPeers.get());
    static QtEventLoop loop;
    AfxSetEventLoop(&loop);
    qApp->installEventFilter(m_lockKeys.get());
    pixmora::SetKeyToggleSource([this](int nVirtKey) { return IsLockOn(nVirtKey); });
    pixmora::SetWaitCursorDisplay([](bool busy) {
        if (busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    });
    // The system tells the top-level windows of every change of the system palette, naming the
    // window that caused it.
    pixmora::SetSystemPaletteChangedHandler([](HDC hdc) {
        if (CWnd* pMainWnd = AfxGetMainWnd(); pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr) {
            pMainWnd->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(WindowFromDC(hdc)), 0);
        }
    });
    // Bars and titles are brought up to date once each time the event loop runs out of work; a
    // recent-file change waiting to be written follows once no window awaits its first frame.
    m_idleConnection = QObject::connect(QAbstractEventDispatcher::instance(),
                                        &QAbstractEventDispatcher::aboutToBlock, [this] {
                                            CWinApp* pApp = AfxGetApp();
                                            if (pApp == nullptr || m_inIdle) {
                                                return;
                                            }
                                            m_inIdle = true;
                                            m_lockKeys->BeginPass();
                                            // Nothing may leave into the event loop; an update
                                            // that failed is tried again on the next pass.
                                            try {
                                                if (pApp->OnIdle(0) && !HoldsIdleWrite())
                                                    pApp->OnIdle(1);
                                            } catch (...) {
                                                AfxHandleCurrentException(FALSE);
                                            }
                                            m_lockKeys->EndPass();
                                            m_inIdle = false;
                                        });
}

bool WindowSystem::HoldsIdleWrite() {
    if (!AwaitsFirstFrame() || (m_idleWriteHeld.isValid() && m_idleWriteHeld.hasExpired(kFirstFrameWait))) {
        m_idleWriteHeld.invalidate();
        return false;
    }
    if (!m_idleWriteHeld.isValid()) {
        m_idleWriteHeld.start();
        // Wakes the event loop for the next idle round, should nothing else happen meanwhile.
        QTimer::singleShot(kFirstFrameWait, qApp, [] {});
    }
    return true;
}

WindowSystem::~WindowSystem() {
    QObject::disconnect(m_idleConnection);
    pixmora::SetSystemPaletteChangedHandler({});
    pixmora::SetWaitCursorDisplay({});
    pixmora::SetKeyToggleSource({});
    AfxSetEventLoop(nullptr);
    pixmora::SetWindowPeers(nullptr);
    pixmora::SetWindowDriver(nullptr);
    g_instance = nullptr;
}

WindowSystem* WindowSystem::Instance() {
    return g_instance;
}

void WindowSystem::AdoptNext(QWidget* widget, QWidget* host) {
    m_pendingWidget = widget;
    m_pendingHost = host != nullptr ? host : widget;
}

void WindowSystem::CancelAdoption(QWidget* widget) {
    if (widget != nullptr && m_pendingWidget == widget) {
        m_pendingWidget = nullptr;
        m_pendingHost = nullptr;
        widget->deleteLater();
    }
}

QWidget* WindowSystem::Widget(HWND hWnd) const {
    auto it = m_peers.find(hWnd);
    return it != m_peers.end() ? it->second.widget.data() : nullptr;
}

QWidget* WindowSystem::Host(HWND hWnd) const {
    auto it = m_peers.find(hWnd);
    return it != m_peers.end() ? it->second.host.data() : nullptr;
}

HWND WindowSystem::Handle(const QWidget* widget) const {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        for (const auto& [hWnd, peer] : m_peers) {
            if (peer.widget == w) {
                return hWnd;
            }
        }
    }
    return nullptr;
}

bool WindowSystem::IsLockOn(int nVirtKey) const {
    return m_lockKeys->IsOn(nVirtKey);
}

void WindowSystem::WindowCreated(HWND hWnd, const CREATESTRUCT& cs) {
    Peer peer;
    if (m_pendingWidget != nullptr) {
        peer.widget = m_pendingWidget;
        peer.host = m_pendingHost;
        m_pendingWidget = nullptr;
        m_pendingHost = nullptr;
    } else {
        // A dialog's form is the dialog driver's, and so are the windows inside it.
        QWidget* parentHost = cs.hwndParent != nullptr ? Host(cs.hwndParent) : nullptr;
        if (pixmora::IsDialogCreation(cs) || (cs.hwndParent != nullptr && parentHost == nullptr)) {
            return;
        }
        // A plain window: a widget in its parent's client area, filling it.
        auto* widget = new QWidget(parentHost);
        if (parentHost != nullptr && parentHost->layout() != nullptr) {
            parentHost->layout()->addWidget(widget);
        }
        widget->hide();
        peer.widget = widget;
        peer.host = widget;
    }
    if (cs.lpszName != nullptr && peer.widget->isWindow()) {
        peer.widget->setWindowTitle(QString::fromUtf8(cs.lpszName));
    }
    m_peers[hWnd] = peer;
    SetPeerWidget(hWnd, peer.widget);
}

void WindowSystem::WindowDestroyed(HWND hWnd) {
    auto it = m_peers.find(hWnd);
    if (it == m_peers.end()) {
        return;
    }
    QPointer<QWidget> widget = it->second.widget;
    m_peers.erase(it);
    SetPeerWidget(hWnd, nullptr);
    if (widget == nullptr) {
        return;
    }
    widget->hide();
    // Taken out of the MDI area at once, so that the window list no longer shows it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget.data());
        sub != nullptr && sub->mdiArea() != nullptr) {
        sub->mdiArea()->removeSubWindow(sub);
    }
    // The widget may be the one whose event is being handled.
    widget->deleteLater();
}

void WindowSystem::ShowWindow(HWND hWnd, int nCmdShow) {
    QWidget* widget = Widget(hWnd);
    if (widget == nullptr) {
        return;
    }
    switch (nCmdShow) {
    case SW_HIDE:
        widget->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        widget->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        widget->showMaximized();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (widget->isWindow() || qobject_cast<QMdiSubWindow*>(widget) != nullptr) {
            widget->showNormal();
        } else {
            widget->show();
        }
        break;
    default:
        widget->show();
        break;
    }
}

void WindowSystem::WindowTextChanged(HWND hWnd, LPCTSTR lpszText) {
    if (QWidget* widget = Widget(hWnd)) {
        widget->setWindowTitle(QString::fromUtf8(lpszText));
    }
}

// A scroll area's client area is its viewport, whose rectangles are in device pixels.
void WindowSystem::InvalidateRect(HWND hWnd, const RECT* lpRect, bool) {
    QWidget* widget = Widget(hWnd);
    if (widget == nullptr) {
        return;
    }
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        widget = area->viewport();
    }
    if (lpRect == nullptr) {
        widget->update();
    } else {
        const double ratio = widget->devicePixelRatioF();
        const QRectF rect(QPointF(lpRect->left / ratio, lpRect->top / ratio),
                          QPointF(lpRect->right / ratio, lpRect->bottom / ratio));
        widget->update(rect.toAlignedRect());
    }
}

void WindowSystem::UpdateWindow(HWND hWnd) {
    QWidget* widget = Widget(hWnd);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        widget = area->viewport();
    }
    // Only what is marked is painted: the window's pending updates are delivered now.
    if (widget != nullptr && widget->isVisible()) {
        QCoreApplication::sendPostedEvents(widget->window(), QEvent::UpdateRequest);
    }
}

void WindowSystem::MessagesPosted() {
    if (m_dispatchQueued) {
        return;
    }
    m_dispatchQueued = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (g_instance != nullptr) {
                g_instance->m_dispatchQueued = false;
            }
            pixmora::DispatchPostedMessages();
        },
        Qt::QueuedConnection);
}
