// The window-system side of a frame: the main window with its one menu bar, or an MDI child
// window, and the client widget where the frame's plain child windows go. It reports key presses
// and changes of the active child to the framework, which decides what they do, and shows the
// menus and menu lists the framework gives it. Private to platform/qt and its tests.
#pragma once

#include "platform/afx/frame_peer.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu_text.h"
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

class QtFrame final : public pixmora::FramePeer {
public:
    QtFrame(CFrameWnd* pOwner, pixmora::FrameKind kind);
    ~QtFrame() override;
    QtFrame(const QtFrame&) = delete;
    QtFrame& operator=(const QtFrame&) = delete;

    // The frame's top widget: the main window or the MDI child window.
    QWidget* Widget() const;
    QMainWindow* MainWindow() const { return m_main; }
    QMdiArea* MdiArea() const { return m_area; }
    QMdiSubWindow* SubWindow() const { return m_sub; }
    QWidget* Client() const { return m_client; }

    void LoadResources(UINT nIDResource) override;
    // Builds the menu's popups on first use.
    void ShowMenu(UINT nIDMenu) override;
    UINT ShownMenu() const override { return m_nIDShownMenu; }
    bool OpenMenuBar() override;
    void OpenSystemMenu() override;
    void AdoptFrameWindow() override;
    void AdoptClientWindow() override;
    bool ShowsCaption(LPCTSTR lpszTitle) const override;
    void DockBar(CControlBar* pBar, DWORD dwEdge) override;

    // A child window's hiding can make another child the active one: the frame follows it.
    void AddChild(pixmora::FramePeer& child) override;
    // A child gets its default size and its cascade place, and is maximised where the active
    // child is.
    void PlaceNewChild(pixmora::FramePeer& child) override;
    // A child's hiding can make another child the active one: the frame follows it, and a
    // maximised child that is going hands its state on to it.
    void ChildHidden(QMdiSubWindow* sub);
    HWND ActiveChild(BOOL* pbMaximized) const override;
    void ActivateChild(pixmora::FramePeer& child) override;
    void ActivateNextChild(bool bPrevious) override;
    void Cascade() override;
    void Tile(UINT nType) override;
    void ArrangeIcons() override;
    bool ChooseWindow(LPCTSTR lpszCaption, const std::vector<std::string>& names, int* pnSelected) override;
    // MDI frames: the children that are neither hidden nor minimised, topmost first.
    QList<QMdiSubWindow*> ShownChildren() const;

private:
    class Filter;
    std::vector<QMenu*> BuildMenu(std::span<const pixmora::MenuItem> popups);
    QMenu* BuildPopup(const pixmora::MenuItem& popup, QWidget* parent);
    void UpdatePopup(QMenu* menu);
    // The items of a list the framework gives (recent files, windows) are marked with a property
    // of their own; they go before `before`, at the end without one.
    void RemoveListItems(QMenu* menu, const char* property);
    void AddListItems(QMenu* menu, const char* property, const std::vector<pixmora::MenuListItem>& items,
                      QAction* before);
    void FillWindowList(QMenu* menu);
    void FillRecentFiles(QMenu* menu);
    // Puts the minimised children in rows along the bottom edge; returns the top of the highest
    // row, the client area's height without icons.
    int LineUpIcons();
    // What a command's WM_COMMAND carries in the high word of wParam: where it came from.
    enum class CommandSource : WORD { Menu = 0, Accelerator = 1 };
    void RunCommand(UINT nID, CommandSource source);
    // Tells the framework of a key press in the frame's windows; true when it took the key.
    bool ReportKey(int key, Qt::KeyboardModifiers modifiers);
    // Tells an MDI frame that its active child may have changed.
    void ReportActiveChild();
    // Whether key presses in this window are the frame's: its main window and its floating bars.
    bool IsFrameWindow(const QObject* window) const;
    void SetUpSystemMenu();

    CMDIChildWnd* ChildOf(QMdiSubWindow* sub) const;
    // The room new and cascaded children are sized and placed in, and the cascade's step: a
    // caption and a frame.
    QSize CascadeArea() const;
    static int CascadeStep(const QMdiSubWindow* sub);

    CFrameWnd* m_pOwner;
    QPointer<QMainWindow> m_main;
    QPointer<QMdiArea> m_area;
    QPointer<QMdiSubWindow> m_sub;
    QPointer<QWidget> m_client;
    std::unique_ptr<Filter> m_filter;
    std::map<UINT, std::vector<QMenu*>> m_menus;
    UINT m_nIDShownMenu = 0;
    std::optional<QPoint> m_lastPlaced;
};

// The frame's peer on Qt; NULL before the frame has one and where no window system made it.
QtFrame* QtFrameOf(const CFrameWnd* pFrame);
