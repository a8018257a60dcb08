// Where a printed picture goes on the page.
#pragma once

#include "platform/afx/geometry.h"

// The rectangle at the page's top left, in device pixels, that shows a width x height picture whole
// and in its physical proportions on a page of horzRes x vertRes device pixels, each aspectX wide
// and aspectY high (the device's ASPECTX and ASPECTY): a page wider in proportion than the picture
// is filled in height, any other in width.
CRect FitPictureToPage(int width, int height, int horzRes, int vertRes, int aspectX, int aspectY);
