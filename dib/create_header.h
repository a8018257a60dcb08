// The header that the storage classes' Create make, by the rules every DIB follows.
#pragma once

#include "platform/win32/dib_layout.h"
#include "platform/win32/types.h"

// The colour count that Create gives a DIB: its table's entries by the rule of every DIB's header.
int CreateColorCount(int bitCount, int colorsUsed);

// The header that Create makes, with its layout: 40 bytes, BI_RGB, the image size, and the colour
// count stated as used and important. Raises CMemoryException for a geometry that no DIB can have.
BITMAPINFOHEADER ComposeCreateHeader(int width, int height, int bitCount, int numColors,
                                     pixmora::DibLayout& layout);
