/*
 * A modal dialog is run here from template to result. DoModal creates the window, builds the form
 * in it, sends WM_INITDIALOG so that OnInitDialog can fill the controls, and then waits in
 * RunModalDialog until EndDialog supplies the result. UpdateData carries values both ways through
 * DoDataExchange and turns a failed exchange into FALSE. ModalSession cleans up on each way out
 * once the window exists.
 */
#include "platform/afx/dialog.h"

#include "platform/afx/exceptions.h"
#include "platform/afx/message_box.h"
#include "platform/afx/resource_handle.h"

namespace {

// Takes the dialog's form and window down however DoModal leaves.
class ModalSession {
public:
    explicit ModalSession(CWnd* pDlg) : m_pDlg(pDlg) {}
    ~ModalSession() {
        // The form goes first because it is found by the window's handle, which DestroyWindow
        // ends.
        pixmora::DestroyDialogForm(m_pDlg->m_hWnd);
        m_pDlg->DestroyWindow();
    }
    // A copy would take the same dialog down twice.
    ModalSession(const ModalSession&) = delete;
    ModalSession& operator=(const ModalSession&) = delete;

private:
    CWnd* m_pDlg;
};

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {
}

int CDialog::DoModal() {
    HINSTANCE hInstance = AfxGetResourceHandle();
    const pixmora::DialogTemplate* dialog = pixmora::LoadDialogTemplate(hInstance, m_nIDTemplate);
    // A window that already exists means the dialog is running, and one object cannot run twice at
    // once.
    if (dialog == nullptr || m_hWnd != nullptr) {
        return -1;
    }
    CWnd* pOwner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetModalOwner();
    // The owner is not the window's parent: a dialog is a top-level window of its own.
    if (!CreateEx(0, dialog->caption, dialog->style & ~static_cast<DWORD>(WS_VISIBLE), dialog->x, dialog->y,
                  dialog->cx, dialog->cy, nullptr, 0, pixmora::DialogCreateParam())) {
        return -1;
    }
    ModalSession session(this);
    if (!pixmora::CreateDialogForm(m_hWnd, hInstance, m_nIDTemplate,
                                   pOwner != nullptr ? pOwner->m_hWnd : nullptr)) {
        return -1;
    }
    // The form must exist by now, because OnInitDialog writes into its controls. What OnInitDialog
    // returns is not used here.
    SendMessage(WM_INITDIALOG);
    return pixmora::RunModalDialog(m_hWnd);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        // CDataExchange::Fail throws this by pointer, so it must be released here. Other
        // exceptions pass through, and fields read before the failing one keep their new values.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
    // An override that does not call this version must fill the controls itself.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {
}

void CDialog::OnOK() {
    // When a control is refused the dialog stays open so the user can correct it.
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // Closing goes through the command so that an overridden OnCancel still runs. The base
        // class is not called, since default handling of WM_CLOSE would destroy the window while
        // DoModal is still waiting.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}
