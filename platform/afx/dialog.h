// The framework's modal dialog, built from a dialog template of the program's resources. DoModal
// makes the window and its form, runs OnInitDialog (which by default fills the controls from the
// fields, UpdateData(FALSE)) and waits: OK and Enter (OK is the default button) run OnOK, which
// reads the controls back (UpdateData(TRUE)) and ends with IDOK; Esc and the close box run
// OnCancel, which ends with IDCANCEL.
#pragma once

#include "platform/afx/data_exchange.h"
#include "platform/afx/wnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    // pParentWnd owns the dialog; NULL makes the main window its owner.
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // IDOK or IDCANCEL (or what EndDialog was given); -1 when the dialog cannot be made.
    virtual int DoModal();
    // Runs DoDataExchange; FALSE when reading a control failed (the user has been told).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    // A dialog closes (WM_CLOSE: the close box) as Esc does.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate; // the template's id
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
};
