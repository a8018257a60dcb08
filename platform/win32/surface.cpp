#include "platform/win32/surface.h"

#include <algorithm>

Surface::Surface(int width, int height, Pixel fill)
    : m_width(width > 0 && height > 0 ? width : 0), m_height(width > 0 && height > 0 ? height : 0),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), fill) {
}

void Surface::Fill(Pixel colour) {
    std::fill(m_pixels.begin(), m_pixels.end(), colour);
}
