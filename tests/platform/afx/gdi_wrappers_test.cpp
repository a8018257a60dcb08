// The framework's wrappers own what they hold; temporary wrappers never do.
#include "platform/afx/cdc.h"
#include "platform/afx/gdi_object.h"

#include <gtest/gtest.h>

namespace {

// The array at the end of LOGPALETTE has room for one entry, so a palette of one colour needs no
// larger buffer. The caller must delete the handle or give it to an owner.
HPALETTE OneEntryPalette() {
    LOGPALETTE pal = {0x300, 1, {{1, 2, 3, 0}}};
    return CreatePalette(&pal);
}

// Without a buffer, GetObject returns the size it would need, and 0 for a handle that is no longer
// a GDI object.
bool IsLive(HGDIOBJ h) {
    return GetObject(h, 0, nullptr) != 0;
}

} // namespace

TEST(GdiWrappers, OwnersDeleteAndTemporariesDoNot) {
    HPALETTE h = OneEntryPalette();
    {
        CPalette owner;
        EXPECT_TRUE(owner.Attach(h));
        HPALETTE second = OneEntryPalette();
        EXPECT_FALSE(owner.Attach(second)); // holds one already
        // The refused Attach did not take the second handle, so the test still has to delete it.
        EXPECT_TRUE(DeleteObject(second));
        EXPECT_EQ(owner.GetEntryCount(), 1);
        CPalette* temp = CPalette::FromHandle(h);
        EXPECT_EQ(CPalette::FromHandle(h), temp);
        EXPECT_EQ(static_cast<HPALETTE>(*temp), h);
        // Clearing the map ends the temporary wrapper but not the palette behind it, so temp must
        // not be used from here on.
        CGdiObject::DeleteTempMap();
        EXPECT_TRUE(IsLive(h));
    }
    EXPECT_FALSE(IsLive(h));
    CPalette empty;
    EXPECT_FALSE(empty.DeleteObject());
    EXPECT_FALSE(empty.Attach(NULL));
    EXPECT_EQ(CPalette::FromHandle(NULL), nullptr);
}

TEST(GdiWrappers, ContextsOwnTheirHandleAndHandBackTheSelectedObjects) {
    HDC hdc;
    {
        CDC dc;
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        hdc = dc.m_hDC;
        EXPECT_EQ(dc.m_hAttribDC, hdc);
        EXPECT_FALSE(dc.IsPrinting());
        CPalette palette;
        palette.Attach(OneEntryPalette());
        CPalette* previous = dc.SelectPalette(&palette, TRUE);
        ASSERT_NE(previous, nullptr);
        // The old palette goes back before the block ends: palette is declared after dc and is
        // therefore destroyed while dc still exists.
        EXPECT_EQ(dc.SelectPalette(previous, TRUE)->GetSafeHandle(), palette.GetSafeHandle());
        EXPECT_EQ(dc.RealizePalette(), 0u);
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 1);
    }
    EXPECT_EQ(SaveDC(hdc), 0); // deleted with its object
    CDC detached;
    detached.Attach(CreateCompatibleDC(NULL));
    HDC kept = detached.Detach();
    EXPECT_EQ(detached.m_hAttribDC, nullptr);
    EXPECT_NE(SaveDC(kept), 0);
    EXPECT_TRUE(DeleteDC(kept));
    EXPECT_FALSE(detached.DeleteDC());
}
