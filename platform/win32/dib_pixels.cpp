/*
 * Turns the rows of a DIB into opaque 0xFFRRGGBB pixels. PackedDibPixels and DibPixelsOf check a
 * header against the bytes at hand and fill a DibPixels, which copies the colours but only points
 * at the rows, so those bytes must outlive it. ReadRun and ReadSampled then read without checks of
 * their own: row and columns must lie inside the picture. Both choose the reader for the depth
 * once a call, which keeps that choice out of the pixel loops.
 */
#include "platform/win32/dib_pixels.h"

#include "platform/win32/channel_tables.h"
#include "platform/win32/dib_layout.h"
#include "platform/win32/gdi_objects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pixmora {

namespace {

using Pixel = DibPixels::Pixel;
constexpr Pixel kOpaque = 0xFF000000u;

// The mask lets callers pass a shifted word that still has higher channels in it.
constexpr Pixel Expand5(Pixel channel) {
    return g_expand5To8[channel & 31];
}

template <int Bpp>
Pixel Fetch(const BYTE* row, int x, const Pixel* colors) {
    if constexpr (Bpp == 1) {
        // The leftmost pixel is the top bit: column 10 is in byte 1, shifted down by 7 - 2 = 5.
        return colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
    } else if constexpr (Bpp == 4) {
        // The even column is the high half: byte 0x3A holds index 3, then 10.
        return colors[(row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0x0F];
    } else if constexpr (Bpp == 8) {
        return colors[row[x]];
    } else if constexpr (Bpp == 16) {
        const Pixel w = row[2 * x] | static_cast<Pixel>(row[2 * x + 1]) << 8;
        // Five bits a channel with red on top and the highest bit unused: 0x7C00 is full red.
        return kOpaque | Expand5(w >> 10) << 16 | Expand5(w >> 5) << 8 | Expand5(w);
    } else if constexpr (Bpp == 24) {
        const BYTE* p = row + 3 * x;
        // Stored blue, green, red.
        return kOpaque | static_cast<Pixel>(p[2]) << 16 | static_cast<Pixel>(p[1]) << 8 | p[0];
    } else {
        Pixel v;
        // Copied rather than read through a cast pointer, so the row needs no alignment. In
        // little-endian order the bytes blue, green, red already form 0xRRGGBB.
        std::memcpy(&v, row + 4 * static_cast<std::size_t>(x), sizeof v);
        return v | kOpaque;
    }
}

template <int Bpp>
void ReadRunOf(const BYTE* row, int x0, int count, const Pixel* colors, Pixel* out) {
    for (int i = 0; i < count; ++i)
        out[i] = Fetch<Bpp>(row, x0 + i, colors);
}

// Whole runs are the blits of a scrolled view and the rows of a PNG: loops of their own, four pixels
// a step, which the compiler turns into vector code.
template <>
void ReadRunOf<32>(const BYTE* row, int x0, int count, const Pixel*, Pixel* out) {
    // The fourth byte of a 32-bit DIB pixel is not alpha.
    const BYTE* src = row + 4 * static_cast<std::size_t>(x0);
    int i = 0;
    for (; i + 4 <= count; i += 4, src += 16) {
        Pixel v[4];
        std::memcpy(v, src, sizeof v);
        out[i] = v[0] | kOpaque;
        out[i + 1] = v[1] | kOpaque;
        out[i + 2] = v[2] | kOpaque;
        out[i + 3] = v[3] | kOpaque;
    }
    // The up to three pixels left over: a run of 7 takes one step of four and three here.
    for (; i < count; ++i, src += 4) {
        Pixel v;
        std::memcpy(&v, src, sizeof v);
        out[i] = v | kOpaque;
    }
}

template <>
void ReadRunOf<8>(const BYTE* row, int x0, int count, const Pixel* colors, Pixel* out) {
    const BYTE* src = row + x0;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t v;
        // One load fetches four indices; in little-endian order the leftmost is the lowest byte.
        std::memcpy(&v, src + i, sizeof v);
        out[i] = colors[v & 0xFF];
        out[i + 1] = colors[(v >> 8) & 0xFF];
        out[i + 2] = colors[(v >> 16) & 0xFF];
        out[i + 3] = colors[v >> 24];
    }
    for (; i < count; ++i)
        out[i] = colors[src[i]];
}

template <>
void ReadRunOf<24>(const BYTE* row, int x0, int count, const Pixel*, Pixel* out) {
    const BYTE* src = row + 3 * static_cast<std::size_t>(x0);
    constexpr std::uint64_t kPairOpaque = 0xFF000000FF000000u;
    constexpr std::uint64_t kLow = 0xFFFFFF;
    constexpr std::uint64_t kHigh = kLow << 32;
    int i = 0;
    // Two pixels from each eight bytes read; the second read of a step ends in the pixel after the
    // four, so it never reaches past the row.
    for (; i + 5 <= count; i += 4, src += 12) {
        std::uint64_t v[2];
        std::memcpy(&v[0], src, 8);
        // Reads bytes 6 to 13 of the step, while its four pixels end at byte 11. That is why five
        // pixels must be left, and why a run of exactly four goes wholly through the loop below.
        std::memcpy(&v[1], src + 6, 8);
        // The first pixel is already in the low 24 bits. The second sits in bits 24 to 47, and the
        // shift by 8 moves it to 32 to 55, the low part of the upper half.
        const std::uint64_t pairs[2] = {(v[0] & kLow) | ((v[0] << 8) & kHigh) | kPairOpaque,
                                        (v[1] & kLow) | ((v[1] << 8) & kHigh) | kPairOpaque};
        std::memcpy(out + i, pairs, sizeof pairs);
    }
    for (; i < count; ++i, src += 3)
        out[i] = kOpaque | static_cast<Pixel>(src[2]) << 16 | static_cast<Pixel>(src[1]) << 8 | src[0];
}

template <int Bpp>
void ReadSampledOf(const BYTE* row, const int* xs, int count, const Pixel* colors, Pixel* out) {
    // Each column is fetched on its own, so columns may repeat or run backwards, as stretching or
    // mirroring needs.
    for (int i = 0; i < count; ++i)
        out[i] = Fetch<Bpp>(row, xs[i], colors);
}

// Calls `read` with the row reader made for the depth.
template <typename Read>
void ForDepth(int bitCount, Read read) {
    switch (bitCount) {
    case 1:
        return read.template operator()<1>();
    case 4:
        return read.template operator()<4>();
    case 8:
        return read.template operator()<8>();
    case 16:
        return read.template operator()<16>();
    case 24:
        return read.template operator()<24>();
    // 32 bits is the one depth left, since both functions that fill a DibPixels test it with
    // IsDibDepth.
    default:
        return read.template operator()<32>();
    }
}

} // namespace

DibPixels::DibPixels() {
    colors.fill(kOpaque);
}

void DibPixels::TakeColors(const BYTE* table, std::size_t count) {
    // Entries from `count` on keep what they had, which is black only in a fresh DibPixels.
    for (std::size_t i = 0; i < std::min(count, colors.size()); ++i) {
        RGBQUAD q;
        std::memcpy(&q, table + 4 * i, sizeof q);
        colors[i] = FromQuad(q);
    }
}

void DibPixels::ReadRun(LONGLONG y, int x0, int count, Pixel* out) const {
    ForDepth(bitCount, [&]<int Bpp>() { ReadRunOf<Bpp>(Row(y), x0, count, colors.data(), out); });
}

void DibPixels::ReadSampled(LONGLONG y, const int* xs, int count, Pixel* out) const {
    ForDepth(bitCount, [&]<int Bpp>() { ReadSampledOf<Bpp>(Row(y), xs, count, colors.data(), out); });
}

std::size_t UsableColors(const BITMAPINFOHEADER& header) {
    // Above 8 bits the pixels hold their colours themselves, and a table that is present is merely
    // skipped.
    if (header.biBitCount > 8)
        return 0;
    const std::size_t limit = std::size_t{1} << header.biBitCount;
    // At 4 bits, a stated 0 or 200 gives 16 and a stated 10 gives 10, which leaves indices 10 to
    // 15 black.
    return header.biClrUsed == 0 ? limit : std::min<std::size_t>(header.biClrUsed, limit);
}

BOOL PackedDibPixels(const BYTE* block, std::size_t size, DibPixels& pixels) {
    BITMAPINFOHEADER header;
    if (block == nullptr || size < sizeof header)
        return FALSE;
    std::memcpy(&header, block, sizeof header);
    DibLayout layout;
    // A header longer than the structure is accepted, as its own size says where the table starts.
    // Nothing past the structure is read until the whole block is known to fit, and a negative
    // height is refused, so the rows are bottom-up.
    if (header.biSize < sizeof header || header.biCompression != BI_RGB || !IsDibDepth(header.biBitCount) ||
        header.biWidth <= 0 || header.biHeight <= 0 ||
        !CalcDibLayout(header.biWidth, header.biHeight, header.biBitCount, DibTableEntries(header),
                       header.biSize, layout) ||
        static_cast<std::size_t>(layout.blockSize) > size)
        return FALSE;
    const BYTE* table = block + header.biSize;
    pixels.TakeColors(table, UsableColors(header));
    pixels.width = header.biWidth;
    pixels.height = header.biHeight;
    pixels.bitCount = header.biBitCount;
    pixels.bytesPerLine = layout.bytesPerLine;
    // The rows follow the table as stored, not as used: a 1-bit picture stating 256 colours has
    // 1024 bytes skipped although only two colours are taken.
    pixels.bits = table + layout.colorTableSize;
    pixels.bottomUp = true;
    return TRUE;
}

BOOL DibPixelsOf(const BITMAPINFOHEADER& header, std::span<const RGBQUAD> colors, std::span<const BYTE> bits,
                 DibPixels& pixels) {
    // Widened before the sign is changed, because the lowest 32-bit height has no positive
    // counterpart in 32 bits.
    const LONGLONG height = header.biHeight < 0 ? -static_cast<LONGLONG>(header.biHeight) : header.biHeight;
    DibLayout layout;
    // The header and table are held elsewhere, so they count as 0 here and only the rows are
    // measured against `bits`.
    if (!IsDibDepth(header.biBitCount) || header.biWidth <= 0 || height == 0 ||
        !CalcDibLayout(header.biWidth, height, header.biBitCount, 0, 0, layout) ||
        static_cast<std::size_t>(layout.imageSize) > bits.size())
        return FALSE;
    pixels.TakeColors(reinterpret_cast<const BYTE*>(colors.data()), colors.size());
    pixels.width = header.biWidth;
    pixels.height = static_cast<int>(height);
    pixels.bitCount = header.biBitCount;
    pixels.bytesPerLine = layout.bytesPerLine;
    pixels.bits = bits.data();
    pixels.bottomUp = header.biHeight > 0;
    return TRUE;
}

} // namespace pixmora
