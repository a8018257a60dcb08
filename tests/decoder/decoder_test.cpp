// The decoder over files made by the builder: each kind of header, depth, run-length escape and
// colour mask as a table, and every refusal in one table.
#include "decoder/bmp_decoder.h"

#include "platform/win32/types.h"
#include "support/bmp_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using bmpdecode::Status;

// One decoding with its outcome. The accessors read the block at fixed offsets without checking
// its size, so a test must assert kDecoded before it calls them; after a refusal the block is
// empty.
struct Decoded {
    bmpdecode::Result result;
    std::vector<uint8_t> block;
    // Counts the calls of the allocation callback; the refusal tests require it to stay 0.
    int allocations = 0;

    BITMAPINFOHEADER Header() const {
        BITMAPINFOHEADER header = {};
        std::memcpy(&header, block.data(), sizeof header);
        return header;
    }
    std::string Table() const {
        // The table follows the 40-byte header at 4 bytes per entry. The decoder writes the count
        // out even where the source left it 0 for a full table, so biClrUsed can be used as it
        // stands.
        return std::string(reinterpret_cast<const char*>(block.data()) + 40, 4 * Header().biClrUsed);
    }
    // Storage row y (0 is the bottom line), the bytes its pixels take.
    std::string Row(int y) const {
        const BITMAPINFOHEADER h = Header();
        // Rows start a stride apart, but the comparison takes only the bytes that hold pixels: 5
        // pixels at 8 bpp use 5 bytes of an 8-byte row.
        const auto stride = static_cast<size_t>(bmpdecode::RowStride(h.biWidth, h.biBitCount));
        // Adding 7 rounds the bits up to whole bytes: 33 pixels at 1 bpp take (33 + 7) / 8 = 5
        // bytes.
        const size_t used = (static_cast<size_t>(h.biWidth) * h.biBitCount + 7) / 8;
        return std::string(reinterpret_cast<const char*>(block.data()) + 40 + 4 * h.biClrUsed + y * stride,
                           used);
    }
    // The rows are joined bottom first and without padding, so two pictures compare equal even if
    // their padding differs.
    std::string Rows() const {
        std::string rows;
        for (int y = 0; y < Header().biHeight; ++y)
            rows += Row(y);
        return rows;
    }
};

// Runs the decoder on a whole file with a callback that counts its calls and gives a zeroed block.
// The block is kept in the returned object, so a test can look at it afterwards.
Decoded Decode(const std::string& file) {
    Decoded d;
    d.result =
        bmpdecode::Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), [&d](size_t size) {
            ++d.allocations;
            d.block.assign(size, 0);
            return d.block.data();
        });
    return d;
}

// Taking int lets callers write values up to 255 in braces without a narrowing error. Bytes are
// appended one by one, so zeros inside the list are kept.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// The lowest byte comes first, as .BMP fields are stored: 0x12345678 gives 78 56 34 12.
std::string Le32(uint32_t v) {
    return Bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)});
}

// The order of the arguments is the order in the file: red, green, blue and, where given, alpha.
std::string Masks(std::initializer_list<uint32_t> masks) {
    std::string bytes;
    for (uint32_t m : masks)
        bytes += Le32(m);
    return bytes;
}

// The builder's file with an info header of `size` bytes in place of its 40: shorter ones (OS/2
// 2.x) lose the fields past their end, longer ones carry `rest` and zeros.
std::string WithHeaderSize(BmpBuilder b, DWORD size, const std::string& rest = {}) {
    // This sets only the size that the header states; the bytes after it are fitted to that size
    // below.
    b.headerSize = size;
    if (size >= 40) {
        // The filler brings the header to exactly the stated size: 124 bytes with four masks in
        // rest need 124 - 40 - 16 = 68 zeros. rest must not be longer than size - 40, or the
        // unsigned subtraction wraps round.
        b.afterHeader = rest + std::string(size - 40 - rest.size(), '\0');
        return b.Bytes();
    }
    std::string file = b.Bytes();
    // The info header starts at byte 14, so for a 16-byte header the 24 bytes from 30 to 53 go and
    // the colour table moves up behind it.
    file.erase(14 + size, 40 - size);
    // The pixels moved towards the start by the bytes just removed, so the offset at byte 10 must
    // shrink by as many. With six colours and a gap of 2 it goes from 80 to 56 for a 16-byte
    // header.
    const DWORD offBits =
        b.offBits.value_or(static_cast<DWORD>(54 + 4 * b.Colors().size() + b.gap)) - (40 - size);
    file.replace(10, 4, Le32(offBits));
    return file;
}

// An OS/2 1.x file: 12-byte header, 16-bit dimensions, 3-byte colour entries.
std::string CoreFile(const BmpBuilder& b) {
    // Entries have no fourth byte here, so 16 colours take 48 bytes instead of 64.
    std::string table;
    for (const RGBQUAD& c : b.Colors())
        table += Bytes({c.rgbBlue, c.rgbGreen, c.rgbRed});
    const std::string pixels = b.Pixels();
    // The pixels follow the table without a gap: with 16 colours they begin at 14 + 12 + 48 = 74.
    const uint32_t offBits = 14 + 12 + static_cast<uint32_t>(table.size());
    // Width and height are split into two bytes each, so the builder must hold positive values
    // that fit 16 bits; a top-down picture cannot be made this way.
    return "BM" + Le32(offBits + static_cast<uint32_t>(pixels.size())) + Le32(0) + Le32(offBits) + Le32(12) +
           Bytes({b.width & 0xFF, b.width >> 8, b.height & 0xFF, b.height >> 8, 1, 0, b.bitCount, 0}) +
           table + pixels;
}

TEST(BmpDecoder, EveryHeaderKindGivesThePlainFileOfTheSamePicture) {
    const BmpBuilder plain{.width = 5, .height = 3, .bitCount = 8, .xPelsPerMeter = 2835, .clrUsed = 6};
    // The picture with the ordinary 40-byte header is decoded too and serves as the measure for
    // the others. That this plain form is itself right is checked against the builder's bytes in
    // the next test.
    const Decoded expected = Decode(plain.Bytes());
    ASSERT_EQ(expected.result.status, Status::kDecoded) << expected.result.message;
    // 100 bytes more between the colour table and the pixels, which bfOffBits points past.
    std::string farPixels = plain.Bytes().insert(54 + 24, std::string(100, '\x55'));
    // The new offset is 54 for the headers, 24 for six colours, 100 for the inserted bytes and 2
    // for the builder's own gap, 180 in all. A decoder that took the pixels from right after the
    // table would read 0x55 bytes.
    farPixels.replace(10, 4, Le32(54 + 24 + 100 + 2));
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"OS/2 2.x, 16 bytes", WithHeaderSize(plain, 16)}, {"OS/2 2.x, 36 bytes", WithHeaderSize(plain, 36)},
        {"V2, 52 bytes", WithHeaderSize(plain, 52)},       {"V3, 56 bytes", WithHeaderSize(plain, 56)},
        {"OS/2 2.x, 64 bytes", WithHeaderSize(plain, 64)}, {"V4, 108 bytes", WithHeaderSize(plain, 108)},
        {"V5, 124 bytes", WithHeaderSize(plain, 124)},     {"pixels far past the table", farPixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.file);
        ASSERT_EQ(d.result.status, Status::kDecoded) << d.result.message;
        // An unusual header is no reason for a warning, so the message must be empty as well.
        EXPECT_EQ(d.result.message, "");
        EXPECT_EQ(d.Table(), expected.Table());
        EXPECT_EQ(d.Rows(), expected.Rows());
        // A short OS/2 header has no resolution fields.
        if (std::string(c.name).find("16 bytes") == std::string::npos) {
            // The field lies in bytes 24 to 27 of the info header, so the 36-byte header still
            // holds it and only the 16-byte one is left out.
            EXPECT_EQ(d.Header().biXPelsPerMeter, 2835);
        }
    }

    // OS/2 1.x: a full table of 3-byte entries.
    const BmpBuilder core{.width = 4, .height = 2, .bitCount = 4};
    const Decoded d = Decode(CoreFile(core));
    ASSERT_EQ(d.result.status, Status::kDecoded) << d.result.message;
    // The 12-byte header has no colour count, so the decoder takes the full table for the depth,
    // 2^4 = 16 entries, and writes the number out.
    EXPECT_EQ(d.Header().biClrUsed, 16u);
    const std::vector<RGBQUAD> colors = core.Colors();
    // Each 3-byte entry must have been widened to 4 bytes with a zero at the end; if entries were
    // copied at the old spacing, the second would already be out of place.
    for (size_t i = 0; i < colors.size(); ++i) {
        EXPECT_EQ(d.block[40 + 4 * i], colors[i].rgbBlue);
        EXPECT_EQ(d.block[40 + 4 * i + 2], colors[i].rgbRed);
        EXPECT_EQ(d.block[40 + 4 * i + 3], 0);
    }
    // Four pixels at 4 bpp take 2 bytes of a 4-byte row, so the two rows start at 0 and 4 in the
    // builder's pixels.
    EXPECT_EQ(d.Rows(), core.Pixels().substr(0, 2) + core.Pixels().substr(4, 2));
}

TEST(BmpDecoder, PlainFilesComeOutWithTheSamePixelsAndTableAndTopDownRowsTurnOver) {
    for (WORD bitCount : {1, 4, 8, 16, 24, 32}) {
        // These widths leave partly used bytes and padding: at 1 bpp they take 1, 1 and 5 bytes of
        // rows that are 4, 4 and 8 bytes long.
        for (LONG width : {1, 7, 33}) {
            SCOPED_TRACE(testing::Message() << bitCount << " bpp, width " << width);
            // At 24 bpp the table is optional, and three entries show that it is kept. The other
            // depths leave the count at 0, which the output must state in full as NumColors does.
            const BmpBuilder b{
                .width = width, .height = 3, .bitCount = bitCount, .clrUsed = bitCount == 24 ? 3u : 0u};
            const std::string file = b.Bytes();
            const Decoded d = Decode(file);
            ASSERT_EQ(d.result.status, Status::kDecoded) << d.result.message;
            const BITMAPINFOHEADER h = d.Header();
            EXPECT_EQ(h.biSize, 40u);
            EXPECT_EQ(h.biCompression, 0u);
            EXPECT_EQ(h.biBitCount, bitCount);
            EXPECT_EQ(h.biSizeImage, b.ImageSize());
            EXPECT_EQ(h.biClrUsed, b.NumColors());
            // The table is compared with the source file's own bytes, which begin after the
            // 14-byte and 40-byte headers.
            EXPECT_EQ(d.Table(), file.substr(54, 4 * b.NumColors()));
            const size_t used = d.Row(0).size();
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(d.Row(y), b.Pixels().substr(y * b.BytesPerLine(), used));

            // The same pixel bytes are stored under a negative height, so they now mean the
            // picture upside down. The output has a positive height, and its row 0 must be the
            // last row of the input, row 2.
            BmpBuilder topDown = b;
            topDown.height = -3;
            topDown.pixelData = b.Pixels();
            const Decoded t = Decode(topDown.Bytes());
            ASSERT_EQ(t.result.status, Status::kDecoded);
            EXPECT_EQ(t.Header().biHeight, 3);
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(t.Row(y), b.Pixels().substr((2 - y) * b.BytesPerLine(), used));
        }
    }
}

TEST(BmpDecoder, TwoBitIndicesWidenToFourAndSixtyFourBitsBecomeThirtyTwoWithAlpha) {
    const Decoded two = Decode(
        BmpBuilder{.width = 6, .height = 1, .bitCount = 2, .pixelData = Bytes({0x1B, 0xE0, 0, 0})}.Bytes());
    ASSERT_EQ(two.result.status, Status::kDecoded) << two.result.message;
    EXPECT_EQ(two.Header().biBitCount, 4);
    EXPECT_EQ(two.Header().biClrUsed, 4u);
    // 0x1B is 00 01 10 11 in bits, indices 0 to 3, and 0xE0 starts with 11 10, indices 3 and 2.
    // Written as 4-bit indices these are 01 23 32; the last two index fields of 0xE0 lie past the
    // width of 6.
    EXPECT_EQ(two.Row(0), Bytes({0x01, 0x23, 0x32}));

    // s2.13 linear channels: 1.0, 0.5, 0 and out-of-range values clamped; alpha scaled.
    const std::string pixel = Bytes({0x00, 0x20, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20}) +
                              Bytes({0xFF, 0xFF, 0x00, 0x30, 0x00, 0x00, 0x00, 0x10});
    const Decoded wide =
        Decode(BmpBuilder{.width = 2, .height = 1, .bitCount = 64, .pixelData = pixel}.Bytes());
    ASSERT_EQ(wide.result.status, Status::kDecoded) << wide.result.message;
    EXPECT_EQ(wide.Header().biBitCount, 32);
    // Channels are stored blue, green, red, alpha, with 0x2000 for 1.0. In the first pixel 0x1000
    // is 0.5, which the sRGB curve turns into 188. In the second, 0xFFFF is negative and becomes
    // 0, and 0x3000 is 1.5 and becomes 255. Alpha does not go through the curve, so its 0.5 gives
    // 128.
    EXPECT_EQ(wide.Row(0), Bytes({255, 188, 0, 255, 0, 255, 0, 128}));
}

struct RleCase {
    const char* name;
    std::string stream;
    std::vector<std::string> rows; // bottom first
    // True when the decoder must give no message; false when it must warn, while the status is
    // kDecoded in both cases.
    bool complete;
};

TEST(BmpDecoder, RunLengthEscapesClipAndKeepWhatEndsEarly) {
    // Pixels that no code writes stay 0. In the absolute run, three bytes are followed by one of
    // padding, so that the next code starts at an even distance. The delta 0 2 1 1 moves one pixel
    // right and one row up, so the two 9s land at columns 1 and 2 of row 1. A run of 6 in a row of
    // 4 does not wrap, and the 2 8 after it starts at column 6 and writes nothing.
    const RleCase rle8[] = {
        {"runs, end of line, end of picture",
         Bytes({3, 5, 0, 0, 2, 7, 0, 1}),
         {Bytes({5, 5, 5, 0}), Bytes({7, 7, 0, 0}), Bytes({0, 0, 0, 0})},
         true},
        {"absolute run and its padding",
         Bytes({0, 3, 1, 2, 3, 0, 1, 9, 0, 1}),
         {Bytes({1, 2, 3, 9}), Bytes({0, 0, 0, 0}), Bytes({0, 0, 0, 0})},
         true},
        {"delta",
         Bytes({0, 2, 1, 1, 2, 9, 0, 1}),
         {Bytes({0, 0, 0, 0}), Bytes({0, 9, 9, 0}), Bytes({0, 0, 0, 0})},
         true},
        {"run past the row clipped",
         Bytes({6, 4, 2, 8, 0, 1}),
         {Bytes({4, 4, 4, 4}), Bytes({0, 0, 0, 0}), Bytes({0, 0, 0, 0})},
         true},
        {"past the top ignored",
         Bytes({0, 2, 0, 2, 4, 3, 0, 0, 4, 6}),
         {Bytes({0, 0, 0, 0}), Bytes({0, 0, 0, 0}), Bytes({3, 3, 3, 3})},
         true},
        {"stream ends early",
         Bytes({2, 5}),
         {Bytes({5, 5, 0, 0}), Bytes({0, 0, 0, 0}), Bytes({0, 0, 0, 0})},
         false},
        {"absolute run cut off",
         Bytes({1, 6, 0, 5, 1, 2}),
         {Bytes({6, 0, 0, 0}), Bytes({0, 0, 0, 0}), Bytes({0, 0, 0, 0})},
         false},
    };
    for (const RleCase& c : rle8) {
        SCOPED_TRACE(c.name);
        const Decoded d =
            Decode(BmpBuilder{.width = 4, .height = 3, .bitCount = 8, .compression = 1, .pixelData = c.stream}
                       .Bytes());
        ASSERT_EQ(d.result.status, Status::kDecoded) << d.result.message;
        EXPECT_EQ(d.Header().biBitCount, 8);
        // The output is always plain rows, so the compression field must be 0 although the source
        // states 1.
        EXPECT_EQ(d.Header().biCompression, 0u);
        // A stream that has moved past the top row counts as complete even without an end code,
        // while one that stops inside the picture gives a warning. An absolute run that promises
        // five bytes and has two writes none of them, which leaves only the 6 from the run before.
        EXPECT_EQ(d.result.message.empty(), c.complete) << d.result.message;
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(d.Row(y), c.rows[static_cast<size_t>(y)]) << "row " << y;
    }

    // A run's byte holds two indices used in turn, so 5 pixels of 0x12 are 1 2 1 2 1. Three
    // absolute pixels fill two bytes and need no padding; the run after them starts at an odd
    // pixel, in the low half of a byte. Five pixels take three bytes and one of padding. In each
    // case the unused low half of the last output byte must be 0.
    const RleCase rle4[] = {
        {"run of alternating nibbles", Bytes({5, 0x12, 0, 1}), {Bytes({0x12, 0x12, 0x10})}, true},
        {"absolute, even bytes", Bytes({0, 3, 0x12, 0x30, 2, 0x44, 0, 1}), {Bytes({0x12, 0x34, 0x40})}, true},
        {"absolute, padded", Bytes({0, 5, 0x12, 0x34, 0x50, 0, 0, 1}), {Bytes({0x12, 0x34, 0x50})}, true},
        {"run past the row clipped", Bytes({9, 0xAB, 0, 1}), {Bytes({0xAB, 0xAB, 0xA0})}, true},
    };
    for (const RleCase& c : rle4) {
        SCOPED_TRACE(c.name);
        const Decoded d =
            Decode(BmpBuilder{.width = 5, .height = 1, .bitCount = 4, .compression = 2, .pixelData = c.stream}
                       .Bytes());
        ASSERT_EQ(d.result.status, Status::kDecoded) << d.result.message;
        EXPECT_EQ(d.Header().biBitCount, 4);
        EXPECT_EQ(d.result.message.empty(), c.complete) << d.result.message;
        EXPECT_EQ(d.Row(0), c.rows[0]);
    }

    // OS/2 RLE24 (compression 4 in a 2.x header): runs and absolute runs of 3-byte pixels.
    const Decoded d = Decode(WithHeaderSize(BmpBuilder{.width = 4,
                                                       .height = 1,
                                                       .bitCount = 24,
                                                       .compression = 4,
                                                       .pixelData = Bytes({2, 1, 2, 3, 1, 9, 8, 7, 0, 1})},
                                            64));
    ASSERT_EQ(d.result.status, Status::kDecoded) << d.result.message;
    EXPECT_EQ(d.Header().biBitCount, 24);
    // The run writes the pixel 1, 2, 3 twice and the next run writes 9, 8, 7 once, which leaves
    // the fourth pixel black. The 64-byte header matters: with the ordinary 40-byte header,
    // compression 4 is refused as JPEG.
    EXPECT_EQ(d.Row(0), Bytes({1, 2, 3, 1, 2, 3, 9, 8, 7, 0, 0, 0}));
}

// A long random run-length stream (runs, absolute runs, deltas and line ends in any mix, starting
// at odd and even pixels) and the pixel indices that a plain pixel-by-pixel reading of the format
// gives it, bottom row first.
struct RandomRle {
    std::string stream;
    // Indexed as pixels[row][column], with row 0 at the bottom like the stored rows.
    std::vector<std::vector<int>> pixels;
};

// Builds the stream and the expected picture side by side: each operation appends its code and
// moves the position x, y as a reader would. The generator's sequence is fixed by the standard and
// is reduced by plain remainders, so the same arguments give the same stream on every platform.
RandomRle MakeRandomRle(int bitCount, int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    RandomRle r;
    r.pixels.assign(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width), 0));
    const int values = 1 << bitCount;
    int x = 0, y = 0;
    // Pixels outside the picture are dropped here, while x still moves on by the full count. Later
    // operations in the same row are therefore clipped too, until a line end brings x back to 0.
    auto set = [&](int px, int value) {
        if (px < width && y < height)
            r.pixels[static_cast<size_t>(y)][static_cast<size_t>(px)] = value;
    };
    // The loop stops once y leaves the picture, or after 400 operations, in which case the
    // remaining rows stay at index 0.
    for (int op = 0; op < 400 && y < height; ++op) {
        // Out of ten values, five make a run, three an absolute run, one a delta and one a line
        // end.
        const unsigned kind = rng() % 10;
        if (kind < 5) {
            // The count is 1 to 120 and must not be 0, since a zero first byte introduces an
            // escape.
            const int n = 1 + static_cast<int>(rng() % 120);
            const int value = static_cast<int>(rng() % 256);
            r.stream += Bytes({n, value});
            // RLE4's value holds two indices that alternate, the high one first.
            for (int i = 0; i < n; ++i)
                set(x + i, bitCount == 8 ? value : i % 2 == 0 ? value >> 4 : value & 0xF);
            x += n;
        } else if (kind < 8) {
            // The count is 3 to 102. After a zero byte, 0, 1 and 2 mean end of line, end of
            // picture and delta, so a shorter absolute run cannot be written.
            const int n = 3 + static_cast<int>(rng() % 100);
            r.stream += Bytes({0, n});
            // At 4 bits an even position starts a new byte in its high half and an odd one fills
            // the low half, whatever column the run starts at; the packing follows the run, not
            // the row.
            std::string packed;
            for (int i = 0; i < n; ++i) {
                const int value = static_cast<int>(rng() % static_cast<unsigned>(values));
                set(x + i, value);
                if (bitCount == 8)
                    packed += static_cast<char>(value);
                else if (i % 2 == 0)
                    packed += static_cast<char>(value << 4);
                else
                    packed.back() = static_cast<char>(packed.back() | value);
            }
            // Absolute data is padded to an even number of bytes: five 4-bit pixels take three
            // bytes and one zero.
            if (packed.size() % 2 != 0)
                packed += '\0';
            r.stream += packed;
            x += n;
        } else if (kind == 8) {
            // A delta of up to 39 columns and 2 rows keeps x, unlike a line end, and may carry the
            // position past the right edge.
            const int dx = static_cast<int>(rng() % 40), dy = static_cast<int>(rng() % 3);
            r.stream += Bytes({0, 2, dx, dy});
            x += dx;
            y += dy;
        } else {
            r.stream += Bytes({0, 0});
            x = 0;
            ++y;
        }
    }
    // The end code closes the stream even when the loop stopped at the top, so no decoding should
    // depend on running out of bytes.
    r.stream += Bytes({0, 1});
    return r;
}

// The random streams decode as the pixel-by-pixel reading says, whatever the decoder does to write
// them fast, and the padding of every row stays zero.
TEST(BmpDecoder, LongRunLengthStreamsMatchAPixelByPixelReading) {
    // The odd width leaves half a byte at the end of a 4 bpp row. Rows take 203 of 204 bytes at 8
    // bpp and 102 of 104 at 4 bpp, so there is padding to check at both depths.
    constexpr int kWidth = 203, kHeight = 37;
    for (const int bitCount : {8, 4}) {
        for (unsigned round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message() << bitCount << " bpp, round " << round);
            // The seed depends on the round alone, so a failure can be repeated from the round
            // number in its trace.
            const RandomRle r = MakeRandomRle(bitCount, kWidth, kHeight, 14 + round);
            const Decoded d = Decode(BmpBuilder{.width = kWidth,
                                                .height = kHeight,
                                                .bitCount = static_cast<WORD>(bitCount),
                                                .compression = bitCount == 8 ? 1u : 2u,
                                                .pixelData = r.stream}
                                         .Bytes());
            ASSERT_EQ(d.result.status, Status::kDecoded) << d.result.message;
            const auto stride = static_cast<size_t>(bmpdecode::RowStride(kWidth, bitCount));
            for (int row = 0; row < kHeight; ++row) {
                // The expected row covers the whole stride and starts as zeros, so padding bytes
                // are compared along with the pixels.
                std::string expected(stride, '\0');
                for (int px = 0; px < kWidth; ++px) {
                    const int v = r.pixels[static_cast<size_t>(row)][static_cast<size_t>(px)];
                    // At 4 bpp two pixels share a byte, the even column in the high half; the
                    // zeroed string lets both be added with |=.
                    if (bitCount == 8)
                        expected[static_cast<size_t>(px)] = static_cast<char>(v);
                    else
                        expected[static_cast<size_t>(px / 2)] |= static_cast<char>(px % 2 == 0 ? v << 4 : v);
                }
                // Row would leave out the padding, so the row's place in the block is worked out
                // here from the header, the table and the stride.
                const size_t offset = 40 + 4 * d.Header().biClrUsed + static_cast<size_t>(row) * stride;
                ASSERT_EQ(std::string(reinterpret_cast<const char*>(d.block.data()) + offset, stride),
                          expected)
                    << "row " << row;
            }
        }
    }
}

// The picture in bands of bandBytes: the head, then the rows as they were handed on. The bytes the
// decoder says it will not read again are spoilt as each band arrives, so that a decoder reading
// them after all gives other pixels. With rooms, each band is made in one of two buffers of the
// caller's that it fills with junk before handing it out, so that a band not cleared, or rows
// written where the band before was, show.
std::string Banded(const std::string& file, size_t bandBytes, bool rooms, bmpdecode::Result& result) {
    // The input is a copy because the callbacks overwrite parts of it while the decoder is still
    // running.
    std::vector<uint8_t> input(file.begin(), file.end());
    std::string out;
    // Two buffers are handed out in turn, so the band before keeps its own memory while the next
    // is made. The pointer given out stays good until the same buffer's turn comes again.
    std::vector<uint8_t> buffers[2];
    int next = 0;
    const bmpdecode::BandSink sink = {
        .head = [&](const uint8_t* head,
                    size_t size) { out.assign(reinterpret_cast<const char*>(head), size); },
        .rows =
            [&](const uint8_t* rows, size_t size, uint64_t below, uint64_t from) {
                // The band is copied out first, since its memory may be used again for a later
                // band. Then the input before below and the input from from onwards are
                // overwritten; std::min keeps either bound from passing the end of the input.
                out.append(reinterpret_cast<const char*>(rows), size);
                std::fill(input.begin(),
                          input.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(below, input.size())),
                          0xA5);
                std::fill(input.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(from, input.size())),
                          input.end(), 0x5A);
            },
        .room = !rooms ? bmpdecode::BandSink{}.room
                       : [&](size_t size) {
                             std::vector<uint8_t>& buffer = buffers[next++ % 2];
                             // The buffer is filled with 0xEE, not zeros, so pixels that a stream
                             // skips come out right only if the decoder clears the band itself.
                             buffer.assign(size, 0xEE);
                             return buffer.data();
                         },
    };
    // The caller receives the result through the reference and the joined bytes as the return
    // value, so a test can compare both with the one-block decoding.
    result = bmpdecode::DecodeInBands(input.data(), input.size(), bandBytes, sink);
    return out;
}

// Every kind of pixels comes out in bands exactly as in one block, whatever the band's size: rows
// split one to a band or a few to a band, deltas that jump over whole bands, top-down rows read
// from the end, files cut short; and no input byte is read after the decoder gave it up.
TEST(BmpDecoder, BandsOfRowsGiveTheBytesOfTheWholeBlock) {
    // Fixed seeds give the same two streams on each run; they are used whole and, for RLE8, also
    // cut to 3000 bytes.
    const RandomRle rle8 = MakeRandomRle(8, 203, 37, 3);
    const RandomRle rle4 = MakeRandomRle(4, 203, 37, 4);
    struct Case {
        const char* name;
        std::string file;
    };
    // In the file cut to 1500 bytes the pixels start at 56 and a row takes 112 bytes, so 12 rows
    // are whole and a thirteenth is partial. As it is top-down, the missing rows are the bottom
    // ones, which come first in the output. The delta of 250 rows in the 5 x 300 picture passes
    // over several 700-byte bands, which hold 87 rows of 8 bytes at most.
    const Case cases[] = {
        {"8 bpp", BmpBuilder{.width = 37, .height = 23}.Bytes()},
        {"24 bpp top-down", BmpBuilder{.width = 37, .height = -23, .bitCount = 24}.Bytes()},
        {"top-down cut short", BmpBuilder{.width = 37, .height = -23, .bitCount = 24, .cutTo = 1500}.Bytes()},
        {"2 bpp widened", BmpBuilder{.width = 37, .height = 23, .bitCount = 2}.Bytes()},
        {"5-6-5 masks", BmpBuilder{.width = 37,
                                   .height = 23,
                                   .bitCount = 16,
                                   .compression = 3,
                                   .afterHeader = Masks({0xF800, 0x7E0, 0x1F})}
                            .Bytes()},
        {"RLE8", BmpBuilder{.width = 203, .height = 37, .compression = 1, .pixelData = rle8.stream}.Bytes()},
        {"RLE8 cut short",
         BmpBuilder{.width = 203, .height = 37, .compression = 1, .pixelData = rle8.stream.substr(0, 3000)}
             .Bytes()},
        {"RLE4",
         BmpBuilder{.width = 203, .height = 37, .bitCount = 4, .compression = 2, .pixelData = rle4.stream}
             .Bytes()},
        {"RLE8 delta over many rows", BmpBuilder{.width = 5,
                                                 .height = 300,
                                                 .compression = 1,
                                                 .pixelData = Bytes({2, 7, 0, 2, 1, 250, 3, 9, 0, 1})}
                                          .Bytes()},
        {"RLE24", WithHeaderSize(BmpBuilder{.width = 4,
                                            .height = 3,
                                            .bitCount = 24,
                                            .compression = 4,
                                            .pixelData = Bytes({2, 1, 2, 3, 0, 0, 1, 9, 8, 7, 0, 1})},
                                 64)},
    };
    for (const Case& c : cases) {
        // The one-block decoding is the measure for all six ways of banding: three band sizes,
        // each with and without the caller's buffers.
        const Decoded whole = Decode(c.file);
        ASSERT_EQ(whole.result.status, Status::kDecoded) << c.name << ": " << whole.result.message;
        const std::string expected(whole.block.begin(), whole.block.end());
        // A band of 1 byte is smaller than any row and so must still hold a whole one, 700 bytes
        // take three rows of the 204-byte pictures, and 1 MiB is more than any picture here needs.
        for (const bool rooms : {false, true})
            for (const size_t bandBytes : {size_t{1}, size_t{700}, size_t{1} << 20}) {
                SCOPED_TRACE(testing::Message() << c.name << ", bands of " << bandBytes << " bytes"
                                                << (rooms ? " in the caller's buffers" : ""));
                bmpdecode::Result result;
                const std::string banded = Banded(c.file, bandBytes, rooms, result);
                EXPECT_EQ(result.status, Status::kDecoded);
                // A warning about a file cut short must be the same in bands as in one block.
                EXPECT_EQ(result.message, whole.result.message);
                // The size reported is that of the whole plain form, although it was never held in
                // one piece.
                EXPECT_EQ(result.blockSize, whole.block.size());
                // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of raw
                // bytes.
                EXPECT_TRUE(banded == expected);
            }
    }
}

// round(v x 255 / (2^n - 1))
int Scaled(uint64_t v, int bits) {
    // The 64-bit type is needed for wide channels: at 32 bits 2 x v x 255 reaches about 2^41. bits
    // must be at least 1, since 0 would make max 0 and divide by it. For v = 1 and 6 bits, (510 +
    // 63) / 126 gives 4.
    const uint64_t max = (uint64_t{1} << bits) - 1;
    return static_cast<int>((2 * v * 255 + max) / (2 * max));
}

TEST(BmpDecoder, ColourMasksOfAnyWidthScaleByRounding) {
    struct Case {
        const char* name;
        WORD bitCount;
        std::string masks; // red, green, blue, alpha
        // A 16-bit case uses only the low half of this value.
        uint32_t pixel;
        // The plain form depends on the masks: 5-5-5 stays at 16 bpp and 8-8-8 at 32, other masks
        // without alpha become 24 bpp, and masks with alpha become 32.
        int outBitCount;
        std::string out; // blue, green, red (, alpha)
    };
    // In the 10-10-10-2 case 0x80080200 has bits 31, 19 and 9 set: alpha is 2, green and blue are
    // 0x200 and red is 0. That gives 128, 128, 0, 170 in the order blue, green, red, alpha. In the
    // 32-bit channel 0x80000000 lies just above the middle and rounds to 128.
    const Case cases[] = {
        {"5-6-5 white", 16, Masks({0xF800, 0x07E0, 0x001F, 0}), 0xFFFF, 24, Bytes({255, 255, 255})},
        {"5-6-5 one step of green", 16, Masks({0xF800, 0x07E0, 0x001F, 0}), 0x0020, 24,
         Bytes({0, Scaled(1, 6), 0})},
        {"5-5-5 stays 16 bpp", 16, Masks({0x7C00, 0x03E0, 0x001F, 0}), 0x7C1F, 16, Bytes({0x1F, 0x7C})},
        {"1-bit channels", 16, Masks({0x4, 0x2, 0x1, 0}), 0x5, 24, Bytes({255, 0, 255})},
        {"4-4-4-4 alpha kept", 16, Masks({0x0F00, 0x00F0, 0x000F, 0xF000}), 0x8421, 32,
         Bytes({Scaled(1, 4), Scaled(2, 4), Scaled(4, 4), Scaled(8, 4)})},
        {"8-8-8 stays 32 bpp", 32, Masks({0xFF0000, 0xFF00, 0xFF, 0}), 0x00123456, 32,
         Bytes({0x56, 0x34, 0x12, 0})},
        {"10-10-10-2", 32, Masks({0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}), 0x80080200u, 32,
         Bytes({Scaled(0x200, 10), Scaled(0x200, 10), Scaled(0, 10), Scaled(2, 2)})},
        {"a 32-bit channel", 32, Masks({0xFFFFFFFF, 0, 0, 0}), 0x80000000u, 24,
         Bytes({0, 0, Scaled(0x80000000u, 32)})},
        {"a missing channel reads 0", 16, Masks({0xFF00, 0x00FF, 0, 0}), 0xFF80, 24,
         Bytes({0, Scaled(0x80, 8), 255})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The low two bytes of the little-endian value are the pixel, and two zeros fill the row
        // up to 4 bytes; a 32-bit pixel fills the row by itself.
        const std::string pixel =
            c.bitCount == 16 ? Le32(c.pixel).substr(0, 2) + Bytes({0, 0}) : Le32(c.pixel);
        // After a 40-byte header (BI_ALPHABITFIELDS for four masks), and inside a V5 header.
        const Decoded after = Decode(BmpBuilder{.width = 1,
                                                .height = 1,
                                                .bitCount = c.bitCount,
                                                .compression = 6,
                                                .afterHeader = c.masks,
                                                .pixelData = pixel}
                                         .Bytes());
        // The masks go right behind the first 40 bytes, where the longer header has its own mask
        // fields. Here compression 3 is enough for the alpha mask to count, as the header has a
        // place for it.
        const Decoded inside = Decode(WithHeaderSize(
            BmpBuilder{.width = 1, .height = 1, .bitCount = c.bitCount, .compression = 3, .pixelData = pixel},
            124, c.masks));
        // Both placements of the masks must give the same picture, so they go through the same
        // checks.
        for (const Decoded* d : {&after, &inside}) {
            ASSERT_EQ(d->result.status, Status::kDecoded) << d->result.message;
            EXPECT_EQ(d->Header().biBitCount, c.outBitCount);
            // Pixels that hold their colours directly need no table, and the masks must not be
            // counted as one.
            EXPECT_EQ(d->Header().biClrUsed, 0u);
            EXPECT_EQ(d->Row(0), c.out);
        }
    }
    // Three masks after a 40-byte header for BI_BITFIELDS, and none read without it.
    const Decoded three = Decode(BmpBuilder{.width = 1,
                                            .height = 1,
                                            .bitCount = 16,
                                            .compression = 3,
                                            .afterHeader = Masks({0xF800, 0x07E0, 0x001F}),
                                            .pixelData = Bytes({0x00, 0xF8, 0, 0})}
                                     .Bytes());
    ASSERT_EQ(three.result.status, Status::kDecoded) << three.result.message;
    // Red's five bits are all set, so red is 255. The output has three bytes because no alpha mask
    // was given.
    EXPECT_EQ(three.Row(0), Bytes({0, 0, 255}));
}

// Every 16-bit value in a picture whose width leaves a tail after any group of pixels decoded at
// once: each channel must come out as the rounding rule says, whichever path decodes it.
TEST(BmpDecoder, SixteenBitPixelsOfEveryValueScaleByRounding) {
    struct Case {
        const char* name;
        // A zero mask means that the channel is absent; a zero alpha mask also makes the output 24
        // bpp instead of 32.
        uint32_t masks[4]; // red, green, blue, alpha
        int outBitCount;
    };
    const Case cases[] = {
        {"5-6-5", {0xF800, 0x07E0, 0x001F, 0}, 24},
        {"6-5-5", {0xFC00, 0x03E0, 0x001F, 0}, 24},
        {"1-5-5-5 with alpha", {0x7C00, 0x03E0, 0x001F, 0x8000}, 32},
        {"4-4-4-4", {0x0F00, 0x00F0, 0x000F, 0xF000}, 32},
        {"3-3-2 and 8 bits unused", {0xE0, 0x1C, 0x03, 0}, 24},
        {"8-8, no blue", {0xFF00, 0x00FF, 0, 0}, 24},
        {"7-1-8", {0xFE00, 0x0100, 0x00FF, 0}, 24},
        {"3-10-3, wider than 8", {0xE000, 0x1FF8, 0x0007, 0}, 24},
    };
    // The picture must have at least 65536 pixels to hold every value; with 65762 the first 226
    // values come round again at the end.
    constexpr LONG kWidth = 251, kHeight = 262; // 65762 pixels
    const size_t stride = static_cast<size_t>(bmpdecode::RowStride(kWidth, 16));
    std::string pixels(stride * kHeight, '\0');
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i) {
        // This turns the running number into a place in the padded rows: a row takes 502 bytes of
        // 504, so pixel 251, the first of row 1, is at byte 504.
        const size_t at = i / kWidth * stride + i % kWidth * 2;
        pixels[at] = static_cast<char>(i & 0xFF);
        // Bits above the sixteenth are dropped, so numbering starts again at 0 after 65535; the
        // expected value below is masked with 0xFFFF to match.
        pixels[at + 1] = static_cast<char>((i >> 8) & 0xFF);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d =
            Decode(BmpBuilder{.width = kWidth,
                              .height = kHeight,
                              .bitCount = 16,
                              .compression = 6,
                              .afterHeader = Masks({c.masks[0], c.masks[1], c.masks[2], c.masks[3]}),
                              .pixelData = pixels}
                       .Bytes());
        ASSERT_EQ(d.result.status, Status::kDecoded) << d.result.message;
        ASSERT_EQ(d.Header().biBitCount, c.outBitCount);
        const int outBytes = c.outBitCount / 8;
        for (int y = 0; y < kHeight; ++y) {
            std::string expected;
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t v = static_cast<uint32_t>(y * kWidth + x) & 0xFFFF;
                // Blue, green, red, alpha.
                for (int channel : {2, 1, 0, 3}) {
                    const uint32_t mask = c.masks[channel];
                    // At 24 bpp no alpha byte is written, so none is expected.
                    if (channel == 3 && outBytes == 3)
                        continue;
                    // An absent channel needs its own case: countr_zero gives 32 for 0, which is
                    // too far to shift a 32-bit value, and Scaled cannot take 0 bits. For the mask
                    // 0x07E0 the shift is 5 and the width 6.
                    const int shift = mask == 0 ? 0 : std::countr_zero(mask);
                    expected +=
                        static_cast<char>(mask == 0 ? 0 : Scaled((v & mask) >> shift, std::popcount(mask)));
                }
            }
            // ASSERT ends the test at the first wrong row, which avoids hundreds of long messages
            // from one wrong scale.
            ASSERT_EQ(d.Row(y), expected) << "row " << y;
        }
    }
}

TEST(BmpDecoder, RefusesWithAMessageThatNamesTheFaultAndAllocatesNothing) {
    struct Case {
        const char* name;
        std::string file;
        // Only a characteristic piece is searched for, often the offending number itself, so the
        // rest of the wording may change.
        const char* message; // a part of it
    };
    // What a compression number means depends on the header: 3 is Huffman in a 64-byte OS/2 header
    // and masks in a 40-byte one. The cut header states 124 bytes in a file of 100. Masks are
    // refused when their bits are not adjacent, when two share a bit, or when one reaches past the
    // pixel. INT32_MIN has no positive counterpart in 32 bits, so its sign cannot simply be
    // dropped to get the number of rows.
    const Case cases[] = {
        {"empty", "", "too short"},
        {"not a bitmap", BmpBuilder{.type = 0x5A4D}.Bytes(), "does not start with \"BM\""},
        {"unknown header size", BmpBuilder{.headerSize = 66}.Bytes(), "66 bytes"},
        {"header cut", BmpBuilder{.headerSize = 124}.Bytes().substr(0, 100), "124-byte info header"},
        {"no columns", BmpBuilder{.width = 0}.Bytes(), "no pixels"},
        {"no rows", BmpBuilder{.height = 0}.Bytes(), "no pixels"},
        {"negative width", BmpBuilder{.width = -3}.Bytes(), "width -3"},
        {"BI_JPEG", BmpBuilder{.bitCount = 24, .compression = 4}.Bytes(), "JPEG"},
        {"BI_PNG", BmpBuilder{.bitCount = 24, .compression = 5}.Bytes(), "PNG"},
        {"OS/2 Huffman 1D", WithHeaderSize(BmpBuilder{.bitCount = 1, .compression = 3}, 64), "Huffman"},
        {"unknown compression", BmpBuilder{.compression = 9}.Bytes(), "compression 9"},
        {"RLE8 of 4 bpp", BmpBuilder{.bitCount = 4, .compression = 1}.Bytes(), "RLE8"},
        {"masks of 24 bpp",
         BmpBuilder{.bitCount = 24, .compression = 3, .afterHeader = Masks({0xFF0000, 0xFF00, 0xFF})}.Bytes(),
         "16 or 32"},
        {"masks cut",
         BmpBuilder{.bitCount = 16, .compression = 3, .colorEntries = 0, .gap = 0, .pixelData = ""}.Bytes(),
         "masks"},
        {"masks not one run",
         BmpBuilder{.bitCount = 16, .compression = 3, .afterHeader = Masks({0x0F0F, 0x00F0, 0})}.Bytes(),
         "red mask 0x00000F0F"},
        {"masks overlap",
         BmpBuilder{.bitCount = 16, .compression = 3, .afterHeader = Masks({0x0FF0, 0x00FF, 0})}.Bytes(),
         "overlap"},
        {"mask past the pixel",
         BmpBuilder{.bitCount = 16, .compression = 3, .afterHeader = Masks({0x10000, 0xFF, 0})}.Bytes(),
         "beyond the pixel's 16 bits"},
        {"compressed top-down", BmpBuilder{.height = -2, .compression = 1}.Bytes(), "top-down"},
        {"colour table past the file",
         BmpBuilder{.offBits = 54 + 400000, .clrUsed = 100000, .colorEntries = 4}.Bytes(), "100000 entries"},
        {"pixels past the file", BmpBuilder{.offBits = 5000}.Bytes(), "offset 5000"},
        {"depth", BmpBuilder{.bitCount = 30000}.Bytes(), "30000 bits"},
        {"over 2 GB", BmpBuilder{.width = 0x7FFFFFFF, .height = 2, .bitCount = 32, .pixelBytes = 0}.Bytes(),
         "2 GB"},
        {"too many rows",
         BmpBuilder{.width = 1, .height = (1 << 24) + 1, .compression = 1, .pixelData = ""}.Bytes(), "rows"},
        {"INT32_MIN rows", BmpBuilder{.width = 1, .height = INT32_MIN, .pixelBytes = 0}.Bytes(), "rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(c.file);
        EXPECT_EQ(d.result.status, Status::kRefused);
        EXPECT_NE(d.result.message.find(c.message), std::string::npos) << d.result.message;
        // The refusal must come before the callback is called, so a caller never holds a block for
        // a file that is turned down.
        EXPECT_EQ(d.allocations, 0);
        // Inspect takes no callback and must come to the same verdict, so a caller can rely on it
        // to turn a file away before decoding.
        EXPECT_EQ(bmpdecode::Inspect(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size()).status,
                  Status::kRefused);
    }
}

TEST(BmpDecoder, ShortFilesKeepTheirRowsAndTinyFilesPromiseNoMoreThanTheLimits) {
    // Uncompressed pixels that end early: the rows present, the rest zero, and a warning.
    const BmpBuilder b{.width = 4, .height = 3, .bitCount = 8, .pixelBytes = 6};
    const Decoded d = Decode(b.Bytes());
    ASSERT_EQ(d.result.status, Status::kDecoded);
    EXPECT_NE(d.result.message.find("incomplete"), std::string::npos);
    EXPECT_EQ(d.Row(0), b.Pixels().substr(0, 4));
    // Six bytes hold one row of 4 and half of the next. The half row is not kept: row 1 is all
    // zero, like the row that is missing altogether.
    EXPECT_EQ(d.Row(1), std::string(4, '\0'));

    // A few bytes of RLE may rightly stand for a large picture: the block is asked for once, of
    // exactly the plain form's size, and the decoder itself keeps only a small colour table.
    const std::string tiny =
        BmpBuilder{.width = 8192, .height = 8192, .compression = 1, .pixelData = Bytes({0, 1})}.Bytes();
    const bmpdecode::Result inspected =
        bmpdecode::Inspect(reinterpret_cast<const uint8_t*>(tiny.data()), tiny.size());
    ASSERT_EQ(inspected.status, Status::kDecoded);
    // The size is 40 for the header, 1024 for 256 colours and 64 MiB of pixels. The pixels do not
    // exceed the 64 MiB floor, so two bytes of stream are accepted for them.
    EXPECT_EQ(inspected.blockSize, 40u + 1024u + 8192u * 8192u);

    const std::string good = BmpBuilder{}.Bytes();
    // A callback that returns null stands for an allocation that failed; the decoder must report
    // it with its own status and not write through the pointer.
    const bmpdecode::Result none = bmpdecode::Decode(reinterpret_cast<const uint8_t*>(good.data()),
                                                     good.size(), [](size_t) { return nullptr; });
    EXPECT_EQ(none.status, Status::kOutOfMemory);
}

// Run-length pixels are bounded by their own bytes: streams of runs, as writers make them, pass in
// every encoding at their densest, while an end of bitmap or a delta standing for a picture over
// the floor is refused before the block is asked for, and a stream wants the bytes that would pass.
TEST(BmpDecoder, RunLengthPixelsMayNotFarOutgrowTheirBytes) {
    // Flat pictures as runs of 255 pixels and a line end per row, each encoding at the densest its
    // runs reach (about 120, 62 and 183 bytes of pixels per byte), each over the 64 MiB floor.
    auto flat = [](int width, int height, int valueBytes) {
        // A row of 8192 pixels is 32 runs of 255 and one of 32. At 8 bpp that is 33 x 2 bytes and
        // 2 for the line end, 68 bytes for 8192. valueBytes is 3 for RLE24, where a run's value is
        // a whole pixel.
        std::string row;
        for (int x = 0; x < width; x += 255)
            row += static_cast<char>(std::min(255, width - x)) +
                   std::string(static_cast<size_t>(valueBytes), '\x11');
        row += Bytes({0, 0});
        std::string stream;
        for (int y = 0; y < height; ++y)
            stream += row;
        return stream + Bytes({0, 1});
    };
    const std::string flats[] = {
        BmpBuilder{.width = 8192, .height = 16384, .compression = 1, .pixelData = flat(8192, 16384, 1)}
            .Bytes(),
        BmpBuilder{.width = 16384,
                   .height = 16384,
                   .bitCount = 4,
                   .compression = 2,
                   .pixelData = flat(16384, 16384, 1)}
            .Bytes(),
        WithHeaderSize(BmpBuilder{.width = 8192,
                                  .height = 8192,
                                  .bitCount = 24,
                                  .compression = 4,
                                  .pixelData = flat(8192, 8192, 3)},
                       64),
    };
    for (const std::string& file : flats) {
        const Decoded d = Decode(file);
        ASSERT_EQ(d.result.status, Status::kDecoded) << d.result.message;
        // The block must be over 64 MiB, as below that the ratio is not applied and the case would
        // prove nothing.
        EXPECT_GT(d.block.size(), size_t{64} << 20);
        EXPECT_EQ(d.result.message, "");
        // The top row is stored last, so its first byte shows that the stream was followed to its
        // end.
        EXPECT_EQ(d.Row(d.Header().biHeight - 1)[0], '\x11');
    }

    // 46000 x 46000 pixels from an end of bitmap at once: 2 bytes for 2,116,000,000.
    const BmpBuilder bomb{.width = 46000, .height = 46000, .compression = 1, .pixelData = Bytes({0, 1})};
    // The stream is the last two bytes of the file, and the picture stays just under 2 GB, so the
    // ratio to the stream is what decides here.
    const std::string bytes = bomb.Bytes();
    const Decoded refused = Decode(bytes);
    EXPECT_EQ(refused.result.status, Status::kRefused);
    EXPECT_EQ(
        refused.result.message,
        "The compressed pixels (2 bytes) would expand to 2116000000 bytes, more than 256 times their size");
    EXPECT_EQ(refused.allocations, 0);
    // A stream wants more only where no header says where the pixels end, and only as many as
    // would do.
    const uint64_t enough = (2116000000 + 255) / 256;
    // The file states its own size, so waiting for more bytes could not help, and the extent is
    // what is already there.
    EXPECT_EQ(bmpdecode::Extent(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bytes.size());
    BmpBuilder unstated = bomb;
    unstated.fileSize = 0;
    // Zeros are added behind the file so that the memory is really there, but Extent is told only
    // the original length. The pixels start at bytes.size() - 2, and 2116000000 / 256 = 8265625
    // bytes from there would be enough.
    const std::string stream = unstated.Bytes() + std::string(enough, '\0');
    EXPECT_EQ(bmpdecode::Extent(reinterpret_cast<const uint8_t*>(stream.data()), bytes.size()),
              bytes.size() - 2 + enough);

    // Padded to exactly 256 times, the same stream passes; a byte less is refused.
    auto inspect = [](const BmpBuilder& b) {
        const std::string file = b.Bytes();
        return bmpdecode::Inspect(reinterpret_cast<const uint8_t*>(file.data()), file.size()).status;
    };
    BmpBuilder padded = bomb;
    // The end code and the zeros make 8265625 bytes, and 256 times that is exactly 2116000000.
    // Without the last byte the limit is 2115999744, which is too little.
    padded.pixelData = Bytes({0, 1}) + std::string(enough - 2, '\0');
    EXPECT_EQ(inspect(padded), Status::kDecoded);
    padded.pixelData->pop_back();
    EXPECT_EQ(inspect(padded), Status::kRefused);
}

// Every prefix of a stream, and the stream with more bytes after it: the headers are wanted in
// turn (the file header and the info header's size, the info header, then the masks and the table
// up to the pixels), then the pixels as far as the headers say; what is refused wants no more.
TEST(BmpDecoder, TheExtentOfEveryPrefixIsWhatItsHeadersPromise) {
    // A marker, not a size: a step with this value expects Extent to return the length it was
    // given, which means that nothing more is wanted.
    constexpr uint64_t kItself = 0;
    // The value that Extent returns when the headers do not say where the pixels end, so a reader
    // must go on to the end of the stream.
    constexpr uint64_t kEndless = UINT64_MAX;
    const std::string rle = Bytes({5, 2, 0, 0, 3, 1, 0, 1});
    struct Step {
        // An exclusive bound: after a step of 18 and one of 54, the second covers the prefixes of
        // 18 to 53 bytes.
        size_t below; // this want holds for the prefixes shorter than this, from the step before's
        uint64_t want;
    };
    struct Case {
        const char* name;
        std::string file;
        std::vector<Step> steps;
    };
    // The first want, 18, is the 14-byte file header and the 4 bytes of the info header's size.
    // For 24 bpp, 54 ends the info header, 56 is where the pixels start, and three rows of 16
    // bytes end at 104. With masks the pixels start at 54 + 12 + 2 = 68. For RLE8 they start at 54
    // + 1024 + 2 = 1080 and end 8 bytes on by the file size, or 6 by the pixel size.
    const Case cases[] = {
        {"24 bpp",
         BmpBuilder{.width = 5, .height = 3, .bitCount = 24}.Bytes(),
         {{18, 18}, {54, 54}, {56, 56}, {104, 104}, {120, kItself}}},
        {"OS/2 1.x, 4 bpp",
         CoreFile({.width = 4, .height = 2, .bitCount = 4}),
         {{18, 18}, {26, 26}, {74, 74}, {82, 82}, {90, kItself}}},
        {"masks after the header",
         BmpBuilder{.width = 3,
                    .height = 1,
                    .bitCount = 16,
                    .compression = 3,
                    .afterHeader = Masks({0xF800, 0x7E0, 0x1F})}
             .Bytes(),
         {{18, 18}, {54, 54}, {68, 68}, {76, 76}, {80, kItself}}},
        {"RLE8 of a stated file size",
         BmpBuilder{.width = 5, .height = 2, .compression = 1, .pixelData = rle}.Bytes(),
         {{18, 18}, {54, 54}, {1080, 1080}, {1088, 1088}, {1100, kItself}}},
        {"RLE8 of a stated pixel size",
         BmpBuilder{
             .fileSize = 0, .width = 5, .height = 2, .compression = 1, .sizeImage = 6, .pixelData = rle}
             .Bytes(),
         {{18, 18}, {54, 54}, {1080, 1080}, {1086, 1086}, {1100, kItself}}},
        {"RLE8 of no stated size",
         BmpBuilder{.fileSize = 0, .width = 5, .height = 2, .compression = 1, .pixelData = rle}.Bytes(),
         {{18, 18}, {54, 54}, {1080, 1080}, {1100, kEndless}}},
        // Refused as soon as the bytes that decide it are there.
        {"not a bitmap", BmpBuilder{.type = 0x4141}.Bytes(), {{18, 18}, {100, kItself}}},
        {"unknown depth",
         BmpBuilder{.bitCount = 30000, .pixelBytes = 0}.Bytes(),
         {{18, 18}, {54, 54}, {100, kItself}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The zeros behind the file are as many as the longest prefix tested, so each prefix lies
        // inside the string however short the file is.
        const std::string stream = c.file + std::string(c.steps.back().below, '\0');
        const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
        // The length is not set back between steps, so the steps together cover every prefix from
        // 0 up to the last bound, each once.
        size_t size = 0;
        for (const Step& step : c.steps) {
            for (; size < step.below; ++size)
                ASSERT_EQ(bmpdecode::Extent(data, size), step.want == kItself ? size : step.want) << size;
        }
    }
}

TEST(BmpDecoder, TheFileHeaderPutsThePixelsRightAfterTheTable) {
    const Decoded d = Decode(BmpBuilder{.width = 3, .height = 2, .bitCount = 8, .clrUsed = 5}.Bytes());
    ASSERT_EQ(d.result.status, Status::kDecoded);
    // WriteFileHeader fills exactly this many bytes and gets the table's size from the info header
    // at the start of the block.
    uint8_t header[bmpdecode::kFileHeaderSize];
    bmpdecode::WriteFileHeader(d.block.data(), d.block.size(), header);
    // The fields are the signature, the file's size, four reserved zero bytes and the offset of
    // the pixels. Five colours take 20 bytes, so the offset is 74, without the gap that the source
    // file had. The block is 40 + 20 + 2 x 4 = 68 bytes, which makes the file 82.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header), 14),
              "BM" + Le32(static_cast<uint32_t>(14 + d.block.size())) + Le32(0) + Le32(54 + 20));
}

} // namespace
