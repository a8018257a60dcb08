// A menu item's or a toolbar button's user interface while its update handler runs: its QAction.
// Private to platform/qt.
#pragma once

#include "platform/afx/cmd_ui.h"

#include <QAction>

class CActionCmdUI : public CCmdUI {
public:
    // A button shows its glyph: only a menu item takes the text an update handler sets.
    CActionCmdUI(QAction* action, bool bTakesText) : m_action(action), m_bTakesText(bTakesText) {}

protected:
    void OnEnable(BOOL bOn) override { m_action->setEnabled(bOn != FALSE); }
    void OnSetCheck(int nCheck) override {
        m_action->setCheckable(true);
        m_action->setChecked(nCheck != 0);
    }
    void OnSetText(LPCTSTR lpszText) override {
        if (m_bTakesText) {
            m_action->setText(QString::fromUtf8(lpszText));
        }
    }

private:
    QAction* m_action;
    bool m_bTakesText;
};
