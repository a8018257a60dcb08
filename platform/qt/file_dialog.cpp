#include "platform/afx/file_dialog.h"

#include "platform/afx/win_app.h"
#include "platform/qt/peer_widgets.h"
#include "platform/win32/dialog.h"
#include "platform/win32/modal_hook.h"

#include <QFileDialog>

#include <string>

BOOL AfxPromptFileName(CString& rFileName, BOOL bOpenFileDialog) {
    CWnd* pMainWnd = AfxGetMainWnd();
    const HWND hOwner = pMainWnd != nullptr ? pMainWnd->m_hWnd : nullptr;
    const char* caption = bOpenFileDialog ? "Open" : "Save As";
    std::string name(static_cast<LPCTSTR>(rFileName));
    ModalQuestion question{bOpenFileDialog ? ModalKind::FileOpen : ModalKind::FileSaveAs,
                           hOwner,
                           nullptr,
                           0,
                           caption,
                           "",
                           0,
                           &name};
    if (int answer = IDCANCEL; AskModalHook(question, &answer)) {
        if (answer != IDOK || name.empty()) {
            return FALSE;
        }
        rFileName = CString(name);
        return TRUE;
    }
    // One filter for every file; no default suffix, so a name is taken as typed.
    const QString filter = QStringLiteral("All Files (*)");
    QWidget* owner = PeerWidget(hOwner);
    const QString chosen = bOpenFileDialog
                               ? QFileDialog::getOpenFileName(owner, QString::fromUtf8(caption),
                                                              QString::fromStdString(name), filter)
                               : QFileDialog::getSaveFileName(owner, QString::fromUtf8(caption),
                                                              QString::fromStdString(name), filter);
    if (chosen.isEmpty()) {
        return FALSE;
    }
    rFileName = CString(chosen.toStdString());
    return TRUE;
}
