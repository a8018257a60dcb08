/*
 * Computes where MDI child windows and minimised icons go, as plain geometry on sizes and points
 * without touching a widget. CascadeWindows feeds each place back into CascadePosition as the
 * previous and a taken one. TileVertically reuses TileHorizontally on a transposed client area.
 */
#include "platform/qt/mdi_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

QSize DefaultChildSize(QSize client) {
    return QSize(std::max(1, client.width() * 3 / 4), std::max(1, client.height() * 3 / 4));
}

QPoint CascadePosition(QSize client, QSize size, int step, std::optional<QPoint> previous,
                       std::span<const QPoint> taken) {
    // A step of zero would never leave a taken place.
    step = std::max(1, step);
    const auto fits = [&](QPoint p) {
        return p.x() + size.width() <= client.width() && p.y() + size.height() <= client.height();
    };
    const auto free = [&](QPoint p) { return std::find(taken.begin(), taken.end(), p) == taken.end(); };
    QPoint p = previous ? *previous + QPoint(step, step) : QPoint(0, 0);
    // Each wrap after the first starts a little further right, so that a client area whose every
    // cascade place is taken still gets a place of its own; once the starts have crossed the
    // width they go on one pixel lower, so that they never leave the client area.
    const std::int64_t roomX = std::max(0, client.width() - size.width()) + 1;
    const std::int64_t roomY = std::max(0, client.height() - size.height()) + 1;
    const auto origin = [&](std::int64_t wrap) {
        const std::int64_t shift = wrap * std::max(1, step / 4);
        return QPoint(static_cast<int>(shift % roomX), static_cast<int>(shift / roomX % roomY));
    };
    std::int64_t wraps = 0;
    for (std::size_t tries = 0; tries <= 2 * taken.size() + 1; ++tries) {
        // With client 400 × 300, size 300 × 225, step 20 and the places 0, 20, 40 and 60 on the
        // diagonal taken, (80, 80) no longer fits. The search restarts at (0, 0), finds all four
        // taken, wraps again and returns (5, 0). The second test accepts a start where even that
        // does not fit, as for a window larger than the client area.
        if (!fits(p) && p != origin(wraps)) {
            p = origin(wraps);
            ++wraps;
        }
        if (free(p)) {
            return p;
        }
        p += QPoint(step, step);
    }
    return fits(p) ? p : origin(wraps);
}

std::vector<QRect> CascadeWindows(QSize client, int step, int count) {
    const QSize size = DefaultChildSize(client);
    std::vector<QRect> rects;
    std::vector<QPoint> taken;
    std::optional<QPoint> previous;
    for (int i = 0; i < count; ++i) {
        const QPoint place = CascadePosition(client, size, step, previous, taken);
        rects.emplace_back(place, size);
        taken.push_back(place);
        previous = place;
    }
    return rects;
}

std::vector<QRect> TileHorizontally(QSize client, int count) {
    std::vector<QRect> rects;
    if (count <= 0) {
        return rects;
    }
    // Five windows make two columns, of two and three rows.
    const int columns = count <= 3 ? 1 : static_cast<int>(std::sqrt(static_cast<double>(count)));
    for (int column = 0; column < columns; ++column) {
        const int left = client.width() * column / columns;
        const int right = client.width() * (column + 1) / columns;
        // The first columns take count / columns windows, the last ones one more.
        const int rows = count / columns + (column >= columns - count % columns ? 1 : 0);
        for (int row = 0; row < rows; ++row) {
            const int top = client.height() * row / rows;
            // Computed like the next row's top, so rounding leaves no gaps: three rows in 100
            // pixels have edges at 0, 33, 66 and 100.
            const int bottom = client.height() * (row + 1) / rows;
            rects.emplace_back(left, top, right - left, bottom - top);
        }
    }
    return rects;
}

std::vector<QRect> TileVertically(QSize client, int count) {
    std::vector<QRect> rects = TileHorizontally(client.transposed(), count);
    for (QRect& rect : rects) {
        // Swaps the axes back, so up to three windows stand side by side.
        rect = QRect(rect.top(), rect.left(), rect.height(), rect.width());
    }
    return rects;
}

std::vector<QPoint> IconPositions(QSize client, std::span<const QSize> icons) {
    std::vector<QPoint> places;
    int x = 0;
    int bottom = client.height();
    int rowHeight = 0;
    for (const QSize& icon : icons) {
        // Rows fill from the bottom up: three 80 × 20 icons in 200 × 100 go to (0, 80), (80, 80)
        // and (0, 60). An icon wider than the client area still gets a row, as x is 0 there.
        if (x > 0 && x + icon.width() > client.width()) {
            bottom -= rowHeight;
            x = 0;
            rowHeight = 0;
        }
        places.emplace_back(x, bottom - icon.height());
        x += icon.width();
        rowHeight = std::max(rowHeight, icon.height());
    }
    return places;
}
