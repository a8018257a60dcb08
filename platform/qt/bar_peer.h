// The window-system side of a control bar: a QToolBar docked in its frame's main window, or the
// main window's QStatusBar with one label per pane. Private to platform/qt and its tests.
#pragma once

#include "platform/afx/control_bars.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

#include <memory>
#include <vector>

class QtBar {
public:
    QtBar();
    ~QtBar();
    QtBar(const QtBar&) = delete;
    QtBar& operator=(const QtBar&) = delete;

    QWidget* Widget() const;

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

// The toolbar of a bar; NULL for other bars and for NULL.
QToolBar* ToolBarOf(CControlBar* pBar);
