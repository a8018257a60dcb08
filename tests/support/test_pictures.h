// Small generated DIBs of every depth whose every pixel's colour is known, for drawing tests.
#pragma once

#include "decoder/bmp_sizes.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_device.h"
#include "platform/win32/surface.h"
#include "support/packed_block.h"

#include <cstring>
#include <memory>
#include <vector>

namespace test_pictures {

using Pixel = pixmora::Surface::Pixel;

// Green alone tells entries 0 to 255 apart. Entry 2 is blue 26, green 253, red 15; the nonzero
// reserved byte takes no part in ToPixel's colour.
inline RGBQUAD TableColor(int i) {
    return RGBQUAD{static_cast<BYTE>(i * 13), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7 + 1), 0x40};
}

inline Pixel ToPixel(const RGBQUAD& q) {
    return pixmora::Surface::FromRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Scales 0..31 to 0..255, the 15 rounding to the nearest: 16 gives 4095 / 31 = 132, and 31 gives
// exactly 255.
inline int Expand5(int v) {
    return (v * 255 + 15) / 31;
}

// A bottom-up DIB: header and colour table in `info`, rows in `bits`.
struct TestDib {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int numColors = 0; // entries in the table
    int bytesPerLine = 0;
    std::vector<BYTE> info;
    std::vector<BYTE> bits;

    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    // The rows are stored from the bottom up, so with height 2 the top line, yTop 0, starts one
    // bytesPerLine into bits.
    BYTE* Row(int yTop) { return bits.data() + static_cast<std::size_t>(height - 1 - yTop) * bytesPerLine; }
    const BYTE* Row(int yTop) const {
        return bits.data() + static_cast<std::size_t>(height - 1 - yTop) * bytesPerLine;
    }

    // The value stored for pixel (x, y), y counted from the top line.
    static unsigned Value(int bitCount, int x, int y) {
        switch (bitCount) {
        case 1:
        case 4:
        case 8:
            // The factor 3 shifts the pattern from line to line, and the modulo keeps the index
            // within the depth: at 4 bits, (5, 4) gives 17 % 16 = 1.
            return static_cast<unsigned>(x + 3 * y) % (1u << bitCount);
        case 16:
            // The mask keeps the 15 bits of a 5-5-5 pixel. For (1, 0) the value is 1021, which is
            // red 0, green 31, blue 29.
            return static_cast<unsigned>(x * 1021 + y * 331) & 0x7FFF;
        default:
            // Blue is in the low byte, then green, then red. The 0x55 on top lands in the fourth
            // byte of a 32-bit pixel and is not part of the expected colour.
            return static_cast<unsigned>((x * 10) & 0xFF) | static_cast<unsigned>((y * 20) & 0xFF) << 8 |
                   static_cast<unsigned>((x + y) & 0xFF) << 16 | 0x55u << 24;
        }
    }

    // The colour the picture shows at (x, y): black for an index past the table.
    Pixel Expected(int x, int y) const {
        // Computes the value afresh instead of reading bits, so the answer holds even if a test
        // has changed the stored bytes.
        const unsigned v = Value(bitCount, x, y);
        if (bitCount <= 8)
            return static_cast<int>(v) < numColors ? ToPixel(TableColor(static_cast<int>(v))) : 0xFF000000u;
        if (bitCount == 16)
            return pixmora::Surface::FromRgb(static_cast<BYTE>(Expand5((v >> 10) & 31)),
                                             static_cast<BYTE>(Expand5((v >> 5) & 31)),
                                             static_cast<BYTE>(Expand5(v & 31)));
        return pixmora::Surface::FromRgb(static_cast<BYTE>(v >> 16), static_cast<BYTE>(v >> 8),
                                         static_cast<BYTE>(v));
    }
};

// numColors 0 gives the full table of a palette depth.
inline TestDib MakeDib(int bitCount, int width, int height, int numColors = 0) {
    TestDib dib;
    dib.width = width;
    dib.height = height;
    dib.bitCount = bitCount;
    // Depths above 8 get no table unless the caller asks for one.
    dib.numColors = numColors != 0 ? numColors : (bitCount <= 8 ? 1 << bitCount : 0);
    dib.bytesPerLine = static_cast<int>(bmpdecode::RowStride(width, bitCount));
    // The header receives the argument, not dib.numColors: a full table is thus stated as
    // biClrUsed 0, while a short one states its count.
    BITMAPINFOHEADER h =
        MakeHeader(width, height, static_cast<WORD>(bitCount), static_cast<DWORD>(numColors));
    h.biSizeImage = static_cast<DWORD>(dib.bytesPerLine * height);
    dib.info.resize(sizeof h + 4 * static_cast<std::size_t>(dib.numColors));
    std::memcpy(dib.info.data(), &h, sizeof h);
    for (int i = 0; i < dib.numColors; ++i) {
        const RGBQUAD q = TableColor(i);
        std::memcpy(dib.info.data() + sizeof h + 4 * i, &q, sizeof q);
    }
    // The 1-bit and 4-bit cases below OR their pixels into the bytes, so these must start at zero.
    // Row padding stays zero too.
    dib.bits.assign(static_cast<std::size_t>(dib.bytesPerLine) * height, 0);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib.Row(y);
        for (int x = 0; x < width; ++x) {
            // The index is not limited to numColors, so a short table leaves some pixels pointing
            // past its end, the case that Expected answers with black.
            const unsigned v = TestDib::Value(bitCount, x, y);
            switch (bitCount) {
            case 1:
                // The leftmost pixel takes the highest bit: x = 2 is shifted left by 5.
                row[x / 8] = static_cast<BYTE>(row[x / 8] | v << (7 - x % 8));
                break;
            case 4:
                // Even x goes into the high half of the byte, odd x into the low half.
                row[x / 2] = static_cast<BYTE>(row[x / 2] | v << (x % 2 == 0 ? 4 : 0));
                break;
            case 8:
                row[x] = static_cast<BYTE>(v);
                break;
            case 16:
                row[2 * x] = static_cast<BYTE>(v);
                row[2 * x + 1] = static_cast<BYTE>(v >> 8);
                break;
            case 24:
                // Copies the low three bytes of v, which on a little-endian machine are blue,
                // green and red in DIB order.
                std::memcpy(row + 3 * x, &v, 3);
                break;
            default:
                std::memcpy(row + 4 * x, &v, 4);
                break;
            }
        }
    }
    return dib;
}

// What a target holds where nothing was drawn.
constexpr Pixel kBackground = 0xFF123456u;

// A memory device context that draws into a surface of its own.
struct SurfaceTarget {
    // Must stay declared before bitmap, because members are initialised in declaration order and
    // bitmap is made from it.
    std::shared_ptr<pixmora::Surface> surface;
    HBITMAP bitmap;
    HDC dc;

    SurfaceTarget(int width, int height)
        : surface(std::make_shared<pixmora::Surface>(width, height, kBackground)),
          bitmap(pixmora::CreateSurfaceBitmap(surface)), dc(CreateCompatibleDC(NULL)) {
        SelectObject(dc, bitmap);
    }
    // The context goes first, as GDI does not allow a bitmap to be deleted while it is selected
    // into one.
    ~SurfaceTarget() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // A copy would delete the same two handles a second time.
    SurfaceTarget(const SurfaceTarget&) = delete;
    SurfaceTarget& operator=(const SurfaceTarget&) = delete;

    // Reads the shared surface directly, without going through the device context.
    Pixel At(int x, int y) const { return surface->At(x, y); }
};

} // namespace test_pictures
