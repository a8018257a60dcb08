// The one place where tests answer modal user interface in-process: while a hook is set, every
// message box and every modal dialog asks it instead of waiting for a user. Production never sets
// it. A dialog is built in full before its question is asked, so the hook may read and change its
// controls (GetDlgItemText, SetDlgItemText) before it answers.
#pragma once

#include "platform/win32/printer_setup.h"
#include "platform/win32/window.h"

#include <functional>
#include <string>
#include <vector>

namespace pixmora {

// FileOpen and FileSaveAs are the file dialogs: the hook answers IDOK with the chosen path in
// *pFileName (which holds the name proposed), or IDCANCEL. Print and PrintSetup are the print and
// print-setup dialogs; PrintPreview is the preview window, whose answers are its commands.
// SelectWindow is the list of an MDI frame's windows that its Window menu's More Windows opens.
enum class ModalKind {
    MessageBox,
    Dialog,
    FileOpen,
    FileSaveAs,
    Print,
    PrintSetup,
    PrintPreview,
    SelectWindow
};

struct ModalQuestion {
    ModalKind kind;
    HWND hOwner;     // the window the box or dialog belongs to; NULL for none
    HWND hDlg;       // the dialog's window; NULL for message boxes
    UINT templateId; // the dialog template; 0 for message boxes
    std::string caption;
    std::string text; // the message; empty for dialogs
    UINT style;       // MB_ buttons and icon of a message box; the template's style for a dialog
    std::string* pFileName = nullptr; // the file dialogs' name, in and out; NULL for the others
    // Print and PrintSetup: the choice the dialog shows, which the hook may change before it answers
    // IDOK (IDCANCEL cancels and keeps the old choice); valid only while the hook runs. NULL for
    // every other question.
    PrinterSetup* printer = nullptr;
    // SelectWindow: the names listed, and the index of the one chosen, which holds the active
    // window's and which the hook sets before it answers IDOK; valid only while the hook runs.
    // NULL for every other question.
    const std::vector<std::string>* pItems = nullptr;
    int* pSelection = nullptr;
};

// Returns what the user would have chosen: a message box's button (IDOK, IDCANCEL, IDYES, IDNO),
// or for a dialog the id of the button pressed, which is then handled as a click on it (IDCANCEL
// stands for Esc and the close box). A dialog that is still open afterwards asks again. The print
// preview (hDlg its window) is answered with its command ids, asking again until it is closed.
using ModalHook = std::function<int(const ModalQuestion& question)>;

// An empty hook removes it.
void SetModalHook(ModalHook hook);
// Asks the hook; FALSE when none is set.
BOOL AskModalHook(const ModalQuestion& question, int* pAnswer);

} // namespace pixmora
