// The byte counts of a DIB's parts, checked before anything is allocated or read: the one place
// where they are worked out, in 64 bits, for the bitmap classes, the GDI's sections and blits and the
// clipboard's conversions alike, within the limits of decoder/bmp_sizes.h.
#pragma once

#include "decoder/bmp_sizes.h"
#include "platform/win32/types.h"

namespace pixmora {

struct DibLayout {
    int bytesPerLine;   // one scan line, padded to 32 bits
    int imageSize;      // all scan lines
    int colorTableSize; // 4 bytes per colour entry
    int blockSize;      // header, colour table and scan lines, back to back
};

// The largest size of any part or of the whole, and the tallest DIB.
constexpr LONGLONG kMaxDibBytes = bmpdecode::kMaxBytes;
constexpr LONGLONG kMaxDibHeight = bmpdecode::kMaxRows;

// The bfType that opens a .BMP file: "BM" read as a little-endian WORD.
constexpr WORD kDibFileType = 0x4D42;

// The depths that DIBs here have.
constexpr bool IsDibDepth(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
           bitCount == 32;
}

// The entries of the colour table that follows a DIB's header: the colours used, or for 8 bits or
// less the depth's full table when that is 0. Inline so that the resource compiler, which links no
// part of the system, reads its bitmaps by the same rule.
constexpr LONGLONG DibTableEntries(LONGLONG bitCount, LONGLONG colorsUsed) {
    if (colorsUsed == 0 && bitCount >= 0 && bitCount <= 8)
        return 1LL << bitCount;
    return colorsUsed;
}
constexpr LONGLONG DibTableEntries(const BITMAPINFOHEADER& header) {
    return DibTableEntries(header.biBitCount, header.biClrUsed);
}

// Works out the layout in 64-bit arithmetic. FALSE when a width, height or colour count is negative,
// the bit count is not a 16-bit value, the height exceeds kMaxDibHeight, or a size exceeds
// kMaxDibBytes.
BOOL CalcDibLayout(LONGLONG width, LONGLONG height, LONGLONG bitCount, LONGLONG numColors,
                   LONGLONG headerSize, DibLayout& layout);

} // namespace pixmora
