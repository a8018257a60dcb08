// The pattern of the start-up benchmark's pictures: a 64 x 64 tile of pseudo-random pixels repeated
// over the whole picture, so that any part of at least about 100 x 100 pixels shown one to one
// holds a whole tile and can be found on the screen, wherever the viewer puts it.
#pragma once

#include <cstdint>

namespace first_frame {

constexpr int kTile = 64;

// A fixed mix of the tile position: the same pixels in every run and in every program.
inline std::uint32_t TileHash(int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>((x % kTile) * kTile + (y % kTile)) * 0x9E3779B1u;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    h *= 0xC2B2AE3Du;
    h ^= h >> 16;
    return h;
}

// Entry i of the 8-bpp pictures' colour table: 256 distinct colours.
inline std::uint32_t PaletteColor(int i) {
    return static_cast<std::uint32_t>(i) << 16 | static_cast<std::uint32_t>(255 - i) << 8 |
           static_cast<std::uint32_t>((i * 37) & 0xFF);
}

// The value stored for picture pixel (x, y), top row 0: a colour index for 1 and 8 bpp, 0xRRGGBB
// for 24 bpp.
inline std::uint32_t TileValue(int bitCount, int x, int y) {
    const std::uint32_t h = TileHash(x, y);
    return bitCount == 1 ? (h >> 7) & 1 : bitCount == 8 ? (h >> 3) & 0xFF : h & 0xFFFFFF;
}

// The colour (0xRRGGBB) that picture pixel (x, y) shows.
inline std::uint32_t TileColor(int bitCount, int x, int y) {
    const std::uint32_t v = TileValue(bitCount, x, y);
    return bitCount == 1 ? (v != 0 ? 0xFFFFFFu : 0u) : bitCount == 8 ? PaletteColor(static_cast<int>(v)) : v;
}

} // namespace first_frame
