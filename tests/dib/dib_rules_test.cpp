/*
 * Checks the size rules that a DIB rests on: how many bytes a row takes, how many colours a header
 * stands for, and where the pixels and the row pointers come to lie. The first two tests run
 * tables of worked cases, the second by attaching a block built for each header. The last follows
 * one object through two calls of Create and two of Destroy.
 */
#include "dib/packed_dib.h"

#include "support/packed_block.h"

#include <gtest/gtest.h>

TEST(CalcBytesPerLine, RoundsTheBitsUpToWholeWords) {
    struct Case {
        int width;
        int bitCount;
        int bytes;
    };
    // A row takes width * bitCount bits, rounded up to a multiple of 32. So 33 pixels at 1 bpp
    // need two words, 8 bytes, and 101 pixels at 24 bpp are 2424 bits, which fill 76 words or 304
    // bytes.
    const Case cases[] = {
        {1, 1, 4},  {32, 1, 4}, {33, 1, 8}, {3, 24, 12}, {5, 4, 4},      {10, 16, 20},
        {0, 24, 0}, {0, 1, 0},  {1, 32, 4}, {7, 24, 24}, {127, 8, 128},  {127, 4, 64},
        {61, 1, 8}, {2, 2, 4},  {17, 2, 8}, {1, 64, 8},  {101, 24, 304},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcBytesPerLine(c.width, c.bitCount), c.bytes) << c.width << " pixels at " << c.bitCount;
}

TEST(GetNumColors, FollowsTheHeaderAndFillsAFullTableForPaletteDepths) {
    struct Case {
        WORD bitCount;
        DWORD clrUsed;
        int colors;
    };
    // A biClrUsed other than 0 is taken as it stands, even 300 at 8 bpp. With 0, depths up to 8
    // give 2^bitCount colours and the deeper ones none.
    const Case cases[] = {
        {8, 0, 256}, {8, 20, 20}, {4, 0, 16}, {1, 0, 2},     {2, 0, 4}, {24, 0, 0},
        {24, 5, 5},  {16, 0, 0},  {32, 3, 3}, {8, 300, 300}, {1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bpp, biClrUsed " << c.clrUsed);
        const BITMAPINFOHEADER header = MakeHeader(3, 2, c.bitCount, c.clrUsed);
        HGLOBAL h = MakeBlock(header, static_cast<SIZE_T>(PackedSize(header)));
        CPackedDib dib;
        dib.Attach(h);
        ASSERT_TRUE(dib.IsValid());
        EXPECT_EQ(dib.GetNumColors(), c.colors);
        // The pixels follow the table that the rule gives.
        EXPECT_EQ(dib.m_pBits, reinterpret_cast<BYTE*>(dib.m_pHeader) + 40 + 4 * c.colors);
    }
}

TEST(CDib, AccessorsAndRowTableFollowTheHeader) {
    CPackedDib dib;
    dib.Create(2, 3, 8, 0);
    EXPECT_EQ(dib.GetWidth(), 2);
    EXPECT_EQ(dib.GetHeight(), 3);
    EXPECT_EQ(dib.GetBitCount(), 8);
    EXPECT_EQ(dib.GetBytesPerLine(), 4);
    EXPECT_TRUE(dib.GetSize() == CSize(2, 3));
    ASSERT_EQ(dib.m_rows.GetSize(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dib.m_rows[i], dib.m_pBits + 4 * i) << "row " << i;

    dib.Create(640, 480, 24, 0);
    EXPECT_TRUE(dib.GetRect() == CRect(0, 0, 640, 480));
    EXPECT_EQ(dib.m_rows.GetSize(), 480);

    dib.Destroy();
    EXPECT_FALSE(dib.IsValid());
    EXPECT_EQ(dib.m_pHeader, nullptr);
    EXPECT_EQ(dib.m_pBits, nullptr);
    EXPECT_EQ(dib.m_rows.GetSize(), 0);
    dib.Destroy();
    EXPECT_FALSE(dib.IsValid());
}
