// The user interface of one command (a menu item, a toolbar button, a status-bar pane) while its
// update handler runs. The handler calls Enable, SetCheck or SetText; each kind of item overrides
// the matching On... operation to show it.
#pragma once

#include "platform/afx/cmd_target.h"
#include "platform/afx/cstring.h"

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;
    CCmdUI(const CCmdUI&) = delete;
    CCmdUI& operator=(const CCmdUI&) = delete;

    void Enable(BOOL bOn = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    void SetCheck(int nCheck = 1);
    void SetText(LPCTSTR lpszText);

    // Routes the update through pTarget. When no update handler said whether the command is enabled
    // and bDisableIfNoHndler is TRUE, the command is shown disabled unless some target handles it.
    // TRUE when an update handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    // Whether Enable was called since DoUpdate began.
    BOOL m_bEnableChanged = FALSE;

protected:
    virtual void OnEnable(BOOL bOn) = 0;
    virtual void OnSetCheck(int nCheck) = 0;
    virtual void OnSetText(LPCTSTR lpszText) = 0;
};

// An update that shows nothing: it keeps what the handler left, to decide whether a command may run
// or to show it elsewhere. Enabled, with no text, until the handler says otherwise.
class CProbeCmdUI : public CCmdUI {
public:
    BOOL m_bEnabled = TRUE;
    CString m_strText;

protected:
    void OnEnable(BOOL bOn) override { m_bEnabled = bOn; }
    void OnSetCheck(int) override {}
    void OnSetText(LPCTSTR lpszText) override { m_strText = lpszText; }
};
