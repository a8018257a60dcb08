// StretchDIBits and StretchBlt, pixel for pixel.
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_device.h"
#include "support/test_palette.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace test_pictures;

namespace {

constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};

// The picture as a DIB section selected into a memory context of its own.
struct SectionSource {
    HBITMAP section = NULL;
    HDC dc = NULL;

    explicit SectionSource(const TestDib& dib) {
        void* bits = nullptr;
        section = CreateDIBSection(NULL, dib.Info(), DIB_RGB_COLORS, &bits, NULL, 0);
        if (section != NULL)
            std::memcpy(bits, dib.bits.data(), dib.bits.size());
        dc = CreateCompatibleDC(NULL);
        SelectObject(dc, section);
    }
    ~SectionSource() {
        DeleteDC(dc);
        DeleteObject(section);
    }
};

int DrawWhole(HDC dc, const TestDib& dib, int x, int y, int width, int height) {
    return StretchDIBits(dc, x, y, width, height, 0, 0, dib.width, dib.height, dib.bits.data(), dib.Info(),
                         DIB_RGB_COLORS, SRCCOPY);
}

// Every pixel of the target: inside `rc` the picture at column map xs / row map ys, background
// outside.
void ExpectPicture(const SurfaceTarget& target, const TestDib& dib, const RECT& rc,
                   const std::vector<int>& xs, const std::vector<int>& ys) {
    for (int y = 0; y < target.surface->Height(); ++y) {
        for (int x = 0; x < target.surface->Width(); ++x) {
            const bool inside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
            const Pixel want = inside ? dib.Expected(xs[x - rc.left], ys[y - rc.top]) : kBackground;
            ASSERT_EQ(target.At(x, y), want) << "at " << x << ", " << y;
        }
    }
}

std::vector<int> Identity(int n, int from = 0) {
    std::vector<int> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = from + i;
    return v;
}

} // namespace

TEST(Stretch, EveryDepthAndOddWidthDrawsItsColoursThroughBothCalls) {
    for (int depth : kDepths) {
        for (int width : {1, 5, 13, 33}) {
            SCOPED_TRACE(testing::Message() << depth << " bpp, width " << width);
            const TestDib dib = MakeDib(depth, width, 3);
            SurfaceTarget direct(width + 3, 5);
            EXPECT_EQ(DrawWhole(direct.dc, dib, 2, 1, width, 3), 3);
            ExpectPicture(direct, dib, RECT{2, 1, 2 + width, 4}, Identity(width), Identity(3));

            SectionSource source(dib);
            SurfaceTarget blitted(width + 3, 5);
            EXPECT_TRUE(StretchBlt(blitted.dc, 2, 1, width, 3, source.dc, 0, 0, width, 3, SRCCOPY));
            ExpectPicture(blitted, dib, RECT{2, 1, 2 + width, 4}, Identity(width), Identity(3));
        }
    }
}

TEST(Stretch, IndicesPastAShortTableDrawBlack) {
    for (int depth : {1, 4, 8}) {
        SCOPED_TRACE(depth);
        // The block holds exactly the stated entries, so a read past them is an overflow.
        const TestDib dib = MakeDib(depth, 9, 2, 1);
        SurfaceTarget target(9, 2);
        DrawWhole(target.dc, dib, 0, 0, 9, 2);
        ExpectPicture(target, dib, RECT{0, 0, 9, 2}, Identity(9), Identity(2));
        EXPECT_EQ(target.At(1, 0), 0xFF000000u);

        SectionSource source(dib);
        SurfaceTarget blitted(9, 2);
        StretchBlt(blitted.dc, 0, 0, 9, 2, source.dc, 0, 0, 9, 2, SRCCOPY);
        ExpectPicture(blitted, dib, RECT{0, 0, 9, 2}, Identity(9), Identity(2));
    }
}

TEST(Stretch, NearestPixelUpAndDown) {
    struct Case {
        const char* name;
        int srcW, srcH, destW, destH;
        std::vector<int> xs, ys;
    };
    const Case cases[] = {
        {"double", 3, 2, 6, 4, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1}},
        {"halve", 6, 4, 3, 2, {0, 2, 4}, {0, 2}},
        {"three to five", 3, 1, 5, 1, {0, 0, 1, 1, 2}, {0}},
        {"five to three", 5, 5, 3, 1, {0, 1, 3}, {0}},
    };
    for (int depth : kDepths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << depth << " bpp, " << c.name);
            const TestDib dib = MakeDib(depth, c.srcW, c.srcH);
            SurfaceTarget target(c.destW + 2, c.destH + 2);
            DrawWhole(target.dc, dib, 1, 1, c.destW, c.destH);
            ExpectPicture(target, dib, RECT{1, 1, 1 + c.destW, 1 + c.destH}, c.xs, c.ys);

            SectionSource source(dib);
            SurfaceTarget blitted(c.destW + 2, c.destH + 2);
            StretchBlt(blitted.dc, 1, 1, c.destW, c.destH, source.dc, 0, 0, c.srcW, c.srcH, SRCCOPY);
            ExpectPicture(blitted, dib, RECT{1, 1, 1 + c.destW, 1 + c.destH}, c.xs, c.ys);
        }
    }
}

TEST(Stretch, SourceOriginOfDibBitsCountsFromTheBottomLine) {
    const TestDib dib = MakeDib(8, 4, 6);
    SurfaceTarget target(4, 2);
    // Rows 1 and 2 from the bottom are picture lines 3 and 4 from the top.
    StretchDIBits(target.dc, 0, 0, 4, 2, 0, 1, 4, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    ExpectPicture(target, dib, RECT{0, 0, 4, 2}, Identity(4), {3, 4});
}

TEST(Stretch, SourceOutsideThePictureLeavesTheDestination) {
    const TestDib dib = MakeDib(24, 3, 2);
    SurfaceTarget target(8, 6);
    // One to one from (-2, -2) to (5, 4): the picture lands at (2, 2).
    SectionSource source(dib);
    StretchBlt(target.dc, 0, 0, 7, 6, source.dc, -2, -2, 7, 6, SRCCOPY);
    ExpectPicture(target, dib, RECT{2, 2, 5, 4}, Identity(3), Identity(2));

    SurfaceTarget direct(8, 6);
    StretchDIBits(direct.dc, 0, 0, 7, 6, -2, -2, 7, 6, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    ExpectPicture(direct, dib, RECT{2, 2, 5, 4}, Identity(3), Identity(2));

    SurfaceTarget far(4, 4);
    StretchBlt(far.dc, 0, 0, 4, 4, source.dc, 100, -50, 4, 4, SRCCOPY);
    ExpectPicture(far, dib, RECT{0, 0, 0, 0}, {}, {});
}

TEST(Stretch, DrawsOnlyInsideTheClipAndMovesWithTheOrigin) {
    const TestDib dib = MakeDib(32, 10, 10);
    SurfaceTarget target(10, 10);
    SetViewportOrgEx(target.dc, -2, -1, nullptr);
    IntersectClipRect(target.dc, 4, 3, 8, 6); // device (2, 2)-(6, 5)
    DrawWhole(target.dc, dib, 0, 0, 10, 10);  // picture (0, 0) at device (-2, -1)
    ExpectPicture(target, dib, RECT{2, 2, 6, 5}, Identity(4, 4), Identity(3, 3));
}

TEST(Stretch, OppositeSignsMirror) {
    const TestDib dib = MakeDib(8, 4, 2);
    SurfaceTarget target(4, 2);
    SectionSource source(dib);
    StretchBlt(target.dc, 4, 0, -4, 2, source.dc, 0, 0, 4, 2, SRCCOPY);
    ExpectPicture(target, dib, RECT{0, 0, 4, 2}, {3, 2, 1, 0}, Identity(2));
    StretchBlt(target.dc, 0, 2, 4, -2, source.dc, 0, 0, 4, 2, SRCCOPY);
    ExpectPicture(target, dib, RECT{0, 0, 4, 2}, Identity(4), {1, 0});
}

TEST(Stretch, PaletteIndicesGoThroughTheSelectedPalette) {
    TestDib dib = MakeDib(4, 8, 1, 4);
    // Entries name palette indices: 0 -> 1, 1 -> 0, 2 -> explicit system entry, 3 -> past the palette.
    const WORD indices[4] = {1, 0, 2, 7};
    std::memcpy(dib.info.data() + sizeof(BITMAPINFOHEADER), indices, sizeof indices);
    HPALETTE palette = MakePalette({{10, 20, 30, 0}, {40, 50, 60, 0}, {249, 0, 0, PC_EXPLICIT}});

    SurfaceTarget target(8, 1);
    SelectPalette(target.dc, palette, TRUE);
    StretchDIBits(target.dc, 0, 0, 8, 1, 0, 0, 8, 1, dib.bits.data(), dib.Info(), DIB_PAL_COLORS, SRCCOPY);
    // Pixel x holds index x; indices 3 (palette entry 7) and 4 on (past the table) are black.
    const Pixel want[3] = {pixmora::Surface::FromRgb(40, 50, 60), pixmora::Surface::FromRgb(10, 20, 30),
                           pixmora::Surface::FromRgb(255, 0, 0)}; // static red at system index 249
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(target.At(x, 0), x < 3 ? want[x] : 0xFF000000u) << x;
    DeleteDC(target.dc);
    target.dc = NULL;
    EXPECT_TRUE(DeleteObject(palette));
}

TEST(Stretch, RefusedCallsDrawNothing) {
    TestDib dib = MakeDib(8, 2, 2);
    SurfaceTarget target(2, 2);
    auto header = [&dib]() { return reinterpret_cast<BITMAPINFOHEADER*>(dib.info.data()); };
    EXPECT_EQ(StretchDIBits(target.dc, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                            0x00EE0086),
              0);
    EXPECT_EQ(StretchDIBits(target.dc, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), dib.Info(), 5, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(target.dc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, dib.Info(), DIB_RGB_COLORS, SRCCOPY),
              0);
    header()->biCompression = BI_RLE8;
    EXPECT_EQ(DrawWhole(target.dc, dib, 0, 0, 2, 2), 0);
    header()->biCompression = BI_RGB;
    header()->biHeight = -2;
    EXPECT_EQ(DrawWhole(target.dc, dib, 0, 0, 2, 2), 0);
    header()->biHeight = 2;
    header()->biBitCount = 7;
    EXPECT_EQ(DrawWhole(target.dc, dib, 0, 0, 2, 2), 0);
    ExpectPicture(target, dib, RECT{0, 0, 0, 0}, {}, {});

    // A memory context with nothing but its placeholder is no source.
    HDC empty = CreateCompatibleDC(NULL);
    EXPECT_FALSE(StretchBlt(target.dc, 0, 0, 2, 2, empty, 0, 0, 2, 2, SRCCOPY));
    DeleteDC(empty);
}

TEST(Stretch, SurfacesAreSourcesToo) {
    auto picture = std::make_shared<pixmora::Surface>(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture->Row(y)[x] =
                pixmora::Surface::FromRgb(static_cast<BYTE>(x * 50), static_cast<BYTE>(y * 100), 7);
    HBITMAP bitmap = pixmora::CreateSurfaceBitmap(picture);
    HDC source = CreateCompatibleDC(NULL);
    SelectObject(source, bitmap);
    SetViewportOrgEx(source, 1, 0, nullptr); // logical (0, 0) is surface column 1
    SurfaceTarget target(2, 2);
    EXPECT_TRUE(StretchBlt(target.dc, 0, 0, 2, 2, source, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(target.At(0, 0), picture->At(1, 0));
    EXPECT_EQ(target.At(1, 1), picture->At(2, 1));
    DeleteDC(source);
    EXPECT_TRUE(DeleteObject(bitmap));
}

namespace {

// A device that takes pictures, as a printer does.
class PictureDevice : public pixmora::GdiDevice {
public:
    int GetCaps(int index) const override {
        switch (index) {
        case HORZRES:
            return 480;
        case VERTRES:
            return 660;
        case ASPECTX:
            return 10;
        case ASPECTY:
            return 20;
        default:
            return 0;
        }
    }
    void DrawPicture(const RECT& rcDest, const RECT& rcClip, const pixmora::Surface& picture) override {
        calls.push_back({rcDest, rcClip, picture});
    }
    struct Call {
        RECT dest;
        RECT clip;
        pixmora::Surface picture;
    };
    std::vector<Call> calls;
};

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(StretchToDevice, PicturesArriveAtSourceResolution) {
    auto device = std::make_shared<PictureDevice>();
    HDC dc = pixmora::CreateDeviceDC(device);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 480);
    EXPECT_EQ(GetDeviceCaps(dc, ASPECTY), 20);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_TRUE(Same(box, RECT{0, 0, 480, 660}));

    const TestDib dib = MakeDib(8, 4, 3);
    DrawWhole(dc, dib, 0, 0, 400, 300);
    ASSERT_EQ(device->calls.size(), 1u);
    const auto& whole = device->calls[0];
    EXPECT_TRUE(Same(whole.dest, RECT{0, 0, 400, 300}));
    EXPECT_TRUE(Same(whole.clip, RECT{0, 0, 480, 660}));
    ASSERT_EQ(whole.picture.Width(), 4);
    ASSERT_EQ(whole.picture.Height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(whole.picture.At(x, y), dib.Expected(x, y));

    // Only the part of the source inside the picture, and the part of the destination it covers.
    SetViewportOrgEx(dc, 10, 20, nullptr);
    StretchDIBits(dc, 0, 0, 400, 300, 2, -1, 4, 3, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    ASSERT_EQ(device->calls.size(), 2u);
    const auto& part = device->calls[1];
    // Source columns 2-5 and rows -1..1 from the bottom, of which columns 2-3 and lines 1-2 from the
    // top are in the picture: the left half and upper two thirds of the destination.
    EXPECT_TRUE(Same(part.dest, RECT{10, 20, 210, 220}));
    ASSERT_EQ(part.picture.Width(), 2);
    ASSERT_EQ(part.picture.Height(), 2);
    EXPECT_EQ(part.picture.At(0, 0), dib.Expected(2, 1));
    EXPECT_EQ(part.picture.At(1, 1), dib.Expected(3, 2));

    IntersectClipRect(dc, 500, 0, 600, 100); // beyond the page
    DrawWhole(dc, dib, 0, 0, 4, 3);
    EXPECT_EQ(device->calls.size(), 2u);
    EXPECT_TRUE(DeleteDC(dc));
}

// Every device pixel of a page: inside the destination and clip of the call, the picture pixel that
// a device scaling the picture into its destination puts there; elsewhere what was there before.
void ExpectPage(const SurfaceTarget& page, const PictureDevice::Call& call) {
    const RECT& d = call.dest;
    const long long w = d.right - d.left;
    const long long h = d.bottom - d.top;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    for (int y = 0; y < page.surface->Height(); ++y) {
        for (int x = 0; x < page.surface->Width(); ++x) {
            const bool inside =
                x >= std::max(d.left, call.clip.left) && x < std::min(d.right, call.clip.right) &&
                y >= std::max(d.top, call.clip.top) && y < std::min(d.bottom, call.clip.bottom);
            const Pixel want =
                inside ? call.picture.At(static_cast<int>((x - d.left) * call.picture.Width() / w),
                                         static_cast<int>((y - d.top) * call.picture.Height() / h))
                       : kBackground;
            ASSERT_EQ(page.At(x, y), want) << "at " << x << ", " << y;
        }
    }
}

// A device receives a picture no larger than the part of the destination that shows it: an axis
// with more source pixels than that part has arrives with one pixel per visible device pixel, cut
// to the clip, each the source pixel that a surface shows there; an axis with fewer keeps the
// source's own pixels. Either way the device, scaling the picture into its destination, shows what
// a surface of the page's size shows.
TEST(StretchToDevice, PicturesArriveNoLargerThanTheyShow) {
    struct Case {
        const char* name;
        int srcW, srcH;
        int xDest, yDest, wDest, hDest;
        int xSrc, ySrc, wSrc, hSrc; // ySrc counted from the bottom line
        RECT clip;                  // logical; empty for the whole page
        POINT origin;
        int width, height; // of the picture the device receives
    };
    const Case cases[] = {
        {"halved", 600, 500, 10, 20, 300, 250, 0, 0, 600, 500, {}, {0, 0}, 300, 250},
        {"odd ratios, mirrored", 600, 500, 400, 600, -333, -251, 0, 0, 600, 500, {}, {0, 0}, 333, 251},
        {"cut to the clip", 600, 500, 0, 0, 480, 400, 0, 0, 600, 500, {50, 60, 130, 90}, {0, 0}, 80, 30},
        {"one to one, wider than the page", 600, 500, 0, 0, 600, 500, 0, 0, 600, 500, {}, {0, 0}, 480, 500},
        {"wide and short", 600, 3, 0, 0, 300, 300, 0, 0, 600, 3, {}, {0, 0}, 300, 3},
        {"source partly outside the picture",
         600,
         500,
         0,
         0,
         400,
         250,
         -200,
         0,
         800,
         500,
         {},
         {0, 0},
         300,
         250},
        {"origin moved off the page", 600, 500, 0, 0, 300, 250, 0, 0, 600, 500, {}, {-30, -40}, 270, 210},
        {"small, mirrored", 4, 3, 400, 0, -400, 300, 0, 0, 4, 3, {}, {0, 0}, 4, 3},
    };
    for (int depth : kDepths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << depth << " bpp, " << c.name);
            const TestDib dib = MakeDib(depth, c.srcW, c.srcH);
            auto device = std::make_shared<PictureDevice>();
            HDC dc = pixmora::CreateDeviceDC(device);
            SurfaceTarget page(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
            for (HDC target : {dc, page.dc}) {
                SetViewportOrgEx(target, c.origin.x, c.origin.y, nullptr);
                if (c.clip.right > c.clip.left)
                    IntersectClipRect(target, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
                StretchDIBits(target, c.xDest, c.yDest, c.wDest, c.hDest, c.xSrc, c.ySrc, c.wSrc, c.hSrc,
                              dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
            }
            ASSERT_EQ(device->calls.size(), 1u);
            const auto& call = device->calls[0];
            EXPECT_EQ(call.picture.Width(), c.width);
            EXPECT_EQ(call.picture.Height(), c.height);
            ExpectPage(page, call);
            DeleteDC(dc);
        }
    }
}

TEST(StretchToDevice, DevicesWithASurfaceAreDrawnInPlace) {
    class Window : public pixmora::GdiDevice {
    public:
        pixmora::Surface surface{4, 4, kBackground};
        int GetCaps(int index) const override { return pixmora::GetScreenCaps(index, 4, 4); }
        pixmora::Surface* GetSurface() override { return &surface; }
        void DrawPicture(const RECT&, const RECT&, const pixmora::Surface&) override { ADD_FAILURE(); }
    };
    auto window = std::make_shared<Window>();
    HDC dc = pixmora::CreateDeviceDC(window);
    const TestDib dib = MakeDib(24, 2, 2);
    DrawWhole(dc, dib, 1, 1, 2, 2);
    EXPECT_EQ(window->surface.At(1, 1), dib.Expected(0, 0));
    EXPECT_EQ(window->surface.At(2, 2), dib.Expected(1, 1));
    EXPECT_EQ(window->surface.At(0, 0), kBackground);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4);
    // Bitmaps are for memory contexts only.
    HBITMAP bitmap = pixmora::CreateSurfaceBitmap(std::make_shared<pixmora::Surface>(1, 1));
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
