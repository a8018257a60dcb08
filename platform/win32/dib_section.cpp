// DIB sections: bitmaps whose pixel memory the program addresses directly.
#include "platform/win32/dib_layout.h"
#include "platform/win32/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace gdi;

namespace {

// The section selected in the context, or NULL.
Section* SelectedSection(HDC hdc) {
    // Find drops its own reference before returning, so this plain pointer is good only while the
    // handle table or a context still holds the object.
    DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr || !dc->state.bitmap)
        return nullptr;
    Bitmap* bitmap = std::get_if<Bitmap>(&dc->state.bitmap->value);
    return bitmap != nullptr ? bitmap->section.get() : nullptr;
}

// The range [start, start + count) cut to a table of `size` entries; 0 when nothing is left.
UINT ClampRange(UINT start, UINT count, std::size_t size) {
    // Testing start first keeps size - start from wrapping below zero. For 256 entries, start 250
    // and count 10 give min(10, 6) = 6, and start 256 gives 0.
    if (start >= size)
        return 0;
    return static_cast<UINT>(std::min<std::size_t>(count, size - start));
}

} // namespace

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD /*offset*/) {
    if (ppvBits != nullptr)
        *ppvBits = nullptr;
    if (pbmi == nullptr || hSection != nullptr || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
        return NULL;
    BITMAPINFOHEADER header;
    std::memcpy(&header, &pbmi->bmiHeader, sizeof header);
    pixmora::DibLayout layout;
    if (header.biSize < sizeof header || header.biCompression != BI_RGB ||
        !pixmora::IsDibDepth(header.biBitCount) || header.biHeight <= 0 ||
        !pixmora::CalcDibLayout(header.biWidth, header.biHeight, header.biBitCount, 0, 0, layout))
        return NULL;
    const int bytesPerLine = layout.bytesPerLine;
    const LONGLONG numColors = pixmora::DibTableEntries(header);
    // Bounds the table's byte size in 64-bit arithmetic: 0x1FFFFFFF entries make 0x7FFFFFFC bytes
    // and pass, 0x20000000 make 0x80000000 and are refused.
    if (numColors * 4 > 0x7FFFFFFF)
        return NULL;
    const DeviceContext* dc = nullptr;
    if (usage == DIB_PAL_COLORS) {
        dc = Find<DeviceContext>(hdc);
        if (dc == nullptr)
            return NULL;
    }

    try {
        auto section = std::make_unique<Section>();
        section->header = header;
        section->bytesPerLine = bytesPerLine;
        section->colors.resize(static_cast<std::size_t>(numColors));
        // The table starts biSize bytes in, not sizeof header, so the extra fields of a longer
        // header are skipped.
        const BYTE* table = reinterpret_cast<const BYTE*>(pbmi) + header.biSize;
        if (usage == DIB_RGB_COLORS) {
            if (!section->colors.empty())
                std::memcpy(section->colors.data(), table, section->colors.size() * sizeof(RGBQUAD));
        } else {
            // Indices take two bytes each, so entry 3 is read at byte 6. They become colours once,
            // here: a palette selected later does not alter the section.
            for (std::size_t i = 0; i < section->colors.size(); ++i) {
                WORD index;
                std::memcpy(&index, table + 2 * i, sizeof index);
                section->colors[i] = ResolvePaletteIndex(dc->state, index);
            }
        }
        const auto imageSize =
            static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(header.biHeight);
        section->memory = std::make_unique<SectionMemory>(imageSize);
        BYTE* bits = section->memory->Data();
        // SectionMemory reports failure through a null Data, not an exception, so the catch below
        // would miss it.
        if (bits == nullptr)
            return NULL;
        auto object = std::make_shared<Object>();
        object->value = Bitmap{std::move(section), nullptr};
        auto* handle = static_cast<HBITMAP>(AddObject(std::move(object)));
        // Written only once AddObject, which can throw, has succeeded; otherwise the caller could
        // keep the address of pages already released.
        if (ppvBits != nullptr)
            *ppvBits = bits;
        return handle;
    } catch (const std::bad_alloc&) {
        return NULL;
    }
}

UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
    const Section* section = SelectedSection(hdc);
    if (section == nullptr || prgbq == nullptr)
        return 0;
    const UINT count = ClampRange(iStart, cEntries, section->colors.size());
    // An iStart past the table would make begin() + iStart invalid, so the iterator is formed only
    // when something is left to copy.
    if (count != 0)
        std::copy_n(section->colors.begin() + iStart, count, prgbq);
    return count;
}

// Overwrites entries in place and never resizes the table; entries past its end are dropped, as
// the returned count shows.
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq) {
    Section* section = SelectedSection(hdc);
    if (section == nullptr || prgbq == nullptr)
        return 0;
    const UINT count = ClampRange(iStart, cEntries, section->colors.size());
    if (count != 0)
        std::copy_n(prgbq, count, section->colors.begin() + iStart);
    return count;
}
