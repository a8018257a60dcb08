// Movable global memory blocks. A block is known by its handle; its address is valid only between
// GlobalLock and the matching GlobalUnlock. Blocks are always zero-filled.
#pragma once

#include "platform/win32/types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// NULL when the memory cannot be had.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// NULL for a handle that is not a live block.
LPVOID GlobalLock(HGLOBAL hMem);
// TRUE while the block stays locked after this call.
BOOL GlobalUnlock(HGLOBAL hMem);
// NULL on success, the handle itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL hMem);
// The size asked for at allocation, 0 for a handle that is not a live block.
SIZE_T GlobalSize(HGLOBAL hMem);
