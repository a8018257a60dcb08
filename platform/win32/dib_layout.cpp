/*
 * Works out a DIB's sizes in 64 bits, each range check placed before the arithmetic that relies on
 * it, and writes `layout` only when all have passed.
 */
#include "platform/win32/dib_layout.h"

namespace pixmora {

BOOL CalcDibLayout(LONGLONG width, LONGLONG height, LONGLONG bitCount, LONGLONG numColors,
                   LONGLONG headerSize, DibLayout& layout) {
    if (width < 0 || height < 0 || numColors < 0 || headerSize < 0 || bitCount < 0 || bitCount > 0xFFFF)
        return FALSE;
    // Each factor is below 2^32 and 2^16 here, so no product below overflows 64 bits before the check.
    if (width > kMaxDibBytes || height > kMaxDibHeight || numColors > kMaxDibBytes ||
        headerSize > kMaxDibBytes)
        return FALSE;
    if (!bmpdecode::ScanLineFits(width, static_cast<int>(bitCount)))
        return FALSE;
    const LONGLONG bytesPerLine = bmpdecode::RowStride(width, static_cast<int>(bitCount));
    // Dividing the limit avoids an oversized product; height 0 would divide by zero and simply has
    // no rows.
    if (height != 0 && bytesPerLine > kMaxDibBytes / height)
        return FALSE;
    // Ten pixels of 24 bits take 30 bytes, padded to 32; five such rows make 160, and with a
    // 40-byte header the block is 200.
    const LONGLONG imageSize = bytesPerLine * height;
    const LONGLONG colorTableSize = numColors * 4;
    const LONGLONG blockSize = headerSize + colorTableSize + imageSize;
    if (colorTableSize > kMaxDibBytes || blockSize > kMaxDibBytes)
        return FALSE;
    layout.bytesPerLine = static_cast<int>(bytesPerLine);
    layout.imageSize = static_cast<int>(imageSize);
    layout.colorTableSize = static_cast<int>(colorTableSize);
    layout.blockSize = static_cast<int>(blockSize);
    return TRUE;
}

} // namespace pixmora
