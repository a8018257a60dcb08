// CF_DIB blocks and the .BMP file bytes (image/bmp) in which other programs exchange bitmaps. The
// file bytes of another program are untrusted: every size is checked before anything is allocated or
// read.
#pragma once

#include "platform/win32/global_memory.h"
#include "platform/win32/types.h"

#include <cstddef>
#include <vector>

// A 14-byte file header, then the packed DIB as it is (bfOffBits just past its colour table).
// Empty when the header, colour table or rows the block describes do not lie inside it.
std::vector<BYTE> PackedDibToBmpFile(const BYTE* block, size_t size);

enum class ForeignBmp {
    kTaken,   // hDib holds it: 1 to 32 bpp, bottom-up, BI_RGB, 40-byte header
    kConvert, // colour masks: sound in size, but to be decoded into 24 or 32 bpp
    kRefused,
};

struct ForeignBmpResult {
    ForeignBmp verdict = ForeignBmp::kRefused;
    HGLOBAL hDib = NULL; // the caller's, for kTaken
};

// Takes the bytes of a .BMP file as a new packed DIB. Pixels the bitmap model holds are copied byte
// for byte (top-down rows turned over); larger info headers are cut to 40 bytes. Compressed pixels,
// OS/2 headers, other bit counts and files too short for their header's promises are refused.
ForeignBmpResult PackedDibFromBmpFile(const BYTE* data, size_t size);

// A new unlocked packed DIB block of 24 or 32 bpp with no colour table and zero pixels; NULL when
// the model cannot hold that geometry or the memory cannot be had.
HGLOBAL AllocPackedDib(LONGLONG width, LONGLONG height, WORD bitCount);
