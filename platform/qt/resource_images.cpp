/*
 * Turns bitmap and icon resources into Qt pictures, checking a bitmap's size against its data
 * before reading any row.
 */
#include "platform/qt/resource_images.h"

#include "platform/qt/icon_image.h"

#include <cstdlib>

QImage ImageFromBitmap(const BitmapResource& bitmap) {
    const int width = bitmap.header.biWidth;
    const int height = std::abs(bitmap.header.biHeight);
    const int bitCount = bitmap.header.biBitCount;
    if (width <= 0 || height <= 0 ||
        (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)) {
        return {};
    }
    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, so (240 + 31) / 32
    // * 4 gives 32 bytes. The 64-bit arithmetic keeps large sizes from wrapping past the check
    // below.
    const std::uint64_t stride =
        (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount) + 31) / 32 * 4;
    if (stride * static_cast<std::uint64_t>(height) > bitmap.bitsSize) {
        return {};
    }
    const bool bottomUp = bitmap.header.biHeight > 0;
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bitmap.bits + stride * static_cast<std::uint64_t>(bottomUp ? height - 1 - y : y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bitCount >= 24) {
                const BYTE* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(bitCount / 8);
                // Pixels are stored blue, green, red; a fourth byte is ignored and the result is
                // opaque.
                out[x] = qRgb(p[2], p[1], p[0]);
                continue;
            }
            const int bitOffset = x * bitCount;
            // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
            // 0.
            const int shift = 8 - bitCount - bitOffset % 8;
            const std::size_t index = (row[bitOffset / 8] >> shift) & ((1u << bitCount) - 1);
            if (index < bitmap.colorCount) {
                const RGBQUAD& c = bitmap.colors[index];
                out[x] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
            } else {
                out[x] = qRgb(0, 0, 0);
            }
        }
    }
    return image;
}

QIcon IconFromGroup(std::span<const IconImage> images) {
    QIcon icon;
    for (const IconImage& image : images) {
        // An image that cannot be converted is skipped, so the icon may end up empty.
        if (const QImage picture = ImageFromIcon(image); !picture.isNull()) {
            icon.addPixmap(QPixmap::fromImage(picture));
        }
    }
    return icon;
}
