// CSectionDC: the memory device context that presents a section for blitting.
#include "dib/section_dc.h"
#include "dib/section_dib.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// GetObject returns 0 for a handle that names no GDI object. With a null buffer it only reports
// the size, so nothing is copied.
bool IsLive(const void* h) {
    return GetObject(const_cast<void*>(h), 0, nullptr) != 0;
}

// SaveDC returns 0 for a dead context. RestoreDC with -1 pops the state just saved, so asking
// leaves a live context unchanged.
bool DcIsLive(HDC dc) {
    return SaveDC(dc) != 0 && RestoreDC(dc, -1);
}

} // namespace

TEST(SectionDC, ClosingWhatIsNotOpenDoesNothing) {
    CSectionDC dc;
    EXPECT_FALSE(dc.m_bOpen);
    dc.Close();
    EXPECT_EQ(dc.m_hDC, nullptr);
    EXPECT_TRUE(dc.IsKindOf(RUNTIME_CLASS(CDC)));
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CSectionDC)->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CSectionDC)));
}

TEST(SectionDC, OpenSelectsTheSectionAndAnExplicitPalette) {
    CSectionDib dib;
    dib.Create(4, 4, 8, 0);
    CSectionDC dc;
    dc.Open(&dib);
    ASSERT_TRUE(dc.m_bOpen);
    EXPECT_EQ(dc.m_hAttribDC, dc.m_hDC);
    ASSERT_EQ(dc.m_palette.GetEntryCount(), 256);
    PALETTEENTRY e[256];
    ASSERT_EQ(dc.m_palette.GetPaletteEntries(0, 256, e), 256u);
    // With PC_EXPLICIT the low word of an entry is a hardware palette index, not a colour: peRed
    // holds its low byte and peGreen its high byte. Entry i must name index i.
    EXPECT_EQ(e[65].peRed | e[65].peGreen << 8, 65);
    EXPECT_EQ(e[65].peFlags, PC_EXPLICIT);
    EXPECT_EQ(e[255].peRed | e[255].peGreen << 8, 255);
    // The section is what the context holds.
    RGBQUAD q;
    // This call succeeds only while a DIB section is selected into the context, and GDI refuses to
    // delete a bitmap that is selected.
    EXPECT_EQ(GetDIBColorTable(dc.m_hDC, 0, 1, &q), 1u);
    EXPECT_FALSE(DeleteObject(dib.GetBitmapHandle()));

    // Both handles are copied first because Close clears the members, and they are needed
    // afterwards to show that the objects are gone.
    const HDC hdc = dc.m_hDC;
    const HGDIOBJ palette = dc.m_palette.GetSafeHandle();
    dc.Close();
    EXPECT_FALSE(dc.m_bOpen);
    EXPECT_FALSE(DcIsLive(hdc));
    EXPECT_FALSE(IsLive(palette));
    EXPECT_EQ(dc.m_palette.GetSafeHandle(), nullptr);
    dc.Close();
    EXPECT_TRUE(dib.IsValid());

    // The same object and a new one open the section again.
    dc.Open(&dib);
    EXPECT_TRUE(dc.m_bOpen);
    dc.Close();
    CSectionDC other;
    other.Open(&dib);
    EXPECT_EQ(GetDIBColorTable(other.m_hDC, 0, 1, &q), 1u);
}

TEST(SectionDC, DestroyingAnOpenObjectClosesIt) {
    CSectionDib dib;
    dib.Create(2, 2, 24, 0);
    HDC hdc;
    HGDIOBJ palette;
    {
        CSectionDC dc;
        dc.Open(&dib);
        hdc = dc.m_hDC;
        palette = dc.m_palette.GetSafeHandle();
    }
    EXPECT_FALSE(DcIsLive(hdc));
    EXPECT_FALSE(IsLive(palette));
    // Nothing holds the section any more.
    HDC probe = CreateCompatibleDC(NULL);
    // A bitmap can be selected into only one context at a time, so success here shows that the
    // destructor let go of it.
    EXPECT_NE(SelectObject(probe, dib.GetBitmapHandle()), nullptr);
    DeleteDC(probe);
    const HBITMAP h = dib.GetBitmapHandle();
    dib.Destroy();
    EXPECT_FALSE(IsLive(h));
}
