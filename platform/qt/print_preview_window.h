// The print preview on the screen: a main window of its own with the preview's commands on a
// toolbar (in rows where the screen is narrow), the page or pages in a scrolling area, and the commands'
// prompts in a status bar. Its actions send their commands to the preview's window; it redraws after each.
// Private to platform/qt and its tests.
#pragma once

#include "platform/afx/print_preview.h"

#include <QMainWindow>

#include <map>

class QAction;
class QLabel;
class QScrollArea;

class PreviewWindow final : public QMainWindow {
public:
    explicit PreviewWindow(CPreviewWnd& preview, QWidget* parent = nullptr);

    // The action of a preview command (AFX_ID_PREVIEW_...); NULL for another id.
    QAction* Action(UINT nID) const;
    // What is shown: the pages side by side on a grey desk.
    QLabel* Pages() const { return m_pages; }
    // Brings the actions and the pages up to date with the preview.
    void Refresh();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Send(UINT nID);

    CPreviewWnd& m_preview;
    std::map<UINT, QAction*> m_actions;
    QScrollArea* m_scroll;
    QLabel* m_pages;
};
