// The framework's exceptions. They are thrown as pointers to heap objects and released by the
// handler with Delete, which knows whether the object may be freed.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/object.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // Frees the exception unless it is one of the framework's preallocated objects.
    void Delete();

    // Fills the buffer with at most nMaxError - 1 characters telling what failed; FALSE (and an
    // empty buffer) where the exception has no text of its own.
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
    // Shows that text, or the framework's general one, in a message box with OK.
    void ReportError() const;

protected:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

private:
    BOOL m_bAutoDelete;
};

namespace pixmora {

// The exception's text, at most 255 characters, and the exception released: all that a handler
// which only reports the failure needs.
CString TakeErrorText(CException* e);

} // namespace pixmora

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}

    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
};

// An operation the user has already been told about failed (a dialog's data exchange, after its
// message box): the handler only undoes, it reports nothing more.
class CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() = default;
};

[[noreturn]] void AfxThrowUserException();

// Throws the one preallocated CMemoryException: when memory has run out, a new exception object
// could not be allocated either.
[[noreturn]] void AfxThrowMemoryException();

// What the framework does with an exception that left a message handler, a document's opening or
// the application's start: called inside a catch (...) block, it tells the user (a user exception
// has been told already, and when bTellUser is FALSE nobody is) and frees the exception. A failed
// standard allocation counts as the memory exception. Any other exception goes on.
void AfxHandleCurrentException(BOOL bTellUser = TRUE);
