// The framework's message box, and the window that modal user interface without an owner of its
// own belongs to (the application's main window).
#pragma once

#include "platform/win32/dialog.h"

class CWnd;

// Shows lpszText under the application's title (string AFX_IDS_APP_TITLE) with the buttons of
// nType, owned by the main window, and returns the button chosen. Without an icon in nType, OK
// boxes show the exclamation mark and Yes/No/Cancel boxes the question mark. nIDHelp is not used: the
// program has no help.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);

// The application tells the framework where its main window is; until then modal user interface
// has no owner.
using AfxMainWndSource = CWnd* (*)();
void AfxSetModalOwnerSource(AfxMainWndSource pfnMainWnd);
// The main window, NULL when there is none.
CWnd* AfxGetModalOwner();
