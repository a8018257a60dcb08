/*
 * Checks a DIB whose header, colour table and pixels lie one after another in a single global
 * memory block. Create makes such a block, Attach takes over one made elsewhere after checking it
 * against its own header, Detach gives it back unlocked, and the destructor frees whatever is
 * still held. The tests follow ownership by keeping the raw handle and asking GlobalSize, which
 * gives 0 once the block is freed. Attach and CopyFrom differ on bad input: a refused Attach
 * leaves the DIB empty, a refused CopyFrom leaves it as it was.
 */
#include "dib/packed_dib.h"

#include "support/packed_block.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

// The header is the first thing in the block, so its address is the block's, and offsets can be
// checked without locking the handle a second time.
BYTE* BlockAddress(const CPackedDib& dib) {
    return reinterpret_cast<BYTE*>(dib.m_pHeader);
}

// Compares all four bytes, the reserved one included, so an entry with the right colour but a
// stray fourth byte counts as different.
bool SameColor(const RGBQUAD& a, const RGBQUAD& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The caller frees it, or hands it to a DIB.
HGLOBAL BlockFor(const BITMAPINFOHEADER& header) {
    return MakeBlock(header, static_cast<SIZE_T>(PackedSize(header)));
}

// A DIB holding a picture, to show what an operation leaves of it.
void MakePicture(CPackedDib& dib) {
    // Rows of 5 pixels are padded to 8 bytes, so the buffer has 32 bytes. The loop numbers the
    // first 20 in memory order, padding included, which makes m_pBits[19] equal to 20.
    dib.Create(5, 4, 8, 10);
    for (int i = 0; i < 5 * 4; ++i)
        dib.m_pBits[i] = static_cast<BYTE>(i + 1);
}

} // namespace

TEST(CPackedDibCreate, LaysOutTheBlockWithAGreyRamp) {
    struct Case {
        int width, height, bitCount, colorsUsed;
        SIZE_T blockSize;
        int colors;
        std::vector<BYTE> ramp; // the table's grey values; empty: entry i is i * 255 / (n - 1)
    };
    // The block size is 40 + 4 * colours + bytesPerLine * height. For 3 x 2 at 8 bpp that is 40 +
    // 1024 + 2 * 4 = 1072; for 7 x 3 at 24 bpp with 4 colours, 40 + 16 + 3 * 24 = 128. A width or
    // height of 0 still gives a valid DIB with its table but no pixel bytes.
    const Case cases[] = {
        {3, 2, 8, 0, 1072, 256, {}},
        {10, 10, 1, 0, 88, 2, {0, 255}},
        {5, 1, 8, 3, 60, 3, {0, 127, 255}},
        {7, 3, 24, 0, 112, 0, {}},
        {7, 3, 24, 4, 128, 4, {0, 85, 170, 255}},
        {4, 4, 4, 0, 40 + 64 + 16, 16, {}},
        {9, 2, 1, 1, 40 + 4 + 8, 1, {0}},
        {0, 3, 8, 0, 40 + 1024, 256, {}},
        {3, 0, 4, 0, 40 + 64, 16, {}},
        {5, 3, 16, 0, 40 + 36, 0, {}},
        {3, 3, 32, 0, 40 + 36, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Create(" << c.width << ", " << c.height << ", " << c.bitCount
                                        << ", " << c.colorsUsed << ")");
        CPackedDib dib;
        dib.Create(c.width, c.height, c.bitCount, c.colorsUsed);
        ASSERT_TRUE(dib.IsValid());
        ASSERT_NE(dib.GetHandle(), nullptr);
        EXPECT_EQ(GlobalSize(dib.GetHandle()), c.blockSize);

        const BITMAPINFOHEADER& h = *dib.m_pHeader;
        const int bytesPerLine = CalcBytesPerLine(c.width, c.bitCount);
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, c.height);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, c.bitCount);
        EXPECT_EQ(h.biCompression, BI_RGB);
        EXPECT_EQ(h.biSizeImage, static_cast<DWORD>(bytesPerLine * c.height));
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biYPelsPerMeter, 0);
        // The header states the real count even where Create was given 0, so 8 bpp yields 256 here
        // and not 0.
        EXPECT_EQ(h.biClrUsed, static_cast<DWORD>(c.colors));
        EXPECT_EQ(h.biClrImportant, static_cast<DWORD>(c.colors));
        EXPECT_EQ(dib.GetNumColors(), c.colors);

        BYTE* block = BlockAddress(dib);
        EXPECT_EQ(reinterpret_cast<BYTE*>(dib.m_pColors), block + 40);
        EXPECT_EQ(dib.m_pBits, block + 40 + 4 * c.colors);
        for (int i = 0; i < c.colors; ++i) {
            // The division drops the fraction: the middle of three entries is 1 * 255 / 2 = 127.
            // The case with a single colour has to list its ramp, since the formula would divide
            // by zero.
            const BYTE v = c.ramp.empty() ? static_cast<BYTE>(i * 255 / (c.colors - 1)) : c.ramp[i];
            EXPECT_TRUE(SameColor(dib.m_pColors[i], RGBQUAD{v, v, v, 0})) << "entry " << i;
        }
        for (size_t i = 40 + 4 * c.colors; i < c.blockSize; ++i)
            ASSERT_EQ(block[i], 0) << "pixel byte " << i;
        ASSERT_EQ(dib.m_rows.GetSize(), c.height);
        for (int i = 0; i < c.height; ++i)
            EXPECT_EQ(dib.m_rows[i], dib.m_pBits + i * bytesPerLine) << "row " << i;
    }
}

TEST(CPackedDibCreate, ReplacesTheBlockThatTheDibHeld) {
    CPackedDib dib;
    dib.Create(3, 2, 8, 0);
    HGLOBAL old = dib.GetHandle();
    dib.Create(10, 10, 1, 0);
    EXPECT_EQ(GlobalSize(old), 0u) << "the old block was freed";
    EXPECT_EQ(GlobalLock(old), nullptr);
    // The two handles must differ, or the checks on the old one would be looking at the new block.
    EXPECT_NE(dib.GetHandle(), old);
    EXPECT_EQ(GlobalSize(dib.GetHandle()), 88u);
    EXPECT_EQ(dib.GetWidth(), 10);
    EXPECT_EQ(dib.m_rows.GetSize(), 10);
}

TEST(CPackedDibColorTable, ClampsTheRangeToTheTable) {
    CPackedDib dib;
    dib.Create(2, 2, 8, 0);
    CRgbQuadArray a;
    // Only entries 250 to 255 exist past the start, so 6 of the 10 come back. In the 256-entry
    // ramp entry i has the grey value i, which tells the entries apart.
    EXPECT_EQ(dib.GetColorTable(250, 10, a), 6);
    ASSERT_EQ(a.GetSize(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a[i].rgbRed, 250 + i);

    // A start at or past the end, a negative start or a count of 0 copies nothing, and the
    // caller's array keeps its old size and contents.
    EXPECT_EQ(dib.GetColorTable(256, 1, a), 0);
    EXPECT_EQ(a.GetSize(), 6) << "left as it was";
    EXPECT_EQ(a[0].rgbRed, 250);
    EXPECT_EQ(dib.GetColorTable(0, 0, a), 0);
    EXPECT_EQ(dib.GetColorTable(-1, 5, a), 0);
    // Adding 3 and INT_MAX would overflow an int, so the count has to be limited by what is left,
    // 256 - 3 = 253, and not by comparing start + count with the table size.
    EXPECT_EQ(dib.GetColorTable(3, INT_MAX, a), 253);
    EXPECT_EQ(a.GetSize(), 253) << "shrunk or grown to the count";

    CRgbQuadArray colors;
    colors.SetSize(300);
    for (int i = 0; i < 300; ++i)
        colors[i] = RGBQUAD{static_cast<BYTE>(i), 1, 2, 3};
    EXPECT_EQ(dib.SetColorTable(0, 300, colors), 256);
    EXPECT_TRUE(SameColor(dib.m_pColors[255], RGBQUAD{255, 1, 2, 3}));
    EXPECT_EQ(dib.SetColorTable(256, 1, colors), 0);
    EXPECT_EQ(dib.SetColorTable(-1, 1, colors), 0);
    EXPECT_EQ(dib.m_pBits[0], 0) << "nothing written past the table";

    // Never more than the array holds.
    CRgbQuadArray three;
    three.SetSize(3);
    // The count is the smallest of the 20 asked for, the 246 left in the table and the 3 in the
    // array. Entries 10 to 12 take the array's zeroed elements, while 13 keeps what the call with
    // 300 colours wrote.
    EXPECT_EQ(dib.SetColorTable(10, 20, three), 3);
    EXPECT_TRUE(SameColor(dib.m_pColors[10], RGBQUAD{0, 0, 0, 0}));
    EXPECT_TRUE(SameColor(dib.m_pColors[13], RGBQUAD{13, 1, 2, 3}));

    CPackedDib trueColor;
    trueColor.Create(2, 2, 24, 0);
    EXPECT_EQ(trueColor.GetColorTable(0, 1, a), 0);
    EXPECT_EQ(trueColor.SetColorTable(0, 1, colors), 0);
}

TEST(CPackedDibAttach, FindsTheTableAfterALargerHeaderAndTheRowsAfterIt) {
    // The table starts after biSize bytes, not after a fixed 40: colours at 124, pixels at 124 +
    // 28 = 152. Rows of 5 pixels take 8 bytes, which puts row 2 at 168.
    BITMAPINFOHEADER header = MakeHeader(5, 3, 8, 7, 124);
    HGLOBAL h = BlockFor(header);
    CPackedDib dib;
    dib.Attach(h);
    ASSERT_TRUE(dib.IsValid());
    EXPECT_EQ(dib.GetHandle(), h);
    BYTE* block = BlockAddress(dib);
    EXPECT_EQ(reinterpret_cast<BYTE*>(dib.m_pColors), block + 124);
    EXPECT_EQ(dib.m_pBits, block + 124 + 4 * 7);
    ASSERT_EQ(dib.m_rows.GetSize(), 3);
    EXPECT_EQ(dib.m_rows[2], dib.m_pBits + 2 * 8);
    CRgbQuadArray colors;
    ASSERT_EQ(dib.GetColorTable(0, 7, colors), 7);
    // rgbBlue is the first byte of an RGBQUAD, so this reads the block at offset 124. The expected
    // 124 * 7 + 1 = 869 wraps to 101 in a BYTE.
    EXPECT_EQ(colors[0].rgbBlue, static_cast<BYTE>(124 * 7 + 1)) << "the table is read where it lies";
    EXPECT_EQ(dib.m_pHeader->biSize, 124u) << "nothing in the block is changed";

    dib.Detach();
    EXPECT_FALSE(dib.IsValid());
    EXPECT_EQ(dib.GetHandle(), nullptr);
    EXPECT_EQ(dib.m_pHeader, nullptr);
    EXPECT_EQ(dib.m_pBits, nullptr);
    EXPECT_EQ(dib.m_pColors, nullptr);
    EXPECT_EQ(dib.m_rows.GetSize(), 0);
    // A second Detach has nothing to give up and must not touch the block, which is the caller's
    // by now.
    dib.Detach();
    EXPECT_TRUE(IsUnlocked(h));
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(CPackedDibAttach, HandingABlockOverLeavesItAllocatedAndUnlocked) {
    HGLOBAL h;
    {
        CPackedDib dib;
        dib.Create(3, 2, 8, 0);
        h = dib.GetHandle();
        // After this the destructor has nothing to free, so the block outlives the object that
        // made it.
        dib.Detach();
    }
    EXPECT_EQ(GlobalSize(h), 1072u);
    EXPECT_TRUE(IsUnlocked(h));

    // Taken over, the block is the DIB's to free.
    {
        CPackedDib dib;
        dib.Attach(h);
        ASSERT_TRUE(dib.IsValid());
        EXPECT_EQ(dib.GetNumColors(), 256);
        EXPECT_FALSE(IsUnlocked(h)) << "held locked while attached";
    }
    // The second DIB was not detached, so its destructor freed the block, although another object
    // had created it.
    EXPECT_EQ(GlobalSize(h), 0u);
}

TEST(CPackedDibAttach, ReplacesAHeldBlock) {
    CPackedDib dib;
    dib.Create(3, 2, 8, 0);
    HGLOBAL old = dib.GetHandle();
    HGLOBAL h = BlockFor(MakeHeader(4, 4, 24));
    dib.Attach(h);
    EXPECT_EQ(GlobalSize(old), 0u);
    EXPECT_EQ(dib.GetHandle(), h);
    EXPECT_EQ(dib.GetBitCount(), 24);
}

TEST(CPackedDibAttach, RefusesBlocksThatDoNotHoldWhatTheirHeaderStates) {
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        LONGLONG blockSize; // -1: the size that the header asks for
        LONGLONG shortBy;
    };
    // Where the size is -1 the block is as large as its header asks, so the 12-byte header and the
    // 2^31 - 1 empty rows must be refused for other reasons than a lack of bytes. The blocks with
    // negative sizes would also be large enough if the sign were dropped. The huge cases need
    // 64-bit sums: 65536 rows of 262144 bytes are 2^34, which wraps to 0 in 32 bits and would seem
    // to fit in 4096.
    const Case cases[] = {
        {"a block smaller than the header", MakeHeader(1, 1, 24), 20, 0},
        {"a block of nothing", MakeHeader(1, 1, 24), 0, 0},
        {"the last pixel byte missing", MakeHeader(5, 3, 8, 2), -1, 1},
        {"the implied 256-entry table missing", MakeHeader(2, 2, 8), 40 + 100, 0},
        {"a 124-byte header in a block of 100", MakeHeader(1, 1, 24, 0, 124), 100, 0},
        {"a header shorter than its own fields", MakeHeader(1, 1, 24, 0, 12), -1, 0},
        {"a header size far beyond the block", MakeHeader(1, 1, 24, 0, 0xFFFFFFF0), 1000, 0},
        {"a colour count beyond any block", MakeHeader(1, 1, 8, 0xFFFFFFFF), 1000, 0},
        {"a negative height", MakeHeader(4, -4, 8), 40 + 1024 + 16, 0},
        {"a negative width", MakeHeader(-4, 4, 8), 40 + 1024 + 16, 0},
        {"no pixels in 2^31 - 1 rows", MakeHeader(0, 0x7FFFFFFF, 24), -1, 0},
        {"rows of 8 GiB", MakeHeader(0x7FFFFFFF, 1, 32), 4096, 0},
        {"pixels of 16 GiB", MakeHeader(65536, 65536, 32), 4096, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LONGLONG size = (c.blockSize >= 0 ? c.blockSize : PackedSize(c.header)) - c.shortBy;
        HGLOBAL h = MakeBlock(c.header, static_cast<SIZE_T>(size));
        ASSERT_NE(h, nullptr);
        CPackedDib dib;
        // The DIB starts with a picture to show that a refused block still costs it the old one:
        // it ends up empty and does not fall back to what it held.
        MakePicture(dib);
        dib.Attach(h);
        EXPECT_FALSE(dib.IsValid());
        EXPECT_EQ(dib.GetHandle(), nullptr);
        EXPECT_EQ(dib.m_pHeader, nullptr);
        EXPECT_EQ(dib.m_rows.GetSize(), 0);
        // Still the caller's: allocated, unlocked, freed by the caller alone.
        EXPECT_EQ(GlobalSize(h), static_cast<SIZE_T>(size));
        EXPECT_TRUE(IsUnlocked(h));
        EXPECT_EQ(GlobalFree(h), nullptr);
    }

    // The same headers with exactly the bytes that they ask for are taken.
    HGLOBAL exact = BlockFor(MakeHeader(5, 3, 8, 2));
    // These 40 + 8 + 24 = 72 bytes are one more than the refused case with the same header had.
    // The DIB now owns the block and frees it on leaving the scope.
    CPackedDib dib;
    dib.Attach(exact);
    EXPECT_TRUE(dib.IsValid());
}

TEST(CPackedDibAttach, RefusesAStaleHandle) {
    HGLOBAL h = BlockFor(MakeHeader(2, 2, 24));
    // The handle's value outlives its block, so Attach has to find out that nothing is behind it
    // and end up empty.
    ASSERT_EQ(GlobalFree(h), nullptr);
    CPackedDib dib;
    dib.Attach(h);
    EXPECT_FALSE(dib.IsValid());
    EXPECT_EQ(dib.GetHandle(), nullptr);
}

TEST(CDibCopyFrom, CopiesPixelsAndTableIntoItsOwnBlock) {
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        DWORD sizeImage;
        int colors;
    };
    // sizeImage is what the source header claims, and colors is the count the copy must state. The
    // 8 bpp source gives 0 for both biClrUsed and biSizeImage; its copy must say 256 and 3 * 8 =
    // 24.
    const Case cases[] = {
        {"24 bpp without a table", MakeHeader(7, 3, 24), 72, 0},
        {"4 bpp stating 3 colours", MakeHeader(5, 4, 4, 3), 16, 3},
        {"8 bpp whose biSizeImage is 0", MakeHeader(5, 3, 8, 0), 0, 256},
        {"32 bpp with a table of 2", MakeHeader(3, 2, 32, 2), 24, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER header = c.header;
        header.biSizeImage = c.sizeImage;
        HGLOBAL h = BlockFor(header);
        CPackedDib source;
        source.Attach(h);
        ASSERT_TRUE(source.IsValid());

        CPackedDib target;
        MakePicture(target);
        target.CopyFrom(source);
        ASSERT_TRUE(target.IsValid());
        // The copy has a block of its own, so the source can be detached and freed without
        // affecting it.
        EXPECT_NE(target.GetHandle(), h);
        EXPECT_EQ(target.GetWidth(), source.GetWidth());
        EXPECT_EQ(target.GetHeight(), source.GetHeight());
        EXPECT_EQ(target.GetBitCount(), source.GetBitCount());
        EXPECT_EQ(target.GetNumColors(), c.colors);
        EXPECT_EQ(target.m_pHeader->biClrUsed, static_cast<DWORD>(c.colors));
        const size_t imageSize = static_cast<size_t>(source.GetBytesPerLine() * source.GetHeight());
        EXPECT_EQ(target.m_pHeader->biSizeImage, imageSize);
        EXPECT_EQ(std::memcmp(target.m_pBits, source.m_pBits, imageSize), 0);
        EXPECT_EQ(std::memcmp(target.m_pColors, source.m_pColors, 4 * static_cast<size_t>(c.colors)), 0);
        // Without this the source would still own h when it leaves the scope, and the block would
        // be freed twice.
        source.Detach();
        EXPECT_TRUE(IsUnlocked(h));
        GlobalFree(h);
    }
}

TEST(CDibCopyFrom, RefusesItselfAndAnEmptySource) {
    CPackedDib dib;
    MakePicture(dib);
    HGLOBAL h = dib.GetHandle();
    // Were the target's block released first, there would be nothing left to copy from. The
    // unchanged handle shows that no new block was made.
    dib.CopyFrom(dib);
    ASSERT_TRUE(dib.IsValid());
    EXPECT_EQ(dib.GetHandle(), h);
    EXPECT_EQ(dib.m_pBits[19], 20) << "the picture is kept";

    CPackedDib empty;
    dib.CopyFrom(empty);
    ASSERT_TRUE(dib.IsValid());
    EXPECT_EQ(dib.GetHandle(), h);
    EXPECT_EQ(dib.m_pBits[19], 20);
}

TEST(CPackedDibClass, CarriesItsRunTimeClass) {
    CPackedDib dib;
    // Going through a CDib reference shows that the class is found from the object and not from
    // the type of the reference.
    const CDib& asDib = dib;
    EXPECT_STREQ(asDib.GetRuntimeClass()->m_lpszClassName, "CPackedDib");
    EXPECT_TRUE(asDib.IsKindOf(RUNTIME_CLASS(CPackedDib)));
    EXPECT_TRUE(asDib.IsKindOf(RUNTIME_CLASS(CDib)));
    EXPECT_TRUE(asDib.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_EQ(RUNTIME_CLASS(CPackedDib)->m_pBaseClass, RUNTIME_CLASS(CDib));
    EXPECT_STREQ(RUNTIME_CLASS(CDib)->m_lpszClassName, "CDib");
    EXPECT_EQ(RUNTIME_CLASS(CDib)->m_pBaseClass, RUNTIME_CLASS(CObject));
    // Both classes carry run-time type information but cannot be created from it, so CreateObject
    // gives null.
    EXPECT_EQ(RUNTIME_CLASS(CDib)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CPackedDib)->CreateObject(), nullptr);
}

namespace {

// Built at static initialisation, before the block table exists, so destroyed after it would be
// were the table an ordinary static: its block is then freed at exit, when the sanitizers look.
CPackedDib g_dibFreedAtExit;

} // namespace

TEST(CPackedDib, MayBeFreedByAStaticObjectAtExit) {
    // The block stays held when the test ends, and the destructor frees it only as the program
    // shuts down.
    g_dibFreedAtExit.Create(8, 8, 8, 0);
    EXPECT_TRUE(g_dibFreedAtExit.IsValid());
}
