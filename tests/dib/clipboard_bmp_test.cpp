#include "dib/packed_dib.h"
#include "platform/win32/clipboard_bmp.h"
#include "support/bmp_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr size_t kFileHeader = 14;

const BYTE* Data(const std::string& bytes) {
    return reinterpret_cast<const BYTE*>(bytes.data());
}

// The block's bytes; the block is freed.
std::string TakeBlock(HGLOBAL hDib) {
    const auto* block = static_cast<const char*>(GlobalLock(hDib));
    std::string bytes(block, GlobalSize(hDib));
    GlobalUnlock(hDib);
    GlobalFree(hDib);
    return bytes;
}

ForeignBmpResult FromFile(const std::string& file) {
    return PackedDibFromBmpFile(Data(file), file.size());
}

// The packed DIB that a bottom-up BI_RGB file holds: the file without its header and gap.
std::string PackedOf(const BmpBuilder& b) {
    const std::string file = b.Bytes();
    const size_t table = 40 + 4 * static_cast<size_t>(b.NumColors());
    return file.substr(kFileHeader, table) + b.Pixels();
}

TEST(ForeignBmpTest, EachDepthTheModelHoldsIsTakenByteForByte) {
    for (WORD bitCount : {1, 4, 8, 16, 24, 32}) {
        for (DWORD gap : {0u, 2u}) {
            BmpBuilder b;
            b.width = 5;
            b.height = 3;
            b.bitCount = bitCount;
            b.gap = gap;
            b.xPelsPerMeter = 2835;
            b.clrImportant = bitCount <= 8 ? 2 : 0;
            const ForeignBmpResult result = FromFile(b.Bytes());
            ASSERT_EQ(result.verdict, ForeignBmp::kTaken) << bitCount << " bpp, gap " << gap;
            EXPECT_EQ(TakeBlock(result.hDib), PackedOf(b)) << bitCount << " bpp, gap " << gap;
        }
    }
    // A short colour table stated in biClrUsed, and 24 bpp with a colour table.
    for (const auto& [bitCount, clrUsed] : {std::pair<WORD, DWORD>{8, 3}, {24, 2}}) {
        BmpBuilder b;
        b.bitCount = bitCount;
        b.clrUsed = clrUsed;
        const ForeignBmpResult result = FromFile(b.Bytes());
        ASSERT_EQ(result.verdict, ForeignBmp::kTaken);
        EXPECT_EQ(TakeBlock(result.hDib), PackedOf(b));
    }
}

TEST(ForeignBmpTest, TopDownRowsAreTurnedOverAndLargerHeadersCutTo40Bytes) {
    BmpBuilder down;
    down.width = 3;
    down.height = -4;
    down.bitCount = 8;
    down.pixelBytes = 16;
    const std::string file = down.Bytes();
    const ForeignBmpResult result = FromFile(file);
    ASSERT_EQ(result.verdict, ForeignBmp::kTaken);
    const std::string block = TakeBlock(result.hDib);
    BITMAPINFOHEADER header;
    std::memcpy(&header, block.data(), sizeof header);
    EXPECT_EQ(header.biHeight, 4);
    const std::string pixels = down.Pixels();
    const size_t bits = 40 + 1024;
    ASSERT_EQ(block.size(), bits + 16);
    for (size_t y = 0; y < 4; ++y)
        EXPECT_EQ(block.substr(bits + y * 4, 4), pixels.substr((3 - y) * 4, 4)) << "row " << y;

    // A V5 header: 84 more bytes after the first 40, the colour table after them.
    BmpBuilder b;
    b.bitCount = 4;
    std::string v5 = b.Bytes();
    v5.insert(kFileHeader + 40, 84, '\x5A');
    const DWORD headerSize = 124;
    std::memcpy(&v5[kFileHeader], &headerSize, 4);
    DWORD offBits;
    std::memcpy(&offBits, &v5[10], 4);
    offBits += 84;
    std::memcpy(&v5[10], &offBits, 4);
    const ForeignBmpResult fromV5 = FromFile(v5);
    ASSERT_EQ(fromV5.verdict, ForeignBmp::kTaken);
    EXPECT_EQ(TakeBlock(fromV5.hDib), PackedOf(b));
}

TEST(ForeignBmpTest, ColourMasksAreLeftToDecodingWhenSound) {
    for (WORD bitCount : {16, 32}) {
        BmpBuilder b;
        b.bitCount = bitCount;
        b.compression = BI_BITFIELDS;
        b.gap = 12; // the three masks
        EXPECT_EQ(FromFile(b.Bytes()).verdict, ForeignBmp::kConvert) << bitCount;
        b.cutTo = b.Bytes().size() - 1;
        EXPECT_EQ(FromFile(b.Bytes()).verdict, ForeignBmp::kRefused) << bitCount;
    }
}

TEST(ForeignBmpTest, FilesThatPromiseMoreThanTheyHoldOrTheModelTakesAreRefused) {
    struct Case {
        const char* what;
        void (*change)(BmpBuilder&);
    };
    const Case cases[] = {
        {"not BM", [](BmpBuilder& b) { b.type = 0x4D43; }},
        {"OS/2 header", [](BmpBuilder& b) { b.headerSize = 12; }},
        {"unknown header size", [](BmpBuilder& b) { b.headerSize = 64; }},
        {"header beyond the file", [](BmpBuilder& b) { b.headerSize = 124; }},
        {"two planes", [](BmpBuilder& b) { b.planes = 2; }},
        {"zero width", [](BmpBuilder& b) { b.width = 0; }},
        {"negative width", [](BmpBuilder& b) { b.width = -3; }},
        {"zero height", [](BmpBuilder& b) { b.height = 0; }},
        {"2 bpp", [](BmpBuilder& b) { b.bitCount = 2; }},
        {"RLE8", [](BmpBuilder& b) { b.compression = BI_RLE8; }},
        {"masks on 8 bpp", [](BmpBuilder& b) { b.compression = BI_BITFIELDS; }},
        {"unknown compression", [](BmpBuilder& b) { b.compression = 9; }},
        {"colour table beyond the file",
         [](BmpBuilder& b) {
             b.clrUsed = 0x40000000;
             b.colorEntries = 256;
         }},
        {"pixels start inside the colour table", [](BmpBuilder& b) { b.offBits = 14 + 40 + 100; }},
        {"pixels start beyond the file", [](BmpBuilder& b) { b.offBits = 0xFFFFFFF0; }},
        {"pixels cut short", [](BmpBuilder& b) { b.cutTo = b.Bytes().size() - 1; }},
        {"only the file header", [](BmpBuilder& b) { b.cutTo = 14 + 39; }},
        {"taller than the model",
         [](BmpBuilder& b) {
             b.height = (1 << 24) + 1;
             b.pixelBytes = 16;
         }},
        {"most negative height",
         [](BmpBuilder& b) {
             b.height = -0x7FFFFFFF - 1;
             b.pixelBytes = 16;
         }},
        {"over 2 GB of pixels",
         [](BmpBuilder& b) {
             b.width = 0x7FFFFFFF;
             b.height = 8;
             b.bitCount = 32;
             b.pixelBytes = 16;
         }},
    };
    for (const Case& c : cases) {
        BmpBuilder b;
        c.change(b);
        const std::string file = b.Bytes();
        const ForeignBmpResult result = FromFile(file);
        EXPECT_EQ(result.verdict, ForeignBmp::kRefused) << c.what;
        EXPECT_EQ(result.hDib, nullptr) << c.what;
    }
    EXPECT_EQ(PackedDibFromBmpFile(nullptr, 0).verdict, ForeignBmp::kRefused);
}

TEST(BmpFileTest, OurBlockGoesOutBehindAFileHeaderAndComesBackTheSame) {
    CPackedDib dib;
    dib.Create(7, 3, 4, 0);
    for (int i = 0; i < 3 * 4; ++i)
        dib.m_pBits[i] = static_cast<BYTE>(i * 19 + 5);
    const HGLOBAL hMem = dib.GetHandle();
    const auto* block = static_cast<const BYTE*>(GlobalLock(hMem));
    const SIZE_T size = GlobalSize(hMem);
    const std::vector<BYTE> file = PackedDibToBmpFile(block, size);
    const std::string packed(reinterpret_cast<const char*>(block), size);
    GlobalUnlock(hMem);

    ASSERT_EQ(file.size(), kFileHeader + size);
    BITMAPFILEHEADER header;
    std::memcpy(&header, file.data(), sizeof header);
    // Copies: the packed fields are not aligned for a reference.
    const WORD type = header.bfType;
    const DWORD fileSize = header.bfSize;
    const DWORD offBits = header.bfOffBits;
    EXPECT_EQ(type, 0x4D42);
    EXPECT_EQ(fileSize, file.size());
    EXPECT_EQ(offBits, kFileHeader + 40 + 16 * 4);
    EXPECT_EQ(header.bfReserved1 | header.bfReserved2, 0);
    EXPECT_EQ(std::string(file.begin() + kFileHeader, file.end()), packed);

    const ForeignBmpResult back = PackedDibFromBmpFile(file.data(), file.size());
    ASSERT_EQ(back.verdict, ForeignBmp::kTaken);
    EXPECT_EQ(TakeBlock(back.hDib), packed);
}

TEST(BmpFileTest, ABlockShorterThanItsHeaderSaysGivesNoFile) {
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = 4;
    header.biHeight = 4;
    header.biPlanes = 1;
    header.biBitCount = 8;
    std::string block(reinterpret_cast<const char*>(&header), sizeof header);
    block.append(1024 + 16 - 1, '\0');
    EXPECT_TRUE(PackedDibToBmpFile(Data(block), block.size()).empty());
    block += '\0';
    EXPECT_FALSE(PackedDibToBmpFile(Data(block), block.size()).empty());
    header.biSize = 39;
    std::memcpy(block.data(), &header, sizeof header);
    EXPECT_TRUE(PackedDibToBmpFile(Data(block), block.size()).empty());
    EXPECT_TRUE(PackedDibToBmpFile(Data(block), 39).empty());
}

TEST(BmpFileTest, AllocatedBlocksAreCheckedGeometries) {
    HGLOBAL hDib = AllocPackedDib(3, 2, 24);
    ASSERT_NE(hDib, nullptr);
    CPackedDib dib;
    dib.Attach(hDib);
    ASSERT_TRUE(dib.IsValid());
    EXPECT_EQ(dib.GetWidth(), 3);
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_EQ(dib.m_pHeader->biSizeImage, 2u * 12);
    EXPECT_EQ(AllocPackedDib(0x7FFFFFFF, 2, 32), nullptr);
    EXPECT_EQ(AllocPackedDib(2, (1 << 24) + 1, 24), nullptr);
    EXPECT_EQ(AllocPackedDib(2, 2, 8), nullptr);
}

} // namespace
