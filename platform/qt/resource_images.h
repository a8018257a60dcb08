// Pictures of the resources as Qt shows them: bitmaps as images, icon groups as icons (each image
// with its mask, icon_image.h).
#pragma once

#include "platform/win32/resources.h"

#include <QIcon>
#include <QImage>

#include <span>

// The bitmap top row first; a null image when the bits do not hold every row.
QImage ImageFromBitmap(const pixmora::BitmapResource& bitmap);
QIcon IconFromGroup(std::span<const pixmora::IconImage> images);
