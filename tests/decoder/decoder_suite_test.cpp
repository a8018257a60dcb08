// The decoder over the conformance corpus: every good file gives the pixels that Qt's own BMP reader
// (an independent decoder, used by this test only) shows, and opens in the viewer's reader without a
// message; each questionable file has the outcome stated for it; no bad file costs a large block.
#include "decoder/bmp_decoder.h"

#include "dib/packed_dib.h"
#include "support/scratch_folder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bmpdecode::Status;

// The path is set at build time; when it is empty or a folder is absent, Files returns an empty
// list and the corpus tests skip instead of failing.
const std::string kSuite = PIXMORA_BMPSUITE_DIR;

// The file member stays empty unless the status is kDecoded, so a test must check the status
// before it writes or reads the file.
struct Normalized {
    bmpdecode::Result result;
    std::string file; // the plain .BMP file's bytes
};

Normalized Normalize(const std::string& bytes) {
    Normalized n;
    std::vector<uint8_t> block;
    // The lambda hands out memory owned by the local vector, which outlives the Decode call; the
    // bytes are copied into n.file before the vector goes away.
    n.result = bmpdecode::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 [&block](size_t size) {
                                     block.assign(size, 0);
                                     return block.data();
                                 });
    if (n.result.status == Status::kDecoded) {
        uint8_t header[bmpdecode::kFileHeaderSize];
        // The decoded block starts at the info header, so the file header written from it and put
        // in front completes a .BMP file.
        bmpdecode::WriteFileHeader(block.data(), block.size(), header);
        n.file.assign(reinterpret_cast<const char*>(header), sizeof header);
        n.file.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
    return n;
}

// The colour the viewer shows for a pixel (y from the top): an index past the table is black, a
// 5-bit channel is expanded by g_expand5To8.
QRgb Shown(const CDib& dib, int x, int y) {
    // The caller counts y from the top while the bitmap's rows count from the bottom: in a 64-row
    // picture y = 0 is row 63.
    const int row = dib.GetHeight() - 1 - y;
    if (dib.GetBitCount() <= 8) {
        const int index = dib.GetPixelIndex(x, row);
        // The check must come before the table is read: with a one-entry table, index 1 would read
        // past its end.
        if (index >= dib.GetNumColors())
            return qRgb(0, 0, 0);
        // The cast is unchecked and holds because the caller passes a CPackedDib; another kind of
        // CDib with 8 bits per pixel or fewer must not be passed here.
        const RGBQUAD c = static_cast<const CPackedDib&>(dib).m_pColors[index];
        return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    const RGBQUAD c = dib.GetPixelColor(x, row);
    return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
}

// Qt widens a channel of n bits by shifting it up; the viewer shows it scaled by rounding
// (v x 255 / (2^n - 1)), as the 5-bit table does. The good files' channel widths, red, green, blue.
struct ChannelBits {
    const char* file;
    int red, green, blue;
};
// Rows are matched by exact file name, and a file without a row is compared with Qt's values
// unchanged. A file whose channels are narrower than 8 bits needs a row here.
constexpr ChannelBits kNarrowChannels[] = {
    {"rgb16.bmp", 5, 5, 5},
    {"rgb16bfdef.bmp", 5, 5, 5},
    {"rgb16-565.bmp", 5, 6, 5},
    {"rgb16-565pal.bmp", 5, 6, 5},
};

// The right shift recovers the n-bit value, and adding max before dividing by 2 x max rounds to
// the nearest integer. For 5 bits, 136 gives v = 17, then (2 x 17 x 255 + 31) / 62 = 140, where
// the plain shift left 136.
int Rescaled(int shifted, int bits) {
    const int v = shifted >> (8 - bits);
    const int max = (1 << bits) - 1;
    return (2 * v * 255 + max) / (2 * max);
}

QRgb Reference(const QImage& image, int x, int y, const std::string& file) {
    // qRgb in Shown sets the alpha byte to 255, and the comparison covers all 32 bits, so alpha is
    // forced to 255 here too.
    const QRgb c = image.pixel(x, y) | 0xFF000000u;
    for (const ChannelBits& n : kNarrowChannels)
        if (file == n.file)
            return qRgb(Rescaled(qRed(c), n.red), Rescaled(qGreen(c), n.green), Rescaled(qBlue(c), n.blue));
    return c;
}

std::vector<fs::path> Files(const char* folder) {
    std::vector<fs::path> files;
    // directory_iterator throws on a folder that does not exist, so the folder is tested first.
    if (kSuite.empty() || !fs::is_directory(kSuite + "/" + folder))
        return files;
    for (const fs::directory_entry& e : fs::directory_iterator(kSuite + "/" + folder))
        files.push_back(e.path());
    // The iterator's order is unspecified; sorting makes runs visit and report the files in the
    // same order.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(DecoderSuite, GoodFilesShowThePixelsOfAnIndependentDecoderAndOpenInTheViewer) {
    const std::vector<fs::path> files = Files("g");
    if (files.empty())
        GTEST_SKIP() << "no conformance corpus";
    const ScratchFolder folder;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        const Normalized n = Normalize(ReadBytes(path.string()));
        // An ASSERT ends the whole test, so the files after a failing one are not examined in that
        // run; the EXPECT checks let the loop go on.
        ASSERT_EQ(n.result.status, Status::kDecoded) << n.result.message;
        EXPECT_EQ(n.result.message, "");
        const std::string out = folder.Write("out.bmp", n.file);
        CPackedDib dib;
        CString errorText;
        ASSERT_TRUE(dib.Read(out.c_str(), errorText)) << errorText.GetString();
        EXPECT_TRUE(errorText.IsEmpty()) << errorText.GetString();

        QImage reference(QString::fromStdString(path.string()));
        ASSERT_FALSE(reference.isNull());
        // One common 32-bit format spares the comparison from handling each source format of Qt's
        // image.
        reference = reference.convertToFormat(QImage::Format_RGB32);
        // The sizes must agree before the pixel loop, which runs over Qt's dimensions and reads
        // the viewer's bitmap at the same places.
        ASSERT_EQ(dib.GetWidth(), reference.width());
        ASSERT_EQ(dib.GetHeight(), reference.height());
        int differing = 0;
        // differing++ is reached only for a pixel that differs, so every mismatch is counted but
        // just the first three are printed. With ten wrong pixels there are three pixel messages
        // and a final count of 10.
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x)
                if (Shown(dib, x, y) != Reference(reference, x, y, path.filename().string()) &&
                    differing++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << Shown(dib, x, y)
                                  << " vs " << Reference(reference, x, y, path.filename().string());
        EXPECT_EQ(differing, 0);
    }
}

// What each questionable file means once normalized: its depth out, or a part of the refusal.
struct Questionable {
    const char* file;
    int bitCount;        // 0: refused
    // For a refused file this text is searched for in the decoder's message, so its wording is
    // part of the test. For a decoded file it is only printed when the depth is wrong.
    const char* meaning; // the refusal's words, or what the plain file holds
};
constexpr Questionable kQuestionable[] = {
    {"pal1huffmsb.bmp", 0, "Huffman"},
    {"pal1p1.bmp", 1, "a table of one entry; index 1 shows black"},
    {"pal2.bmp", 4, "2-bpp indices widened to 4 bpp, the 4-entry table kept"},
    {"pal2color.bmp", 4, "2-bpp indices widened to 4 bpp, the 4-entry table kept"},
    {"pal4rlecut.bmp", 4, "the stream ends the picture early: the rest is index 0"},
    {"pal4rletrns.bmp", 4, "pixels skipped by deltas are index 0 (no transparency)"},
    {"pal8offs.bmp", 8, "pixels read from bfOffBits, past a gap"},
    {"pal8os2-hs.bmp", 8, "OS/2 1.x with stray file header fields"},
    {"pal8os2-sz.bmp", 8, "OS/2 1.x with a wrong bfSize"},
    {"pal8os2sp.bmp", 8, "OS/2 1.x table cut at bfOffBits to 252 entries"},
    {"pal8os2v2-16.bmp", 8, "a 16-byte OS/2 2.x header"},
    {"pal8os2v2-40sz.bmp", 8, "an OS/2 2.x header of 40 bytes, read as Windows'"},
    {"pal8os2v2-sz.bmp", 8, "a 64-byte OS/2 2.x header with a wrong bfSize"},
    {"pal8os2v2.bmp", 8, "a 64-byte OS/2 2.x header"},
    {"pal8oversizepal.bmp", 8, "all 300 entries of the table kept"},
    {"pal8rlecut.bmp", 8, "the stream ends the picture early: the rest is index 0"},
    {"pal8rletrns.bmp", 8, "pixels skipped by deltas are index 0 (no transparency)"},
    {"rgb16-231.bmp", 24, "2-3-1 masks scaled to 8 bits"},
    {"rgb16-3103.bmp", 24, "3-10-3 masks scaled to 8 bits"},
    {"rgb16faketrns.bmp", 16, "5-5-5 kept; bit 15 carries no colour"},
    {"rgb24jpeg.bmp", 0, "JPEG"},
    {"rgb24largepal.bmp", 24, "the 300-entry table beside the pixels kept"},
    {"rgb24png.bmp", 0, "PNG"},
    {"rgb24rle24.bmp", 24, "OS/2 RLE24 decoded"},
    {"rgb32-111110.bmp", 24, "11-11-10 masks scaled to 8 bits"},
    {"rgb32-7187.bmp", 24, "7-18-7 masks scaled to 8 bits"},
    {"rgb32-xbgr.bmp", 24, "masks in another order"},
    {"rgb32fakealpha.bmp", 32, "BI_RGB: the fourth byte kept and carries no colour"},
    {"rgb32h52.bmp", 24, "masks in a 52-byte header"},
    {"rgba16-1924.bmp", 32, "1-9-2-4 masks with alpha"},
    {"rgba16-4444.bmp", 32, "4-4-4-4 masks with alpha"},
    {"rgba16-5551.bmp", 32, "5-5-5-1 masks with alpha"},
    {"rgba32-1.bmp", 32, "8-8-8-8 with alpha"},
    {"rgba32-1010102.bmp", 32, "10-10-10-2 masks with alpha"},
    {"rgba32-2.bmp", 32, "8-8-8-8 with alpha"},
    {"rgba32-61754.bmp", 32, "6-17-5-4 masks with alpha"},
    {"rgba32-81284.bmp", 32, "8-12-8-4 masks with alpha"},
    {"rgba32abf.bmp", 32, "BI_ALPHABITFIELDS"},
    {"rgba32h56.bmp", 32, "masks with alpha in a 56-byte header"},
    {"rgba64.bmp", 32, "s2.13 linear channels as sRGB, alpha kept"},
};

TEST(DecoderSuite, QuestionableFilesNormalizeWithTheirStatedMeaningOrAreRefused) {
    const std::vector<fs::path> files = Files("q");
    if (files.empty())
        GTEST_SKIP() << "no conformance corpus";
    const ScratchFolder folder;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        const auto stated = std::find_if(std::begin(kQuestionable), std::end(kQuestionable),
                                         [&](const Questionable& q) { return path.filename() == q.file; });
        // A file added to the folder without a row in the table fails here. A row whose file is
        // absent goes unnoticed.
        ASSERT_NE(stated, std::end(kQuestionable)) << "a file without a stated outcome";
        const Normalized n = Normalize(ReadBytes(path.string()));
        if (stated->bitCount == 0) {
            EXPECT_EQ(n.result.status, Status::kRefused);
            EXPECT_NE(n.result.message.find(stated->meaning), std::string::npos) << n.result.message;
            // A refusal leaves no plain file to open, so the checks below do not apply.
            continue;
        }
        ASSERT_EQ(n.result.status, Status::kDecoded) << n.result.message;
        CPackedDib dib;
        CString errorText;
        ASSERT_TRUE(dib.Read(folder.Write("out.bmp", n.file).c_str(), errorText)) << errorText.GetString();
        EXPECT_TRUE(errorText.IsEmpty()) << errorText.GetString();
        EXPECT_EQ(dib.GetBitCount(), stated->bitCount) << stated->meaning;
        // Each file of this folder that decodes is expected to have the same size, 127 x 64,
        // whatever its depth.
        EXPECT_EQ(dib.GetWidth(), 127);
        EXPECT_EQ(dib.GetHeight(), 64);
    }
}

TEST(DecoderSuite, BadFilesAreRefusedOrNormalizedAndNeverCostALargeBlock) {
    const std::vector<fs::path> files = Files("b");
    if (files.empty())
        GTEST_SKIP() << "no conformance corpus";
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string bytes = ReadBytes(path.string());
        // This stays 0 when the decoder refuses before asking for memory, which passes the limit
        // below. At 32 bpp a 127 x 64 picture takes 127 x 4 x 64 = 32512 bytes, so 64 KiB leaves
        // room for the header and a colour table.
        size_t asked = 0;
        std::vector<uint8_t> block;
        const bmpdecode::Result result =
            bmpdecode::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), [&](size_t size) {
                asked = size;
                block.assign(size, 0);
                return block.data();
            });
        // The callback does not return null for a block of a real size, so this status would mean
        // that the decoder gave up for another reason.
        EXPECT_NE(result.status, Status::kOutOfMemory);
        if (result.status == Status::kRefused) {
            EXPECT_FALSE(result.message.empty());
        }
        // None of them holds more than a 127 x 64 picture's worth of pixels.
        EXPECT_LE(asked, 64u * 1024);
    }
}

} // namespace
