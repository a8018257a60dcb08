// Handles, DIB sections, surfaces and the state of device contexts.
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_device.h"
#include "support/packed_block.h"
#include "support/process_limits.h"
#include "support/test_palette.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

using namespace test_pictures;

namespace {

// A header plus room for a colour table of `tableEntries` four-byte entries.
std::vector<BYTE> SectionInfo(LONG width, LONG height, WORD bitCount, DWORD clrUsed = 0,
                              std::size_t tableEntries = 256) {
    // The vector starts zero-filled, so the colour table is black until a test writes to it. With
    // the default 256 entries the block has 40 + 4 * 256 = 1064 bytes, enough for a full 8-bit
    // table. clrUsed goes only into the header and does not change the size of the block.
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 4 * tableEntries);
    const BITMAPINFOHEADER h = MakeHeader(width, height, bitCount, clrUsed);
    std::memcpy(block.data(), &h, sizeof h);
    return block;
}

const BITMAPINFO* AsInfo(const std::vector<BYTE>& block) {
    // The pointer leads into the vector, which must stay alive and keep its size while the result
    // is in use.
    return reinterpret_cast<const BITMAPINFO*>(block.data());
}

} // namespace

TEST(GdiHandles, StaleAndWrongKindHandlesFailLikeTheSystem) {
    HDC dc = CreateCompatibleDC(NULL);
    HPALETTE palette = MakePalette({{1, 2, 3, 0}});
    auto info = SectionInfo(4, 4, 8);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(NULL, AsInfo(info), DIB_RGB_COLORS, &bits, NULL, 0);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(section, nullptr);
    // A live palette handle dressed up as a context: the calls below have to check which kind of
    // object a handle names, not only whether it is known.
    HDC bogusDc = reinterpret_cast<HDC>(palette);

    // Wrong kinds.
    EXPECT_EQ(SelectObject(dc, palette), nullptr);
    EXPECT_EQ(SelectPalette(dc, reinterpret_cast<HPALETTE>(section), TRUE), nullptr);
    EXPECT_FALSE(DeleteDC(reinterpret_cast<HDC>(section)));
    // Contexts go through DeleteDC; DeleteObject refuses them even when they are live.
    EXPECT_FALSE(DeleteObject(dc));
    EXPECT_EQ(SaveDC(bogusDc), 0);
    EXPECT_EQ(GetDeviceCaps(bogusDc, HORZRES), 0);
    EXPECT_EQ(RealizePalette(bogusDc), GDI_ERROR);
    EXPECT_EQ(CreateCompatibleDC(bogusDc), nullptr);

    // Stale handles.
    ASSERT_TRUE(DeleteObject(section));
    ASSERT_TRUE(DeleteObject(palette));
    // For a live section this query returns the size of a DIBSECTION, so 0 can only mean that the
    // handle is dead.
    EXPECT_EQ(GetObject(section, 0, nullptr), 0);
    EXPECT_FALSE(DeleteObject(section));
    EXPECT_EQ(SelectObject(dc, section), nullptr);
    EXPECT_EQ(SelectPalette(dc, palette, FALSE), nullptr);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 1, nullptr), 0u);
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // The same call failed above with a live context and a stale bitmap; now both handles are
    // stale.
    EXPECT_EQ(SelectObject(dc, section), nullptr);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), ERROR);
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), 0);
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(GdiHandles, ObjectsInUseCannotBeDeletedOrSharedBetweenContexts) {
    SurfaceTarget target(2, 2);
    EXPECT_FALSE(DeleteObject(target.bitmap)); // selected
    HDC other = CreateCompatibleDC(NULL);
    EXPECT_EQ(SelectObject(other, target.bitmap), nullptr);

    HPALETTE palette = MakePalette({{1, 2, 3, 0}});
    // SelectPalette returns the palette selected before, here the one a new context starts with.
    // It is kept so that it can be put back, which is the only way to free the test's palette for
    // deletion.
    HPALETTE defaultPalette = SelectPalette(other, palette, TRUE);
    ASSERT_NE(defaultPalette, nullptr);
    const int level = SaveDC(other);
    SelectPalette(other, defaultPalette, TRUE);
    EXPECT_FALSE(DeleteObject(palette)); // kept by the saved state
    RestoreDC(other, level);
    // The restore selected the test's palette again, so this call hands it back. After it neither
    // the context nor a saved state holds the palette, and the delete succeeds.
    EXPECT_EQ(SelectPalette(other, defaultPalette, TRUE), palette);
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_TRUE(DeleteObject(defaultPalette)); // a stock object: nothing happens
    // The delete above reported success, yet the stock palette can still be selected.
    EXPECT_NE(SelectPalette(other, defaultPalette, TRUE), nullptr);
    DeleteDC(other);
}

TEST(DibSection, MakesZeroFilledBottomUpMemoryAndReportsTheHeaderAsPassed) {
    auto info = SectionInfo(10, 5, 8);
    // A row of ten 8-bit pixels is padded from 10 to 12 bytes, and five rows make 60. This field
    // and the resolution get values other than zero so that the header comparison below would
    // notice if they were dropped.
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSizeImage = 60;
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biXPelsPerMeter = 2835;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(NULL, AsInfo(info), DIB_RGB_COLORS, &bits, NULL, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    const auto* p = static_cast<const BYTE*>(bits);
    EXPECT_EQ(std::count(p, p + 60, 0), 60);

    DIBSECTION ds;
    // The pattern keeps a field that GetObject failed to write from passing as zero or null, as
    // dshSection otherwise could.
    std::memset(&ds, 0xCC, sizeof ds);
    ASSERT_EQ(GetObject(section, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(std::memcmp(&ds.dsBmih, info.data(), sizeof(BITMAPINFOHEADER)), 0);
    EXPECT_EQ(ds.dsBm.bmWidth, 10);
    EXPECT_EQ(ds.dsBm.bmHeight, 5);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dshSection, nullptr);
    BITMAP bm;
    // The buffer size decides what is filled in: a BITMAP for its size, the whole DIBSECTION for
    // the larger one. Four bytes are too few for either and give 0, while a null buffer asks for
    // the full size.
    EXPECT_EQ(GetObject(section, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(GetObject(section, 4, &bm), 0);
    EXPECT_EQ(GetObject(section, 0, nullptr), static_cast<int>(sizeof ds));
    EXPECT_TRUE(DeleteObject(section));
}

TEST(DibSection, RefusesHeadersItCannotHold) {
    struct Case {
        const char* name;
        LONG width;
        LONG height;
        WORD bitCount;
        DWORD compression;
        DWORD clrUsed;
    };
    // Sizes worked out in 32 bits could wrap and pass as small: 0x10000 rows of 0x10000 bytes are
    // 2^32, which would become 0, and a row of 0x7FFFFFFF four-byte pixels needs 2^33 - 4 bytes. A
    // negative height, the usual mark of top-down rows, is refused as well.
    const Case cases[] = {
        {"zero height", 4, 0, 8, BI_RGB, 0},
        {"negative height", 4, -4, 8, BI_RGB, 0},
        {"negative width", -4, 4, 8, BI_RGB, 0},
        {"depth 2", 4, 4, 2, BI_RGB, 0},
        {"depth 0", 4, 4, 0, BI_RGB, 0},
        {"compressed", 4, 4, 8, BI_RLE8, 0},
        {"bit fields", 4, 4, 32, BI_BITFIELDS, 0},
        {"scan line beyond 32 bits", 0x7FFFFFFF, 1, 32, BI_RGB, 0},
        {"image beyond 32 bits", 0x10000, 0x10000, 8, BI_RGB, 0},
        {"colour table beyond 32 bits", 1, 1, 24, BI_RGB, 0x20000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = SectionInfo(c.width, c.height, c.bitCount, 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        h->biCompression = c.compression;
        h->biClrUsed = c.clrUsed;
        // Starts as a pointer that is not null, so the check below proves that a failed call
        // clears it.
        void* bits = &info;
        EXPECT_EQ(CreateDIBSection(NULL, AsInfo(info), DIB_RGB_COLORS, &bits, NULL, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    auto info = SectionInfo(4, 4, 8);
    void* bits = nullptr;
    int mapping = 0;
    // The address of a local serves as a mapping handle that is not null: sections are not made
    // over a caller's mapping.
    EXPECT_EQ(CreateDIBSection(NULL, AsInfo(info), DIB_RGB_COLORS, &bits, &mapping, 0), nullptr);
    // 7 is neither DIB_RGB_COLORS nor DIB_PAL_COLORS.
    EXPECT_EQ(CreateDIBSection(NULL, AsInfo(info), 7, &bits, NULL, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(NULL, AsInfo(info), DIB_PAL_COLORS, &bits, NULL, 0), nullptr); // no context
    // The other fields are still valid, so the refusal comes from the stated header size alone, 12
    // instead of the 40 bytes of a BITMAPINFOHEADER.
    reinterpret_cast<BITMAPINFOHEADER*>(info.data())->biSize = 12;
    EXPECT_EQ(CreateDIBSection(NULL, AsInfo(info), DIB_RGB_COLORS, &bits, NULL, 0), nullptr);
}

TEST(DibSection, LargeSectionsCostNothingUntilTouched) {
    // 256 MB of address space; only the two touched pages become memory.
    auto info = SectionInfo(16384, 4096, 32, 0, 0);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(NULL, AsInfo(info), DIB_RGB_COLORS, &bits, NULL, 0);
    ASSERT_NE(section, nullptr);
    auto* p = static_cast<BYTE*>(bits);
    const std::size_t size = 16384u * 4096u * 4u;
    // The last byte is read first: it shows that the full length is there and zero-filled without
    // touching the pages between.
    EXPECT_EQ(p[size - 1], 0);
    p[0] = 7;
    EXPECT_EQ(p[0], 7);
    EXPECT_TRUE(DeleteObject(section));
}

// A small surface lives on the heap, a large one in pages of its own: both copy and move alike.
TEST(Surface, CopiesAreSeparateAndAMovedFromSurfaceIsEmpty) {
    // At four bytes a pixel the sides give 64 bytes and 1 MiB, one for each kind of storage.
    for (const int side : {4, 512}) {
        SCOPED_TRACE(side);
        pixmora::Surface original(side, side, pixmora::Surface::FromRgb(1, 2, 3));
        // The last pixel is marked before the copy and the first one after it. A copy that stopped
        // short would miss the one, and a copy that shared its pixels would let the other show in
        // the original.
        original.Row(side - 1)[side - 1] = pixmora::Surface::FromRgb(9, 9, 9);
        pixmora::Surface copy(original);
        copy.Row(0)[0] = pixmora::Surface::FromRgb(7, 7, 7);
        EXPECT_EQ(original.At(0, 0), pixmora::Surface::FromRgb(1, 2, 3));
        EXPECT_EQ(copy.At(side - 1, side - 1), pixmora::Surface::FromRgb(9, 9, 9));
        pixmora::Surface assigned(1, 1);
        // The target begins as 1 x 1, so the assignment has to replace its size and storage, not
        // just its pixels.
        assigned = copy;
        EXPECT_EQ(assigned.Width(), side);
        EXPECT_EQ(assigned.At(0, 0), pixmora::Surface::FromRgb(7, 7, 7));

        pixmora::Surface moved(std::move(original));
        EXPECT_EQ(moved.At(side - 1, side - 1), pixmora::Surface::FromRgb(9, 9, 9));
        EXPECT_EQ(original.Width(), 0); // NOLINT(bugprone-use-after-move): what a move leaves
        EXPECT_EQ(original.Height(), 0);
        // A moved-from surface can still be assigned to, and takes over the pixels it gave away.
        original = std::move(moved);
        EXPECT_EQ(original.Width(), side);
        EXPECT_EQ(original.At(0, 0), pixmora::Surface::FromRgb(1, 2, 3));
    }
}

// A window paints through a surface made for that paint: once it goes, its pages must not stay
// with the process (the heap would keep a block of that size after the first one was freed).
TEST(Surface, LargeSurfacesGiveTheirPagesBack) {
#ifdef PIXMORA_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks in quarantine";
#else
    const long long before = ResidentBytes();
    // Without a usable first reading the difference at the end would mean nothing.
    ASSERT_GT(before, 0);
    for (int i = 0; i < 3; ++i) {
        pixmora::Surface surface(1024, 1024, pixmora::Surface::FromRgb(1, 2, 3)); // 4 MiB, every page touched
        ASSERT_EQ(surface.At(1023, 1023), pixmora::Surface::FromRgb(1, 2, 3));
    }
    // One surface left behind would add about 4 MiB, well over this limit of 1 MiB, which leaves
    // room for small allocations made on the way.
    EXPECT_LT(ResidentBytes() - before, 1LL << 20);
#endif
}

TEST(DibSection, ColourTableComesFromTheBlockOrTheContextsPalette) {
    auto info = SectionInfo(2, 2, 4, 3);
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + sizeof(BITMAPINFOHEADER));
    // An RGBQUAD lists blue, green, red and reserved, so the third entry has red 11 and reserved
    // 12.
    table[0] = {1, 2, 3, 4};
    table[1] = {5, 6, 7, 8};
    table[2] = {9, 10, 11, 12};
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP rgb = CreateDIBSection(NULL, AsInfo(info), DIB_RGB_COLORS, nullptr, NULL, 0);
    ASSERT_NE(rgb, nullptr);
    SelectObject(dc, rgb);
    RGBQUAD got[4] = {};
    // A 4-bit picture could have 16 colours, but the header states 3, so 3 are returned.
    EXPECT_EQ(GetDIBColorTable(dc, 0, 16, got), 3u);
    EXPECT_EQ(got[2].rgbRed, 11);
    EXPECT_EQ(got[2].rgbReserved, 12);

    const RGBQUAD repl[2] = {{100, 101, 102, 0}, {110, 111, 112, 0}};
    // Entries 2 to 6 are asked for and the table ends at 2, so one is written. The count is cut
    // before the source is read, which matters because repl has only two elements.
    EXPECT_EQ(SetDIBColorTable(dc, 2, 5, repl), 1u);
    // Entries 1 and 2 are left from this start, so got[1] is entry 2, the one just replaced.
    EXPECT_EQ(GetDIBColorTable(dc, 1, 5, got), 2u);
    EXPECT_EQ(got[1].rgbBlue, 100);
    EXPECT_EQ(GetDIBColorTable(dc, 3, 1, got), 0u);
    EXPECT_EQ(SetDIBColorTable(dc, 9, 1, repl), 0u);

    // Indices into the palette selected in the context; past its end black.
    HPALETTE palette = MakePalette({{10, 20, 30, 0}, {40, 50, 60, 0}});
    SelectPalette(dc, palette, TRUE);
    auto palInfo = SectionInfo(2, 2, 8, 3);
    // With DIB_PAL_COLORS the table holds 16-bit indices in place of colours. A palette entry
    // lists red first, so index 1 gives red 40 and blue 60, index 0 gives green 20, and 9 lies
    // past the two entries.
    const WORD indices[3] = {1, 0, 9};
    std::memcpy(palInfo.data() + sizeof(BITMAPINFOHEADER), indices, sizeof indices);
    HBITMAP pal = CreateDIBSection(dc, AsInfo(palInfo), DIB_PAL_COLORS, nullptr, NULL, 0);
    ASSERT_NE(pal, nullptr);
    // This context never gets the palette, so the colours it reads must have been looked up when
    // the section was made.
    HDC reader = CreateCompatibleDC(NULL);
    SelectObject(reader, pal);
    ASSERT_EQ(GetDIBColorTable(reader, 0, 3, got), 3u);
    EXPECT_EQ(got[0].rgbRed, 40);
    EXPECT_EQ(got[0].rgbBlue, 60);
    EXPECT_EQ(got[1].rgbGreen, 20);
    EXPECT_EQ(got[2].rgbRed | got[2].rgbGreen | got[2].rgbBlue, 0);

    // Nothing selected: no table.
    HDC empty = CreateCompatibleDC(NULL);
    EXPECT_EQ(GetDIBColorTable(empty, 0, 1, got), 0u);
    // The contexts go first, since a bitmap or palette that is still selected cannot be deleted.
    for (HDC d : {dc, reader, empty})
        DeleteDC(d);
    for (HGDIOBJ o : std::initializer_list<HGDIOBJ>{rgb, pal, palette})
        EXPECT_TRUE(DeleteObject(o));
}

TEST(DeviceContext, SaveAndRestoreLevels) {
    SurfaceTarget target(8, 8);
    HDC dc = target.dc;
    SetStretchBltMode(dc, COLORONCOLOR);
    // SaveDC returns the new depth. Level 1 keeps COLORONCOLOR, level 2 HALFTONE with the origin
    // at (0, 0), and level 3 the origin moved to (3, 4).
    EXPECT_EQ(SaveDC(dc), 1);
    SetStretchBltMode(dc, HALFTONE);
    EXPECT_EQ(SaveDC(dc), 2);
    SetViewportOrgEx(dc, 3, 4, nullptr);
    EXPECT_EQ(SaveDC(dc), 3);

    // With three levels saved, 1 to 3 and -1 to -3 are valid, so these values lie just outside. A
    // refused restore leaves the levels in place for the next one.
    EXPECT_FALSE(RestoreDC(dc, 4));
    EXPECT_FALSE(RestoreDC(dc, 0));
    EXPECT_FALSE(RestoreDC(dc, -4));
    // Negative values count back from the newest: -1 is level 3 and -2 is level 2. Levels 2 and 3
    // are both gone afterwards, which leaves level 1 for the restore further down.
    EXPECT_TRUE(RestoreDC(dc, -2)); // the state of level 2
    EXPECT_EQ(GetStretchBltMode(dc), HALFTONE);
    POINT origin;
    GetViewportOrgEx(dc, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetStretchBltMode(dc), COLORONCOLOR);
    EXPECT_FALSE(RestoreDC(dc, -1)); // nothing saved any more
    EXPECT_EQ(SaveDC(dc), 1);

    // Restoring puts back the bitmap that was selected, and lets go of the later one.
    HDC fresh = CreateCompatibleDC(NULL);
    const int level = SaveDC(fresh);
    HBITMAP other = pixmora::CreateSurfaceBitmap(std::make_shared<pixmora::Surface>(1, 1));
    HGDIOBJ placeholder = SelectObject(fresh, other);
    // A new context already holds a placeholder bitmap, so a null result would mean failure.
    ASSERT_NE(placeholder, nullptr);
    EXPECT_FALSE(DeleteObject(other));
    RestoreDC(fresh, level);
    EXPECT_TRUE(DeleteObject(other));
    // Selecting the placeholder returns the placeholder itself, which proves that the restore had
    // put it back.
    EXPECT_EQ(SelectObject(fresh, placeholder), placeholder);
    DeleteDC(fresh);
}

TEST(DeviceContext, ClipBoxFollowsTargetClipAndOrigin) {
    SurfaceTarget target(100, 50);
    RECT box;
    EXPECT_EQ(GetClipBox(target.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 100);
    EXPECT_EQ(box.bottom, 50);

    POINT previous;
    // Logical coordinates are device coordinates minus the origin: device 0 becomes 0 + 30 = 30,
    // the right edge 100 + 30 = 130 and the bottom 50 + 10 = 60.
    SetViewportOrgEx(target.dc, -30, -10, &previous);
    EXPECT_EQ(previous.x, 0);
    GetClipBox(target.dc, &box);
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 130);
    EXPECT_EQ(box.bottom, 60);

    const int level = SaveDC(target.dc);
    EXPECT_EQ(IntersectClipRect(target.dc, 40, 20, 60, 1000), SIMPLEREGION); // device (10, 10)-(30, 50)
    // The bottom of 1000 is device 990, which is cut to the target's 50 and reads back as 50 + 10
    // = 60.
    GetClipBox(target.dc, &box);
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 60);
    EXPECT_EQ(box.bottom, 60);
    // Each intersection narrows the current clip. 70 to 80 lies inside the target but outside the
    // 40 to 60 that is left, so nothing remains until the saved state is restored.
    EXPECT_EQ(IntersectClipRect(target.dc, 70, 0, 80, 100), NULLREGION);
    EXPECT_EQ(GetClipBox(target.dc, &box), NULLREGION);
    RestoreDC(target.dc, level);
    EXPECT_EQ(GetClipBox(target.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right - box.left, 100);
    EXPECT_EQ(GetClipBox(target.dc, nullptr), ERROR);

    // Far-off origins and rectangles saturate instead of overflowing.
    SetViewportOrgEx(target.dc, INT_MIN, INT_MIN, nullptr);
    EXPECT_EQ(GetClipBox(target.dc, &box), SIMPLEREGION);
    // 0 - INT_MIN is one more than an int can hold, so the edge stays at INT_MAX.
    EXPECT_EQ(box.left, 0x7FFFFFFF);
    // INT_MAX - 1 plus the origin INT_MIN is device -2, and the right edge is -1, so the rectangle
    // lies left of the target.
    EXPECT_EQ(IntersectClipRect(target.dc, INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX), NULLREGION);
    SetViewportOrgEx(target.dc, INT_MAX, INT_MAX, nullptr);
    EXPECT_EQ(IntersectClipRect(target.dc, INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX), NULLREGION);
    const TestDib dib = MakeDib(8, 2, 2);
    StretchDIBits(target.dc, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MIN, INT_MIN, INT_MIN,
                  dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(target.At(0, 0), kBackground);
}

TEST(DeviceContext, StretchModes) {
    HDC dc = CreateCompatibleDC(NULL);
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
    // The modes run from BLACKONWHITE, 1, to HALFTONE, 4, so 0 and 5 are the nearest values
    // outside. A refusal returns 0 and keeps the mode that was set.
    EXPECT_EQ(SetStretchBltMode(dc, 0), 0);
    EXPECT_EQ(SetStretchBltMode(dc, 5), 0);
    EXPECT_EQ(GetStretchBltMode(dc), COLORONCOLOR);
    DeleteDC(dc);
}

TEST(DeviceContext, CapabilitiesOfTheTwoDisplays) {
    SurfaceTarget target(640, 480);
    struct Case {
        int index;
        int trueColor;
        int palette;
    };
    // The resolution follows the surface selected in the context. In this table only the colour
    // depth and the palette size differ between the displays: 32 bits without a palette, or 8 bits
    // with 256 entries.
    const Case cases[] = {
        {HORZRES, 640, 640},  {VERTRES, 480, 480},  {ASPECTX, 36, 36},  {ASPECTY, 36, 36},
        {LOGPIXELSX, 96, 96}, {LOGPIXELSY, 96, 96}, {BITSPIXEL, 32, 8}, {SIZEPALETTE, 0, 256},
    };
    // The display kind is shared by the whole process, so it is put back below. The loop uses only
    // EXPECT checks, which do not leave the test early. The context was made before the switch, so
    // its answers have to follow the current kind.
    const pixmora::DisplayKind before = pixmora::GetDisplayKind();
    for (pixmora::DisplayKind kind : {pixmora::DisplayKind::TrueColor, pixmora::DisplayKind::Palette}) {
        pixmora::SetDisplayKind(kind);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.index);
            EXPECT_EQ(GetDeviceCaps(target.dc, c.index),
                      kind == pixmora::DisplayKind::Palette ? c.palette : c.trueColor);
        }
        EXPECT_EQ((GetDeviceCaps(target.dc, RASTERCAPS) & RC_PALETTE) != 0,
                  kind == pixmora::DisplayKind::Palette);
        EXPECT_NE(GetDeviceCaps(target.dc, RASTERCAPS) & RC_STRETCHDIB, 0);
    }
    pixmora::SetDisplayKind(before);
    HDC fresh = CreateCompatibleDC(NULL);
    // No bitmap was selected here, so the width is that of the placeholder, one pixel.
    EXPECT_EQ(GetDeviceCaps(fresh, HORZRES), 1);
    DeleteDC(fresh);
}

// A page printed at 600 x 300 dpi: its pixels are twice as tall as wide, which the aspect caps tell.
TEST(DeviceContext, CapabilitiesOfAPrinterPage) {
    // The sizes agree with each other: 4800 / 600 is 8 inches or 203 mm, and 3000 / 300 is 10
    // inches or 254 mm.
    const pixmora::PrinterPage page{
        .width = 4800, .height = 3000, .widthMM = 203, .heightMM = 254, .dpiX = 600, .dpiY = 300};
    // The aspect values run opposite to the dpi, because a higher dpi means a smaller pixel: 600
    // dpi across gives 300, and 300 dpi down gives 600. ASPECTXY is the diagonal, the root of
    // 300^2 + 600^2, which is 670.8 and rounds to 671.
    const std::pair<int, int> cases[] = {
        {HORZRES, 4800},   {VERTRES, 3000},   {HORZSIZE, 203}, {VERTSIZE, 254},
        {LOGPIXELSX, 600}, {LOGPIXELSY, 300}, {ASPECTX, 300},  {ASPECTY, 600},
        {ASPECTXY, 671},   {BITSPIXEL, 24},   {NUMCOLORS, -1}, {SIZEPALETTE, 0},
    };
    for (const auto& [index, value] : cases)
        EXPECT_EQ(pixmora::GetPrinterCaps(index, page), value) << index;
    EXPECT_EQ(pixmora::GetPrinterCaps(RASTERCAPS, page) & RC_PALETTE, 0);
}
