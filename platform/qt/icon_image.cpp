/*
 * Turns palette-indexed icon bitmaps into 32-bit images with alpha, and picks from an icon group
 * the image whose width is nearest the wanted size before converting it. A bitmap that fails the
 * header checks gives a null image, which the group lookup passes on without trying another.
 */
#include "platform/qt/icon_image.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::uint64_t Stride(std::uint64_t width, std::uint64_t bitCount) {
    // Rows are padded to whole 32-bit words: 33 pixels at 1 bit take (33 + 31) / 32 * 4 = 8 bytes.
    return (width * bitCount + 31) / 32 * 4;
}

} // namespace

QImage ImageFromIcon(const IconImage& icon) {
    const BITMAPINFOHEADER& header = icon.image.header;
    const int bitCount = header.biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8) {
        return {};
    }
    if (header.biWidth <= 0 || header.biHeight <= 0 || header.biWidth > 256 || header.biHeight > 256) {
        return {};
    }
    const std::uint64_t width = static_cast<std::uint64_t>(header.biWidth);
    const std::uint64_t height = static_cast<std::uint64_t>(header.biHeight);
    const std::uint64_t stride = Stride(width, static_cast<std::uint64_t>(bitCount));
    // The loop below reads up to stride * height bytes, so the size must be checked before it.
    if (icon.image.bitsSize < stride * height) {
        return {};
    }
    const std::span<const RGBQUAD> colors = icon.image.Colors();
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    for (std::uint64_t row = 0; row < height; ++row) {
        // Scan lines are stored bottom-up.
        const BYTE* bits = icon.image.bits + row * stride;
        const int y = static_cast<int>(height - 1 - row);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::uint64_t x = 0; x < width; ++x) {
            const std::uint64_t bit = x * static_cast<std::uint64_t>(bitCount);
            // The leftmost pixel sits in the high bits: at 4 bits, x = 3 gives bit 12, so byte 1
            // with shift 0, its low half.
            const unsigned shift = static_cast<unsigned>(8 - bitCount - bit % 8);
            const unsigned index = (bits[bit / 8] >> shift) & ((1u << bitCount) - 1);
            QRgb pixel = qRgb(0, 0, 0);
            if (index < colors.size()) {
                pixel = qRgb(colors[index].rgbRed, colors[index].rgbGreen, colors[index].rgbBlue);
            }
            line[x] = icon.IsTransparent(static_cast<int>(x), y) ? qRgba(0, 0, 0, 0) : pixel;
        }
    }
    return image;
}

QImage LoadIconImage(HINSTANCE hInstance, UINT uID, int size) {
    const IconImage* best = nullptr;
    for (const IconImage& icon : LoadIconGroup(hInstance, uID)) {
        if (best == nullptr || std::abs(icon.Width() - size) < std::abs(best->Width() - size)) {
            best = &icon;
        }
    }
    return best != nullptr ? ImageFromIcon(*best) : QImage();
}
