// A surface: 32-bit pixels, top-down, each 0xFFRRGGBB (blue, green, red, 0xFF in memory), the
// drawing target of windows and of memory device contexts.
#pragma once

#include "platform/win32/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pixmora {

class Surface {
public:
    using Pixel = std::uint32_t;

    // A surface of no pixels for a width or height that is not positive. Large surfaces are
    // mapped pages of their own, which go back to the system when the surface goes, so that one
    // made for a single paint leaves nothing resident behind it.
    Surface(int width, int height, Pixel fill = 0xFF000000);
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    // A surface moved from has no pixels.
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    ~Surface() = default;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Pixel* Row(int y) {
        return m_pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }
    const Pixel* Row(int y) const {
        return m_pixels.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }
    Pixel At(int x, int y) const { return Row(y)[x]; }
    void Fill(Pixel colour);

    static constexpr Pixel FromRgb(BYTE red, BYTE green, BYTE blue) {
        return 0xFF000000u | static_cast<Pixel>(red) << 16 | static_cast<Pixel>(green) << 8 | blue;
    }

private:
    // Frees the pixels the way they were had: unmapped where bytes is not 0.
    struct Release {
        std::size_t bytes;
        void operator()(Pixel* pixels) const;
    };
    using Pixels = std::unique_ptr<Pixel[], Release>;
    static Pixels Allocate(std::size_t count);

    std::size_t Count() const {
        return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    }

    int m_width;
    int m_height;
    Pixels m_pixels;
};

} // namespace pixmora
