/*
 * Turns bitmap and icon resources into Qt's image types; a picture that cannot be converted comes
 * back null or is left out, with no error raised.
 */
#include "platform/qt/resource_images.h"

#include "platform/qt/icon_image.h"
#include "platform/win32/dib_pixels.h"

QImage ImageFromBitmap(const pixmora::BitmapResource& bitmap) {
    pixmora::DibPixels pixels;
    // 16-bit bitmaps are not among the resources' depths.
    if (bitmap.header.biBitCount == 16 ||
        !pixmora::DibPixelsOf(bitmap.header, bitmap.Colors(), bitmap.Bits(), pixels))
        return {};
    // A surface pixel is a QRgb of full alpha.
    QImage image(pixels.width, pixels.height, QImage::Format_ARGB32);
    // A QImage whose memory could not be had is null and has no rows to write to.
    if (image.isNull())
        return {};
    for (int y = 0; y < pixels.height; ++y)
        pixels.ReadRun(y, 0, pixels.width, reinterpret_cast<pixmora::DibPixels::Pixel*>(image.scanLine(y)));
    return image;
}

QIcon IconFromGroup(std::span<const pixmora::IconImage> images) {
    QIcon icon;
    for (const pixmora::IconImage& image : images) {
        // A null picture is skipped and the others still go in; with none left the icon is null.
        if (const QImage picture = ImageFromIcon(image); !picture.isNull()) {
            icon.addPixmap(QPixmap::fromImage(picture));
        }
    }
    return icon;
}
