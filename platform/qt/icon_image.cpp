/*
 * Converts icon resources to Qt images: LoadIconImage picks the group's image nearest in width,
 * and ImageFromIcon turns its mask into transparency.
 */
#include "platform/qt/icon_image.h"

#include "platform/qt/resource_images.h"

#include <cstdlib>

QImage ImageFromIcon(const pixmora::IconImage& icon) {
    const BITMAPINFOHEADER& header = icon.image.header;
    const int bitCount = header.biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8) {
        return {};
    }
    if (header.biWidth <= 0 || header.biHeight <= 0 || header.biWidth > 256 || header.biHeight > 256) {
        return {};
    }
    QImage image = ImageFromBitmap(icon.image);
    // A null image has no rows, so a failed conversion passes through unchanged.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (icon.IsTransparent(x, y)) {
                line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    return image;
}

QImage LoadIconImage(HINSTANCE hInstance, UINT uID, int size) {
    const pixmora::IconImage* best = nullptr;
    for (const pixmora::IconImage& icon : pixmora::LoadIconGroup(hInstance, uID)) {
        // Strictly less keeps the earlier of two equals: for size 32, widths 16 and 48 are both 16
        // away, and whichever comes first wins.
        if (best == nullptr || std::abs(icon.Width() - size) < std::abs(best->Width() - size)) {
            best = &icon;
        }
    }
    return best != nullptr ? ImageFromIcon(*best) : QImage();
}
