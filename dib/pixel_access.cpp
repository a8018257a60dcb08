// Reading single pixels in a DIB's own format.
#include "dib/dib.h"
#include "platform/win32/channel_tables.h"

BYTE CDib::GetPixelIndex(int x, int y) const {
    const BYTE* row = m_rows[y];
    switch (GetBitCount()) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
        return static_cast<BYTE>((row[x / 8] >> (7 - x % 8)) & 0x01);
    case 4:
        // Even pixels sit in the high half of a byte: x = 5 reads the low half of byte 2.
        return static_cast<BYTE>(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
    case 8:
        return row[x];
    default:
        return 0;
    }
}

RGBQUAD CDib::GetPixelColor(int x, int y) const {
    const BYTE* row = m_rows[y];
    switch (GetBitCount()) {
    case 16: {
        // Only the pixel's own two bytes; bit 15 carries no colour.
        const unsigned word = row[2 * x] | static_cast<unsigned>(row[2 * x + 1]) << 8;
        // Blue is in the lowest five bits and comes first in RGBQUAD: 0x7C00 looks up 0, 0 and 31,
        // a full red.
        return RGBQUAD{g_expand5To8[word & 0x1F], g_expand5To8[(word >> 5) & 0x1F],
                       g_expand5To8[(word >> 10) & 0x1F], 0};
    }
    case 24: {
        const BYTE* p = row + 3 * x;
        return RGBQUAD{p[0], p[1], p[2], 0};
    }
    case 32: {
        const BYTE* p = row + 4 * x;
        return RGBQUAD{p[0], p[1], p[2], p[3]};
    }
    default:
        return RGBQUAD{0, 0, 0, 0};
    }
}
