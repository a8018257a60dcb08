// Reading another program's variant through the decoder: the file's bytes are mapped, so a file cut
// short by another program between the question and the decoding must neither stop the process
// nor give a picture that is not the file's.
#include "dib/foreign_file.h"

#include "dib/packed_dib.h"
#include "support/bmp_builder.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(ForeignFile, AFileCutShortAfterItWasOpenedDecodesToNothing) {
    ScratchFolder folder;
    // 124-byte header: refused by the reader, taken by the decoder. Large enough that the pixels
    // span many pages, so that the cut leaves pages of the mapping without a file behind them.
    const BmpBuilder bmp{.headerSize = 124,
                         .width = 512,
                         .height = 512,
                         .bitCount = 24,
                         .afterHeader = std::string(124 - 40, '\0')};
    const std::string path = folder.Write("v5.bmp", bmp.Bytes());
    for (const uintmax_t cut : {uintmax_t{100}, uintmax_t{5000}, uintmax_t{300000}}) {
        SCOPED_TRACE(cut);
        folder.Write("v5.bmp", bmp.Bytes());
        CForeignFile file;
        ASSERT_TRUE(file.Open(path.c_str()));
        std::filesystem::resize_file(path, cut);
        CPackedDib dib;
        CString errorText;
        EXPECT_FALSE(file.Decode(dib, errorText));
        EXPECT_FALSE(dib.IsValid());
    }
    // Whole, it decodes; a second Decode has nothing left to decode.
    folder.Write("v5.bmp", bmp.Bytes());
    CForeignFile file;
    ASSERT_TRUE(file.Open(path.c_str()));
    CPackedDib dib;
    CString errorText;
    ASSERT_TRUE(file.Decode(dib, errorText));
    EXPECT_TRUE(errorText.IsEmpty());
    EXPECT_EQ(dib.GetWidth(), 512);
    EXPECT_FALSE(file.Decode(dib, errorText));
}

TEST(ForeignFile, WhatTheDecoderRefusesOrCannotReadAgainIsNotOpened) {
    ScratchFolder folder;
    EXPECT_FALSE(CForeignFile().Open(folder.Write("plainly-bad.bmp", "not a bitmap at all").c_str()));
    EXPECT_FALSE(CForeignFile().Open(folder.Write("empty.bmp", "").c_str()));
    EXPECT_FALSE(CForeignFile().Open(folder.Path("missing.bmp").c_str()));
    EXPECT_FALSE(CForeignFile().Open(folder.Path().c_str())) << "a folder";
    EXPECT_FALSE(CForeignFile().Open("/dev/zero")) << "a device states no length";
    // Decodable, but its rows are more than the bitmap model holds.
    const BmpBuilder wide{
        .width = 300000000, .height = 1, .compression = 1, .pixelData = std::string(1200000, '\0')};
    EXPECT_FALSE(CForeignFile().Open(folder.Write("wide-rle.bmp", wide.Bytes()).c_str()));
}

} // namespace
