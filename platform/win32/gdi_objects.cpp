/*
 * Keeps GDI objects alive under numeric handles, and describes, measures and deletes them. A
 * creator builds an Object and passes it to AddObject, which enters it in one process-wide table;
 * lookups then hand out shared references, so an object once found outlives its removal from the
 * table. DeleteObject relies on those reference counts to tell whether a context still holds a
 * bitmap or palette, so a stray ObjectRef kept elsewhere blocks deletion. The table takes no lock,
 * so its callers must share one thread.
 */
#include "platform/win32/gdi_objects.h"

#include "platform/win32/zeroed_pages.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

namespace gdi {

namespace {

class ObjectTable {
public:
    // The first handle is 0x40003 + 4 = 0x40007. m_next only moves forward, so a removed handle's
    // number does not come to name a newer object.
    void* Add(ObjectRef object) {
        // Small numbers of their own residue: never an address, never another kind of handle.
        m_next += 4;
        void* handle = reinterpret_cast<void*>(m_next);
        // Must precede the emplace, whose move leaves this reference empty.
        object->handle = handle;
        m_objects.emplace(m_next, std::move(object));
        return handle;
    }
    ObjectRef Find(const void* handle) const {
        auto it = m_objects.find(reinterpret_cast<UINT_PTR>(handle));
        return it == m_objects.end() ? nullptr : it->second;
    }
    void Remove(const void* handle) { m_objects.erase(reinterpret_cast<UINT_PTR>(handle)); }
    // The result holds references of its own, so a caller may add or remove objects while walking
    // it. The order is the hash map's, hence unspecified.
    std::vector<ObjectRef> DeviceContexts() const {
        std::vector<ObjectRef> contexts;
        for (const auto& [id, object] : m_objects) {
            if (std::holds_alternative<DeviceContext>(object->value))
                contexts.push_back(object);
        }
        return contexts;
    }

private:
    std::unordered_map<UINT_PTR, ObjectRef> m_objects;
    UINT_PTR m_next = 0x40003; // 3 modulo 4
};

ObjectTable& Table() {
    static ObjectTable table;
    return table;
}

int Describe(const Bitmap& bitmap, int c, LPVOID pv) {
    BITMAP bm = {};
    bm.bmPlanes = 1;
    if (bitmap.section) {
        const Section& s = *bitmap.section;
        bm.bmWidth = s.header.biWidth;
        bm.bmHeight = s.header.biHeight;
        bm.bmWidthBytes = s.bytesPerLine;
        bm.bmBitsPixel = s.header.biBitCount;
        bm.bmBits = s.memory->Data();
    } else if (bitmap.surface) {
        bm.bmWidth = bitmap.surface->Width();
        bm.bmHeight = bitmap.surface->Height();
        bm.bmWidthBytes = bm.bmWidth * 4;
        bm.bmBitsPixel = 32;
        // Row(0) is asked for only when the surface has a row.
        bm.bmBits = bitmap.surface->Height() > 0 ? bitmap.surface->Row(0) : nullptr;
    } else {
        bm.bmWidth = 1;
        bm.bmHeight = 1;
        bm.bmWidthBytes = 2;
        bm.bmBitsPixel = 1;
    }
    const int sectionSize = static_cast<int>(sizeof(DIBSECTION));
    const int bitmapSize = static_cast<int>(sizeof(BITMAP));
    if (pv == nullptr)
        return bitmap.section ? sectionSize : bitmapSize;
    // A section fills the larger structure only if the buffer has room for it; a buffer between
    // the two sizes falls through and gets the plain BITMAP.
    if (bitmap.section && c >= sectionSize) {
        DIBSECTION ds = {};
        ds.dsBm = bm;
        ds.dsBmih = bitmap.section->header;
        std::memcpy(pv, &ds, sizeof ds);
        return sectionSize;
    }
    if (c >= bitmapSize) {
        std::memcpy(pv, &bm, sizeof bm);
        return bitmapSize;
    }
    return 0;
}

} // namespace

// At least one byte is requested, since an empty mapping cannot be made. The pages are mapped in
// the body because m_data is declared, and so initialized, before m_length: in the initializer
// list m_length would still be unset.
SectionMemory::SectionMemory(std::size_t bytes) : m_data(nullptr), m_length(std::max<std::size_t>(bytes, 1)) {
    m_data = static_cast<BYTE*>(pixmora::MapZeroedPages(m_length));
}

SectionMemory::~SectionMemory() {
    if (m_data != nullptr)
        pixmora::UnmapZeroedPages(m_data, m_length);
}

void* AddObject(ObjectRef object) {
    return Table().Add(std::move(object));
}

ObjectRef FindObject(const void* handle) {
    return handle == nullptr ? nullptr : Table().Find(handle);
}

void RemoveObject(const void* handle) {
    Table().Remove(handle);
}

std::vector<ObjectRef> AllDeviceContexts() {
    return Table().DeviceContexts();
}

// Built at the first call and shared by its users. The stock flag makes DeleteObject leave it in
// place. If AddObject throws, the static stays uninitialized and the next call tries again.
ObjectRef StockBitmap() {
    static const ObjectRef stock = [] {
        auto object = std::make_shared<Object>(Object{Bitmap{}, nullptr, true});
        AddObject(object);
        return object;
    }();
    return stock;
}

RECT TargetBounds(const DeviceContext& dc) {
    if (dc.device) {
        if (const pixmora::Surface* surface = dc.device->GetSurface())
            return RECT{0, 0, surface->Width(), surface->Height()};
        return RECT{0, 0, dc.device->GetCaps(HORZRES), dc.device->GetCaps(VERTRES)};
    }
    const Bitmap* bitmap = dc.state.bitmap ? std::get_if<Bitmap>(&dc.state.bitmap->value) : nullptr;
    if (bitmap != nullptr && bitmap->section)
        return RECT{0, 0, bitmap->section->header.biWidth, bitmap->section->header.biHeight};
    if (bitmap != nullptr && bitmap->surface)
        return RECT{0, 0, bitmap->surface->Width(), bitmap->surface->Height()};
    return RECT{0, 0, 1, 1};
}

RECT DrawableArea(const DeviceContext& dc) {
    RECT area = TargetBounds(dc);
    if (dc.state.clipped) {
        area.left = std::max(area.left, dc.state.clip.left);
        area.top = std::max(area.top, dc.state.clip.top);
        area.right = std::min(area.right, dc.state.clip.right);
        area.bottom = std::min(area.bottom, dc.state.clip.bottom);
    }
    // A clip beyond the bounds collapses to an empty area instead of a negative one: bounds 0 to
    // 100 with a clip of 120 to 150 give left 120 and right 100, and right is then raised to 120.
    if (area.right < area.left)
        area.right = area.left;
    if (area.bottom < area.top)
        area.bottom = area.top;
    return area;
}

} // namespace gdi

using namespace gdi;

HBITMAP pixmora::CreateSurfaceBitmap(std::shared_ptr<pixmora::Surface> surface) {
    // A Bitmap with neither section nor surface means the placeholder, so a null surface must not
    // get that far.
    if (!surface)
        return NULL;
    try {
        auto object = std::make_shared<Object>();
        object->value = Bitmap{nullptr, std::move(surface)};
        return static_cast<HBITMAP>(AddObject(std::move(object)));
    } catch (const std::bad_alloc&) {
        return NULL;
    }
}

int GetObject(HGDIOBJ h, int c, LPVOID pv) {
    ObjectRef object = FindObject(h);
    if (!object)
        return 0;
    if (const Bitmap* bitmap = std::get_if<Bitmap>(&object->value))
        return Describe(*bitmap, c, pv);
    if (const Palette* palette = std::get_if<Palette>(&object->value)) {
        if (pv == nullptr)
            return static_cast<int>(sizeof(WORD));
        if (c < static_cast<int>(sizeof(WORD)))
            return 0;
        const WORD count = static_cast<WORD>(palette->entries.size());
        std::memcpy(pv, &count, sizeof count);
        return static_cast<int>(sizeof count);
    }
    return 0;
}

BOOL DeleteObject(HGDIOBJ ho) {
    ObjectRef object = FindObject(ho);
    // Device contexts are refused here; they end through DeleteDC.
    if (!object || std::holds_alternative<DeviceContext>(object->value))
        return FALSE;
    if (object->stock)
        return TRUE;
    // Held by this reference and the table only: no context has it selected or saved.
    if (object.use_count() > 2)
        return FALSE;
    // This drops the table's reference; the object itself dies when the local one goes at return.
    // For a section that unmaps the pixels, so the address CreateDIBSection gave out ends with it.
    RemoveObject(ho);
    return TRUE;
}
