// Where the MDI area puts its child windows, as the classic multiple-document windows did, worked
// out from numbers alone. Private to platform/qt and its tests.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <span>
#include <vector>

// A new child's size: three quarters of the client area each way.
QSize DefaultChildSize(QSize client);

// Where a new child of the size goes: one step (a caption) below and right of the previous new
// child, back at the top-left corner when it would leave the client area, and never on the
// top-left corner of a child already there (taken).
QPoint CascadePosition(QSize client, QSize size, int step, std::optional<QPoint> previous,
                       std::span<const QPoint> taken);

// Cascade of count windows at the default size: the places that count new children would get one
// after another, the first at the top-left corner; the last place is the topmost window's.
std::vector<QRect> CascadeWindows(QSize client, int step, int count);

// Horizontal tiling of count windows: one above another across the whole width; from four
// windows on in columns of such stacks, the later columns taking the extra windows.
std::vector<QRect> TileHorizontally(QSize client, int count);

// Vertical tiling: the same turned on its side, side by side across the whole height; from four
// windows on in rows of such lines, the lower rows taking the extra windows.
std::vector<QRect> TileVertically(QSize client, int count);

// Where Arrange Icons puts minimised windows of these sizes: in rows from the bottom-left corner,
// left to right, a new row above the last once the width is full.
std::vector<QPoint> IconPositions(QSize client, std::span<const QSize> icons);
