// The clipboard. One window at a time has it open; while it is open, EmptyClipboard makes that
// window the owner and SetClipboardData hands a block to the system, which frees it when it is
// replaced or the clipboard is emptied. Only CF_DIB is exchanged. With a clipboard driver installed
// (clipboard_driver.h) the data is the system's, shared with other programs; without one it stays in
// this process. Used from the user-interface thread only.
#pragma once

#include "platform/win32/global_memory.h"
#include "platform/win32/window.h"

constexpr UINT CF_DIB = 8;

// hWndNewOwner may be NULL or a live window. FALSE while another window has it open.
BOOL OpenClipboard(HWND hWndNewOwner);
// FALSE when it is not open.
BOOL CloseClipboard();
// Frees the data on the clipboard; the window that opened it becomes the owner. FALSE when it is
// not open.
BOOL EmptyClipboard();
// From a successful call on, the block is the system's. NULL (the block stays the caller's) unless
// the clipboard is open and was emptied since it was opened, the format is CF_DIB and hMem is a
// live block. Setting the format again frees the block it replaces.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The clipboard's block, valid while the clipboard stays open and never to be freed by the caller.
// NULL when it is not open or holds no such data.
HANDLE GetClipboardData(UINT uFormat);

namespace pixmora {

// After GetClipboardData returned NULL for another program's bitmap that could not be taken: why,
// as a text for the user, valid until the next clipboard call; else an empty string.
LPCTSTR GetClipboardRefusal();

} // namespace pixmora

// Needs no open clipboard.
BOOL IsClipboardFormatAvailable(UINT format);
