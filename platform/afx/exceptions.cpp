/*
 * An exception here travels as a pointer, and whoever catches it reads its text through the
 * virtual GetErrorMessage and ends with Delete, after which the pointer may no longer be used.
 * AfxHandleCurrentException does all of that for code inside a catch block, TakeErrorText for a
 * handler that wants only the text.
 */
#include "platform/afx/exceptions.h"

#include "platform/afx/message_box.h"

#include <algorithm>
#include <cstring>
#include <new>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

namespace {

// Built on first use with automatic deletion off, so Delete leaves it alone and it can be thrown
// again.
CMemoryException& PreallocatedMemoryException() {
    static CMemoryException memoryException(FALSE);
    return memoryException;
}

BOOL CopyMessage(LPCTSTR text, LPTSTR lpszError, UINT nMaxError) {
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    // One place is kept for the terminator: with nMaxError 4, "Out of memory." becomes "Out".
    const size_t length = std::min<size_t>(std::strlen(text), nMaxError - 1);
    std::memcpy(lpszError, text, length);
    lpszError[length] = '\0';
    return TRUE;
}

} // namespace

void CException::Delete() {
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT) const {
    if (lpszError != nullptr && nMaxError > 0)
        lpszError[0] = '\0';
    return FALSE;
}

void CException::ReportError() const {
    char text[256];
    if (!GetErrorMessage(text, sizeof text))
        CopyMessage("The operation could not be completed.", text, sizeof text);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

CString pixmora::TakeErrorText(CException* e) {
    TCHAR text[256];
    e->GetErrorMessage(text, sizeof text);
    // The text is already in the local buffer, since Delete may free e.
    e->Delete();
    return text;
}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT) const {
    return CopyMessage("Out of memory.", lpszError, nMaxError);
}

void AfxThrowMemoryException() {
    throw &PreallocatedMemoryException();
}

void AfxThrowUserException() {
    throw new CUserException;
}

void AfxHandleCurrentException(BOOL bTellUser) {
    try {
        // Throws the current exception again to sort it by type; a type that neither clause names
        // leaves this function.
        throw;
    } catch (CException* e) {
        if (bTellUser && !e->IsKindOf(RUNTIME_CLASS(CUserException)))
            e->ReportError();
        e->Delete();
    } catch (const std::bad_alloc&) {
        if (bTellUser)
            PreallocatedMemoryException().ReportError();
    }
}
