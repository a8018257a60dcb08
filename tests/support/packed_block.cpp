/*
 * Builds packed DIB blocks for tests and works out the size that a header calls for. MakeBlock
 * takes its size separately from the header, so a test can pass PackedSize's result or a block too
 * short for it.
 */
#include "support/packed_block.h"

#include "decoder/bmp_sizes.h"

#include <algorithm>
#include <cstring>

BITMAPINFOHEADER MakeHeader(LONG width, LONG height, WORD bitCount, DWORD clrUsed, DWORD headerSize) {
    BITMAPINFOHEADER header = {};
    header.biSize = headerSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = BI_RGB;
    header.biClrUsed = clrUsed;
    return header;
}

LONGLONG PackedSize(const BITMAPINFOHEADER& header) {
    // At 8 bits with biClrUsed 0 the table has 256 entries, or 1024 bytes.
    const LONGLONG colors =
        header.biBitCount <= 8 && header.biClrUsed == 0 ? (1LL << header.biBitCount) : header.biClrUsed;
    const LONGLONG bytesPerLine = bmpdecode::RowStride(header.biWidth, header.biBitCount);
    return header.biSize + 4 * colors + bytesPerLine * header.biHeight;
}

HGLOBAL MakeBlock(const BITMAPINFOHEADER& header, SIZE_T size) {
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<BYTE*>(GlobalLock(hMem));
    for (SIZE_T i = 0; i < size; ++i)
        p[i] = static_cast<BYTE>(i * 7 + 1);
    // The header goes over the pattern, so the bytes after it keep the values of their own
    // offsets.
    std::memcpy(p, &header, std::min<SIZE_T>(size, sizeof header));
    GlobalUnlock(hMem);
    return hMem;
}

bool IsUnlocked(HGLOBAL hMem) {
    if (GlobalLock(hMem) == nullptr)
        return false;
    // GlobalUnlock returns FALSE once the count reaches zero; a lock still held elsewhere leaves
    // it above zero and gives TRUE.
    return GlobalUnlock(hMem) == FALSE;
}
