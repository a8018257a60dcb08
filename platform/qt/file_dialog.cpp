/*
 * Asks the user for the name of a file to open or to save. The question goes first to the modal
 * hook, and the Qt file dialog appears only when the hook does not answer. Either way the caller's
 * string changes only together with a TRUE result.
 */
#include "platform/afx/file_dialog.h"

#include "platform/afx/win_app.h"
#include "platform/qt/peer_widgets.h"
#include "platform/win32/dialog.h"
#include "platform/win32/modal_hook.h"

#include <QFileDialog>
#include <QScreen>

#include <string>

BOOL AfxPromptFileName(CString& rFileName, BOOL bOpenFileDialog) {
    CWnd* pMainWnd = AfxGetMainWnd();
    const HWND hOwner = pMainWnd != nullptr ? pMainWnd->m_hWnd : nullptr;
    const char* caption = bOpenFileDialog ? "Open" : "Save As";
    // A copy that the hook can edit through the question's pointer, while the caller's name stays
    // as it was on cancel.
    std::string name(static_cast<LPCTSTR>(rFileName));
    ModalQuestion question{bOpenFileDialog ? ModalKind::FileOpen : ModalKind::FileSaveAs,
                           hOwner,
                           nullptr,
                           0,
                           caption,
                           "",
                           0,
                           &name};
    // The answer starts as IDCANCEL, so a hook that takes the question without setting it cancels.
    if (int answer = IDCANCEL; AskModalHook(question, &answer)) {
        if (answer != IDOK || name.empty()) {
            return FALSE;
        }
        rFileName = CString(name);
        return TRUE;
    }
    // One filter for every file; no default suffix, so a name is taken as typed. On a scaled
    // screen the dialog's own size may exceed the screen: it starts within the available room.
    QFileDialog dialog(PeerWidget(hOwner), QString::fromUtf8(caption), QString::fromStdString(name),
                       QStringLiteral("All Files (*)"));
    dialog.setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (const QScreen* screen = dialog.screen()) {
        // At most nine tenths of the available area: 900 × 720 on 1000 × 800.
        dialog.resize(dialog.sizeHint().boundedTo(screen->availableGeometry().size() * 9 / 10));
    }
    // value(0) yields an empty string for an empty list, which then counts as a cancel.
    const QString chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    if (chosen.isEmpty()) {
        return FALSE;
    }
    rFileName = CString(chosen.toStdString());
    return TRUE;
}
