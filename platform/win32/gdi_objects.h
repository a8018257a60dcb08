// The GDI's objects and the table of handles they are known by. Private to the GDI's own sources.
#pragma once

#include "platform/win32/gdi_device.h"

#include <cstddef>
#include <memory>
#include <variant>
#include <vector>

namespace gdi {

// Pixel memory of a DIB section: anonymous pages, which the kernel zero-fills on first touch.
class SectionMemory {
public:
    // Empty when the pages cannot be had.
    explicit SectionMemory(std::size_t bytes);
    ~SectionMemory();
    SectionMemory(const SectionMemory&) = delete;
    SectionMemory& operator=(const SectionMemory&) = delete;

    BYTE* Data() const { return m_data; }

private:
    BYTE* m_data;
    std::size_t m_length;
};

struct Section {
    BITMAPINFOHEADER header; // as it was passed
    int bytesPerLine;
    std::vector<RGBQUAD> colors; // the entries the header states
    std::unique_ptr<SectionMemory> memory;
};

// A DIB section, a surface, or neither: the 1 x 1 placeholder of a fresh memory context.
struct Bitmap {
    std::unique_ptr<Section> section;
    std::shared_ptr<pixmora::Surface> surface;
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
    // System palette index of each entry, from the last realization in this generation of the
    // system palette; empty when not realized.
    std::vector<int> mapping;
    unsigned generation = 0;
};

struct Object;
using ObjectRef = std::shared_ptr<Object>;

// What SaveDC keeps and RestoreDC puts back.
struct DcState {
    ObjectRef bitmap; // memory contexts only
    ObjectRef palette;
    bool background = false;
    int stretchMode = BLACKONWHITE;
    POINT origin = {0, 0};
    bool clipped = false;
    RECT clip = {0, 0, 0, 0}; // device coordinates
};

struct DeviceContext {
    DcState state;
    std::vector<DcState> saved;
    std::shared_ptr<pixmora::GdiDevice> device; // NULL for a memory context
};

struct Object {
    std::variant<Bitmap, Palette, DeviceContext> value;
    void* handle = nullptr;
    bool stock = false;
};

// Enters the object and returns its new handle; throws std::bad_alloc.
void* AddObject(ObjectRef object);
// NULL for a handle that is not live.
ObjectRef FindObject(const void* handle);
template <typename T>
T* Find(const void* handle) {
    ObjectRef object = FindObject(handle);
    return object ? std::get_if<T>(&object->value) : nullptr;
}
void RemoveObject(const void* handle);
std::vector<ObjectRef> AllDeviceContexts();

// The placeholder bitmap and the default palette (the 20 static colours) of fresh contexts.
ObjectRef StockBitmap();
ObjectRef StockPalette();

// The colour that palette index `index` of the context's palette stands for: the entry's colour,
// or for a PC_EXPLICIT entry the system palette entry it names; black beyond the palette.
RGBQUAD ResolvePaletteIndex(const DcState& state, unsigned index);
// What the palette display shows of the true colours just drawn into `area` of a window's surface
// through the context: each becomes the nearest colour of the context's palette, shown in the
// system palette entry that the palette's last realization gave it (the default palette reaches
// the static colours only). Nothing changes on the true-colour display.
void ShowThroughSystemPalette(const DcState& state, pixmora::Surface& surface, const RECT& area);
// The rectangle a context draws into, in device coordinates, before its clip.
RECT TargetBounds(const DeviceContext& dc);
// The target's bounds cut by the clip.
RECT DrawableArea(const DeviceContext& dc);

} // namespace gdi
