// The framework's exceptions. They are thrown as pointers to heap objects and released by the
// handler with Delete, which knows whether the object may be freed.
#pragma once

#include "platform/afx/object.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // Frees the exception unless it is one of the framework's preallocated objects.
    void Delete();

protected:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

private:
    BOOL m_bAutoDelete;
};

class CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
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
