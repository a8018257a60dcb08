#include "platform/afx/exceptions.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

void CException::Delete() {
    if (m_bAutoDelete)
        delete this;
}

void AfxThrowMemoryException() {
    static CMemoryException memoryException(FALSE);
    throw &memoryException;
}

void AfxThrowUserException() {
    throw new CUserException;
}
