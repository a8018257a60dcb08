/*
 * Turns a message request into the system's MessageBox call, with its caption from the string
 * resources and its owner from a function the application installs. That function is asked anew
 * for each box, so the owner is the window of that moment.
 */
#include "platform/afx/message_box.h"

#include "platform/afx/resource_handle.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/wnd.h"

#include <string>

namespace {

AfxMainWndSource g_pfnMainWnd = nullptr;

UINT WithDefaultIcon(UINT nType) {
    if ((nType & MB_ICONMASK) != 0) {
        return nType;
    }
    // MB_YESNO is not singled out: without an icon it gets the exclamation mark too.
    return nType | ((nType & MB_TYPEMASK) == MB_YESNOCANCEL ? MB_ICONQUESTION : MB_ICONEXCLAMATION);
}

} // namespace

void AfxSetModalOwnerSource(AfxMainWndSource pfnMainWnd) {
    g_pfnMainWnd = pfnMainWnd;
}

CWnd* AfxGetModalOwner() {
    return g_pfnMainWnd != nullptr ? g_pfnMainWnd() : nullptr;
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
    const std::string title(pixmora::ResourceString(AFX_IDS_APP_TITLE));
    CWnd* pOwner = AfxGetModalOwner();
    return ::MessageBox(pOwner != nullptr ? pOwner->m_hWnd : nullptr, lpszText, title.c_str(),
                        WithDefaultIcon(nType));
}
