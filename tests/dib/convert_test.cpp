/*
 * Checks the colour-depth conversions by running them beside a slow reference that works pixel by
 * pixel, then comparing whole blocks of header, colour table and pixels byte for byte. Random
 * pictures are converted into zeroed and patterned targets, so that stray writes to alignment
 * bytes show as well as wrong pixels. Smaller tests pin down the rounding tables, the pixel
 * readers and the offered conversions with values worked out by hand. The last group installs a
 * callback that records when the wait cursor is shown and hidden; the fixture has to remove it
 * again after each test.
 */
#include "dib/convert.h"
#include "dib/packed_dib.h"
#include "dib/section_dib.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/wait_cursor.h"
#include "platform/win32/channel_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The whole packed block: header, colour table and pixels, alignment bytes included.
std::vector<BYTE> BlockBytes(const CPackedDib& dib) {
    // An invalid dib gives an empty vector, so that it can be compared without touching its header
    // pointer.
    if (!dib.IsValid())
        return {};
    const auto* start = reinterpret_cast<const BYTE*>(dib.m_pHeader);
    // Relies on the colour table and pixels following the header in one stretch, which is why the
    // parameter is a packed dib. A 3-pixel 1-bpp row takes 40 + 2 * 4 + 4 = 52 bytes.
    const size_t size = sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(dib.GetNumColors()) +
                        static_cast<size_t>(dib.m_pHeader->biSizeImage);
    return std::vector<BYTE>(start, start + size);
}

// Equal blocks, or where the first difference lies (a whole block is too long to print).
::testing::AssertionResult SameBytes(const std::vector<BYTE>& actual, const std::vector<BYTE>& expected) {
    // The sizes must be compared first: std::mismatch below gets no end for the expected bytes and
    // would read past them if they were fewer.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "block of " << actual.size() << " bytes, expected " << expected.size();
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin());
    if (diff.first == actual.end())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "byte " << (diff.first - actual.begin()) << " is "
                                         << int{*diff.first} << ", expected " << int{*diff.second};
}

// A target whose Create leaves every pixel byte 0xA5 instead of 0: a conversion that writes an
// alignment byte or the unused nibble of an odd 4-bpp row shows up against the reference.
class CPatternDib : public CPackedDib {
public:
    void Create(int width, int height, int bitCount, int colorsUsed) override {
        CPackedDib::Create(width, height, bitCount, colorsUsed);
        // Has to follow the base Create, which supplies the bits and the image size used here.
        std::memset(m_pBits, 0xA5, m_pHeader->biSizeImage);
    }
};

// The reading rules of the pixel formats, one pixel at a time.
BYTE RefIndex(const CDib& dib, int x, int y) {
    // Yields a palette index for 1, 4 and 8 bpp and 0 for other depths. The leftmost pixel sits in
    // the highest bits: in a 1-bpp byte 0xB0, x = 2 shifts by 5, 0xB0 >> 5 is 5, and the lowest
    // bit gives 1.
    const BYTE* row = dib.m_rows[y];
    switch (dib.GetBitCount()) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case 8:
        return row[x];
    }
    return 0;
}

// Scales 0..31 to 0..255, and the added 15, half the divisor, rounds to the nearest value. For 3:
// (765 + 15) / 31 = 25, and 31 gives exactly 255.
BYTE Expand5(unsigned v) {
    return static_cast<BYTE>((v * 255 + 15) / 31);
}

// The way back from 0..255 to 0..31, again rounded to nearest. 4 gives 251 / 255 = 0, while 5
// gives 282 / 255 = 1.
unsigned Reduce8(unsigned v) {
    return (v * 31 + 127) / 255;
}

RGBQUAD RefColor(const CDib& dib, int x, int y) {
    // Yields black with a zero fourth byte for palette depths, as colour tables are not consulted.
    // Only 32 bpp passes its fourth byte on.
    const BYTE* row = dib.m_rows[y];
    switch (dib.GetBitCount()) {
    case 16: {
        // The low byte comes first and the shift binds tighter than the OR. Blue is in bits 0 to
        // 4, green in 5 to 9 and red in 10 to 14; bit 15 is ignored, so 0x8000 reads as black.
        const unsigned word = row[2 * x] | row[2 * x + 1] << 8;
        return {Expand5(word & 31), Expand5((word >> 5) & 31), Expand5((word >> 10) & 31), 0};
    }
    case 24:
        return {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    case 32:
        return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
    }
    return {0, 0, 0, 0};
}

// The conversion as the routines are defined: create, copy the colour table, then every pixel
// from the top row down and from the right to the left.
void RefConvert(CDib* pSrc, CDib* pDst, int n) {
    const int width = pSrc->GetWidth();
    const int height = pSrc->GetHeight();
    pDst->Create(width, height, n, pSrc->GetNumColors());
    CRgbQuadArray colors;
    pSrc->GetColorTable(0, pSrc->GetNumColors(), colors);
    // The count is the target's own, since Create decides how many entries the new picture has.
    pDst->SetColorTable(0, pDst->GetNumColors(), colors);
    for (int y = height - 1; y >= 0; --y) {
        BYTE* row = pDst->m_rows[y];
        for (int x = width - 1; x >= 0; --x) {
            // For a given source only one of the two reads carries data. A palette picture
            // therefore turns black at 16, 24 and 32 bpp, and a true-colour one becomes index 0 at
            // 4 and 8 bpp.
            const BYTE i = RefIndex(*pSrc, x, y);
            const RGBQUAD c = RefColor(*pSrc, x, y);
            // The largest channel value is 31, so the word never exceeds 0x7FFF and bit 15 stays
            // clear.
            const unsigned word = Reduce8(c.rgbBlue) | Reduce8(c.rgbGreen) << 5 | Reduce8(c.rgbRed) << 10;
            switch (n) {
            case 4:
                // Each write keeps the other nibble, so the unused half of an odd row's last byte
                // holds what Create left there. An index above 15 loses its high bits: 0xC7 is
                // stored as 7.
                if (x % 2 == 0)
                    row[x / 2] = static_cast<BYTE>((i << 4) | (row[x / 2] & 0x0F));
                else
                    row[x / 2] = static_cast<BYTE>((row[x / 2] & 0xF0) | (i & 0x0F));
                break;
            case 8:
                row[x] = i;
                break;
            case 16:
                row[2 * x] = static_cast<BYTE>(word);
                row[2 * x + 1] = static_cast<BYTE>(word >> 8);
                break;
            case 24:
                row[3 * x] = c.rgbBlue;
                row[3 * x + 1] = c.rgbGreen;
                row[3 * x + 2] = c.rgbRed;
                break;
            case 32:
                row[4 * x] = c.rgbBlue;
                row[4 * x + 1] = c.rgbGreen;
                row[4 * x + 2] = c.rgbRed;
                row[4 * x + 3] = c.rgbReserved;
                break;
            }
        }
    }
}

// Random pixels, alignment bytes included, and a random colour table. In 16-bpp pictures every
// odd pixel has bit 15 set.
void FillRandom(CPackedDib& dib, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (DWORD i = 0; i < dib.m_pHeader->biSizeImage; ++i)
        dib.m_pBits[i] = static_cast<BYTE>(byte(rng));
    // Bit 15 belongs to no channel. Forcing it on in half of the pixels catches a conversion that
    // lets it leak into red or into a table lookup.
    if (dib.GetBitCount() == 16)
        for (int y = 0; y < dib.GetHeight(); ++y)
            for (int x = 1; x < dib.GetWidth(); x += 2)
                dib.m_rows[y][2 * x + 1] |= 0x80;
    CRgbQuadArray colors;
    colors.SetSize(dib.GetNumColors());
    for (int i = 0; i < colors.GetSize(); ++i)
        colors[i] = RGBQUAD{static_cast<BYTE>(byte(rng)), static_cast<BYTE>(byte(rng)),
                            static_cast<BYTE>(byte(rng)), static_cast<BYTE>(byte(rng))};
    dib.SetColorTable(0, colors.GetSize(), colors);
}

using Routine = void (*)(CDib*, CDib*);

struct TargetDepth {
    int bitCount;
    Routine convert;
};

// 1 bpp is left out because ConvertTo1Bpp writes nothing, so there is no result to hold against
// the reference.
constexpr TargetDepth kTargets[] = {
    {4, ConvertTo4Bpp}, {8, ConvertTo8Bpp}, {16, ConvertTo16Bpp}, {24, ConvertTo24Bpp}, {32, ConvertTo32Bpp},
};

// Makes dib a picture of one row with the given pixel bytes.
void MakeRow(CPackedDib& dib, int width, int bitCount, const std::vector<BYTE>& bytes) {
    // The bytes may be fewer than the stored row, and the rest then stays as Create left it, but
    // they must not be more, as the copy is not limited to the row.
    dib.Create(width, 1, bitCount, 0);
    std::memcpy(dib.m_rows[0], bytes.data(), bytes.size());
}

// Takes the full stored length, so expected values must list the alignment bytes: a 3-pixel 4-bpp
// row has 2 bytes of pixels and 2 of filling.
std::vector<BYTE> RowBytes(const CDib& dib, int y = 0) {
    return std::vector<BYTE>(dib.m_rows[y], dib.m_rows[y] + dib.GetBytesPerLine());
}

} // namespace

TEST(ChannelTables, FollowTheirRoundingRulesAtCompileTime) {
    // Being a static_assert, this also requires the tables to be constant expressions; filling
    // them at run time would no longer compile.
    static_assert(g_expand5To8[0] == 0 && g_expand5To8[3] == 25 && g_expand5To8[31] == 255);
    static_assert(g_reduce8To5[4] == 0 && g_reduce8To5[5] == 1 && g_reduce8To5[251] == 31);

    // Written out instead of computed, so that a mistake in the rounding formula cannot hide by
    // appearing on both sides.
    const BYTE expand[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,  90,  99,  107, 115, 123,
                             132, 140, 148, 156, 165, 173, 181, 189, 197, 206, 214, 222, 230, 239, 247, 255};
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(g_expand5To8[i], expand[i]) << i;

    struct Range {
        int first, last, value;
    };
    // The ranges cover both ends of the scale, where rounding slips show first. The values from 38
    // to 242 are held only by the ordering check and the round trip below.
    const Range ranges[] = {{0, 4, 0},   {5, 12, 1},     {13, 20, 2},   {21, 28, 3},
                            {29, 37, 4}, {243, 250, 30}, {251, 255, 31}};
    for (const Range& r : ranges)
        for (int v = r.first; v <= r.last; ++v)
            EXPECT_EQ(g_reduce8To5[v], r.value) << v;
    for (int v = 1; v < 256; ++v)
        EXPECT_LE(g_reduce8To5[v - 1], g_reduce8To5[v]) << v;

    // Expanding and reducing must give the same 5-bit value back, or 16-bpp pictures would drift
    // when widened and narrowed. 3 becomes 25, and (775 + 127) / 255 is 3 again.
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(g_reduce8To5[g_expand5To8[i]], i) << i;
}

TEST(PixelAccess, ReadsEachFormat) {
    CPackedDib mono;
    // 0xB0 is 10110000 in binary, read from the highest bit down.
    MakeRow(mono, 8, 1, {0xB0});
    const BYTE monoIndices[8] = {1, 0, 1, 1, 0, 0, 0, 0};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(mono.GetPixelIndex(x, 0), monoIndices[x]) << x;

    CPackedDib nibbles;
    MakeRow(nibbles, 3, 4, {0xAB, 0xC0});
    EXPECT_EQ(nibbles.GetPixelIndex(0, 0), 0xA);
    EXPECT_EQ(nibbles.GetPixelIndex(1, 0), 0xB);
    EXPECT_EQ(nibbles.GetPixelIndex(2, 0), 0xC);

    CPackedDib bytes;
    MakeRow(bytes, 2, 8, {200, 7});
    EXPECT_EQ(bytes.GetPixelIndex(1, 0), 7);
    // A palette picture reports no colour: the index 7 is neither looked up nor returned as blue.
    EXPECT_EQ(bytes.GetPixelColor(1, 0).rgbBlue, 0);

    struct WordCase {
        WORD word;
        RGBQUAD color;
    };
    // The pairs differing only in bit 15 must read alike. 0x4210 has 16 in each channel, and (16 *
    // 255 + 15) / 31 = 132.
    const WordCase words[] = {{0x7FFF, {255, 255, 255, 0}}, {0xFFFF, {255, 255, 255, 0}},
                              {0x8000, {0, 0, 0, 0}},       {0x4210, {132, 132, 132, 0}},
                              {0x0001, {8, 0, 0, 0}},       {0x7C00, {0, 0, 255, 0}}};
    for (const WordCase& w : words) {
        CPackedDib dib;
        MakeRow(dib, 1, 16, {static_cast<BYTE>(w.word), static_cast<BYTE>(w.word >> 8)});
        const RGBQUAD c = dib.GetPixelColor(0, 0);
        EXPECT_EQ(std::memcmp(&c, &w.color, 4), 0) << std::hex << w.word;
        EXPECT_EQ(dib.GetPixelIndex(0, 0), 0);
    }

    CPackedDib bgr;
    MakeRow(bgr, 2, 24, {1, 2, 3, 4, 5, 6});
    const RGBQUAD c24 = bgr.GetPixelColor(1, 0);
    // The length is given explicitly because the expected bytes end in a zero that a string
    // comparison would stop at.
    EXPECT_EQ(std::memcmp(&c24, "\x04\x05\x06\x00", 4), 0);

    CPackedDib quad;
    MakeRow(quad, 1, 32, {1, 2, 3, 4});
    const RGBQUAD c32 = quad.GetPixelColor(0, 0);
    EXPECT_EQ(std::memcmp(&c32, "\x01\x02\x03\x04", 4), 0);
}

TEST(CanConvert, OffersOnlyUpwardsAmongPaletteDepthsAndAllWaysAmongTrueColour) {
    struct Case {
        int source;
        std::vector<int> offered;
    };
    // A picture's own depth is not offered, nor is 1 bpp. Depths 2 and 0 stand for unsupported
    // sources, which must get no offer at all.
    const Case cases[] = {{1, {4, 8}},    {2, {}},        {4, {8}},       {8, {}},
                          {16, {24, 32}}, {24, {16, 32}}, {32, {16, 24}}, {0, {}}};
    for (const Case& c : cases) {
        CPackedDib dib;
        dib.Create(1, 1, c.source, 0);
        for (int n : {0, 1, 2, 4, 8, 16, 24, 32}) {
            const bool expected = std::find(c.offered.begin(), c.offered.end(), n) != c.offered.end();
            EXPECT_EQ(CanConvert(&dib, n) != FALSE, expected) << c.source << " to " << n;
        }
    }
}

// Every routine against the per-pixel reference, for every source depth (the pairs that are not
// offered too, as a caller may still pass them), odd and even widths, full and partial colour
// tables with indices beyond them, optional tables on true-colour pictures, and both a zeroed
// and a patterned target.
TEST(Convert, GivesTheBytesOfThePerPixelAlgorithm) {
    struct SourceKind {
        int bitCount;
        int colorsUsed;
    };
    // A count of 0 leaves the table size to the depth. With 20 entries at 8 bpp, random pixels
    // mostly point beyond the table, and those indices must be copied unchanged.
    const SourceKind sources[] = {{1, 0},  {1, 1},  {1, 3},  {4, 0},  {4, 5},  {8, 0}, {8, 20},
                                  {16, 0}, {16, 7}, {24, 0}, {24, 4}, {32, 0}, {32, 9}};
    // 4 and 8 leave no alignment bytes at the end of a 24-bpp row, so that a read past the last pixel
    // of the last row reaches past the storage.
    const int widths[] = {1, 2, 3, 4, 5, 8, 31, 33, 1001};
    // The fixed seed repeats the same pictures on every run with a given library, so a failure can
    // be reproduced.
    std::mt19937 rng(20261222);

    for (const SourceKind& kind : sources) {
        for (int width : widths) {
            CPackedDib source;
            source.Create(width, 3, kind.bitCount, kind.colorsUsed);
            FillRandom(source, rng);
            // One source serves all five targets, so a routine that altered it would spoil the
            // later comparisons too. The copy is checked once the targets are done.
            const std::vector<BYTE> sourceBefore = BlockBytes(source);
            for (const TargetDepth& target : kTargets) {
                SCOPED_TRACE(std::to_string(kind.bitCount) + " bpp (" + std::to_string(kind.colorsUsed) +
                             " colours) to " + std::to_string(target.bitCount) + " bpp, width " +
                             std::to_string(width));
                CPackedDib zeroed, zeroedRef;
                target.convert(&source, &zeroed);
                RefConvert(&source, &zeroedRef, target.bitCount);
                EXPECT_TRUE(SameBytes(BlockBytes(zeroed), BlockBytes(zeroedRef)));

                // Both targets start at 0xA5, so equal blocks mean that the routine left alone the
                // same bytes as the reference.
                CPatternDib patterned, patternedRef;
                target.convert(&source, &patterned);
                RefConvert(&source, &patternedRef, target.bitCount);
                EXPECT_TRUE(SameBytes(BlockBytes(patterned), BlockBytes(patternedRef)));
            }
            EXPECT_TRUE(SameBytes(BlockBytes(source), sourceBefore)) << "the source was changed";
        }
    }
}

// The document converts the DIB section that a file was opened into; a section may also be the
// target. Either way the pixels are those of the packed conversion.
TEST(Convert, WorksTheSameForSectionStorage) {
    std::mt19937 rng(33);
    CPackedDib packed;
    packed.Create(33, 5, 24, 3);
    FillRandom(packed, rng);
    CSectionDib section;
    section.CopyFrom(packed);
    // Has to stop the test here, since the conversions below read the section's rows.
    ASSERT_TRUE(section.IsValid());

    CPackedDib fromPacked, fromSection;
    ConvertTo16Bpp(&packed, &fromPacked);
    ConvertTo16Bpp(&section, &fromSection);
    EXPECT_TRUE(SameBytes(BlockBytes(fromSection), BlockBytes(fromPacked)));

    CSectionDib target;
    ConvertTo32Bpp(&packed, &target);
    CPackedDib expected, copied;
    ConvertTo32Bpp(&packed, &expected);
    // BlockBytes takes packed storage only, so the section is copied into a packed dib before the
    // comparison.
    copied.CopyFrom(target);
    EXPECT_TRUE(SameBytes(BlockBytes(copied), BlockBytes(expected)));
}

TEST(Convert, OneBppRowToFourBpp) {
    CPackedDib source; // pixels 1, 0, 1
    MakeRow(source, 3, 1, {0xA0});
    CPackedDib target;
    ConvertTo4Bpp(&source, &target);
    // Pixels 1, 0, 1 become the nibbles 1, 0 and 1, 0: the last pixel fills the high half of the
    // second byte and the unused low half stays 0.
    EXPECT_EQ(RowBytes(target), (std::vector<BYTE>{0x10, 0x10, 0x00, 0x00}));
    // The table keeps the source's 2 entries although 4 bpp has room for 16, and the header has to
    // state that count.
    EXPECT_EQ(target.GetNumColors(), 2);
    EXPECT_EQ(target.m_pHeader->biClrUsed, 2u);
    CRgbQuadArray colors;
    ASSERT_EQ(target.GetColorTable(0, 2, colors), 2);
    EXPECT_EQ(colors[1].rgbRed, 255);
}

TEST(Convert, TrueColourChannels) {
    CPackedDib bgr;
    MakeRow(bgr, 1, 24, {200, 100, 50});
    CPackedDib word;
    ConvertTo16Bpp(&bgr, &word);
    // Blue 200 reduces to 24, green 100 to 12 and red 50 to 6. 24 + (12 << 5) + (6 << 10) =
    // 0x1998, stored low byte first.
    EXPECT_EQ(RowBytes(word), (std::vector<BYTE>{0x98, 0x19, 0, 0}));

    CPackedDib quad;
    MakeRow(quad, 2, 32, {1, 2, 3, 0xEE, 4, 5, 6, 0xFF});
    CPackedDib dropped;
    ConvertTo24Bpp(&quad, &dropped);
    EXPECT_EQ(RowBytes(dropped), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 0, 0}));
    CPackedDib widened;
    ConvertTo32Bpp(&dropped, &widened);
    // The fourth bytes 0xEE and 0xFF were lost on the way to 24 bpp, so widening again gives 0 for
    // them.
    EXPECT_EQ(RowBytes(widened), (std::vector<BYTE>{1, 2, 3, 0, 4, 5, 6, 0}));

    // An optional colour table travels with the picture.
    CPackedDib withTable;
    withTable.Create(3, 2, 24, 4);
    CRgbQuadArray colors;
    colors.SetSize(4);
    colors[3] = RGBQUAD{9, 8, 7, 6};
    withTable.SetColorTable(0, 4, colors);
    CPackedDib converted;
    ConvertTo32Bpp(&withTable, &converted);
    CRgbQuadArray copied;
    // Asks for more entries than exist; the returned 4 shows that the request is cut to the
    // table's size.
    ASSERT_EQ(converted.GetColorTable(0, 10, copied), 4);
    EXPECT_EQ(std::memcmp(&copied[3], &colors[3], 4), 0);
}

TEST(Convert, SixteenBppWordsSurviveTheWayThroughTwentyFourAndThirtyTwo) {
    CPackedDib words;
    // One pixel for every possible word, its position being its value, so the loops below need no
    // second list.
    words.Create(65536, 1, 16, 0);
    for (int i = 0; i < 65536; ++i) {
        words.m_rows[0][2 * i] = static_cast<BYTE>(i);
        words.m_rows[0][2 * i + 1] = static_cast<BYTE>(i >> 8);
    }
    for (Routine widen : {ConvertTo24Bpp, ConvertTo32Bpp}) {
        CPackedDib wide, back;
        widen(&words, &wide);
        ConvertTo16Bpp(&wide, &back);
        for (int i = 0; i < 65536; ++i) {
            const unsigned word = back.m_rows[0][2 * i] | back.m_rows[0][2 * i + 1] << 8;
            // Only bit 15 is lost: 0xFFFF comes back as 0x7FFF. ASSERT ends the test at the first
            // wrong word instead of reporting thousands.
            ASSERT_EQ(word, static_cast<unsigned>(i & 0x7FFF)) << i;
        }
    }
}

TEST(Convert, ToOneBppLeavesTheTargetAlone) {
    CPackedDib source;
    MakeRow(source, 3, 1, {0xE0});
    CPackedDib empty;
    // No Create happens either, so an empty target stays without storage.
    ConvertTo1Bpp(&source, &empty);
    EXPECT_FALSE(empty.IsValid());

    CPackedDib held;
    MakeRow(held, 2, 8, {3, 4});
    const std::vector<BYTE> before = BlockBytes(held);
    ConvertTo1Bpp(&source, &held);
    EXPECT_EQ(BlockBytes(held), before);
}

TEST(Convert, ADibIsNotItsOwnTarget) {
    CPackedDib dib;
    MakeRow(dib, 2, 24, {1, 2, 3, 4, 5, 6});
    const std::vector<BYTE> before = BlockBytes(dib);
    // Creating the target first would replace the very pixels still to be read, so with one dib in
    // both roles the call must do nothing.
    ConvertTo32Bpp(&dib, &dib);
    EXPECT_EQ(BlockBytes(dib), before);
}

namespace {

// Records the display's calls for the length of a test.
class WaitCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback holds a pointer to this fixture, so it must not outlive it; TearDown puts
        // an empty one in its place.
        pixmora::SetWaitCursorDisplay([this](bool busy) { m_calls.push_back(busy); });
    }
    void TearDown() override { pixmora::SetWaitCursorDisplay({}); }
    std::vector<bool> m_calls;
};

// A target that cannot get storage.
class CFullDib : public CPackedDib {
public:
    void Create(int, int, int, int) override { AfxThrowMemoryException(); }
};

} // namespace

TEST_F(WaitCursorTest, PairsNestAndOnlyTheOutermostShows) {
    BeginWaitCursor();
    BeginWaitCursor();
    EXPECT_EQ(pixmora::GetWaitCursorDepth(), 2);
    EndWaitCursor();
    // Depth went from 2 to 1, and the display was told only about the first Begin.
    EXPECT_EQ(m_calls, std::vector<bool>{true});
    EndWaitCursor();
    EndWaitCursor(); // one End too many changes nothing
    EXPECT_EQ(pixmora::GetWaitCursorDepth(), 0);
    EXPECT_EQ(m_calls, (std::vector<bool>{true, false}));
}

TEST_F(WaitCursorTest, ConversionsShowItAndEndItAlsoOnAnException) {
    CPackedDib source;
    MakeRow(source, 2, 24, {1, 2, 3, 4, 5, 6});
    CPackedDib target;
    ConvertTo16Bpp(&source, &target);
    EXPECT_EQ(m_calls, (std::vector<bool>{true, false}));

    CFullDib full;
    // Create throws after the wait has begun, so the depth of 0 below shows that it is also ended
    // while the exception passes through.
    EXPECT_THROW(ConvertTo32Bpp(&source, &full), CMemoryException*);
    EXPECT_EQ(pixmora::GetWaitCursorDepth(), 0);
    EXPECT_EQ(m_calls, (std::vector<bool>{true, false, true, false}));

    // Nested in a command's own wait, the conversion's does not end it.
    m_calls.clear();
    {
        CWaitCursor command;
        // The roles are swapped here: the 16-bpp result is now the source. The inner wait takes
        // the depth to 2 and back to 1 without reaching the display.
        ConvertTo24Bpp(&target, &source);
        EXPECT_EQ(pixmora::GetWaitCursorDepth(), 1);
    }
    EXPECT_EQ(m_calls, (std::vector<bool>{true, false}));

    m_calls.clear();
    // With nothing to convert, no wait is begun, so the display must not flicker.
    ConvertTo1Bpp(&source, &target);
    EXPECT_TRUE(m_calls.empty());
}
