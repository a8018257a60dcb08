// Palette building and drawing, for both storage classes; and the two drawing paths of the view.
#include "dib/packed_dib.h"
#include "dib/section_dc.h"
#include "dib/section_dib.h"
#include "platform/afx/cdc.h"
#include "support/packed_block.h"
#include "tests/dib/dib_pictures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

using namespace test_pictures;

namespace {

// Runs f on an empty DIB of each storage class in turn. An ASSERT that fails inside f leaves just
// that call of the lambda, so the other storage is still tried, and the trace tells which one a
// failure belongs to.
template <typename F>
void ForBothStorages(F&& f) {
    {
        SCOPED_TRACE("packed");
        CPackedDib dib;
        f(dib);
    }
    {
        SCOPED_TRACE("section");
        CSectionDib dib;
        f(dib);
    }
}

// A palette without entries gives an empty vector without a call to GetPaletteEntries, as data()
// of an empty vector may be null.
std::vector<PALETTEENTRY> Entries(const CPalette& palette) {
    std::vector<PALETTEENTRY> entries(static_cast<std::size_t>(palette.GetEntryCount()));
    if (!entries.empty())
        palette.GetPaletteEntries(0, static_cast<UINT>(entries.size()), entries.data());
    return entries;
}

// The braces give an RGBQUAD in memory order: blue, green, red, reserved. Entries are set from
// index 0, as many as the list has.
void SetColors(CDib& dib, std::initializer_list<RGBQUAD> list) {
    CRgbQuadArray colors;
    for (const RGBQUAD& q : list)
        colors.Add(q);
    dib.SetColorTable(0, colors.GetSize(), colors);
}

// A framework context drawing into a fresh surface.
struct FrameworkTarget {
    // target must stay declared before dc: members are destroyed in reverse order, so the CDC goes
    // while the surface it draws on still exists.
    SurfaceTarget target;
    CDC dc;
    FrameworkTarget(int width, int height) : target(width, height) {
        dc.Attach(target.dc);
        target.dc = NULL; // the CDC owns it now
    }
    Pixel At(int x, int y) const { return target.At(x, y); }
    const pixmora::Surface& Pixels() const { return *target.surface; }
};

// Sizes come first, since the loop indexes both surfaces by the size of a. Rows are compared over
// their visible pixels, so bytes between rows, if there are any, do not count.
bool SameSurface(const pixmora::Surface& a, const pixmora::Surface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), sizeof(Pixel) * static_cast<std::size_t>(a.Width())) != 0)
            return false;
    }
    return true;
}

// The view's screen paint: the clip box is both destination and source.
void PaintPacked(CDib& dib, CDC& dc) {
    RECT clip;
    dc.GetClipBox(&clip);
    dib.Draw(&dc, clip, clip, DIB_RGB_COLORS, SRCCOPY);
}

// One rectangle serves as source and destination, so the blit is one to one. The DIB has to stay
// open in the source context until StretchBlt has read from it.
void PaintSection(CSectionDib& dib, CDC& dc) {
    RECT clip;
    dc.GetClipBox(&clip);
    const CRect rc(clip);
    CSectionDC source;
    source.Open(&dib);
    dc.StretchBlt(rc.left, rc.top, rc.Width(), rc.Height(), &source, rc.left, rc.top, rc.Width(), rc.Height(),
                  SRCCOPY);
    source.Close();
}

} // namespace

// One palette object goes through four pictures, so each later CreatePalette meets a palette left
// by the one before and has to replace it.
TEST(CreatePalette, TakesTheColourTableOfEitherStorage) {
    ForBothStorages([](CDib& dib) {
        CPalette palette;
        dib.Create(8, 1, 1, 0);
        SetColors(dib, {{0, 0, 0, 0}, {255, 255, 255, 0}});
        EXPECT_TRUE(dib.CreatePalette(&palette));
        auto entries = Entries(palette);
        ASSERT_EQ(entries.size(), 2u);
        // The OR is 0 only when all four bytes are 0; on the next line the AND is 255 only when
        // all three are 255.
        EXPECT_EQ(entries[0].peRed | entries[0].peGreen | entries[0].peBlue | entries[0].peFlags, 0);
        EXPECT_EQ(entries[1].peRed & entries[1].peGreen & entries[1].peBlue, 255);
        EXPECT_EQ(entries[1].peFlags, 0);

        dib.Create(1, 1, 4, 0);
        // Different bytes show a mix-up of channels: blue 0x10, green 0x20, red 0x30. The reserved
        // 0x40 must not turn up in peFlags.
        SetColors(dib, {{0x10, 0x20, 0x30, 0x40}});
        const HGDIOBJ old = palette.GetSafeHandle();
        EXPECT_TRUE(dib.CreatePalette(&palette));
        EXPECT_EQ(GetObject(old, 0, nullptr), 0); // the old palette was deleted
        entries = Entries(palette);
        ASSERT_EQ(entries.size(), 16u);
        EXPECT_EQ(entries[0].peRed, 0x30);
        EXPECT_EQ(entries[0].peGreen, 0x20);
        EXPECT_EQ(entries[0].peBlue, 0x10);
        EXPECT_EQ(entries[0].peFlags, 0);

        dib.Create(2, 2, 24, 16);
        EXPECT_TRUE(dib.CreatePalette(&palette));
        EXPECT_EQ(palette.GetEntryCount(), 16);

        dib.Create(2, 2, 24, 0);
        // True colour without a table leaves nothing to build from: the call fails, yet the former
        // palette is deleted all the same and the object has no handle.
        const HGDIOBJ held = palette.GetSafeHandle();
        EXPECT_FALSE(dib.CreatePalette(&palette));
        EXPECT_EQ(palette.GetSafeHandle(), nullptr);
        EXPECT_EQ(GetObject(held, 0, nullptr), 0);
    });
}

TEST(BuildBitmapInfo, LaysOutTheHeaderAndColoursOfEachMode) {
    ForBothStorages([](CDib& dib) {
        CByteArray info;
        dib.Create(3, 3, 8, 0);
        dib.BuildBitmapInfo(DIB_PAL_COLORS, info);
        // 40 header bytes and 256 WORD indices: 40 + 512 = 552. In this mode the table holds the
        // indices 0 to 255 in place of colours.
        ASSERT_EQ(info.GetSize(), 552);
        EXPECT_EQ(std::memcmp(info.GetData(), dib.m_pHeader, 40), 0);
        for (int i = 0; i < 256; ++i) {
            WORD index;
            std::memcpy(&index, info.GetData() + 40 + 2 * i, 2);
            ASSERT_EQ(index, i);
        }

        dib.Create(3, 3, 4, 0);
        SetColors(dib, {{1, 2, 3, 4}, {5, 6, 7, 8}});
        dib.BuildBitmapInfo(DIB_RGB_COLORS, info);
        // The array used before has to shrink: 40 + 16 * 4 = 104, as 4 bpp created with 0 colours
        // gets its full 16.
        ASSERT_EQ(info.GetSize(), 104);
        EXPECT_EQ(std::memcmp(info.GetData(), dib.m_pHeader, 40), 0);
        // Entry 1 starts at 44. Its third byte is red (7) and its fourth the reserved byte (8),
        // which is copied here although CreatePalette leaves it out.
        EXPECT_EQ(info[40 + 4 + 2], 7);
        EXPECT_EQ(info[40 + 4 + 3], 8);

        dib.Create(3, 3, 24, 0);
        // 0 and 1 are DIB_RGB_COLORS and DIB_PAL_COLORS. Without colours neither adds to the
        // header, nor does the 2 below, which is neither mode.
        for (int mode : {0, 1}) {
            dib.BuildBitmapInfo(mode, info);
            EXPECT_EQ(info.GetSize(), 40);
        }
        dib.BuildBitmapInfo(2, info);
        EXPECT_EQ(info.GetSize(), 40);
    });
}

TEST(Draw, BothPathsGiveTheSamePicturePixelForPixel) {
    for (int depth : {1, 4, 8, 16, 24, 32}) {
        // Widths on both sides of a 4-byte line boundary: at 1 bpp, 31 pixels fit in 4 bytes and
        // 33 need 8.
        for (int width : {1, 7, 31, 33}) {
            for (int colors : {0, 3}) {
                if (colors != 0 && depth > 8)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << depth << " bpp, width " << width << ", colours " << colors);
                const TestDib picture = MakeDib(depth, width, 5, colors);
                CPackedDib packed;
                Fill(packed, picture);
                CSectionDib section;
                Fill(section, picture);

                // A window larger than the picture: the source reaches beyond it on both paths.
                FrameworkTarget drawn(width + 2, 7);
                PaintPacked(packed, drawn.dc);
                FrameworkTarget blitted(width + 2, 7);
                PaintSection(section, blitted.dc);
                // Once the two surfaces are equal, checking one of them against the picture covers
                // both.
                ASSERT_TRUE(SameSurface(drawn.Pixels(), blitted.Pixels()));
                for (int y = 0; y < 7; ++y) {
                    for (int x = 0; x < width + 2; ++x) {
                        const Pixel want = x < width && y < 5 ? picture.Expected(x, y) : kBackground;
                        ASSERT_EQ(drawn.At(x, y), want) << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(Draw, ScrolledClipBoxesCopyTheSameAreaOneToOne) {
    const TestDib picture = MakeDib(8, 200, 100);
    CPackedDib packed;
    Fill(packed, picture);
    CSectionDib section;
    Fill(section, picture);
    FrameworkTarget drawn(120, 60);
    FrameworkTarget blitted(120, 60);
    // The origin is set before the clip, since IntersectClipRect takes logical coordinates.
    // Logical (10, 20) becomes device (0, 0), so the clip covers device columns 0 to 99 and rows 0
    // to 49.
    for (FrameworkTarget* t : {&drawn, &blitted}) {
        // Scrolled to (10, 20) with a window area of 100 x 50 to repaint.
        t->dc.SetViewportOrg(-10, -20);
        t->dc.IntersectClipRect(10, 20, 110, 70);
    }
    PaintPacked(packed, drawn.dc);
    PaintSection(section, blitted.dc);
    ASSERT_TRUE(SameSurface(drawn.Pixels(), blitted.Pixels()));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(drawn.At(x, y), x < 100 && y < 50 ? picture.Expected(x + 10, y + 20) : kBackground);
}

TEST(Draw, SourceRectangleCountsFromTheTopAndReversedRectanglesDoNotMirror) {
    // With 100 rows and 10 of them drawn, counting from the bottom would show rows 90 to 99
    // instead of 0 to 9.
    const TestDib picture = MakeDib(24, 10, 100);
    CPackedDib dib;
    Fill(dib, picture);
    struct Case {
        const char* name;
        CRect dest;
        CRect src;
    };
    const Case cases[] = {
        {"normal", CRect(0, 0, 10, 10), CRect(0, 0, 10, 10)},
        {"reversed destination", CRect(10, 10, 0, 0), CRect(0, 0, 10, 10)},
        {"reversed source", CRect(0, 0, 10, 10), CRect(10, 10, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameworkTarget t(10, 10);
        // Copied before the call, so that a Draw that put the caller's own rectangle in order
        // would be noticed.
        const CRect src = c.src;
        dib.Draw(&t.dc, c.dest, c.src, DIB_RGB_COLORS, SRCCOPY);
        EXPECT_EQ(src, c.src);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(t.At(x, y), picture.Expected(x, y)) << x << ", " << y;
        EXPECT_EQ(t.dc.GetStretchBltMode(), COLORONCOLOR);
    }
}

TEST(Draw, StretchesAndDrawsPaletteIndicesThroughTheSelectedPalette) {
    for (int depth : {1, 4, 8}) {
        SCOPED_TRACE(depth);
        // Doubled in both directions, a source pixel fills a 2 x 2 block: target (5, 3) takes
        // source (2, 1).
        const TestDib picture = MakeDib(depth, 3, 2);
        ForBothStorages([&picture](CDib& dib) {
            Fill(dib, picture);
            FrameworkTarget t(6, 4);
            CPalette palette;
            ASSERT_TRUE(dib.CreatePalette(&palette));
            t.dc.SelectPalette(&palette, TRUE);
            dib.Draw(&t.dc, CRect(0, 0, 6, 4), dib.GetRect(), DIB_PAL_COLORS, SRCCOPY);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x)
                    ASSERT_EQ(t.At(x, y), picture.Expected(x / 2, y / 2)) << x << ", " << y;
            // palette is declared after t and so destroyed before it; deleting the context here
            // ends its use of the palette first.
            t.dc.DeleteDC();
        });
    }
}

TEST(Draw, RectanglesBeyondTheIntRangeDrawNothing) {
    CPackedDib dib;
    dib.Create(4, 8, 24, 0);
    FrameworkTarget target(4, 8);
    const Pixel before = target.At(0, 0);
    // The width is 2147483647 + 2147483647 = 4294967294, which no int holds.
    dib.Draw(&target.dc, CRect(INT_MIN + 1, 0, INT_MAX, 8), CRect(0, 0, 4, 8), DIB_RGB_COLORS, SRCCOPY);
    // This source is one row high, but counted from the bottom of the 8 rows it starts at 8 +
    // 2147483646 = 2147483654, above INT_MAX.
    dib.Draw(&target.dc, CRect(0, 0, 4, 8), CRect(0, -0x7FFFFFFF, 4, -0x7FFFFFFE), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(target.At(0, 0), before);
}

// A block from another program may state a longer header; its colours still come from its own table.
TEST(Draw, ABlockTakenOverWithALongerHeaderDrawsItsOwnColours) {
    BITMAPINFOHEADER header = MakeHeader(1, 1, 1, 2, 124);
    HGLOBAL hMem = MakeBlock(header, static_cast<SIZE_T>(PackedSize(header)));
    auto* block = static_cast<BYTE*>(GlobalLock(hMem));
    const RGBQUAD colors[2] = {{0, 0, 0, 0}, {0x30, 0x20, 0x10, 0}};
    // The table follows the stated 124 header bytes, not the usual 40, and the pixels follow its
    // two entries at 124 + 8 = 132.
    std::memcpy(block + 124, colors, sizeof colors);
    block[124 + 8] = 0x80; // the one pixel has index 1
    GlobalUnlock(hMem);

    CPackedDib foreign;
    foreign.Attach(hMem);
    ASSERT_TRUE(foreign.IsValid());
    FrameworkTarget target(1, 1);
    foreign.Draw(&target.dc, CRect(0, 0, 1, 1), CRect(0, 0, 1, 1), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(target.At(0, 0), ToPixel(colors[1]));
    // The test frees the block itself, so the DIB has to let go of it first.
    foreign.Detach();
    GlobalFree(hMem);
}
