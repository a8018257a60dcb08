// Dialog boxes and message boxes. A dialog is a window of the window table whose form on the
// screen (its controls, their texts, the modal loop) is made by the dialog driver from a dialog
// template; its controls are known by their ids. Without a driver no form can be made, so a
// dialog cannot run and a message box answers 0, unless the modal hook answers (modal_hook.h).
#pragma once

#include "platform/win32/dialog_ids.h"
#include "platform/win32/resources.h"
#include "platform/win32/window.h"

#include <string>

// Sent once the form exists, before the dialog shows; the answer is not used.
constexpr UINT WM_INITDIALOG = 0x0110;
// A push button was pressed: WM_COMMAND with the button's id and this code in the high word.
constexpr WORD BN_CLICKED = 0;

// Message boxes: the buttons, then the icon.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;

// Shows lpText (its line breaks kept) under lpCaption ("Error" when NULL) with the buttons and
// icon of uType, modal and owned by hWnd, and returns the button chosen (IDOK, IDCANCEL, IDYES,
// IDNO); the first button is the default one, and Esc chooses Cancel, No on a Yes/No box, or OK on
// an OK box. 0 when no box could be shown.
int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType);

namespace pixmora {

// The window of a dialog is made with this as CREATESTRUCT::lpCreateParams. Its form is the
// dialog driver's, so the window driver makes nothing on the screen for such a window.
LPVOID DialogCreateParam();
inline bool IsDialogCreation(const CREATESTRUCT& cs) {
    return cs.lpCreateParams == DialogCreateParam();
}

// Makes the form of dialog window hDlg from template `templateId` of hInstance, hidden, owned by
// hWndOwner (NULL for none). FALSE when there is no template or no driver.
BOOL CreateDialogForm(HWND hDlg, HINSTANCE hInstance, UINT templateId, HWND hWndOwner);
// Removes the form; the window itself stays.
void DestroyDialogForm(HWND hDlg);
// Shows the form and waits until EndDialog, returning its result (at once when EndDialog came
// first). With the modal hook set, asks it instead of waiting, as long as the dialog stays open.
// -1 for a window without a form.
int RunModalDialog(HWND hDlg);

} // namespace pixmora

// Ends the modal wait of RunModalDialog with nResult.
BOOL EndDialog(HWND hDlg, int nResult);

// The text of control nID; FALSE when the dialog has no such control.
BOOL GetDlgItemText(HWND hDlg, int nID, std::string& text);
BOOL SetDlgItemText(HWND hDlg, int nID, LPCTSTR lpString);
