// The stretched blits: StretchDIBits from DIB bits in memory and StretchBlt from the bitmap of a
// memory context. Both keep the nearest source pixel. Only the visible part of the destination is
// touched, a row at a time; destination pixels whose source lies outside the picture are left alone.
#include "platform/win32/dib_layout.h"
#include "platform/win32/gdi_objects.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>

using namespace gdi;

namespace {

using Pixel = Surface::Pixel;
constexpr Pixel kOpaque = 0xFF000000u;

// 5-bit channel to 8 bits, rounded: round(i * 255 / 31).
constexpr std::array<Pixel, 32> kExpand5 = [] {
    std::array<Pixel, 32> table = {};
    for (Pixel i = 0; i < 32; ++i)
        table[i] = (i * 255 + 15) / 31;
    return table;
}();

// A picture to read from. Rows are addressed top-down whatever their order in memory.
struct Source {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int bytesPerLine = 0;
    const BYTE* bits = nullptr;
    bool bottomUp = true;
    // Every possible index has a colour: black past the end of the picture's table.
    std::array<Pixel, 256> colors;

    Source() { colors.fill(kOpaque); }
    const BYTE* Row(LONGLONG y) const {
        const LONGLONG storage = bottomUp ? height - 1 - y : y;
        return bits + static_cast<std::size_t>(storage) * static_cast<std::size_t>(bytesPerLine);
    }
};

Pixel FromQuad(const RGBQUAD& q) {
    return kOpaque | static_cast<Pixel>(q.rgbRed) << 16 | static_cast<Pixel>(q.rgbGreen) << 8 | q.rgbBlue;
}

template <int Bpp>
Pixel Fetch(const BYTE* row, int x, const Pixel* colors) {
    if constexpr (Bpp == 1) {
        return colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
    } else if constexpr (Bpp == 4) {
        return colors[(row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0x0F];
    } else if constexpr (Bpp == 8) {
        return colors[row[x]];
    } else if constexpr (Bpp == 16) {
        const Pixel w = row[2 * x] | static_cast<Pixel>(row[2 * x + 1]) << 8;
        return kOpaque | kExpand5[(w >> 10) & 31] << 16 | kExpand5[(w >> 5) & 31] << 8 | kExpand5[w & 31];
    } else if constexpr (Bpp == 24) {
        const BYTE* p = row + 3 * x;
        return kOpaque | static_cast<Pixel>(p[2]) << 16 | static_cast<Pixel>(p[1]) << 8 | p[0];
    } else {
        Pixel v;
        std::memcpy(&v, row + 4 * static_cast<std::size_t>(x), sizeof v);
        return v | kOpaque;
    }
}

// `count` pixels from column x0 on.
template <int Bpp>
void ReadRun(const BYTE* row, int x0, int count, const Pixel* colors, Pixel* out) {
    for (int i = 0; i < count; ++i)
        out[i] = Fetch<Bpp>(row, x0 + i, colors);
}

// One-to-one runs are the blits of a scrolled view: loops of their own, four pixels a step, which the
// compiler turns into vector code.
template <>
void ReadRun<32>(const BYTE* row, int x0, int count, const Pixel*, Pixel* out) {
    // The fourth byte of a 32-bit DIB pixel is not alpha.
    const BYTE* src = row + 4 * static_cast<std::size_t>(x0);
    int i = 0;
    for (; i + 4 <= count; i += 4, src += 16) {
        Pixel v[4];
        std::memcpy(v, src, sizeof v);
        out[i] = v[0] | kOpaque;
        out[i + 1] = v[1] | kOpaque;
        out[i + 2] = v[2] | kOpaque;
        out[i + 3] = v[3] | kOpaque;
    }
    for (; i < count; ++i, src += 4) {
        Pixel v;
        std::memcpy(&v, src, sizeof v);
        out[i] = v | kOpaque;
    }
}

template <>
void ReadRun<8>(const BYTE* row, int x0, int count, const Pixel* colors, Pixel* out) {
    const BYTE* src = row + x0;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t v;
        std::memcpy(&v, src + i, sizeof v);
        out[i] = colors[v & 0xFF];
        out[i + 1] = colors[(v >> 8) & 0xFF];
        out[i + 2] = colors[(v >> 16) & 0xFF];
        out[i + 3] = colors[v >> 24];
    }
    for (; i < count; ++i)
        out[i] = colors[src[i]];
}

template <>
void ReadRun<24>(const BYTE* row, int x0, int count, const Pixel*, Pixel* out) {
    const BYTE* src = row + 3 * static_cast<std::size_t>(x0);
    constexpr std::uint64_t kPairOpaque = 0xFF000000FF000000u;
    constexpr std::uint64_t kLow = 0xFFFFFF;
    constexpr std::uint64_t kHigh = kLow << 32;
    int i = 0;
    // Two pixels from each eight bytes read; the second read of a step ends in the pixel after the
    // four, so it never reaches past the row.
    for (; i + 5 <= count; i += 4, src += 12) {
        std::uint64_t v[2];
        std::memcpy(&v[0], src, 8);
        std::memcpy(&v[1], src + 6, 8);
        const std::uint64_t pairs[2] = {(v[0] & kLow) | ((v[0] << 8) & kHigh) | kPairOpaque,
                                        (v[1] & kLow) | ((v[1] << 8) & kHigh) | kPairOpaque};
        std::memcpy(out + i, pairs, sizeof pairs);
    }
    for (; i < count; ++i, src += 3)
        out[i] = kOpaque | static_cast<Pixel>(src[2]) << 16 | static_cast<Pixel>(src[1]) << 8 | src[0];
}

// One pixel from each of the columns xs.
template <int Bpp>
void ReadSampled(const BYTE* row, const int* xs, int count, const Pixel* colors, Pixel* out) {
    for (int i = 0; i < count; ++i)
        out[i] = Fetch<Bpp>(row, xs[i], colors);
}

struct RowReaders {
    void (*run)(const BYTE*, int, int, const Pixel*, Pixel*);
    void (*sampled)(const BYTE*, const int*, int, const Pixel*, Pixel*);
};

template <int Bpp>
constexpr RowReaders kReaders = {ReadRun<Bpp>, ReadSampled<Bpp>};

RowReaders ReadersFor(int bitCount) {
    switch (bitCount) {
    case 1:
        return kReaders<1>;
    case 4:
        return kReaders<4>;
    case 8:
        return kReaders<8>;
    case 16:
        return kReaders<16>;
    case 24:
        return kReaders<24>;
    default:
        return kReaders<32>;
    }
}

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
RECT DrawToSurface(Surface& target, const RECT& area, const Axis& ax, const Axis& ay, const Source& src) {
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
    const RowReaders readers = ReadersFor(src.bitCount);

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
            readers.run(src.Row(s), xs[0], count, src.colors.data(), out);
        else
            readers.sampled(src.Row(s), xs.data(), count, src.colors.data(), out);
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

void DrawToDevice(GdiDevice& device, const RECT& area, const Axis& ax, const Axis& ay, const Source& src) {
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
    Surface picture(width, height);
    const int firstColumn = columns.sources.front();
    const bool ownColumns = !ax.mirror && columns.sources.back() - firstColumn == width - 1;
    const RowReaders readers = ReadersFor(src.bitCount);
    for (int r = 0; r < height; ++r) {
        Pixel* out = picture.Row(r);
        if (r > 0 && rows.sources[r] == rows.sources[r - 1])
            std::memcpy(out, picture.Row(r - 1), static_cast<std::size_t>(width) * sizeof(Pixel));
        else if (ownColumns)
            readers.run(src.Row(rows.sources[r]), firstColumn, width, src.colors.data(), out);
        else
            readers.sampled(src.Row(rows.sources[r]), columns.sources.data(), width, src.colors.data(), out);
    }
    device.DrawPicture(RECT{columns.destFrom, rows.destFrom, columns.destTo, rows.destTo}, area, picture);
}

// Draws into whatever the context draws into; FALSE when it has nothing to draw into.
BOOL Draw(DeviceContext& dc, const Axis& ax, const Axis& ay, const Source& src) {
    if (ax.IsEmpty() || ay.IsEmpty())
        return TRUE;
    const RECT area = DrawableArea(dc);
    if (dc.device) {
        if (Surface* surface = dc.device->GetSurface()) {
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

// The colour count of a table that the header states, of which a picture of that depth can use at
// most 2^depth.
std::size_t UsableColors(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8)
        return 0;
    const std::size_t limit = std::size_t{1} << h.biBitCount;
    return h.biClrUsed == 0 ? limit : std::min<std::size_t>(h.biClrUsed, limit);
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
    Source src;
    DibLayout layout;
    if (h.biSize < sizeof h || h.biCompression != BI_RGB || !IsDibDepth(h.biBitCount) || h.biWidth <= 0 ||
        h.biHeight <= 0 || !CalcDibLayout(h.biWidth, h.biHeight, h.biBitCount, 0, 0, layout))
        return 0;
    src.bytesPerLine = layout.bytesPerLine;
    src.width = h.biWidth;
    src.height = h.biHeight;
    src.bitCount = h.biBitCount;
    src.bits = static_cast<const BYTE*>(lpBits);
    const BYTE* table = reinterpret_cast<const BYTE*>(lpbmi) + h.biSize;
    const std::size_t n = UsableColors(h);
    for (std::size_t i = 0; i < n; ++i) {
        if (iUsage == DIB_RGB_COLORS) {
            RGBQUAD q;
            std::memcpy(&q, table + 4 * i, sizeof q);
            src.colors[i] = FromQuad(q);
        } else {
            WORD index;
            std::memcpy(&index, table + 2 * i, sizeof index);
            src.colors[i] = FromQuad(ResolvePaletteIndex(dc->state, index));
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
    Source src;
    if (bitmap.section) {
        const Section& section = *bitmap.section;
        src.width = section.header.biWidth;
        src.height = section.header.biHeight;
        src.bitCount = section.header.biBitCount;
        src.bytesPerLine = section.bytesPerLine;
        src.bits = section.memory->Data();
        const std::size_t n = std::min(UsableColors(section.header), section.colors.size());
        for (std::size_t i = 0; i < n; ++i)
            src.colors[i] = FromQuad(section.colors[i]);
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
