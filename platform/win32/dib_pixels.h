// A DIB's pixels read as surface pixels (0xFFRRGGBB), the colours in which the screen, the printer
// and the clipboard's PNG all show it: 5-bit channels widened by g_expand5To8, an index past the
// colour table black, the fourth byte of a 32-bit pixel ignored. Nothing is read past the rows.
#pragma once

#include "platform/win32/surface.h"
#include "platform/win32/types.h"

#include <array>
#include <cstddef>
#include <span>

namespace pixmora {

struct DibPixels {
    using Pixel = Surface::Pixel;

    int width = 0;
    int height = 0;
    int bitCount = 0; // 1, 4, 8, 16, 24 or 32
    int bytesPerLine = 0;
    const BYTE* bits = nullptr;
    bool bottomUp = true;
    // Every possible index has a colour: black past the end of the picture's table.
    std::array<Pixel, 256> colors;

    DibPixels();

    // Takes the colours of the first `count` entries (at most 256) of a colour table as stored.
    void TakeColors(const BYTE* table, std::size_t count);

    // Rows are counted top-down whatever their order in memory.
    const BYTE* Row(LONGLONG y) const {
        const LONGLONG storage = bottomUp ? height - 1 - y : y;
        return bits + static_cast<std::size_t>(storage) * static_cast<std::size_t>(bytesPerLine);
    }
    // `count` pixels of row y from column x0 on.
    void ReadRun(LONGLONG y, int x0, int count, Pixel* out) const;
    // One pixel of row y from each of the columns xs.
    void ReadSampled(LONGLONG y, const int* xs, int count, Pixel* out) const;

    static Pixel FromQuad(const RGBQUAD& q) { return Surface::FromRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }
};

// The number of colour-table entries that a picture of the header's depth can index: as many as
// the header states, at most 2^depth, and none above 8 bits. Not DibTableEntries, which counts the
// entries stored, indexed or not.
std::size_t UsableColors(const BITMAPINFOHEADER& header);

// The pixels of a packed DIB block of `size` bytes: header, colour table and bottom-up rows. FALSE
// when the block is not an uncompressed picture of the six depths that lies whole inside `size`.
BOOL PackedDibPixels(const BYTE* block, std::size_t size, DibPixels& pixels);

// The pixels of rows held apart from their header and colour table, as a bitmap resource holds
// them: bottom-up, or top-down for a negative height. FALSE when the header states no picture of the
// six depths or the rows are shorter than it promises; the compression is the caller's to check.
BOOL DibPixelsOf(const BITMAPINFOHEADER& header, std::span<const RGBQUAD> colors, std::span<const BYTE> bits,
                 DibPixels& pixels);

} // namespace pixmora
