// The stretched blits: StretchDIBits from DIB bits in memory and StretchBlt from the bitmap of a
// memory context. Both keep the nearest source pixel. Only the visible part of the destination is
// touched, a row at a time; destination pixels whose source lies outside the picture are left alone.
#include "platform/win32/dib_layout.h"
#include "platform/win32/dib_pixels.h"
#include "platform/win32/gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace gdi;

namespace {

using Pixel = pixmora::Surface::Pixel;

// One axis of a blit: a destination span in device pixels and the source span it shows, both with
// positive extents; `mirror` when the two were given with opposite signs.
struct Axis {
    LONGLONG destStart = 0;
    LONGLONG destExtent = 0;
    LONGLONG srcStart = 0;
    LONGLONG srcExtent = 0;
    bool mirror = false;

    Axis(LONGLONG dest, LONGLONG destSize, LONGLONG src, LONGLONG srcSize)
        : destStart(destSize >= 0 ? dest : dest + destSize), destExtent(destSize >= 0 ? destSize : -destSize),
          srcStart(srcSize >= 0 ? src : src + srcSize), srcExtent(srcSize >= 0 ? srcSize : -srcSize),
          mirror((destSize < 0) != (srcSize < 0)) {}

    bool IsEmpty() const { return destExtent == 0 || srcExtent == 0; }
    // Both extents are below 2^31, so the product stays below 2^62.
    LONGLONG SourceAt(LONGLONG d) const {
        LONGLONG i = d - destStart;
        if (mirror)
            i = destExtent - 1 - i;
        return srcStart + i * srcExtent / destExtent;
    }
};

// Returns the rectangle of the pixels it wrote.
RECT DrawToSurface(pixmora::Surface& target, const RECT& area, const Axis& ax, const Axis& ay,
                   const pixmora::DibPixels& src) {
    const LONGLONG x0 = std::max<LONGLONG>(ax.destStart, area.left);
    const LONGLONG x1 = std::min<LONGLONG>(ax.destStart + ax.destExtent, area.right);
    const LONGLONG y0 = std::max<LONGLONG>(ay.destStart, area.top);
    const LONGLONG y1 = std::min<LONGLONG>(ay.destStart + ay.destExtent, area.bottom);
    RECT drawn = {0, 0, 0, 0};
    if (x0 >= x1 || y0 >= y1)
        return drawn;

    // The source column of each visible destination column. The mapping is monotonic, so the
    // columns whose source lies inside the picture are one run.
    std::vector<int> xs;
    xs.reserve(static_cast<std::size_t>(x1 - x0));
    LONGLONG first = -1;
    for (LONGLONG d = x0; d < x1; ++d) {
        const LONGLONG s = ax.SourceAt(d);
        if (s >= 0 && s < src.width) {
            if (first < 0)
                first = d;
            xs.push_back(static_cast<int>(s));
        } else if (first >= 0) {
            break;
        }
    }
    if (first < 0)
        return drawn;
    const int count = static_cast<int>(xs.size());
    const bool oneToOne = !ax.mirror && ax.srcExtent == ax.destExtent;
    LONGLONG lastSource = -1;
    const Pixel* lastRow = nullptr;
    for (LONGLONG d = y0; d < y1; ++d) {
        const LONGLONG s = ay.SourceAt(d);
        if (s < 0 || s >= src.height)
            continue;
        Pixel* out = target.Row(static_cast<int>(d)) + first;
        if (s == lastSource)
            std::memcpy(out, lastRow, static_cast<std::size_t>(count) * sizeof(Pixel));
        else if (oneToOne)
            src.ReadRun(s, xs[0], count, out);
        else
            src.ReadSampled(s, xs.data(), count, out);
        lastSource = s;
        lastRow = out;
        if (drawn.right == 0)
            drawn = RECT{static_cast<LONG>(first), static_cast<LONG>(d), static_cast<LONG>(first + count), 0};
        drawn.bottom = static_cast<LONG>(d + 1);
    }
    return drawn;
}

// The destination span that source [s0, s1) of the axis covers.
void CoveredSpan(const Axis& a, LONGLONG s0, LONGLONG s1, LONG& d0, LONG& d1) {
    LONGLONG from = s0 - a.srcStart;
    LONGLONG to = s1 - a.srcStart;
    if (a.mirror) {
        const LONGLONG f = a.srcExtent - to;
        to = a.srcExtent - from;
        from = f;
    }
    auto clampLong = [](LONGLONG v) {
        return static_cast<LONG>(std::clamp<LONGLONG>(v, -0x7FFFFFFF, 0x7FFFFFFF));
    };
    d0 = clampLong(a.destStart + from * a.destExtent / a.srcExtent);
    d1 = clampLong(a.destStart + to * a.destExtent / a.srcExtent);
}

// One axis of the picture that a device without a surface receives: the source line or column that
// each of its pixels shows, in the destination's order, and the device span it is to be scaled into.
// A source with no more pixels than the visible destination gives its own pixels, each once, over
// the span they cover (visible or not), and the device scales them losslessly. A larger one (a huge
// picture on a page) gives one pixel per visible destination pixel that shows the picture, the one
// a surface would show there, so that the picture costs what the clipped destination does whatever
// the source's size. Empty when nothing of the axis is visible.
struct PictureAxis {
    LONG destFrom = 0;
    LONG destTo = 0;
    std::vector<int> sources;
};

PictureAxis LayOutAxis(const Axis& a, LONGLONG size, LONG areaFrom, LONG areaTo) {
    PictureAxis out;
    const LONGLONG s0 = std::max<LONGLONG>(a.srcStart, 0);
    const LONGLONG s1 = std::min<LONGLONG>(a.srcStart + a.srcExtent, size);
    if (s0 >= s1)
        return out;
    LONG d0;
    LONG d1;
    CoveredSpan(a, s0, s1, d0, d1);
    const LONGLONG visible = static_cast<LONGLONG>(std::min(d1, areaTo)) - std::max(d0, areaFrom);
    if (visible <= 0)
        return out;
    if (s1 - s0 <= visible) {
        out.destFrom = d0;
        out.destTo = d1;
        out.sources.reserve(static_cast<std::size_t>(s1 - s0));
        for (LONGLONG i = 0; i < s1 - s0; ++i)
            out.sources.push_back(static_cast<int>(a.mirror ? s1 - 1 - i : s0 + i));
        return out;
    }
    // The mapping is monotonic: the destination pixels whose source lies in the picture are one run.
    const LONGLONG from = std::max<LONGLONG>(a.destStart, areaFrom);
    const LONGLONG to = std::min<LONGLONG>(a.destStart + a.destExtent, areaTo);
    out.sources.reserve(static_cast<std::size_t>(std::max<LONGLONG>(to - from, 0)));
    for (LONGLONG d = from; d < to; ++d) {
        const LONGLONG s = a.SourceAt(d);
        if (s >= 0 && s < size) {
            if (out.sources.empty())
                out.destFrom = static_cast<LONG>(d);
            out.sources.push_back(static_cast<int>(s));
        } else if (!out.sources.empty()) {
            break;
        }
    }
    out.destTo = static_cast<LONG>(out.destFrom + static_cast<LONGLONG>(out.sources.size()));
    return out;
}

void DrawToDevice(pixmora::GdiDevice& device, const RECT& area, const Axis& ax, const Axis& ay,
                  const pixmora::DibPixels& src) {
    if (area.left >= area.right || area.top >= area.bottom)
        return;
    const PictureAxis columns = LayOutAxis(ax, src.width, area.left, area.right);
    if (columns.sources.empty())
        return;
    const PictureAxis rows = LayOutAxis(ay, src.height, area.top, area.bottom);
    if (rows.sources.empty())
        return;

    // The picture is handed on in the destination's orientation.
    const int width = static_cast<int>(columns.sources.size());
    const int height = static_cast<int>(rows.sources.size());
    pixmora::Surface picture(width, height);
    const int firstColumn = columns.sources.front();
    const bool ownColumns = !ax.mirror && columns.sources.back() - firstColumn == width - 1;
    for (int r = 0; r < height; ++r) {
        Pixel* out = picture.Row(r);
        if (r > 0 && rows.sources[r] == rows.sources[r - 1])
            std::memcpy(out, picture.Row(r - 1), static_cast<std::size_t>(width) * sizeof(Pixel));
        else if (ownColumns)
            src.ReadRun(rows.sources[r], firstColumn, width, out);
        else
            src.ReadSampled(rows.sources[r], columns.sources.data(), width, out);
    }
    device.DrawPicture(RECT{columns.destFrom, rows.destFrom, columns.destTo, rows.destTo}, area, picture);
}

// Draws into whatever the context draws into; FALSE when it has nothing to draw into.
BOOL Draw(DeviceContext& dc, const Axis& ax, const Axis& ay, const pixmora::DibPixels& src) {
    if (ax.IsEmpty() || ay.IsEmpty())
        return TRUE;
    const RECT area = DrawableArea(dc);
    if (dc.device) {
        if (pixmora::Surface* surface = dc.device->GetSurface()) {
            const RECT drawn = DrawToSurface(*surface, area, ax, ay, src);
            // A window shows what the emulated display can: colours of the system palette.
            if (dc.device->GetWindow() != nullptr)
                ShowThroughSystemPalette(dc.state, *surface, drawn);
        } else {
            DrawToDevice(*dc.device, area, ax, ay, src);
        }
        return TRUE;
    }
    const auto& bitmap = std::get<Bitmap>(dc.state.bitmap->value);
    if (!bitmap.surface)
        return FALSE;
    DrawToSurface(*bitmap.surface, area, ax, ay, src);
    return TRUE;
}

} // namespace

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc,
                  int SrcWidth, int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage,
                  DWORD rop) {
    DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr || lpBits == nullptr || lpbmi == nullptr || rop != SRCCOPY ||
        (iUsage != DIB_RGB_COLORS && iUsage != DIB_PAL_COLORS))
        return 0;
    BITMAPINFOHEADER h;
    std::memcpy(&h, &lpbmi->bmiHeader, sizeof h);
    pixmora::DibPixels src;
    pixmora::DibLayout layout;
    if (h.biSize < sizeof h || h.biCompression != BI_RGB || !pixmora::IsDibDepth(h.biBitCount) ||
        h.biWidth <= 0 || h.biHeight <= 0 ||
        !pixmora::CalcDibLayout(h.biWidth, h.biHeight, h.biBitCount, 0, 0, layout))
        return 0;
    src.bytesPerLine = layout.bytesPerLine;
    src.width = h.biWidth;
    src.height = h.biHeight;
    src.bitCount = h.biBitCount;
    src.bits = static_cast<const BYTE*>(lpBits);
    const BYTE* table = reinterpret_cast<const BYTE*>(lpbmi) + h.biSize;
    const std::size_t n = pixmora::UsableColors(h);
    if (iUsage == DIB_RGB_COLORS) {
        src.TakeColors(table, n);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            WORD index;
            std::memcpy(&index, table + 2 * i, sizeof index);
            src.colors[i] = pixmora::DibPixels::FromQuad(ResolvePaletteIndex(dc->state, index));
        }
    }

    // The source rectangle counts its rows from the bottom line; the rows are read top-down.
    const POINT o = dc->state.origin;
    const Axis ax(static_cast<LONGLONG>(xDest) + o.x, DestWidth, xSrc, SrcWidth);
    const Axis ay(static_cast<LONGLONG>(yDest) + o.y, DestHeight,
                  static_cast<LONGLONG>(src.height) - ySrc - SrcHeight, SrcHeight);
    try {
        if (!Draw(*dc, ax, ay, src))
            return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const LONGLONG lines = SrcHeight >= 0 ? SrcHeight : -static_cast<LONGLONG>(SrcHeight);
    return static_cast<int>(std::min<LONGLONG>(lines, 0x7FFFFFFF));
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop) {
    DeviceContext* dest = Find<DeviceContext>(hdcDest);
    const DeviceContext* from = Find<DeviceContext>(hdcSrc);
    if (dest == nullptr || from == nullptr || from->device || rop != SRCCOPY)
        return FALSE;
    const auto& bitmap = std::get<Bitmap>(from->state.bitmap->value);
    pixmora::DibPixels src;
    if (bitmap.section) {
        const Section& section = *bitmap.section;
        src.width = section.header.biWidth;
        src.height = section.header.biHeight;
        src.bitCount = section.header.biBitCount;
        src.bytesPerLine = section.bytesPerLine;
        src.bits = section.memory->Data();
        src.TakeColors(reinterpret_cast<const BYTE*>(section.colors.data()),
                       std::min(pixmora::UsableColors(section.header), section.colors.size()));
    } else if (bitmap.surface && bitmap.surface->Height() > 0) {
        src.width = bitmap.surface->Width();
        src.height = bitmap.surface->Height();
        src.bitCount = 32;
        src.bytesPerLine = src.width * 4;
        src.bits = reinterpret_cast<const BYTE*>(bitmap.surface->Row(0));
        src.bottomUp = false;
    } else {
        return FALSE;
    }

    const POINT od = dest->state.origin;
    const POINT os = from->state.origin;
    const Axis ax(static_cast<LONGLONG>(xDest) + od.x, wDest, static_cast<LONGLONG>(xSrc) + os.x, wSrc);
    const Axis ay(static_cast<LONGLONG>(yDest) + od.y, hDest, static_cast<LONGLONG>(ySrc) + os.y, hSrc);
    try {
        return Draw(*dest, ax, ay, src);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}
