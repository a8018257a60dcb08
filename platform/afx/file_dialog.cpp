/*
 * Asks for a file name, first through the modal hook and, if that does not answer, through the
 * installed driver. Both work on a local copy of the proposed name, so the caller's string changes
 * only on success.
 */
#include "platform/afx/file_dialog.h"

#include "platform/afx/win_app.h"
#include "platform/win32/dialog.h"
#include "platform/win32/modal_hook.h"

namespace {

pixmora::FileDialogDriver* g_pDriver = nullptr;

} // namespace

void AfxSetFileDialogDriver(pixmora::FileDialogDriver* pDriver) {
    g_pDriver = pDriver;
}

BOOL AfxPromptFileName(CString& rFileName, BOOL bOpenFileDialog) {
    CWnd* pMainWnd = AfxGetMainWnd();
    const HWND hOwner = pMainWnd != nullptr ? pMainWnd->m_hWnd : nullptr;
    const char* caption = bOpenFileDialog ? "Open" : "Save As";
    std::string name(static_cast<LPCTSTR>(rFileName));
    pixmora::ModalQuestion question{bOpenFileDialog ? pixmora::ModalKind::FileOpen
                                                    : pixmora::ModalKind::FileSaveAs,
                                    hOwner,
                                    nullptr,
                                    0,
                                    caption,
                                    "",
                                    0,
                                    &name};
    bool chosen = false;
    // A true return means the hook has answered and the driver is not asked; the IDCANCEL start
    // value makes an answer left untouched a cancel.
    if (int answer = IDCANCEL; pixmora::AskModalHook(question, &answer)) {
        chosen = answer == IDOK;
    } else {
        chosen = g_pDriver != nullptr && g_pDriver->ShowFileDialog(hOwner, caption, bOpenFileDialog, name);
    }
    // An empty name counts as cancelled, even after OK.
    if (!chosen || name.empty()) {
        return FALSE;
    }
    rFileName = CString(name);
    return TRUE;
}
