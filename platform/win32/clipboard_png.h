// CF_DIB blocks and the PNG files (image/png) in which other programs exchange pictures. Both ways
// go a row at a time through libpng, so neither holds a second copy of the picture (nor meets Qt's
// image size limit). The file bytes of another program are untrusted: the size they state is
// checked before anything is allocated.
#pragma once

#include "platform/win32/global_memory.h"
#include "platform/win32/types.h"

#include <cstddef>
#include <functional>
#include <string>

namespace pixmora {

// Takes each piece of the PNG as it is made; false when it could not be kept, which ends the PNG.
using PngOutput = std::function<bool(const BYTE* data, std::size_t size)>;

// Writes the packed DIB of `size` bytes as an 8-bit RGB PNG in the colours it is drawn in. FALSE
// when the block does not hold a whole picture, memory runs short, or the output refuses a piece.
BOOL PackedDibToPng(const BYTE* block, std::size_t size, const PngOutput& output);

struct ForeignPngResult {
    HGLOBAL hDib = NULL; // the caller's: bottom-up 24 bpp, or 32 bpp where the picture has alpha
    std::string reason;  // why it was refused, when hDib is NULL
};

// Reads PNG file bytes as a new packed DIB, without colour management: the stored colours, 16-bit
// channels rounded to 8 bits. A picture larger than a DIB may be is refused before its pixels are
// decoded or any storage is made for them.
ForeignPngResult PackedDibFromPng(const BYTE* data, std::size_t size);

} // namespace pixmora
