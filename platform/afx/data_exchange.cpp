/*
 * Moves one field between a dialog and its control, in the direction m_bSaveAndValidate gives. A
 * rejected number is reported first and then thrown out of the exchange by Fail, so the fields
 * listed after it are not read.
 */
#include "platform/afx/data_exchange.h"

#include "platform/afx/exceptions.h"
#include "platform/afx/message_box.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// A whole number in the range of int, with blanks allowed around it.
bool ParseInt(const std::string& text, int& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    // Empty text leaves end at begin; the int limits matter where long is wider than int.
    if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) {
        return false;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    // Only blanks may follow the digits: "42 " gives 42, while "42x" is refused and value keeps
    // its old number.
    if (*end != '\0') {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

std::string ControlText(CDataExchange* pDX, int nIDC) {
    std::string text;
    ::GetDlgItemText(pDX->m_pDlgWnd->m_hWnd, nIDC, text);
    return text;
}

} // namespace

void CDataExchange::Fail() {
    AfxThrowUserException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    HWND hDlg = pDX->m_pDlgWnd->m_hWnd;
    if (!pDX->m_bSaveAndValidate) {
        ::SetDlgItemText(hDlg, nIDC, std::to_string(value).c_str());
        return;
    }
    if (!ParseInt(ControlText(pDX, nIDC), value)) {
        AfxMessageBox("Please enter a whole number.", MB_OK, 0);
        pDX->Fail();
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hDlg = pDX->m_pDlgWnd->m_hWnd;
    if (!pDX->m_bSaveAndValidate) {
        ::SetDlgItemText(hDlg, nIDC, value);
        return;
    }
    value = ControlText(pDX, nIDC);
}
