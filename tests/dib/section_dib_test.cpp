// CSectionDib: a DIB in a DIB section.
#include "dib/packed_dib.h"
#include "dib/section_dib.h"
#include "platform/afx/exceptions.h"
#include "tests/dib/dib_pictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace test_pictures;

namespace {

bool HandleIsLive(HBITMAP h) {
    return GetObject(h, 0, nullptr) != 0;
}

// The size test comes first, so the byte comparison covers equal lengths. Empty arrays skip it, as
// their data pointer may be null, which memcmp must not be given.
bool SameColors(const CRgbQuadArray& a, const CRgbQuadArray& b) {
    return a.GetSize() == b.GetSize() &&
           (a.GetSize() == 0 ||
            std::memcmp(a.GetData(), b.GetData(), 4 * static_cast<std::size_t>(a.GetSize())) == 0);
}

} // namespace

TEST(SectionDib, CreateMakesTheSectionHeaderAndRows) {
    CSectionDib dib;
    EXPECT_FALSE(dib.IsValid());
    EXPECT_TRUE(dib.IsKindOf(RUNTIME_CLASS(CDib)));
    EXPECT_STREQ(dib.GetRuntimeClass()->m_lpszClassName, "CSectionDib");
    EXPECT_EQ(RUNTIME_CLASS(CSectionDib)->CreateObject(), nullptr);

    dib.Create(10, 5, 8, 0);
    ASSERT_TRUE(dib.IsValid());
    // The header is a member of the object here, not part of the pixel memory as in a packed DIB.
    // Rows of 10 pixels are padded to 12 bytes, so 5 rows make 60.
    EXPECT_EQ(dib.m_pHeader, &dib.m_header);
    EXPECT_EQ(dib.m_header.biClrUsed, 256u);
    EXPECT_EQ(dib.m_header.biClrImportant, 256u);
    EXPECT_EQ(dib.m_header.biSizeImage, 60u);
    ASSERT_EQ(dib.m_rows.GetSize(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dib.m_rows[i], dib.m_pBits + 12 * i);
    EXPECT_EQ(std::count(dib.m_pBits, dib.m_pBits + 60, 0), 60);

    DIBSECTION ds;
    ASSERT_NE(GetObject(dib.GetBitmapHandle(), sizeof ds, &ds), 0);
    // m_pBits must be the section's own memory, so that GDI and direct writes work on the same
    // pixels.
    EXPECT_EQ(ds.dsBm.bmBits, dib.m_pBits);
}

TEST(SectionDib, ColourTablesAreClampedToTheStatedCount) {
    CSectionDib dib;
    dib.Create(3, 2, 24, 0);
    EXPECT_EQ(dib.m_header.biClrUsed, 0u);
    EXPECT_EQ(dib.m_header.biSizeImage, 24u);
    CRgbQuadArray colors;
    colors.Add(RGBQUAD{1, 2, 3, 4});
    // With no table the call copies nothing and leaves the array alone, so its one entry is still
    // there.
    EXPECT_EQ(dib.GetColorTable(0, 256, colors), 0);
    ASSERT_EQ(colors.GetSize(), 1);
    EXPECT_EQ(colors[0].rgbBlue, 1);

    dib.Create(1, 1, 4, 3);
    EXPECT_EQ(dib.m_header.biClrUsed, 3u);
    // The limit is the 3 colours given to Create, not the 16 that 4 bpp could have.
    EXPECT_EQ(dib.GetColorTable(0, 16, colors), 3);
    EXPECT_EQ(colors.GetSize(), 3);

    dib.Create(4, 4, 8, 0);
    CRgbQuadArray repl;
    for (int i = 0; i < 10; ++i)
        repl.Add(RGBQUAD{static_cast<BYTE>(i + 1), 0, 0, 0});
    // Only entries 250 to 255 are left, so they take the first 6 replacements, with blue 1 to 6.
    // Reading back from 249 puts entry 250 at colors[1] and 255 at colors[6].
    EXPECT_EQ(dib.SetColorTable(250, 10, repl), 6);
    ASSERT_EQ(dib.GetColorTable(249, 7, colors), 7);
    EXPECT_EQ(colors[1].rgbBlue, 1);
    EXPECT_EQ(colors[6].rgbBlue, 6);
    // A caller with fewer entries than asked for gives only those.
    CRgbQuadArray two;
    two.Add(RGBQUAD{9, 9, 9, 0});
    two.Add(RGBQUAD{8, 8, 8, 0});
    EXPECT_EQ(dib.SetColorTable(0, 256, two), 2);
    EXPECT_EQ(dib.GetColorTable(-1, 4, colors), 0);
}

TEST(SectionDib, DestroyAndDeleteReleaseTheSection) {
    CSectionDib empty;
    empty.Destroy();
    EXPECT_FALSE(empty.IsValid());

    auto* dib = new CSectionDib;
    dib->Create(5, 5, 1, 0);
    // The handle is kept apart from the object, since Destroy clears the pointers and only the raw
    // value can show that the bitmap is gone.
    const HBITMAP h = dib->GetBitmapHandle();
    EXPECT_TRUE(HandleIsLive(h));
    dib->Destroy();
    EXPECT_FALSE(HandleIsLive(h));
    EXPECT_EQ(dib->m_pHeader, nullptr);
    EXPECT_EQ(dib->m_pBits, nullptr);
    EXPECT_EQ(dib->m_rows.GetSize(), 0);

    // A destroyed DIB can be used again, and Create gives it a new section.
    dib->Create(5, 5, 1, 0);
    const HBITMAP again = dib->GetBitmapHandle();
    CDib* base = dib;
    // Deleting through the base class must reach the derived destructor, which releases the
    // section; this relies on a virtual destructor.
    delete base;
    EXPECT_FALSE(HandleIsLive(again));
}

TEST(SectionDib, FilesLoadAndCopyLikeIntoPackedDibs) {
    for (const char* name : {"checker-1bpp.bmp", "bars-4bpp.bmp", "ramp-8bpp.bmp", "gradient-16bpp.bmp",
                             "rings-24bpp.bmp", "plasma-32bpp.bmp"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(PIXMORA_SOURCE_DIR) + "/samples/" + name;
        CSectionDib section;
        CPackedDib packed;
        CString error;
        ASSERT_TRUE(section.Read(path.c_str(), error));
        ASSERT_TRUE(packed.Read(path.c_str(), error));
        // The headers are compared first, so the biSizeImage used next is the same for both pixel
        // buffers.
        ASSERT_EQ(std::memcmp(section.m_pHeader, packed.m_pHeader, sizeof(BITMAPINFOHEADER)), 0);
        ASSERT_EQ(std::memcmp(section.m_pBits, packed.m_pBits, packed.m_pHeader->biSizeImage), 0);
        CRgbQuadArray a, b;
        // Asking the packed DIB for 256 entries gets just those it has, so the counts must agree.
        // For an image without a table both calls give 0 and leave the arrays empty.
        EXPECT_EQ(section.GetColorTable(0, section.GetNumColors(), a), packed.GetColorTable(0, 256, b));
        EXPECT_TRUE(SameColors(a, b));

        CSectionDib copy;
        // The source keeps its pixels in another kind of storage, so the copy has to go through
        // what both classes share: the header, the colour table and the pixels.
        copy.CopyFrom(packed);
        ASSERT_TRUE(copy.IsValid());
        EXPECT_EQ(std::memcmp(copy.m_pBits, packed.m_pBits, packed.m_pHeader->biSizeImage), 0);
        CRgbQuadArray c;
        copy.GetColorTable(0, copy.GetNumColors(), c);
        EXPECT_TRUE(SameColors(c, b));
    }
}
