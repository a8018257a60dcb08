// Generated test pictures put into either storage class.
#pragma once

#include "dib/dib.h"
#include "support/test_pictures.h"

#include <cstring>

namespace test_pictures {

// Makes `dib` hold the picture: its geometry, colour table and pixels.
inline void Fill(CDib& dib, const TestDib& picture) {
    dib.Create(picture.width, picture.height, picture.bitCount,
               picture.numColors == (picture.bitCount <= 8 ? 1 << picture.bitCount : 0) ? 0
                                                                                        : picture.numColors);
    CRgbQuadArray colors;
    colors.SetSize(picture.numColors);
    for (int i = 0; i < picture.numColors; ++i)
        colors[i] = TableColor(i);
    dib.SetColorTable(0, picture.numColors, colors);
    std::memcpy(dib.m_pBits, picture.bits.data(), picture.bits.size());
}

} // namespace test_pictures
