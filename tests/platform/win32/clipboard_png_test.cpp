// CF_DIB blocks to and from PNG files: the colours a copy offers, what a paste makes of every kind of
// PNG, and the files that a paste refuses.
#include "platform/win32/clipboard_png.h"
#include "platform/win32/dib_layout.h"
#include "support/process_limits.h"
#include "support/test_pictures.h"

#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace test_pictures;

namespace {

// A packed DIB is the header, the colour table and the pixels in one run, with no stored offset to
// the pixels.
std::vector<BYTE> Block(const TestDib& dib) {
    std::vector<BYTE> block(dib.info);
    block.insert(block.end(), dib.bits.begin(), dib.bits.end());
    return block;
}

// Pieces are joined in the order they come. When the conversion reports failure the result is
// empty even if some pieces had already arrived, so the tests can take an empty string for a
// refusal.
std::string ToPng(const std::vector<BYTE>& block) {
    std::string png;
    const BOOL made =
        pixmora::PackedDibToPng(block.data(), block.size(), [&png](const BYTE* data, std::size_t size) {
            png.append(reinterpret_cast<const char*>(data), size);
            return true;
        });
    return made ? png : std::string();
}

// A PNG's pixels as libpng's own simple reader gives them, in 8-bit RGB, top row first; each as a
// surface pixel. Empty when it cannot read them.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
};

// Decodes with libpng's simple interface, so the tests' view of a PNG does not depend on the code
// being tested. Any failure leaves the size at 0 and the pixels empty.
Decoded ReadRgb(const std::string& png) {
    Decoded out;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return out;
    // The format must be set between the two calls: PNG_IMAGE_SIZE computes the buffer from it,
    // and the second call converts to it. The row stride of 0 passed below means rows without
    // padding.
    image.format = PNG_FORMAT_RGB;
    std::vector<BYTE> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        out.pixels.push_back(pixmora::Surface::FromRgb(rgb[i], rgb[i + 1], rgb[i + 2]));
    return out;
}

TEST(PngOfCopy, SixteenBitChannelsAreWidenedAsOnTheScreen) {
    TestDib dib = MakeDib(16, 4, 2);
    // Each pixel has five bits per channel, and a value v widens to v * 8 + v / 4. 0x4210 holds 16
    // three times and gives 128 + 4 = 132, 0x0421 holds 1 and gives 8, and 0x7BDE holds 30 and
    // gives 240 + 7 = 247.
    const WORD values[8] = {0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x0000, 0x4210, 0x0421, 0x7BDE};
    // The eight values fill two rows of four: number 5 goes to row 1, column 1, at byte 2 of that
    // row.
    for (int i = 0; i < 8; ++i)
        std::memcpy(dib.Row(i / 4) + 2 * (i % 4), &values[i], 2);
    const Decoded png = ReadRgb(ToPng(Block(dib)));
    const std::vector<Pixel> want = {
        pixmora::Surface::FromRgb(255, 255, 255), pixmora::Surface::FromRgb(255, 0, 0),
        pixmora::Surface::FromRgb(0, 255, 0),     pixmora::Surface::FromRgb(0, 0, 255),
        pixmora::Surface::FromRgb(0, 0, 0),       pixmora::Surface::FromRgb(132, 132, 132),
        pixmora::Surface::FromRgb(8, 8, 8),       pixmora::Surface::FromRgb(247, 247, 247)};
    EXPECT_EQ(png.width, 4);
    EXPECT_EQ(png.pixels, want);
}

// Every depth, odd widths (row padding), a table shorter than the depth's (indices past it are
// black) and one longer than 2^depth: each PNG pixel is the one StretchDIBits puts on a surface.
TEST(PngOfCopy, EveryPixelIsTheColourTheScreenShows) {
    struct Case {
        const char* what;
        int bitCount;
        int width;
        int height;
        int numColors;
    };
    // The widths leave part of the last byte or the last four bytes unused: 13 pixels of 1 bit
    // take 2 bytes in a row of 4, and 7 pixels of 24 bits take 21 in a row of 24.
    const Case cases[] = {
        {"1 bpp", 1, 13, 3, 0},
        {"4 bpp", 4, 7, 4, 0},
        {"8 bpp", 8, 9, 5, 0},
        {"16 bpp", 16, 5, 3, 0},
        {"24 bpp", 24, 7, 3, 0},
        {"32 bpp, its fourth byte set", 32, 6, 2, 0},
        {"4 bpp, 4 colours", 4, 9, 3, 4},
        {"8 bpp, 300 colours", 8, 40, 9, 300},
        {"8 bpp, 1 colour", 8, 5, 2, 1},
    };
    for (const Case& c : cases) {
        const TestDib dib = MakeDib(c.bitCount, c.width, c.height, c.numColors);
        const Decoded png = ReadRgb(ToPng(Block(dib)));
        // The sizes are asserted before any pixel is read, since a PNG that could not be decoded
        // has an empty pixel list and the index below would run past its end.
        ASSERT_EQ(png.width, c.width) << c.what;
        ASSERT_EQ(png.height, c.height) << c.what;
        SurfaceTarget screen(c.width, c.height);
        // Source and target have the same size, so nothing is scaled and the surface gives a
        // second answer, independent of the one dib.Expected works out.
        StretchDIBits(screen.dc, 0, 0, c.width, c.height, 0, 0, c.width, c.height, dib.bits.data(),
                      dib.Info(), DIB_RGB_COLORS, SRCCOPY);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const Pixel got = png.pixels[static_cast<std::size_t>(y * c.width + x)];
                ASSERT_EQ(got, dib.Expected(x, y)) << c.what << " at " << x << ", " << y;
                ASSERT_EQ(got, screen.At(x, y)) << c.what << " at " << x << ", " << y;
            }
        }
    }
}

TEST(PngOfCopy, ABlockThatDoesNotHoldItsPictureOrAFailedWriteGivesNoPng) {
    const std::vector<BYTE> whole = Block(MakeDib(24, 3, 3));
    // A row of three 24-bit pixels has 9 colour bytes and 3 of padding, so the byte taken away is
    // only padding. The block must still be refused.
    const std::vector<BYTE> shortBlock(whole.begin(), whole.end() - 1);
    EXPECT_TRUE(ToPng(shortBlock).empty());
    std::vector<BYTE> compressed = whole;
    // Byte 16 of the header is the low byte of biCompression, after three 4-byte and two 2-byte
    // fields.
    compressed[16] = BI_RLE8;
    EXPECT_TRUE(ToPng(compressed).empty());

    int writes = 0;
    // The writer accepts two pieces and refuses the third, so a count above 3 would mean that
    // writing went on after the refusal.
    EXPECT_FALSE(pixmora::PackedDibToPng(whole.data(), whole.size(), [&writes](const BYTE*, std::size_t) {
        ++writes;
        return writes < 3;
    }));
    EXPECT_EQ(writes, 3) << "nothing is written after a refused piece";
}

// ---- paste

struct PngShape {
    // Size, colour type and depth are always needed. A test fills in the palette and transparency
    // afterwards, and WritePng writes a chunk only for what is present.
    PngShape(int w, int h, int type, int depth, bool adam7 = false)
        : width(w), height(h), colorType(type), bitDepth(depth), interlaced(adam7) {}
    int width;
    int height;
    int colorType;
    int bitDepth;
    bool interlaced;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;  // tRNS of a palette
    png_color_16 transparent = {}; // tRNS of grey or RGB
    // A flag of its own is needed because a transparent value of 0 is a valid choice and cannot
    // stand for "none".
    bool hasTransparent = false;
};

// Writes the rows (top first, as PNG stores them) with libpng's full interface; the last row given
// stands for those after it.
std::string WritePng(const PngShape& shape, const std::vector<std::vector<png_byte>>& rows) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero value, so this must come before
    // the calls below. The caller then gets an empty string.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // Each piece goes to the string passed as libpng's user pointer, and the flush callback has
    // nothing to do.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        [](png_structp) {});
    // libpng's default limit of a million each way would stop the writer itself on the pictures of
    // 1,200,000 columns or rows used further down.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_IHDR(png, info, static_cast<png_uint_32>(shape.width), static_cast<png_uint_32>(shape.height),
                 shape.bitDepth, shape.colorType, shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!shape.palette.empty())
        png_set_PLTE(png, info, shape.palette.data(), static_cast<int>(shape.palette.size()));
    // The list may be shorter than the palette, and the colours past its end are opaque. PNG wants
    // this chunk after the palette, and both before the pixels, so all of them are set before
    // png_write_info.
    if (!shape.alphas.empty())
        png_set_tRNS(png, info, shape.alphas.data(), static_cast<int>(shape.alphas.size()), nullptr);
    if (shape.hasTransparent)
        png_set_tRNS(png, info, nullptr, 0, &shape.transparent);
    png_write_info(png, info);
    // Gives 7 passes for an interlaced picture and 1 otherwise. Every pass is handed all the rows,
    // and libpng picks the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        // The row number is capped at the last row given, so one row can serve a picture of
        // 1,200,000 lines. `rows` must hold at least one row, as size() - 1 would otherwise wrap
        // around.
        for (int y = 0; y < shape.height; ++y)
            png_write_row(png,
                          rows[std::min<std::size_t>(static_cast<std::size_t>(y), rows.size() - 1)].data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Pasted {
    BITMAPINFOHEADER header = {};
    std::vector<BYTE> rows; // as stored: the bottom line first
    std::string reason;
};

// Copies the result out of the global block and frees the block, so that tests handle plain
// vectors. On a refusal there is no handle to free, and only the reason is filled in.
Pasted Paste(const std::string& png) {
    Pasted out;
    const pixmora::ForeignPngResult result =
        pixmora::PackedDibFromPng(reinterpret_cast<const BYTE*>(png.data()), png.size());
    out.reason = result.reason;
    if (result.hDib == NULL)
        return out;
    const auto* block = static_cast<const BYTE*>(GlobalLock(result.hDib));
    std::memcpy(&out.header, block, sizeof out.header);
    // The tests expect 24 or 32 bits per pixel, which have no colour table, so the pixels start
    // right after the header. Their number comes from GlobalSize, so a block larger than its
    // picture would fail the comparison.
    out.rows.assign(block + sizeof out.header, block + GlobalSize(result.hDib));
    GlobalUnlock(result.hDib);
    GlobalFree(result.hDib);
    return out;
}

TEST(PngPaste, EveryKindOfPngBecomesABottomUpDib) {
    using Rows = std::vector<std::vector<png_byte>>;
    struct Case {
        const char* what;
        PngShape shape;
        Rows rows;
        WORD bitCount;
        std::vector<BYTE> want; // the block's rows, the bottom line first, padding included
    };
    const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // The value 7 is marked as transparent, so of the two pixels 7 and 8 the first gets alpha 0
    // and the second 255.
    PngShape greyKey{2, 1, PNG_COLOR_TYPE_GRAY, 8};
    greyKey.hasTransparent = true;
    greyKey.transparent.gray = 7;
    // At 2 bits per pixel the byte 0x10 starts with the indices 0 and 1. Only colour 0 has an
    // alpha, 0x80, so the second pixel comes out as 255.
    PngShape indexedAlpha{2, 1, PNG_COLOR_TYPE_PALETTE, 2};
    indexedAlpha.palette = palette;
    indexedAlpha.alphas = {0x80};
    // At 4 bits per pixel the row 0x01 0x20 holds the indices 0, 1 and 2, and its last half byte
    // is unused.
    PngShape indexed{3, 2, PNG_COLOR_TYPE_PALETTE, 4};
    indexed.palette = palette;
    // 9 x 9 covers all seven passes of the interlacing; each pixel holds its own coordinates.
    Rows interlacedRows;
    std::vector<BYTE> interlacedWant;
    for (int y = 0; y < 9; ++y) {
        std::vector<png_byte> row;
        for (int x = 0; x < 9; ++x)
            row.insert(row.end(), {static_cast<png_byte>(x), static_cast<png_byte>(y), 200});
        interlacedRows.push_back(row);
    }
    // The same pixels as the block must store them: bottom line first, blue before red, and one
    // byte added to bring 27 up to 28.
    for (int y = 8; y >= 0; --y) {
        for (int x = 0; x < 9; ++x)
            interlacedWant.insert(interlacedWant.end(), {200, static_cast<BYTE>(y), static_cast<BYTE>(x)});
        interlacedWant.push_back(0);
    }
    PngShape interlaced{9, 9, PNG_COLOR_TYPE_RGB, 8, true};

    // Two values need working out. 16-bit channels are rounded to the nearest: 0x12F0 is 4848, and
    // 4848 / 257 = 18.9 gives 0x13, while 0x007F gives 0. The 1-bit byte 0xA0 starts with the bits
    // 1, 0, 1, which are white, black and white.
    const Case cases[] = {
        {"RGB, two rows",
         PngShape(2, 2, PNG_COLOR_TYPE_RGB, 8),
         {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}},
         24,
         {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}},
        {"RGBA", PngShape(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8), {{1, 2, 3, 128}}, 32, {3, 2, 1, 128}},
        {"16-bit RGB, rounded",
         PngShape(1, 1, PNG_COLOR_TYPE_RGB, 16),
         {{0x12, 0xF0, 0xFF, 0xFF, 0x00, 0x7F}},
         24,
         {0, 255, 0x13, 0}},
        {"grey, 1 bit",
         PngShape(3, 1, PNG_COLOR_TYPE_GRAY, 1),
         {{0xA0}},
         24,
         {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0}},
        {"grey and alpha", PngShape(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8), {{9, 99}}, 32, {9, 9, 9, 99}},
        {"grey with a transparent value", greyKey, {{7, 8}}, 32, {7, 7, 7, 0, 8, 8, 8, 255}},
        {"palette, 4 bits", indexed, {{0x01, 0x20}, {0x22, 0x10}}, 24, {90, 80, 70, 90, 80, 70, 60, 50,
                                                                        40, 0,  0,  0,  30, 20, 10, 60,
                                                                        50, 40, 90, 80, 70, 0,  0,  0}},
        {"palette with alpha", indexedAlpha, {{0x10}}, 32, {30, 20, 10, 0x80, 60, 50, 40, 255}},
        {"interlaced", interlaced, interlacedRows, 24, interlacedWant},
    };
    for (const Case& c : cases) {
        const Pasted pasted = Paste(WritePng(c.shape, c.rows));
        // Checked first, because after a refusal the header is all zeros and the other checks
        // would only hide the reason.
        ASSERT_TRUE(pasted.reason.empty()) << c.what << ": " << pasted.reason;
        EXPECT_EQ(pasted.header.biSize, 40u) << c.what;
        EXPECT_EQ(pasted.header.biWidth, c.shape.width) << c.what;
        EXPECT_EQ(pasted.header.biHeight, c.shape.height) << c.what;
        EXPECT_EQ(pasted.header.biBitCount, c.bitCount) << c.what;
        EXPECT_EQ(pasted.header.biCompression, static_cast<DWORD>(BI_RGB)) << c.what;
        EXPECT_EQ(pasted.rows, c.want) << c.what;
    }
}

// Builds a chunk by hand, so that tests can state sizes which no real pixels back up. The length
// is stored high byte first and counts the data alone.
std::string Chunk(const char* type, const std::string& data) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<char>(data.size() >> shift));
    chunk += type + data;
    // The checksum covers the type and the data but not the length, hence the 4 bytes skipped at
    // the front.
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), static_cast<uInt>(chunk.size() - 4));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<char>(crc >> shift));
    return chunk;
}

// A PNG of 8-bit RGB that states this size, with correct checksums: its signature and header chunk,
// then, when `pixels` is not empty, those bytes compressed as its only IDAT chunk, and the end.
std::string Promising(png_uint_32 width, png_uint_32 height, const std::string& pixels = {}) {
    std::string ihdr;
    for (png_uint_32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.push_back(static_cast<char>(v >> shift));
    // Depth 8, colour type 2 for RGB, then zeros for compression, filter and no interlacing. The
    // explicit length keeps the zeros, at which a plain literal would end.
    ihdr += std::string("\x08\x02\0\0\0", 5);
    std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", ihdr);
    if (pixels.empty())
        return png;
    std::string compressed(compressBound(pixels.size()), '\0');
    // `length` is the buffer's capacity on the way in and the compressed size on the way out, so
    // the string is cut to it afterwards.
    uLongf length = compressed.size();
    compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
             reinterpret_cast<const Bytef*>(pixels.data()), pixels.size());
    compressed.resize(length);
    return png + Chunk("IDAT", compressed) + Chunk("IEND", "");
}

TEST(PngPaste, RefusalsSayWhy) {
    const std::string good = WritePng(PngShape(4, 4, PNG_COLOR_TYPE_RGB, 8),
                                      std::vector<std::vector<png_byte>>(4, std::vector<png_byte>(12, 0x55)));
    // The cases below cut and index this file, and with an empty one the index size() - 20 would
    // wrap around.
    ASSERT_FALSE(good.empty());
    std::string badChecksum = good;
    // After these 4 bytes come the chunk's own 4-byte checksum and the 12 bytes of IEND, which
    // puts the first of them 20 from the end.
    badChecksum[good.size() - 20] ^= 0x01; // the compressed pixels' own checksum
    struct Case {
        const char* what;
        std::string png;
        std::string reason;
    };
    // Size limits are judged from the header alone: the oversized pictures have no pixel chunk and
    // still get their own reason, while the 3 x 3 one is told that its data ends early. For 30000
    // x 30000 the pixels would take 2,700,000,000 bytes, above 2 GB. The rows-missing file holds
    // 10 bytes, one filter byte and 9 of colour, which is one row of three.
    const Case cases[] = {
        {"not a PNG", "GIF89a and more", "Can not read the PNG image: it is not a PNG file"},
        {"nothing", "", "Can not read the PNG image: it is not a PNG file"},
        {"cut short", good.substr(0, good.size() / 2), "Can not read the PNG image: its data ends early"},
        {"header only", Promising(3, 3), "Can not read the PNG image: its data ends early"},
        {"rows missing", Promising(3, 3, std::string(10, '\0')),
         "Can not read the PNG image: it is damaged (Not enough image data)"},
        {"more rows than its data could hold", Promising(20000, 20000, std::string(100, '\0')),
         "Can not read a PNG image of 20000 x 20000 pixels from 69 bytes: they are too few to hold it"},
        {"a damaged chunk", badChecksum,
         "Can not read the PNG image: it is damaged (IDAT: incorrect data check)"},
        {"zero width", Promising(0, 5), "Can not read the PNG image: it is damaged (Invalid IHDR data)"},
        {"too many rows", Promising(1, (1u << 24) + 1),
         "Can not read a PNG image of 16777217 rows: at most 16777216 rows are supported"},
        {"over 2 GB of pixels", Promising(30000, 30000),
         "Can not read a PNG image of 30000 x 30000 pixels: its pixel data would exceed 2 GB"},
        {"wider than a DIB may be", Promising(0x7FFFFFFF, 1),
         "Can not read a PNG image of 2147483647 x 1 pixels: its pixel data would exceed 2 GB"},
    };
    for (const Case& c : cases) {
        const Pasted pasted = Paste(c.png);
        EXPECT_EQ(pasted.reason, c.reason) << c.what;
        EXPECT_TRUE(pasted.rows.empty()) << c.what;
    }
}

// Pictures beyond libpng's own default limit of a million rows or columns are taken whole: the
// model's limits alone decide.
TEST(PngPaste, PicturesPastLibpngsDefaultLimitsAreTaken) {
    // The wide picture has a row of 3,600,000 bytes, already a multiple of 4. In the tall one each
    // 3-byte row is padded to 4, which makes 4,800,000 bytes.
    for (const auto& [width, height] : {std::pair{1'200'000, 1}, std::pair{1, 1'200'000}}) {
        const std::vector<png_byte> row(static_cast<std::size_t>(width) * 3, 7);
        const Pasted pasted = Paste(WritePng(PngShape(width, height, PNG_COLOR_TYPE_RGB, 8), {row}));
        ASSERT_TRUE(pasted.reason.empty()) << pasted.reason;
        EXPECT_EQ(pasted.header.biWidth, width);
        EXPECT_EQ(pasted.header.biHeight, height);
        EXPECT_EQ(pasted.rows.size(), static_cast<std::size_t>((width * 3 + 3) / 4 * 4) * height);
        // The middle of the data, rounded down to a multiple of 4. In the tall picture that is the
        // first byte of a row and so a colour, never the padding.
        EXPECT_EQ(pasted.rows[pasted.rows.size() / 2 / 4 * 4], 7);
    }
}

#ifndef PIXMORA_UNDER_ASAN
// A small file that states a large picture (1.2 GB) is refused before any block is made for it:
// with room for far less, the reason is still its size, not the memory.
TEST(PngPasteDeathTest, ASmallFileThatStatesALargePictureCostsNoBlock) {
    // The pixels would take 20000 x 20000 x 3 = 1,200,000,000 bytes, but the child may map only
    // 256 MiB more than it already has. An attempt to make the block would fail there and give
    // another reason, and then the exit code would not be 0.
    const std::string png = Promising(20000, 20000, std::string(100, '\0'));
    EXPECT_EXIT(
        {
            struct rlimit limit = {};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = static_cast<rlim_t>(MappedBytes() + (256 << 20));
            setrlimit(RLIMIT_AS, &limit);
            std::_Exit(Paste(png).reason.find("too few to hold it") != std::string::npos ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
#endif

} // namespace
