// CF_DIB blocks and the .BMP file bytes (image/bmp) in which other programs exchange bitmaps. The
// file bytes of another program are untrusted: every size is checked before anything is allocated or
// read.
#pragma once

#include "platform/win32/global_memory.h"
#include "platform/win32/types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pixmora {

// The 14-byte file header that goes before the packed DIB: the file is the header, then the block's
// first bfSize - 14 bytes as they are (bfOffBits just past its colour table). FALSE when the header,
// colour table or rows the block describes do not lie inside it, or the file would pass 4 GB.
BOOL BmpFileHeaderOf(const BYTE* block, size_t size, BITMAPFILEHEADER& file);

// The file header, then the packed DIB; empty where BmpFileHeaderOf refuses the block.
std::vector<BYTE> PackedDibToBmpFile(const BYTE* block, size_t size);

// Takes another program's .BMP file bytes, of any variant the foreign-bitmap decoder reads, as a
// new unlocked packed DIB in the plain form the bitmap model holds (40-byte header, BI_RGB,
// bottom-up). NULL when it cannot be taken, with the reason for the user in `reason`; pixel data that
// ends early is refused too, as a damaged transfer.
HGLOBAL PackedDibFromBmpFile(const BYTE* data, size_t size, std::string& reason);

// A new unlocked packed DIB block of 24 or 32 bpp with no colour table and zero pixels; NULL when
// the model cannot hold that geometry or the memory cannot be had.
HGLOBAL AllocPackedDib(LONGLONG width, LONGLONG height, WORD bitCount);

} // namespace pixmora
