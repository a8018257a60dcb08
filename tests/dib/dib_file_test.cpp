/*
 * Reads and saves BMP files with a packed DIB and checks the error text, the state of the DIB and
 * the bytes on disk. For reading, a DIB that already holds a known picture is given a crafted
 * file; afterwards it must still hold that picture, be empty, or agree with what the file's own
 * bytes say. Saving is checked by reading the file back, by comparing its layout field by field,
 * and by provoking failures that must leave the DIB and the folder as they were. Further tests
 * bound the memory a small file can cost and refuse pipes and devices.
 */
#include "dib/packed_dib.h"

#include "support/bmp_builder.h"
#include "support/process_limits.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Comes together with a TRUE result: a picture whose pixels are cut short is still accepted, and
// this text is the one sign of it.
constexpr const char* kTruncated = "Can not read complete bitmap.\nBitmap will appear truncated";

// A storage that cannot get memory and shows it only by staying empty.
class CEmptyHandedDib : public CPackedDib {
public:
    // Neither a result nor an exception tells of the failure, so Read has to look at the DIB
    // itself after calling Create.
    void Create(int, int, int, int) override { Destroy(); }
};

// A header that is refused leaves the old picture alone, while a failure from the making of the
// new storage onwards leaves the DIB empty. A file that does not exist also empties it, although
// nothing was read.
enum class After {
    kept,      // FALSE; the picture that the DIB held is still there
    emptied,   // FALSE; the DIB holds nothing
    picture,   // TRUE, no text; the DIB holds the file's picture
    truncated, // TRUE with the warning; the pixel bytes present, zeros after them
};
// fragment serves for texts that are checked by a telling part, such as the one with the sizes;
// exact compares the whole text, so an empty one means that Read must leave no text.
enum class Match { exact, fragment };
enum class Storage { packed, emptyHanded };

// The defaults describe a file that reads without complaint, so a case names just what differs.
// Designated initialisers have to follow the order of the members here; moving a member breaks the
// table below.
struct CraftedFile {
    const char* name;
    BmpBuilder file;
    const char* text = "";
    Match match = Match::exact;
    After after = After::picture;
    Storage storage = Storage::packed;
    bool missing = false; // no file at all
};

// Copies the bytes, as fields of a BMP file lie at offsets such as 2 and 10 that are not aligned
// for a DWORD. The value comes out right where the machine is little-endian like the file. Four
// bytes must be present at offset; nothing here checks it.
DWORD Dword(const std::string& bytes, size_t offset) {
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

WORD Word(const std::string& bytes, size_t offset) {
    WORD value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Makes a string of exactly size bytes, zeros included, so that memory can be compared with parts
// of a file by ==.
std::string Range(const void* p, size_t size) {
    return std::string(static_cast<const char*>(p), size);
}

// A picture for a DIB to hold before it reads, so that what a failure leaves can be seen; made in a
// packed block whatever the storage's own Create does.
void MakePicture(CPackedDib& dib) {
    dib.CPackedDib::Create(5, 4, 8, 10);
    // A line of 5 pixels at 8 bpp takes 8 bytes, so 4 rows make 32. The values 1 to 32 leave out
    // 0, which tells the picture from cleared memory.
    for (int i = 0; i < 32; ++i)
        dib.m_pBits[i] = static_cast<BYTE>(i + 1);
}

// The handle must be the same one as before: an equal picture in a new block does not count as
// kept. Validity is tested first, so the pixels of an empty DIB are not touched.
bool HoldsPicture(const CPackedDib& dib, HGLOBAL handle) {
    if (!dib.IsValid() || dib.GetHandle() != handle || dib.GetWidth() != 5 || dib.GetNumColors() != 10)
        return false;
    for (int i = 0; i < 32; ++i) {
        if (dib.m_pBits[i] != i + 1)
            return false;
    }
    return true;
}

// Checks the DIB against what the file's own bytes say it holds: the geometry of its header, the
// header that Create makes for it, the colour table after the info header and the pixels from
// bfOffBits on, zero where the file ends early.
void ExpectHoldsFile(const CDib& dib, const std::string& bytes) {
    // The info header starts at byte 14, right after the file header, which is not aligned for the
    // structure; hence a copy instead of a cast.
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes.data() + 14, sizeof header);
    const BITMAPINFOHEADER* info = &header;
    // Up to 8 bpp, a stated 0 means the full table: 1 << 8 = 256 at 8 bpp. A stated 16 stays 16.
    // Above 8 bpp the stated number is taken as it is, and 0 means no table.
    const int colors = info->biBitCount <= 8 && info->biClrUsed == 0 ? 1 << info->biBitCount
                                                                     : static_cast<int>(info->biClrUsed);
    const size_t imageSize = static_cast<size_t>(CalcBytesPerLine(info->biWidth, info->biBitCount)) *
                             static_cast<size_t>(info->biHeight);
    // Ends this helper before the pointers of an empty DIB are used. It does not end the calling
    // test, which goes on to its next case.
    ASSERT_TRUE(dib.IsValid());
    EXPECT_EQ(dib.GetWidth(), info->biWidth);
    EXPECT_EQ(dib.GetHeight(), info->biHeight);
    EXPECT_EQ(dib.GetBitCount(), info->biBitCount);
    EXPECT_EQ(dib.GetNumColors(), colors);
    // From here on the values are those that Create sets, not the file's: the case with ignored
    // fields states 7 planes and 3780 pixels per metre, and must still give 1 and 0.
    EXPECT_EQ(dib.m_pHeader->biPlanes, 1);
    EXPECT_EQ(dib.m_pHeader->biSizeImage, imageSize);
    EXPECT_EQ(dib.m_pHeader->biXPelsPerMeter, 0);
    EXPECT_EQ(dib.m_pHeader->biYPelsPerMeter, 0);
    EXPECT_EQ(dib.m_pHeader->biClrUsed, static_cast<DWORD>(colors));
    EXPECT_EQ(dib.m_pHeader->biClrImportant, static_cast<DWORD>(colors));

    CRgbQuadArray table;
    dib.GetColorTable(0, colors, table);
    // The table starts at 14 + 40 = 54, with 4 bytes for a colour.
    EXPECT_TRUE(Range(table.GetData(), 4 * static_cast<size_t>(colors)) == bytes.substr(54, 4 * colors))
        << "colour table";
    // substr throws when its start lies beyond the string, but returns an empty string at the very
    // end. With an offset of 5000 in a shorter file the start becomes the file's size, no pixels
    // are found, and the resize below makes them all zero.
    const size_t offBits = std::min<size_t>(Dword(bytes, 10), bytes.size());
    std::string pixels = bytes.substr(offBits, imageSize);
    pixels.resize(imageSize, '\0');
    EXPECT_TRUE(Range(dib.m_pBits, imageSize) == pixels) << "pixel data";
}

std::unique_ptr<CPackedDib> MakeDib(Storage storage) {
    if (storage == Storage::emptyHanded)
        return std::make_unique<CEmptyHandedDib>();
    return std::make_unique<CPackedDib>();
}

} // namespace

// Some sizes sit right at a limit. 16384 x 32767 pixels of 4 bytes are 2147418112 bytes, which
// fits below 2 GB; a table of 16384 colours adds 65536 and gives 2147483648, one more than the
// largest int. 65536 x 65536 at 4 bytes is 2^34, or 16 GiB, far beyond what 32 bits hold. (1 <<
// 24) + 1 rows is one above the row limit, although at 1 bpp and one pixel wide the pixel data is
// just 64 MB. Cases with two faults pin the order of the checks.
TEST(CDibRead, CraftedFiles) {
    // In the order of the reader's checks; the first failing check gives the text.
    const CraftedFile cases[] = {
        {.name = "empty", .file = {.cutTo = 0}, .text = "Can not read image header", .after = After::kept},
        {.name = "13 bytes",
         .file = {.cutTo = 13},
         .text = "Can not read image header",
         .after = After::kept},
        {.name = "type BA",
         .file = {.type = 0x4142},
         .text = "File is not an .BMP bitmap",
         .after = After::kept},
        {.name = "type MB",
         .file = {.type = 0x424D},
         .text = "File is not an .BMP bitmap",
         .after = After::kept},
        {.name = "type checked before the info header is read",
         .file = {.type = 0, .cutTo = 20},
         .text = "File is not an .BMP bitmap",
         .after = After::kept},
        {.name = "file header only",
         .file = {.cutTo = 14},
         .text = "Can not read bitmap info header",
         .after = After::kept},
        {.name = "info header one byte short",
         .file = {.cutTo = 53},
         .text = "Can not read bitmap info header",
         .after = After::kept},
        {.name = "core header",
         .file = {.headerSize = 12},
         .text = "Can not read CORE bitmaps",
         .after = After::kept},
        {.name = "v4 header",
         .file = {.headerSize = 108},
         .text = "Can not read CORE bitmaps",
         .after = After::kept},
        {.name = "v5 header",
         .file = {.headerSize = 124},
         .text = "Can not read CORE bitmaps",
         .after = After::kept},
        {.name = "header size checked before compression",
         .file = {.headerSize = 12, .compression = 1},
         .text = "Can not read CORE bitmaps",
         .after = After::kept},
        {.name = "RLE8",
         .file = {.compression = 1},
         .text = "Can not read compressed .BMPs",
         .after = After::kept},
        {.name = "RLE4",
         .file = {.bitCount = 4, .compression = 2},
         .text = "Can not read compressed .BMPs",
         .after = After::kept},
        {.name = "bit fields",
         .file = {.bitCount = 16, .compression = 3},
         .text = "Can not read compressed .BMPs",
         .after = After::kept},
        {.name = "negative width",
         .file = {.width = -5},
         .text = "negative width (-5 pixels)",
         .match = Match::fragment,
         .after = After::kept},
        {.name = "top-down",
         .file = {.height = -2},
         .text = "top-down bitmaps (the height is -2 pixels)",
         .match = Match::fragment,
         .after = After::kept},
        {.name = "most negative height",
         .file = {.height = -2147483647 - 1, .pixelBytes = 0},
         .text = "top-down",
         .match = Match::fragment,
         .after = After::kept},
        {.name = "a line of 8 GiB",
         .file = {.width = 0x7FFFFFFF, .height = 1, .bitCount = 32, .pixelBytes = 16},
         .text = "2147483647 pixels wide at 32 bits per pixel: a scan line would exceed 256 MB",
         .match = Match::fragment,
         .after = After::kept},
        {.name = "16 GiB of pixels",
         .file = {.width = 65536, .height = 65536, .bitCount = 32, .pixelBytes = 16},
         .text = "65536 x 65536 pixels at 32 bits per pixel",
         .match = Match::fragment,
         .after = After::kept},
        {.name = "a huge true-colour picture with a short table",
         .file = {.width = 65536, .height = 65536, .bitCount = 24, .clrUsed = 2, .pixelBytes = 16},
         .text = "65536 x 65536 pixels at 24 bits per pixel: its pixel data would exceed 2 GB",
         .match = Match::fragment,
         .after = After::kept},
        {.name = "pixels that fit, with a colour table that takes them past 2 GB",
         .file = {.width = 16384, .height = 32767, .bitCount = 32, .clrUsed = 16384, .pixelBytes = 16},
         .text = "with 16384 colors: its pixel data and color table would exceed 2 GB",
         .match = Match::fragment,
         .after = After::kept},
        {.name = "more rows than a row table may hold",
         .file = {.width = 1, .height = (1 << 24) + 1, .bitCount = 1, .pixelBytes = 16},
         .text = "16777217 rows",
         .match = Match::fragment,
         .after = After::kept},
        {.name = "no pixels in 2^31 - 1 rows",
         .file = {.width = 0, .height = 0x7FFFFFFF, .pixelBytes = 0},
         .text = "2147483647 rows",
         .match = Match::fragment,
         .after = After::kept},
        {.name = "storage that cannot be had",
         .file = {},
         .text = "Out of memory",
         .after = After::emptied,
         .storage = Storage::emptyHanded},
        {.name = "colour table one byte short",
         .file = {.cutTo = 54 + 1023},
         .text = "Can not read image palette",
         .after = After::emptied},
        {.name = "500 million colours in a tiny file",
         .file = {.width = 1, .height = 1, .bitCount = 1, .clrUsed = 500000000, .colorEntries = 2},
         .text = "Can not read image palette",
         .after = After::emptied},
        {.name = "true colour stating 2^32 - 1 colours",
         .file = {.bitCount = 24, .clrUsed = 0xFFFFFFFF, .colorEntries = 3},
         .text = "Can not read image palette",
         .after = After::emptied},
        {.name = "300 colours stated, 256 there, no pixels",
         .file = {.clrUsed = 300, .colorEntries = 256, .gap = 0, .pixelBytes = 0},
         .text = "Can not read image palette",
         .after = After::emptied},
        // Seeking a file past its end succeeds here, so a pixel offset beyond the end reads as a
        // file whose pixels are all missing.
        {.name = "pixel offset past the end",
         .file = {.offBits = 5000},
         .text = kTruncated,
         .after = After::truncated},
        {.name = "largest pixel offset",
         .file = {.offBits = 0xFFFFFFFF},
         .text = kTruncated,
         .after = After::truncated},
        {.name = "pixels one byte short",
         .file = {.width = 7, .height = 5, .bitCount = 24, .pixelBytes = 7 * 3 * 5 + 4},
         .text = kTruncated,
         .after = After::truncated},
        {.name = "no pixels",
         .file = {.bitCount = 4, .pixelBytes = 0},
         .text = kTruncated,
         .after = After::truncated},
        {.name = "8 bpp with the gap", .file = {}},
        {.name = "8 bpp without the gap", .file = {.gap = 0}},
        {.name = "pixels past a wider gap", .file = {.width = 5, .bitCount = 24, .gap = 10}},
        {.name = "8 bpp stating 16 colours", .file = {.width = 9, .height = 3, .clrUsed = 16}},
        {.name = "1 bpp with one colour", .file = {.width = 33, .height = 3, .bitCount = 1, .clrUsed = 1}},
        {.name = "16 bpp with a table of 5", .file = {.width = 3, .bitCount = 16, .clrUsed = 5}},
        {.name = "fields that are ignored",
         .file = {.fileSize = 1,
                  .planes = 7,
                  .sizeImage = 12345,
                  .xPelsPerMeter = 3780,
                  .yPelsPerMeter = -1,
                  .clrImportant = 77}},
        {.name = "zero width", .file = {.width = 0, .height = 3}},
        {.name = "bytes after the pixels", .file = {.width = 3, .bitCount = 32, .pixelBytes = 500}},
        {.name = "a file that does not exist",
         .file = {},
         .text = "was not found",
         .match = Match::fragment,
         .after = After::emptied,
         .missing = true},
    };

    ScratchFolder folder;
    for (const CraftedFile& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.file.Bytes();
        // The same file is overwritten by each case. The missing one uses a name that is never
        // written in this folder.
        const std::string path = c.missing ? folder.Path("missing.bmp") : folder.Write("crafted.bmp", bytes);

        std::unique_ptr<CPackedDib> dib = MakeDib(c.storage);
        MakePicture(*dib);
        // Handle and memory use are noted after the old picture is made and before Read, so that
        // the check below counts what Read itself costs.
        const HGLOBAL held = dib->GetHandle();
        const long long resident = ResidentBytes();
        CString errorText;
        const BOOL ok = dib->Read(path.c_str(), errorText);
        // Memory must follow the bytes present, not the numbers stated: 500 million colours would
        // take 2000000000 bytes, against a bound of 64 MiB.
        EXPECT_LT(ResidentBytes() - resident, 64LL << 20) << "a small file costs little memory";

        if (c.match == Match::exact)
            EXPECT_STREQ(errorText, c.text);
        else
            EXPECT_NE(std::string(errorText).find(c.text), std::string::npos) << errorText.GetString();
        switch (c.after) {
        case After::kept:
            EXPECT_FALSE(ok);
            EXPECT_TRUE(HoldsPicture(*dib, held));
            break;
        case After::emptied:
            EXPECT_FALSE(ok);
            // Emptied means all of it: no header, no row table, and the old block freed, so that
            // its handle no longer has a size.
            EXPECT_FALSE(dib->IsValid());
            EXPECT_EQ(dib->m_pHeader, nullptr);
            EXPECT_EQ(dib->m_rows.GetSize(), 0);
            EXPECT_EQ(GlobalSize(held), 0u) << "the old picture was released";
            break;
        case After::picture:
        // Both outcomes return TRUE and differ in the text checked above. ExpectHoldsFile covers
        // both, since it fills missing pixels with zeros itself.
        case After::truncated:
            EXPECT_TRUE(ok);
            ExpectHoldsFile(*dib, bytes);
            break;
        }
    }
}

TEST(CDibRead, TinyFileClaimingAHugePictureTouchesNoMemory) {
    ScratchFolder folder;
    // 16384 x 16384 pixels of 4 bytes are 2^30 bytes, of which the file brings 100. This is within
    // the 2 GB limit, so Read has to accept it.
    const BmpBuilder file{.width = 16384, .height = 16384, .bitCount = 32, .pixelBytes = 100};
    const std::string path = folder.Write("huge.bmp", file.Bytes());
    CPackedDib dib;
    const long long resident = ResidentBytes();
    CString errorText;
    ASSERT_TRUE(dib.Read(path.c_str(), errorText));
    EXPECT_STREQ(errorText, kTruncated);
    // The full size is allocated: the 40-byte header, no table, and 1 GiB of pixels.
    EXPECT_EQ(GlobalSize(dib.GetHandle()), 40u + (1u << 30));
    // Pages that nobody writes to take no real memory. Clearing the block by hand would touch the
    // whole GiB and break this bound.
    EXPECT_LT(ResidentBytes() - resident, 64LL << 20) << "the storage is never cleared by hand";
    // The last byte of a line of 65536 bytes, far beyond the 100 bytes that were read, must be
    // zero without having been written. It is looked at after the measurement.
    EXPECT_EQ(dib.m_rows[16383][65535], 0);
}

// A pipe whose writer stays silent, or a device, is refused before a byte is read: the read never
// waits on another program (a wait that did would end by the alarm).
TEST(CDibRead, PipesAndDevicesAreRefusedAtOnce) {
    ScratchFolder folder;
    const std::string pipe = folder.Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // This process holds the pipe open for writing and writes nothing.
    const int writer = open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // Unless handled, SIGALRM ends the process, so a read that hangs stops the run after 20
    // seconds instead of blocking it for good.
    alarm(20);
    // The two would fail in different ways: the silent pipe never delivers a byte, and /dev/zero
    // never comes to an end.
    for (const std::string& path : {pipe, std::string("/dev/zero")}) {
        CPackedDib dib;
        CString errorText;
        EXPECT_FALSE(dib.Read(path.c_str(), errorText)) << path;
        EXPECT_STREQ(errorText, "Can not read pipes or devices, only files");
        EXPECT_FALSE(dib.IsValid());
    }
    // Cancels the pending alarm, which would otherwise strike in a later test.
    alarm(0);
    close(writer);
}

TEST(CDibSaveRead, RoundTripsEveryDepthAtOddWidths) {
    struct Case {
        int width, height, bitCount, colors;
    };
    // Most widths leave alignment bytes at the end of a line: 13 pixels at 1 bpp need 2 bytes of
    // 4, and 5 pixels at 8 bpp need 5 of 8. The colour counts include short tables and tables on
    // true-colour pictures.
    const Case cases[] = {
        {1, 1, 1, 1},  {13, 5, 1, 2}, {7, 3, 4, 3},  {9, 4, 4, 0},  {5, 3, 8, 200}, {33, 2, 8, 255},
        {3, 7, 16, 0}, {5, 2, 16, 5}, {7, 3, 24, 0}, {3, 3, 24, 3}, {5, 4, 32, 0},  {1, 1, 32, 1},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bitCount << " bpp, "
                                        << c.colors << " colours");
        CPackedDib dib;
        dib.Create(c.width, c.height, c.bitCount, c.colors);
        // Taken from the DIB and not from the case, as 0 stands for a full table up to 8 bpp: the
        // 9 x 4 picture at 4 bpp gets 16 colours.
        const int n = dib.GetNumColors();
        CRgbQuadArray colors;
        colors.SetSize(n);
        // The products wrap at 256, so i = 24 gives 264 - 256 = 8 for red. The reserved byte
        // alternates between 0 and 1, to show that it survives the trip as well.
        for (int i = 0; i < n; ++i)
            colors[i] = RGBQUAD{static_cast<BYTE>(i * 3), static_cast<BYTE>(255 - i),
                                static_cast<BYTE>(i * 11), static_cast<BYTE>(i & 1)};
        dib.SetColorTable(0, n, colors);
        const size_t imageSize = dib.m_pHeader->biSizeImage;
        for (size_t i = 0; i < imageSize; ++i)
            dib.m_pBits[i] =
                static_cast<BYTE>(i * 37 + 5); // alignment bytes too: they are written as they lie

        CString errorText;
        const std::string path = folder.Path("round.bmp");
        ASSERT_TRUE(dib.Save(path.c_str(), errorText));
        EXPECT_TRUE(errorText.IsEmpty());

        CPackedDib back;
        ASSERT_TRUE(back.Read(path.c_str(), errorText));
        EXPECT_TRUE(errorText.IsEmpty()) << errorText.GetString();
        // Read makes its header afresh, so equal bytes mean that nothing in the saved one is lost
        // or altered on the way.
        EXPECT_TRUE(Range(back.m_pHeader, 40) == Range(dib.m_pHeader, 40)) << "header";
        EXPECT_EQ(back.GetNumColors(), n);
        EXPECT_TRUE(Range(back.m_pColors, 4 * static_cast<size_t>(n)) ==
                    Range(dib.m_pColors, 4 * static_cast<size_t>(n)));
        EXPECT_TRUE(Range(back.m_pBits, imageSize) == Range(dib.m_pBits, imageSize));

        // A second name keeps the first file for the comparison. Equal files show that Save adds
        // nothing that differs from one call to the next.
        const std::string again = folder.Path("again.bmp");
        ASSERT_TRUE(back.Save(again.c_str(), errorText));
        EXPECT_TRUE(ReadBytes(again) == ReadBytes(path)) << "saved again, the file is the same";
    }
}

TEST(CDibSave, WritesTheFileHeaderInfoHeaderTableGapAndPixels) {
    struct Case {
        int width, height, bitCount, colors;
        size_t fileSize;
        DWORD offBits;
    };
    // The pixels start at 14 + 40 + table + 2. For 3 x 2 at 4 bpp with 3 colours that is 56 + 12 =
    // 68; a line of 12 bits takes 4 bytes, so two lines end the file at 76. The 0 x 0 picture has
    // its two colours and no pixels: 56 + 8 = 64 for both numbers.
    const Case cases[] = {
        {1, 1, 24, 0, 60, 56}, {2, 2, 8, 0, 1088, 1080}, {3, 2, 4, 3, 76, 68},
        {2, 1, 24, 4, 80, 72}, {0, 0, 1, 0, 64, 64},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bitCount << " bpp");
        CPackedDib dib;
        dib.Create(c.width, c.height, c.bitCount, c.colors);
        // At most 8 bytes are filled, from 0x80 up, so no pixel byte can be taken for the zeros of
        // the gap.
        for (DWORD i = 0; i < dib.m_pHeader->biSizeImage; ++i)
            dib.m_pBits[i] = static_cast<BYTE>(0x80 + i);
        CString errorText;
        const std::string path = folder.Path("exact.bmp");
        ASSERT_TRUE(dib.Save(path.c_str(), errorText));

        const std::string bytes = ReadBytes(path);
        // Stops the case on a wrong size, before the fixed offsets below are read.
        ASSERT_EQ(bytes.size(), c.fileSize);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(Dword(bytes, 2), c.fileSize) << "bfSize";
        EXPECT_EQ(Word(bytes, 6), 0);
        EXPECT_EQ(Word(bytes, 8), 0);
        EXPECT_EQ(Dword(bytes, 10), c.offBits) << "bfOffBits";
        EXPECT_TRUE(bytes.substr(14, 40) == Range(dib.m_pHeader, 40)) << "the DIB's own header";
        EXPECT_EQ(Dword(bytes, 14), 40u);
        const size_t tableSize = 4 * static_cast<size_t>(dib.GetNumColors());
        EXPECT_EQ(c.offBits, 56 + tableSize);
        EXPECT_TRUE(bytes.substr(54, tableSize) == Range(dib.m_pColors, tableSize)) << "colour table";
        EXPECT_EQ(bytes.substr(54 + tableSize, 2), std::string(2, '\0')) << "the gap";
        // Taken up to the end of the file, so anything written after the pixels would show too.
        EXPECT_TRUE(bytes.substr(c.offBits) == Range(dib.m_pBits, dib.m_pHeader->biSizeImage)) << "pixels";
    }
}

TEST(CDibSave, FailureReturnsTheTextAndChangesNothing) {
    ScratchFolder folder;
    const std::string old = folder.Write("old.bmp", std::string(3000, 'o'));
    // A folder under the target's name, which cannot be replaced by a file.
    ASSERT_EQ(mkdir(folder.Path("folder.bmp").c_str(), 0755), 0);
    struct Case {
        const char* name;
        std::string path;
        const char* fragment;
        rlim_t fileSizeLimit; // 0: none
    };
    // The third case writes over an existing file of 3000 bytes. The picture has 50 lines of 152
    // bytes, 7600 in all, so a limit of 1000 is reached in the middle of writing.
    const Case cases[] = {
        {"a folder that does not exist", folder.Path("no-such-folder/new.bmp"), "no-such-folder/new.bmp", 0},
        {"a folder in place of the file", folder.Path("folder.bmp"), "folder.bmp", 0},
        {"the file-size limit is reached while writing", old, "the file would exceed the size limit", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPackedDib dib;
        dib.Create(50, 50, 24, 0);
        for (DWORD i = 0; i < dib.m_pHeader->biSizeImage; ++i)
            dib.m_pBits[i] = static_cast<BYTE>(i);
        const HGLOBAL handle = dib.GetHandle();
        const std::string header = Range(dib.m_pHeader, 40);

        CString errorText;
        BOOL ok;
        if (c.fileSizeLimit != 0) {
            // The limit has a block of its own, so that the object is gone before the checks below
            // and the next case.
            FileSizeLimit limit(c.fileSizeLimit);
            ok = dib.Save(c.path.c_str(), errorText);
        } else {
            ok = dib.Save(c.path.c_str(), errorText);
        }
        EXPECT_FALSE(ok);
        EXPECT_NE(std::string(errorText).find(c.fragment), std::string::npos) << errorText.GetString();
        // The text stays within 255 characters even when it contains a path.
        EXPECT_LE(errorText.GetLength(), 255);
        EXPECT_EQ(dib.GetHandle(), handle);
        EXPECT_TRUE(Range(dib.m_pHeader, 40) == header);
        // 7499 lies inside the 7600 pixel bytes, and its value is 7499 - 29 * 256 = 75.
        EXPECT_EQ(dib.m_pBits[7499], static_cast<BYTE>(7499));
        // The exact list shows both a half-written target and a leftover temporary file.
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"folder.bmp", "old.bmp"}))
            << "no file left behind";
        // The old content must be whole after the limit was hit, so Save may not empty or
        // overwrite an existing file before the new one is complete.
        EXPECT_TRUE(ReadBytes(old) == std::string(3000, 'o'));
    }
}
