// 24- and 32-bpp pixels reduced to 16-bpp 5-5-5 words eight at a time, on processors with SSSE3
// (found at run time), by the same rounding as g_reduce8To5. Private to dib/convert.cpp.
#pragma once

#include "platform/win32/types.h"

// Converts the first pixels of the row, a multiple of eight, reading and writing only their bytes;
// returns how many (0 where the processor cannot). sourceBytes is 3 or 4.
int ReducePixelsTo16(const BYTE* src, BYTE* dst, int width, int sourceBytes);
