// The calling thread's last error: what a failed system call leaves behind to say why it failed.
// Successful calls leave it as it was.
#pragma once

#include "platform/win32/types.h"

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406; // a child window was asked for without a parent

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
