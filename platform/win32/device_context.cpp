// Device contexts: what they hold, their saved states, clipping, origin and capabilities.
#include "platform/win32/gdi_objects.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace gdi;

namespace {

// A null `device` makes a memory context, which starts on the stock bitmap; a context with a
// device holds no bitmap. Running out of memory in any step here comes back as NULL.
HDC AddContext(std::shared_ptr<pixmora::GdiDevice> device) {
    try {
        auto object = std::make_shared<Object>();
        DeviceContext dc;
        // Tested before the move below, which leaves `device` empty.
        if (!device)
            dc.state.bitmap = StockBitmap();
        dc.state.palette = StockPalette();
        dc.device = std::move(device);
        object->value = std::move(dc);
        return static_cast<HDC>(AddObject(std::move(object)));
    } catch (const std::bad_alloc&) {
        return NULL;
    }
}

// Bitmaps are compared by identity, not by content. `self` is left out, so a context may select
// again the bitmap it already holds.
bool HeldByOtherContext(const ObjectRef& bitmap, const DeviceContext* self) {
    for (const ObjectRef& object : AllDeviceContexts()) {
        const auto& dc = std::get<DeviceContext>(object->value);
        if (&dc != self && dc.state.bitmap == bitmap)
            return true;
    }
    return false;
}

// Coordinates moved by an origin, kept within 32 bits.
LONG Saturate(LONGLONG v) {
    // An edge at 2147483647 moved by 10 would wrap to a negative number in 32 bits; here it stays
    // at 2147483647. The lower bound is -2147483647, so that a result can still be negated.
    return static_cast<LONG>(std::clamp<LONGLONG>(v, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

// The right and bottom edges lie outside, so left 5 and right 5 is empty, and so is the inverted
// rectangle that an intersection of disjoint ones leaves.
int RegionKind(const RECT& r) {
    return r.right > r.left && r.bottom > r.top ? SIMPLEREGION : NULLREGION;
}

} // namespace

HDC CreateCompatibleDC(HDC hdc) {
    // `hdc` only has to be NULL or a context; nothing of it is carried over to the new one.
    if (hdc != NULL && Find<DeviceContext>(hdc) == nullptr)
        return NULL;
    return AddContext(nullptr);
}

HDC pixmora::CreateDeviceDC(std::shared_ptr<pixmora::GdiDevice> device) {
    // Refused here because AddContext would take null as the request for a memory context.
    if (!device)
        return NULL;
    return AddContext(std::move(device));
}

HWND WindowFromDC(HDC hdc) {
    const DeviceContext* dc = Find<DeviceContext>(hdc);
    return dc != nullptr && dc->device ? dc->device->GetWindow() : nullptr;
}

BOOL DeleteDC(HDC hdc) {
    if (Find<DeviceContext>(hdc) == nullptr)
        return FALSE;
    RemoveObject(hdc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    DeviceContext* dc = Find<DeviceContext>(hdc);
    ObjectRef object = FindObject(h);
    // Only memory contexts take a bitmap. Letting one with a device through would dereference its
    // null bitmap below.
    if (dc == nullptr || dc->device || !object || !std::holds_alternative<Bitmap>(object->value))
        return NULL;
    // A bitmap is drawn through one context at a time; the placeholder is everybody's.
    if (!object->stock && HeldByOtherContext(object, dc))
        return NULL;
    // Not null in a memory context, because AddContext started it on the stock bitmap. The handle
    // must be read before the new object replaces it.
    HGDIOBJ previous = dc->state.bitmap->handle;
    dc->state.bitmap = std::move(object);
    return previous;
}

int SaveDC(HDC hdc) {
    DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    try {
        // The whole state is copied, with bitmap, palette, origin, clip and stretch mode; the
        // device is not part of it. The depth returned is the level that RestoreDC takes: 1 for
        // the first save.
        dc->saved.push_back(dc->state);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
    DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr || nSavedDC == 0)
        return FALSE;
    const LONGLONG count = static_cast<LONGLONG>(dc->saved.size());
    // A positive level counts from the oldest state, a negative one back from the newest: with
    // three saved, 2 and -2 both give index 1.
    const LONGLONG index = nSavedDC > 0 ? nSavedDC - 1LL : count + nSavedDC;
    if (index < 0 || index >= count)
        return FALSE;
    dc->state = dc->saved[static_cast<std::size_t>(index)];
    // The restored level is dropped along with those saved after it, so restoring level 2 of three
    // leaves one. The copy above has to come first.
    dc->saved.resize(static_cast<std::size_t>(index));
    return TRUE;
}

int GetClipBox(HDC hdc, RECT* lprect) {
    const DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr || lprect == nullptr)
        return ERROR;
    // In device coordinates; the origin is taken off below to give the caller's. With origin x at
    // 10, a device left edge of 0 is reported as -10.
    const RECT area = DrawableArea(*dc);
    const int kind = RegionKind(area);
    // An empty area is reported as all zeros, not moved by the origin.
    if (kind == NULLREGION) {
        *lprect = RECT{0, 0, 0, 0};
        return kind;
    }
    const POINT o = dc->state.origin;
    *lprect = RECT{Saturate(static_cast<LONGLONG>(area.left) - o.x),
                   Saturate(static_cast<LONGLONG>(area.top) - o.y),
                   Saturate(static_cast<LONGLONG>(area.right) - o.x),
                   Saturate(static_cast<LONGLONG>(area.bottom) - o.y)};
    return kind;
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr)
        return ERROR;
    DcState& s = dc->state;
    // In device coordinates, saturated so that a far-off rectangle only clips everything away.
    const RECT r = {Saturate(static_cast<LONGLONG>(left) + s.origin.x),
                    Saturate(static_cast<LONGLONG>(top) + s.origin.y),
                    Saturate(static_cast<LONGLONG>(right) + s.origin.x),
                    Saturate(static_cast<LONGLONG>(bottom) + s.origin.y)};
    // Without a clip there is nothing to intersect with, so the first rectangle becomes the clip
    // as it is.
    if (s.clipped) {
        // The clip can only shrink: 0 to 100 with 50 to 200 gives 50 to 100. Disjoint spans such
        // as 0 to 10 and 20 to 30 give 20 to 10, which counts as empty.
        s.clip = RECT{std::max(s.clip.left, r.left), std::max(s.clip.top, r.top),
                      std::min(s.clip.right, r.right), std::min(s.clip.bottom, r.bottom)};
    } else {
        s.clip = r;
        s.clipped = true;
    }
    // The kind is that of what can still be drawn on, so a clip lying wholly off the target gives
    // NULLREGION.
    return RegionKind(DrawableArea(*dc));
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt) {
    DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    if (lppt != nullptr)
        *lppt = dc->state.origin;
    // A clip set earlier does not move with the origin, as it is stored in device coordinates.
    dc->state.origin = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* lppt) {
    const DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr || lppt == nullptr)
        return FALSE;
    *lppt = dc->state.origin;
    return TRUE;
}

int SetStretchBltMode(HDC hdc, int mode) {
    DeviceContext* dc = Find<DeviceContext>(hdc);
    // A mode outside the range leaves the current one unchanged.
    if (dc == nullptr || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int previous = dc->state.stretchMode;
    dc->state.stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC hdc) {
    const DeviceContext* dc = Find<DeviceContext>(hdc);
    return dc == nullptr ? 0 : dc->state.stretchMode;
}

int pixmora::GetScreenCaps(int index, int width, int height) {
    const bool palette = pixmora::GetDisplayKind() == pixmora::DisplayKind::Palette;
    constexpr int kDotsPerInch = 96;
    switch (index) {
    case HORZRES:
        return width;
    case VERTRES:
        return height;
    case HORZSIZE: // millimetres
        // An inch is 25.4 mm, kept in whole numbers by scaling both sides by ten: 1920 pixels give
        // 1920 * 254 / 960 = 508. The product is made in 64 bits because it can pass 32.
        return static_cast<int>(static_cast<LONGLONG>(width) * 254 / (kDotsPerInch * 10));
    case VERTSIZE:
        return static_cast<int>(static_cast<LONGLONG>(height) * 254 / (kDotsPerInch * 10));
    case BITSPIXEL:
        return palette ? 8 : 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return palette ? 20 : -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB | (palette ? RC_PALETTE : 0);
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        return 51;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return kDotsPerInch;
    case SIZEPALETTE:
        return palette ? 256 : 0;
    case NUMRESERVED:
        return palette ? 20 : 0;
    case COLORRES:
        return 24;
    default:
        return 0;
    }
}

int pixmora::GetPrinterCaps(int index, const pixmora::PrinterPage& page) {
    switch (index) {
    case HORZRES:
        return page.width;
    case VERTRES:
        return page.height;
    case HORZSIZE:
        return page.widthMM;
    case VERTSIZE:
        return page.heightMM;
    case LOGPIXELSX:
        return page.dpiX;
    case LOGPIXELSY:
    // The two aspects are crossed on purpose: the more dots to the inch, the narrower the pixel.
    // At 600 by 300 dpi a pixel is 300 wide to 600 high.
    case ASPECTX:
        return page.dpiY;
    case ASPECTY:
        return page.dpiX;
    case ASPECTXY:
        // The pixel's diagonal in the same units: 300 by 600 gives 670.8, rounded to 671.
        return static_cast<int>(std::lround(std::hypot(page.dpiX, page.dpiY)));
    case BITSPIXEL:
        return 24;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
    case COLORRES:
        return 24;
    default:
        return 0;
    }
}

int GetDeviceCaps(HDC hdc, int index) {
    const DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    if (dc->device)
        return dc->device->GetCaps(index);
    // A memory context answers as the screen does, with the bounds of its own target in place of
    // the screen's size.
    const RECT bounds = TargetBounds(*dc);
    return pixmora::GetScreenCaps(index, bounds.right, bounds.bottom);
}
