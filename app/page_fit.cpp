/*
 * Finds the page side that limits the picture and scales the other from it, in doubles.
 */
#include "app/page_fit.h"

CRect FitPictureToPage(int width, int height, int horzRes, int vertRes, int aspectX, int aspectY) {
    const double w = width;
    const double h = height;
    const double horz = horzRes;
    const double vert = vertRes;
    const double ax = aspectX;
    const double ay = aspectY;
    // 200 x 100 on 1000 x 1000 square pixels: 1 > 2 fails, giving 1000 x 500.
    if ((horz * ax) / (vert * ay) > w / h)
        return CRect(0, 0, static_cast<int>((w * ay) / (h * ax) * vert), vertRes);
    return CRect(0, 0, horzRes, static_cast<int>((h * ax) / (w * ay) * horz));
}
