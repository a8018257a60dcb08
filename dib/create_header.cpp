/*
 * Settles a new DIB's colour count and builds its header; the second step takes the count as
 * given, so a 0 must be resolved by the first.
 */
#include "dib/create_header.h"

#include "platform/afx/exceptions.h"

int CreateColorCount(int bitCount, int colorsUsed) {
    // At 4 bits, 0 becomes 1 << 4 = 16; at 24 bits it stays 0. The range test also keeps the shift
    // defined for odd depths.
    if (colorsUsed == 0 && bitCount >= 0 && bitCount <= 8)
        return 1 << bitCount;
    return colorsUsed;
}

BITMAPINFOHEADER ComposeCreateHeader(int width, int height, int bitCount, int numColors, DibLayout& layout) {
    // Runs first because biSizeImage below comes from the layout it fills.
    if (!CalcDibLayout(width, height, bitCount, numColors, sizeof(BITMAPINFOHEADER), layout))
        AfxThrowMemoryException();
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(layout.imageSize);
    header.biClrUsed = static_cast<DWORD>(numColors);
    header.biClrImportant = static_cast<DWORD>(numColors);
    return header;
}
