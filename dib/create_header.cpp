/*
 * Turns a geometry and an already resolved colour count into an uncompressed DIB header, filling
 * it only after the layout calculation has accepted them.
 */
#include "dib/create_header.h"

#include "platform/afx/exceptions.h"

int CreateColorCount(int bitCount, int colorsUsed) {
    return static_cast<int>(pixmora::DibTableEntries(bitCount, colorsUsed));
}

BITMAPINFOHEADER ComposeCreateHeader(int width, int height, int bitCount, int numColors,
                                     pixmora::DibLayout& layout) {
    if (!pixmora::CalcDibLayout(width, height, bitCount, numColors, sizeof(BITMAPINFOHEADER), layout))
        AfxThrowMemoryException();
    // Zeroing leaves both pixels-per-metre fields, which are not set below, at 0.
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    // A positive height means bottom-up rows: the first row in memory is the picture's lowest.
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(layout.imageSize);
    header.biClrUsed = static_cast<DWORD>(numColors);
    header.biClrImportant = static_cast<DWORD>(numColors);
    return header;
}
