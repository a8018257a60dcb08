/*
 * Owns the pixel memory behind a surface and picks its source by size. Construction settles the
 * dimensions, allocates, then fills or copies every pixel, because heap pixels arrive
 * uninitialised. The deleter stored with the pointer remembers how to give the memory back, so it
 * stays right across moves.
 */
#include "platform/win32/surface.h"

#include "platform/win32/zeroed_pages.h"

#include <algorithm>
#include <new>
#include <utility>

namespace pixmora {

namespace {

// From this size on a surface takes pages of its own, as movable blocks do; smaller ones come from
// the heap, where a mapping per surface would cost more than it returns.
constexpr std::size_t kMappedBytes = 64 * 1024;

} // namespace

// Either size not positive makes both 0. The members are initialised in declaration order, so
// Count() already sees the final sizes.
Surface::Surface(int width, int height, Pixel fill)
    : m_width(width > 0 && height > 0 ? width : 0), m_height(width > 0 && height > 0 ? height : 0),
      m_pixels(Allocate(Count())) {
    std::fill_n(m_pixels.get(), Count(), fill);
}

Surface::Surface(const Surface& other)
    : m_width(other.m_width), m_height(other.m_height), m_pixels(Allocate(other.Count())) {
    std::copy_n(other.m_pixels.get(), Count(), m_pixels.get());
}

Surface& Surface::operator=(const Surface& other) {
    // The copy is finished before anything here changes, so a failed allocation leaves the old
    // pixels in place.
    if (this != &other)
        *this = Surface(other);
    return *this;
}

Surface::Surface(Surface&& other) noexcept
    : m_width(std::exchange(other.m_width, 0)), m_height(std::exchange(other.m_height, 0)),
      m_pixels(std::move(other.m_pixels)) {
}

Surface& Surface::operator=(Surface&& other) noexcept {
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_pixels = std::move(other.m_pixels);
    return *this;
}

Surface::Pixels Surface::Allocate(std::size_t count) {
    // At 4 bytes a pixel, 128 by 128 is exactly 65536 bytes and is mapped; 127 by 128 is 65024 and
    // comes from the heap.
    const std::size_t bytes = count * sizeof(Pixel);
    if (bytes < kMappedBytes)
        return Pixels(new Pixel[count], Release{0});
    void* pages = MapZeroedPages(bytes);
    if (pages == nullptr)
        throw std::bad_alloc();
    return Pixels(static_cast<Pixel*>(pages), Release{bytes});
}

void Surface::Release::operator()(Pixel* pixels) const {
    if (bytes != 0) {
        UnmapZeroedPages(pixels, bytes);
    } else {
        delete[] pixels;
    }
}

void Surface::Fill(Pixel colour) {
    std::fill_n(m_pixels.get(), Count(), colour);
}

} // namespace pixmora
