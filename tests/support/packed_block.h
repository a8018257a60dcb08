// Movable blocks laid out as packed DIBs, for tests of Attach and of what reads them.
#pragma once

#include "platform/win32/global_memory.h"
#include "platform/win32/types.h"

// A header as a foreign program might state it: biPlanes 1, BI_RGB, everything else 0.
BITMAPINFOHEADER MakeHeader(LONG width, LONG height, WORD bitCount, DWORD clrUsed = 0, DWORD headerSize = 40);

// The bytes that the header says a packed DIB needs, in 64 bits.
LONGLONG PackedSize(const BITMAPINFOHEADER& header);

// A block of `size` bytes: the header (as much of it as fits), then bytes (i * 7 + 1) & 0xFF for
// offset i. Unlocked; the caller frees it.
HGLOBAL MakeBlock(const BITMAPINFOHEADER& header, SIZE_T size);

// Whether the block is unlocked: locking it once and unlocking reports no lock left.
bool IsUnlocked(HGLOBAL hMem);
