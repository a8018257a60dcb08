// The seam between dialogs and message boxes and the window system that shows them. The window
// system installs one driver at start-up; the dialog functions of dialog.h call it.
#pragma once

#include "platform/win32/dialog.h"

#include <string>
#include <string_view>

namespace pixmora {

class DialogDriver {
public:
    virtual ~DialogDriver() = default;

    // Builds the hidden form of hDlg: its caption, frame, font and every control of the template,
    // owned by hWndOwner. FALSE when it cannot.
    virtual bool CreateForm(HWND hDlg, HINSTANCE hInstance, const DialogTemplate& dialog, HWND hWndOwner) = 0;
    virtual void DestroyForm(HWND hDlg) = 0;
    // Shows the form modally and returns once EndModal has been called for it.
    virtual void RunModal(HWND hDlg) = 0;
    virtual void EndModal(HWND hDlg) = 0;
    virtual bool GetItemText(HWND hDlg, int nID, std::string& text) = 0;
    virtual bool SetItemText(HWND hDlg, int nID, std::string_view text) = 0;
    // See MessageBox in dialog.h.
    virtual int MessageBox(HWND hWndOwner, std::string_view text, std::string_view caption, UINT uType) = 0;
};

// Not owned; NULL removes the driver.
void SetDialogDriver(DialogDriver* pDriver);

} // namespace pixmora
