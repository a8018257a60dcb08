// Icons of the resources as Qt images.
#pragma once

#include "platform/win32/resources.h"

#include <QImage>

// The image with its mask as alpha; a null image for a depth other than 1, 4 or 8 bits or for
// pixel data shorter than the header promises. Colour indexes beyond the colour table are
// black; pixels the mask does not cover are transparent.
QImage ImageFromIcon(const pixmora::IconImage& icon);
// The image of group `uID` closest to size × size (the first of the nearest); a null image when
// there is no such group.
QImage LoadIconImage(HINSTANCE hInstance, UINT uID, int size);
