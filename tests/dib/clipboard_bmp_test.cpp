#include "dib/packed_dib.h"
#include "platform/win32/clipboard_bmp.h"
#include "support/bmp_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kFileHeader = 14;

const BYTE* Data(const std::string& bytes) {
    return reinterpret_cast<const BYTE*>(bytes.data());
}

// The block's bytes; the block is freed.
std::string TakeBlock(HGLOBAL hDib) {
    // The pointer holds only while the block is locked, so the bytes are copied out before the
    // unlock and the free.
    const auto* block = static_cast<const char*>(GlobalLock(hDib));
    std::string bytes(block, GlobalSize(hDib));
    GlobalUnlock(hDib);
    GlobalFree(hDib);
    return bytes;
}

// The file taken as a block, and the reason when it is not.
struct Taken {
    HGLOBAL hDib = NULL;
    std::string reason;
};

Taken FromFile(const std::string& file) {
    Taken taken;
    taken.hDib = pixmora::PackedDibFromBmpFile(Data(file), file.size(), taken.reason);
    return taken;
}

// Foreign files are decoded (the decoder's own tests hold the variants); what the clipboard gets
// attaches as the model's packed DIB.
TEST(ForeignBmpTest, EveryVariantTheDecoderReadsBecomesABlockTheModelHolds) {
    struct Case {
        const char* what;
        BmpBuilder file;
        int bitCount;
    };
    // bitCount is the depth of the block, not of the file: 2 bpp comes back as 4, and 16 bpp with
    // masks as 24. The 48 pixel bytes of the top-down case are 5 * 3 = 15 bytes a row, padded to
    // 16, times 3 rows. Strings with zero bytes in them need the explicit length, or they would
    // end at the first zero.
    const Case cases[] = {
        {"plain 8 bpp", {.width = 5, .height = 3}, 8},
        {"top-down 24 bpp", {.width = 5, .height = -3, .bitCount = 24, .pixelBytes = 48}, 24},
        {"2 bpp", {.width = 5, .height = 3, .bitCount = 2}, 4},
        {"RLE8",
         {.width = 5, .height = 3, .compression = BI_RLE8, .pixelData = std::string("\x05\x09\x00\x01", 4)},
         8},
        {"5-6-5 masks",
         {.width = 2,
          .height = 1,
          .bitCount = 16,
          .compression = BI_BITFIELDS,
          .afterHeader = std::string("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0", 12)},
         24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Taken taken = FromFile(c.file.Bytes());
        ASSERT_NE(taken.hDib, nullptr) << taken.reason;
        CPackedDib dib;
        dib.Attach(taken.hDib);
        ASSERT_TRUE(dib.IsValid());
        EXPECT_EQ(dib.GetBitCount(), c.bitCount);
        // A negative height in the file marks top-down rows; the block has to report the plain row
        // count.
        EXPECT_EQ(dib.GetHeight(), std::abs(c.file.height));
        // Detach comes before the free, so that dib no longer holds the handle when its destructor
        // runs.
        dib.Detach();
        GlobalFree(taken.hDib);
    }
}

TEST(ForeignBmpTest, WhatCannotBeTakenIsRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::string file;
        const char* reason; // a part of it
    };
    const Case cases[] = {
        {"nothing", "", "too short"},
        {"no rows", BmpBuilder{.width = 10, .height = 0}.Bytes(), "no pixels"},
        {"embedded JPEG", BmpBuilder{.bitCount = 24, .compression = 4}.Bytes(), "JPEG"},
        {"pixels cut short",
         BmpBuilder{.width = 1000, .height = 1000, .bitCount = 24, .pixelBytes = 3000}.Bytes(), "incomplete"},
        {"over 2 GB of pixels",
         BmpBuilder{.width = 0x7FFFFFFF, .height = 8, .bitCount = 32, .pixelBytes = 16}.Bytes(), "too large"},
        {"a run-length bomb",
         BmpBuilder{.width = 46000, .height = 46000, .compression = 1, .pixelData = std::string("\0\1", 2)}
             .Bytes(),
         "(2 bytes) would expand to 2116000000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Taken taken = FromFile(c.file);
        EXPECT_EQ(taken.hDib, nullptr);
        EXPECT_NE(taken.reason.find(c.reason), std::string::npos) << taken.reason;
    }
}

TEST(BmpFileTest, OurBlockGoesOutBehindAFileHeaderAndComesBackTheSame) {
    CPackedDib dib;
    dib.Create(7, 3, 4, 0);
    for (int i = 0; i < 3 * 4; ++i)
        dib.m_pBits[i] = static_cast<BYTE>(i * 19 + 5);
    const HGLOBAL hMem = dib.GetHandle();
    const auto* block = static_cast<const BYTE*>(GlobalLock(hMem));
    const SIZE_T size = GlobalSize(hMem);
    const std::vector<BYTE> file = pixmora::PackedDibToBmpFile(block, size);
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

    std::string reason;
    const HGLOBAL back = pixmora::PackedDibFromBmpFile(file.data(), file.size(), reason);
    ASSERT_NE(back, nullptr) << reason;
    EXPECT_EQ(TakeBlock(back), packed);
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
    EXPECT_TRUE(pixmora::PackedDibToBmpFile(Data(block), block.size()).empty());
    block += '\0';
    EXPECT_FALSE(pixmora::PackedDibToBmpFile(Data(block), block.size()).empty());
    header.biSize = 39;
    std::memcpy(block.data(), &header, sizeof header);
    EXPECT_TRUE(pixmora::PackedDibToBmpFile(Data(block), block.size()).empty());
    EXPECT_TRUE(pixmora::PackedDibToBmpFile(Data(block), 39).empty());
}

TEST(BmpFileTest, AllocatedBlocksAreCheckedGeometries) {
    HGLOBAL hDib = pixmora::AllocPackedDib(3, 2, 24);
    ASSERT_NE(hDib, nullptr);
    CPackedDib dib;
    dib.Attach(hDib);
    ASSERT_TRUE(dib.IsValid());
    EXPECT_EQ(dib.GetWidth(), 3);
    EXPECT_EQ(dib.GetHeight(), 2);
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_EQ(dib.m_pHeader->biSizeImage, 2u * 12);
    EXPECT_EQ(pixmora::AllocPackedDib(0x7FFFFFFF, 2, 32), nullptr);
    EXPECT_EQ(pixmora::AllocPackedDib(2, (1 << 24) + 1, 24), nullptr);
    EXPECT_EQ(pixmora::AllocPackedDib(2, 2, 8), nullptr);
}

} // namespace
