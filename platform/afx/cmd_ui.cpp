/*
 * Forwards a handler's changes to the item's display operations and settles the state of unhandled
 * commands.
 */
#include "platform/afx/cmd_ui.h"

void CCmdUI::Enable(BOOL bOn) {
    // Enable(FALSE) counts as an answer too, so DoUpdate then skips its own check.
    m_bEnableChanged = TRUE;
    OnEnable(bOn);
}

void CCmdUI::SetCheck(int nCheck) {
    OnSetCheck(nCheck);
}

void CCmdUI::SetText(LPCTSTR lpszText) {
    OnSetText(lpszText != nullptr ? lpszText : "");
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    m_bEnableChanged = FALSE;
    const BOOL bUpdated = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        // Passing info makes this a query; the command does not run.
        AFX_CMDHANDLERINFO info{nullptr};
        if (!pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info)) {
            Enable(FALSE);
        }
    }
    return bUpdated;
}
