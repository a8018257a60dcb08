/*
 * Keeps a table from dialog windows to their state and leaves the work on the screen to the
 * installed driver. CreateDialogForm adds the entry that running, ending and the item texts depend
 * on. RunModalDialog takes answers from the modal hook first and then waits in the driver's loop,
 * while EndDialog leaves the result in the shared entry. Handlers that run meanwhile may remove
 * the form, so the entry is looked up again after each call that can reach them.
 */
#include "platform/win32/dialog.h"

#include "platform/win32/dialog_driver.h"
#include "platform/win32/modal_hook.h"

#include <unordered_map>

namespace {

// The first four fields are kept from creation to describe the dialog to the modal hook; the
// others are how EndDialog and RunModalDialog talk to each other.
struct DialogState {
    UINT templateId;
    HWND owner;
    std::string caption;
    DWORD style;
    bool ended = false;
    int result = 0;
    bool waiting = false; // the driver's modal loop runs
};

struct Dialogs {
    std::unordered_map<HWND, DialogState> forms;
    pixmora::DialogDriver* driver = nullptr;
};

Dialogs& State() {
    static Dialogs dialogs;
    return dialogs;
}

// The pointer survives the adding of other forms, but not the erasing of this one.
DialogState* FindForm(HWND hDlg) {
    auto it = State().forms.find(hDlg);
    return it != State().forms.end() ? &it->second : nullptr;
}

} // namespace

LPVOID pixmora::DialogCreateParam() {
    // Only the address counts: no other live object shares it, so another creation parameter
    // cannot be mistaken for it.
    static const char mark = 0;
    return const_cast<char*>(&mark);
}

void pixmora::SetDialogDriver(pixmora::DialogDriver* pDriver) {
    State().driver = pDriver;
}

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType) {
    const std::string text = lpText != nullptr ? lpText : "";
    const std::string caption = lpCaption != nullptr ? lpCaption : "Error";
    int answer = 0;
    if (pixmora::AskModalHook({pixmora::ModalKind::MessageBox, hWnd, nullptr, 0, caption, text, uType},
                              &answer)) {
        return answer;
    }
    pixmora::DialogDriver* driver = State().driver;
    return driver != nullptr ? driver->MessageBox(hWnd, text, caption, uType) : 0;
}

BOOL pixmora::CreateDialogForm(HWND hDlg, HINSTANCE hInstance, UINT templateId, HWND hWndOwner) {
    Dialogs& state = State();
    const pixmora::DialogTemplate* dialog = pixmora::LoadDialogTemplate(hInstance, templateId);
    if (dialog == nullptr || state.driver == nullptr || !IsWindow(hDlg) || state.forms.contains(hDlg)) {
        return FALSE;
    }
    if (!state.driver->CreateForm(hDlg, hInstance, *dialog, hWndOwner)) {
        return FALSE;
    }
    // Entered only once the driver has built the form, so a failure leaves no entry behind.
    state.forms.emplace(hDlg, DialogState{templateId, hWndOwner, dialog->caption, dialog->style});
    return TRUE;
}

void pixmora::DestroyDialogForm(HWND hDlg) {
    Dialogs& state = State();
    // The entry goes first, so a repeated call finds nothing and the driver destroys each form
    // once.
    if (state.forms.erase(hDlg) != 0 && state.driver != nullptr) {
        state.driver->DestroyForm(hDlg);
    }
}

int pixmora::RunModalDialog(HWND hDlg) {
    DialogState* form = FindForm(hDlg);
    if (form == nullptr) {
        return -1;
    }
    const pixmora::ModalQuestion question{
        pixmora::ModalKind::Dialog, form->owner, hDlg, form->templateId, form->caption, {}, form->style};
    int answer = 0;
    // The hook stands for the user: each answer is a button pressed, until one ends the dialog.
    while ((form = FindForm(hDlg)) != nullptr && !form->ended && pixmora::AskModalHook(question, &answer)) {
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(answer), BN_CLICKED), 0);
    }
    // The loop above ends when the hook gives no answer, the dialog has ended or the form is gone;
    // only a dialog still open goes on to wait.
    form = FindForm(hDlg);
    if (form != nullptr && !form->ended && State().driver != nullptr) {
        form->waiting = true;
        State().driver->RunModal(hDlg);
        form = FindForm(hDlg);
        if (form != nullptr) {
            form->waiting = false;
        }
    }
    // A form destroyed during the run gives -1, even if EndDialog had already set a result.
    if (form == nullptr) {
        return -1;
    }
    return form->result;
}

BOOL EndDialog(HWND hDlg, int nResult) {
    DialogState* form = FindForm(hDlg);
    if (form == nullptr) {
        return FALSE;
    }
    form->ended = true;
    form->result = nResult;
    // Before the wait, or while the hook answers, recording the result is enough, since
    // RunModalDialog checks `ended`; the driver is told only when its loop runs.
    if (form->waiting && State().driver != nullptr) {
        State().driver->EndModal(hDlg);
    }
    return TRUE;
}

BOOL GetDlgItemText(HWND hDlg, int nID, std::string& text) {
    pixmora::DialogDriver* driver = State().driver;
    return FindForm(hDlg) != nullptr && driver != nullptr && driver->GetItemText(hDlg, nID, text) ? TRUE
                                                                                                  : FALSE;
}

BOOL SetDlgItemText(HWND hDlg, int nID, LPCTSTR lpString) {
    pixmora::DialogDriver* driver = State().driver;
    return FindForm(hDlg) != nullptr && driver != nullptr &&
                   driver->SetItemText(hDlg, nID, lpString != nullptr ? lpString : "")
               ? TRUE
               : FALSE;
}
