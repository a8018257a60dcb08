/*
 * Orders each axis separately: left 30, right 10 become 10, 30.
 */
#include "platform/afx/geometry.h"

#include <utility>

void CRect::NormalizeRect() {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}
