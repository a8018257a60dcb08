// A surface: 32-bit pixels, top-down, each 0xFFRRGGBB (blue, green, red, 0xFF in memory), the
// drawing target of windows and of memory device contexts.
#pragma once

#include "platform/win32/types.h"

#include <cstdint>
#include <vector>

class Surface {
public:
    using Pixel = std::uint32_t;

    // A surface of no pixels for a width or height that is not positive.
    Surface(int width, int height, Pixel fill = 0xFF000000);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Pixel* Row(int y) {
        return m_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }
    const Pixel* Row(int y) const {
        return m_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }
    Pixel At(int x, int y) const { return Row(y)[x]; }
    void Fill(Pixel colour);

    static constexpr Pixel FromRgb(BYTE red, BYTE green, BYTE blue) {
        return 0xFF000000u | static_cast<Pixel>(red) << 16 | static_cast<Pixel>(green) << 8 | blue;
    }

private:
    int m_width;
    int m_height;
    std::vector<Pixel> m_pixels;
};
