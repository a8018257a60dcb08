// The window-system side of a control bar: a QToolBar docked in its frame's main window, or the
// main window's QStatusBar with one label per pane. Private to platform/qt and its tests.
#pragma once

#include "platform/afx/bar_peer.h"
#include "platform/afx/control_bars.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include <memory>
#include <vector>

class QtBar final : public pixmora::BarPeer {
public:
    QtBar();
    ~QtBar() override;
    QtBar(const QtBar&) = delete;
    QtBar& operator=(const QtBar&) = delete;

    QWidget* Widget() const;

    void AdoptBarWindow() override;
    bool IsShown() const override;
    void SetDocking(DWORD dwDockStyle, DWORD dwAllowedEdges) override;
    bool SetButtons(const pixmora::ToolBarLayout& layout, const pixmora::BitmapResource& bitmap) override;
    void UpdateButtons(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void SetPanes(std::span<const UINT> ids) override;
    void SetPaneText(std::size_t nIndex, LPCTSTR lpszText) override;
    CString GetPaneText(std::size_t nIndex) const override;

    CToolBar* pToolBar = nullptr;
    QPointer<QToolBar> toolBar;
    QPointer<QStatusBar> statusBar;
    // Toolbar items left to right, separators included, with their commands (0 for separators).
    std::vector<QPointer<QAction>> actions;
    std::vector<UINT> ids;
    // Status-bar panes left to right.
    std::vector<QPointer<QLabel>> panes;
    // Prompts and tooltips of the toolbar's buttons.
    std::unique_ptr<QObject> hoverFilter;
};

// The bar's peer on Qt; NULL for NULL and where no window system made it.
QtBar* QtBarOf(const CControlBar* pBar);
// The toolbar of a bar; NULL for other bars and for NULL.
QToolBar* ToolBarOf(const CControlBar* pBar);
