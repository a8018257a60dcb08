// The window-system side of a frame: the main window with its one menu bar, or an MDI child
// window, and the client widget where the frame's plain child windows go. Private to platform/qt
// and its tests.
#pragma once

#include "platform/afx/frame_wnd.h"
#include "platform/win32/resources.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QtFrame {
public:
    enum class Kind { Main, MdiMain, MdiChild };
    QtFrame(CFrameWnd* pOwner, Kind kind);
    ~QtFrame();
    QtFrame(const QtFrame&) = delete;
    QtFrame& operator=(const QtFrame&) = delete;

    CFrameWnd* Owner() const { return m_pOwner; }
    Kind GetKind() const { return m_kind; }
    // The frame's top widget: the main window or the MDI child window.
    QWidget* Widget() const;
    QMainWindow* MainWindow() const { return m_main; }
    QMdiArea* MdiArea() const { return m_area; }
    QMdiSubWindow* SubWindow() const { return m_sub; }
    QWidget* Client() const { return m_client; }

    // Resources of the frame's id.
    void LoadResources(UINT nIDResource);
    UINT MenuId() const { return m_nIDMenu; }
    std::span<const ACCEL> Accelerators() const { return m_accels; }

    // Main windows: shows menu nIDMenu in the one menu bar (building its popups on first use).
    void ShowMenu(UINT nIDMenu);
    UINT ShownMenu() const { return m_nIDShownMenu; }
    // MDI frames: makes the frame follow the active child (menu, title, activation notices).
    void SyncActiveChild();
    HWND ActiveChild() const { return m_hActiveChild; }
    // MDI frames: follows the child window's hiding, which can make another child the active one.
    void WatchChild(QMdiSubWindow* sub);
    // MDI frames: gives a child that is about to show for the first time its default size and its
    // cascade place.
    void PlaceNewChild(QMdiSubWindow* sub);
    // MDI frames: the children that are neither hidden nor minimised, topmost first.
    QList<QMdiSubWindow*> ShownChildren() const;

private:
    class Filter;
    std::vector<QMenu*> BuildMenu(std::span<const MenuItem> popups);
    QMenu* BuildPopup(const MenuItem& popup, QWidget* parent);
    void UpdatePopup(QMenu* menu);
    void FillWindowList(QMenu* menu);
    void FillRecentFiles(QMenu* menu);
    void RunCommand(UINT nID, WORD source);
    bool TranslateAccelerator(int key, Qt::KeyboardModifiers modifiers);
    // The keys the window system gives every MDI frame: Ctrl+F4 closes the active child, Ctrl+F6
    // and Ctrl+Shift+F6 go to the next and the previous one; F10 opens the menu bar.
    bool TranslateSystemKey(int key, Qt::KeyboardModifiers modifiers);
    // Whether key presses in this window are the frame's: its main window and its floating bars.
    bool IsFrameWindow(const QObject* window) const;
    void SetUpSystemMenu();

    CFrameWnd* m_pOwner;
    Kind m_kind;
    QPointer<QMainWindow> m_main;
    QPointer<QMdiArea> m_area;
    QPointer<QMdiSubWindow> m_sub;
    QPointer<QWidget> m_client;
    std::unique_ptr<Filter> m_filter;
    UINT m_nIDMenu = 0;
    std::span<const ACCEL> m_accels;
    std::map<UINT, std::vector<QMenu*>> m_menus;
    UINT m_nIDShownMenu = 0;
    HWND m_hActiveChild = nullptr;
    bool m_syncing = false;
    std::optional<QPoint> m_lastPlaced;
};
