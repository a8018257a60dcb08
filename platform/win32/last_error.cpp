/*
 * Keeps one error code per thread, so threads never overwrite each other's.
 */
#include "platform/win32/last_error.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

} // namespace

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD dwErrCode) {
    t_lastError = dwErrCode;
}
