// Dialog data exchange: a dialog's DoDataExchange lists its fields with the controls that show
// them, and UpdateData runs it one way (fields into controls) or the other (controls back into
// fields, checking what was typed).
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // Ends the exchange after the user was told what is wrong (throws CUserException).
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate; // TRUE: controls into fields
    CWnd* m_pDlgWnd;
};

// The field as signed decimal text without separators; reading text that is not a whole number in
// the range of int tells the user and fails the exchange.
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// The text unchanged.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
