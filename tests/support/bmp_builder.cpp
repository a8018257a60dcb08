/*
 * Lays out a BMP file in memory from the builder's fields: the two headers, extra header bytes,
 * colour table, gap and pixels. Bytes drives it, taking the table from Colors and the pixels from
 * pixelData or Pixels, and derives the offsets from what they return. Sizes are worked out in 64
 * bits and pass through Checked before the colours or pixels are allocated.
 */
#include "support/bmp_builder.h"

#include "decoder/bmp_sizes.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Files of test cases are small; a default that would make a huge file is a slip in the test.
constexpr LONGLONG kMaxBuiltBytes = 64LL << 20;

// A negative count must be stopped here, since the callers' cast to size_t would turn it into an
// enormous one.
LONGLONG Checked(LONGLONG bytes) {
    if (bytes < 0 || bytes > kMaxBuiltBytes)
        throw std::length_error("BmpBuilder: state colorEntries or pixelBytes for a huge picture");
    return bytes;
}

template <typename T>
void Append(std::string& bytes, const T& value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

LONGLONG BmpBuilder::NumColors() const {
    if (bitCount <= 8 && clrUsed == 0)
        return 1LL << bitCount;
    return clrUsed;
}

LONGLONG BmpBuilder::BytesPerLine() const {
    return bmpdecode::RowStride(width, bitCount);
}

LONGLONG BmpBuilder::ImageSize() const {
    // A negative height gives a negative size, which Pixels turns into no pixels unless pixelBytes
    // is set.
    return BytesPerLine() * height;
}

std::vector<RGBQUAD> BmpBuilder::Colors() const {
    std::vector<RGBQUAD> colors(static_cast<size_t>(Checked(colorEntries.value_or(NumColors()))));
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = RGBQUAD{static_cast<BYTE>(i * 7 + 1), static_cast<BYTE>(i * 13 + 2),
                            static_cast<BYTE>(i * 29 + 3), static_cast<BYTE>(i)};
    return colors;
}

std::string BmpBuilder::Pixels() const {
    std::string pixels(static_cast<size_t>(Checked(pixelBytes.value_or(std::max<LONGLONG>(ImageSize(), 0)))),
                       '\0');
    // Neighbouring bytes differ by 31 modulo 256: 17, 48, 79 and so on.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<char>(i * 31 + 17);
    return pixels;
}

std::string BmpBuilder::Bytes() const {
    const std::vector<RGBQUAD> colors = Colors();
    const std::string pixels = pixelData ? *pixelData : Pixels();
    // With the default fields this is 14 + 40 + 0 + 4 * 256 + 2 = 1080.
    const size_t bitsOffset =
        sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + afterHeader.size() + 4 * colors.size() + gap;

    BITMAPFILEHEADER file = {};
    file.bfType = type;
    file.bfSize = fileSize.value_or(static_cast<DWORD>(bitsOffset + pixels.size()));
    file.bfOffBits = offBits.value_or(static_cast<DWORD>(bitsOffset));
    BITMAPINFOHEADER info = {};
    // Only the stated size changes: the 40-byte structure is written whatever headerSize says, so
    // a larger header needs its remaining bytes in afterHeader.
    info.biSize = headerSize;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = planes;
    info.biBitCount = bitCount;
    info.biCompression = compression;
    info.biSizeImage = sizeImage;
    info.biXPelsPerMeter = xPelsPerMeter;
    info.biYPelsPerMeter = yPelsPerMeter;
    info.biClrUsed = clrUsed;
    info.biClrImportant = clrImportant;

    std::string bytes;
    Append(bytes, file);
    Append(bytes, info);
    bytes += afterHeader;
    for (const RGBQUAD& color : colors)
        Append(bytes, color);
    bytes.append(gap, '\0');
    bytes += pixels;
    // The cut comes last, so the header fields still describe the full file; a cutTo past the end
    // adds nothing.
    if (cutTo && *cutTo < bytes.size())
        bytes.resize(*cutTo);
    return bytes;
}
