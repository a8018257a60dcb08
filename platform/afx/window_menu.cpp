/*
 * Lists an MDI frame's child windows as menu items and carries out those items' commands. A
 * numbered item's command is the first ID plus the window's position in MDIGetChildren. Nothing is
 * kept between calls: building, updating and running each fetch the children anew, so an ID means
 * the same window only while their order holds. The command after the numbered ones asks the user
 * to choose among all the windows, through the modal hook if it answers, else through the frame's
 * peer.
 */
#include "platform/afx/window_menu.h"

#include "platform/afx/cmd_ui.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_peer.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu_text.h"
#include "platform/afx/resource_handle.h"
#include "platform/afx/standard_ids.h"
#include "platform/win32/dialog.h"
#include "platform/win32/modal_hook.h"

#include <string>

namespace pixmora {

namespace {

CString WindowName(const CWnd* pWnd) {
    CString name;
    pWnd->GetWindowText(name);
    return name;
}

CString ShownName(const CWnd* pWnd) {
    return ShortenMiddle(WindowName(pWnd), kMenuNameChars);
}

// Asks which window to activate and activates it. The windows are held by handle: one may go
// while the dialog is open.
void SelectWindow(CMDIFrameWnd* pFrame) {
    std::vector<HWND> windows;
    std::vector<std::string> names;
    // Stays 0, the first window, when no child is active.
    int nSelected = 0;
    const CMDIChildWnd* pActive = pFrame->MDIGetActive();
    for (CMDIChildWnd* pChild : pFrame->MDIGetChildren()) {
        if (pChild == pActive) {
            nSelected = static_cast<int>(windows.size());
        }
        // Filled in step with names, so the index chosen there finds its handle here.
        windows.push_back(pChild->m_hWnd);
        names.emplace_back(static_cast<LPCTSTR>(ShownName(pChild)));
    }
    const std::string caption(ResourceString(AFX_IDS_MDISELECTWINDOW));
    ModalQuestion question{ModalKind::SelectWindow, pFrame->m_hWnd, nullptr, 0, caption, "", 0};
    question.pItems = &names;
    question.pSelection = &nSelected;
    bool bChosen = false;
    if (int answer = IDCANCEL; AskModalHook(question, &answer)) {
        bChosen = answer == IDOK;
    } else {
        bChosen = pFrame->Peer()->ChooseWindow(caption.c_str(), names, &nSelected);
    }
    if (bChosen && nSelected >= 0 && static_cast<std::size_t>(nSelected) < windows.size()) {
        // NULL if the chosen window went while the dialog was open; nothing is activated then.
        if (CWnd* pChosen = CWnd::FromHandlePermanent(windows[static_cast<std::size_t>(nSelected)])) {
            pFrame->MDIActivate(pChosen);
        }
    }
}

} // namespace

std::vector<MenuListItem> GetWindowMenuItems(const CMDIFrameWnd* pFrame) {
    std::vector<MenuListItem> items;
    const std::vector<CMDIChildWnd*> children = pFrame->MDIGetChildren();
    for (std::size_t i = 0; i < children.size() && i < kWindowMenuWindows; ++i) {
        CMDIChildWnd* pChild = children[i];
        const CDocument* pDoc = pChild->GetActiveDocument();
        CString tip = pDoc != nullptr ? pDoc->GetPathName() : CString();
        // No document, or one without a path: the tip takes the window's uncut name.
        if (tip.IsEmpty()) {
            tip = WindowName(pChild);
        }
        items.push_back(MenuListItem{AFX_IDM_FIRST_MDICHILD + static_cast<UINT>(i),
                                     NumberedMenuText(static_cast<int>(i) + 1, ShownName(pChild)), tip});
    }
    // Nine windows get no such item; with ten, the tenth is reached only through it.
    if (children.size() > kWindowMenuWindows) {
        items.push_back(MenuListItem{
            AFX_IDM_WINDOW_MORE, CString(std::string(ResourceString(AFX_IDS_MDIMOREWINDOWS))), {}});
    }
    return items;
}

BOOL WindowMenuCmdMsg(CMDIFrameWnd* pFrame, UINT nID, int nCode, void* pExtra,
                      AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID < AFX_IDM_FIRST_MDICHILD || nID > AFX_IDM_WINDOW_MORE) {
        return FALSE;
    }
    const std::vector<CMDIChildWnd*> children = pFrame->MDIGetChildren();
    const bool bMore = nID == AFX_IDM_WINDOW_MORE;
    // Unsigned: the range check above keeps this from wrapping.
    const std::size_t index = nID - AFX_IDM_FIRST_MDICHILD;
    // When one of four windows has closed, the fourth item has index 3 against 3 children and is
    // disabled.
    const bool bOpen = bMore ? children.size() > kWindowMenuWindows : index < children.size();
    if (nCode == CN_UPDATE_COMMAND_UI) {
        if (auto* pCmdUI = static_cast<CCmdUI*>(pExtra)) {
            pCmdUI->Enable(bOpen);
            if (!bMore) {
                // bOpen is tested first because it keeps index within children.
                pCmdUI->SetCheck(bOpen && children[index] == pFrame->MDIGetActive() ? 1 : 0);
            }
        }
        return TRUE;
    }
    if (nCode != CN_COMMAND) {
        return FALSE;
    }
    // The caller only wants to know the handler, so nothing runs.
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = pFrame;
        return TRUE;
    }
    if (bMore && bOpen) {
        SelectWindow(pFrame);
    } else if (bOpen) {
        pFrame->MDIActivate(children[index]);
    }
    // Handled even when the window is gone, so the command is routed no further.
    return TRUE;
}

} // namespace pixmora
