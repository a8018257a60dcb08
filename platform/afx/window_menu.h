// The list of document windows that ends an MDI frame's Window menu, as the classic
// multiple-document programs have it: the child windows in the order they were made, the first
// nine numbered &1 to &9, the active one checked, then "&More Windows..." where more are open,
// which opens the Select Window dialog listing them all. A long name loses its middle
// (menu_text.h) so that the menu fits the screen; the tooltip has the document's whole path. The
// items are the MDI frame's commands AFX_IDM_FIRST_MDICHILD to AFX_IDM_WINDOW_MORE, so they route,
// update and run as every other command does. In tests the modal hook answers the dialog
// (ModalKind::SelectWindow); otherwise the frame's peer shows it.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/menu_text.h"

#include <vector>

class CMDIFrameWnd;
struct AFX_CMDHANDLERINFO;

namespace pixmora {

// How many windows the menu lists by number.
constexpr int kWindowMenuWindows = 9;

// The tip of a window's item is its document's path, else the window's whole name.
std::vector<MenuListItem> GetWindowMenuItems(const CMDIFrameWnd* pFrame);

// The list's commands, for the frame's OnCmdMsg: FALSE for any other id. The update enables an
// item while its window is open and checks the active window's.
BOOL WindowMenuCmdMsg(CMDIFrameWnd* pFrame, UINT nID, int nCode, void* pExtra,
                      AFX_CMDHANDLERINFO* pHandlerInfo);

} // namespace pixmora
