// The sizes every picture here is stored in: the scan-line stride and the limits of the viewer's
// bitmap model, which the decoder, the DIB classes, the resource tools and pixmora-cli all obey. Header
// only and free of the rest of the system, so that the resource compiler and the build's own tools
// share it without linking anything.
#pragma once

#include <cstdint>
#include <string>

namespace bmpdecode {

// The bytes of one row of pixels, padded to 32 bits, in 64 bits for any width and depth a header
// can state.
constexpr int64_t RowStride(int64_t width, int bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

// No part of a picture is larger than a signed 32-bit size, the type in which scan lines, image
// sizes and offsets are computed.
inline constexpr int64_t kMaxBytes = 0x7FFFFFFF;

// The tallest picture. Every DIB keeps a table with a pointer per row, filled when it gets storage:
// the pixels of a picture promised by a short file cost nothing until written, but its row table
// does, so the height is bounded to keep that table within 128 MB.
inline constexpr int64_t kMaxRows = int64_t{1} << 24;

// A scan line's bits, with the 31 that round them up to a word, are counted in a signed 32-bit int
// as well, which bounds a line to an eighth of kMaxBytes.
constexpr bool ScanLineFits(int64_t width, int bitCount) {
    return width * bitCount + 31 <= kMaxBytes;
}

// The bounds as messages name them: "2 GB" for a picture, "256 MB" for a scan line.
inline std::string SizeText(int64_t bytes) {
    constexpr int64_t kGigabyte = int64_t{1} << 30;
    if (bytes % kGigabyte == 0)
        return std::to_string(bytes / kGigabyte) + " GB";
    return std::to_string(bytes >> 20) + " MB";
}
inline std::string MaxBytesText() {
    return SizeText(kMaxBytes + 1);
}
inline std::string MaxScanLineText() {
    return SizeText((kMaxBytes + 1) / 8);
}

} // namespace bmpdecode
