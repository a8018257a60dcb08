// Draws the toolbar glyphs (res/toolbar.bmp) and the two icons (res/pixmora.ico, res/document.ico)
// from the pixel maps below. Each character is one pixel in a colour of the 16-colour default table:
//
//   K black        r dark red     g dark green   y dark yellow  b dark blue    m dark magenta
//   c dark cyan    . light grey   x grey         R red          G green        Y yellow
//   B blue         M magenta      C cyan         W white        (space) transparent, icons only
//
// Rows run top to bottom, as they are seen.
#include "decoder/bmp_sizes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace {

// Size of one toolbar cell. A glyph map with another row length fails in FromMap, and one with
// another row count fails in WriteToolBar.
constexpr int kGlyphWidth = 16;
constexpr int kGlyphHeight = 15;
// The position of a letter is the colour index of its pixel, so this string must stay in the order
// of kDefaultColors. For example, 'x' stands at position 8 and selects {128, 128, 128}.
constexpr const char kColorLetters[] = "Krgybmc.xRGYBMCW";
// Stored as red, green, blue. Dib turns the order round when it writes the table.
constexpr unsigned char kDefaultColors[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// The maps keep one row to a line.
// clang-format off

// New: a blank white page.
constexpr const char* kNewGlyph[] = {
    "................",
    "...KKKKKKK......",
    "...KWWWWWKK.....",
    "...KWWWWWKWK....",
    "...KWWWWWKKKK...",
    "...KWWWWWWWWK...",
    "...KWWWWWWWWK...",
    "...KWWWWWWWWK...",
    "...KWWWWWWWWK...",
    "...KWWWWWWWWK...",
    "...KWWWWWWWWK...",
    "...KWWWWWWWWK...",
    "...KWWWWWWWWK...",
    "...KKKKKKKKKK...",
    "................",
};

// Open: an open yellow folder with an arrow.
constexpr const char* kOpenGlyph[] = {
    "................",
    ".........KKK....",
    "........K...K.K.",
    ".............KK.",
    ".KKK........KKK.",
    "KYWYKKKKKKK.....",
    "KWYWYWYWYWK.....",
    "KYWYWYWYWYK.....",
    "KWYWYWKKKKKKKKKK",
    "KYWYWKyyyyyyyyyK",
    "KWYWKyyyyyyyyyK.",
    "KYWKyyyyyyyyyK..",
    "KWKyyyyyyyyyK...",
    "KKKKKKKKKKKK....",
    "................",
};

// Save: a floppy disk.
constexpr const char* kSaveGlyph[] = {
    "................",
    ".KKKKKKKKKKKKK..",
    ".KbKWWWWWWWKbK..",
    ".KbKWWWWWWWKbK..",
    ".KbKWWWWWWWKbK..",
    ".KbKWWWWWWWKbK..",
    ".KbbKKKKKKKbbK..",
    ".KbbbbbbbbbbbK..",
    ".KbbKKKKKKKbbK..",
    ".KbbKxxKWWKbbK..",
    ".KbbKxxKWWKbbK..",
    ".KbbKxxKWWKbbK..",
    "..KKKKKKKKKKKK..",
    "................",
    "................",
};

// Cut: scissors.
constexpr const char* kCutGlyph[] = {
    "................",
    "....K.....K.....",
    "....K.....K.....",
    "....K.....K.....",
    "....KK...KK.....",
    ".....K...K......",
    ".....KK.KK......",
    "......KKK.......",
    ".......K........",
    "......bKb.......",
    "....bbb.bbb.....",
    "...b..b.b..b....",
    "...b..b.b..b....",
    "...b..b.b..b....",
    "....bb...bb.....",
};

// Copy: two overlapping pages.
constexpr const char* kCopyGlyph[] = {
    "................",
    "KKKKKK..........",
    "KWWWWKK.........",
    "KWKKWKWK........",
    "KWWWWWKKKKKK....",
    "KWKKKKKWWWWKK...",
    "KWWWWWKWKKWKWK..",
    "KWKKKKKWWWWKKKK.",
    "KWWWWWKWKKKKKWK.",
    "KKKKKKKWWWWWWWK.",
    "......KWKKKKKWK.",
    "......KWWWWWWWK.",
    "......KWKKKKKWK.",
    "......KWWWWWWWK.",
    "......KKKKKKKKK.",
};

// Paste: a clipboard with a page.
constexpr const char* kPasteGlyph[] = {
    "................",
    "....KKKK........",
    ".KKKKYYKKKK.....",
    "KyyKKKKKKyyK....",
    "KyyyyyyyyyyK....",
    "KyyyyKKKKKKKKK..",
    "KyyyyKWWWWWWWKK.",
    "KyyyyKWKKKKWWKWK",
    "KyyyyKWWWWWWWKKK",
    "KyyyyKWKKKKKKKWK",
    "KyyyyKWWWWWWWWWK",
    "KyyyyKWKKKKKKKWK",
    "KyyyyKWWWWWWWWWK",
    ".KKKKKWWWWWWWWWK",
    ".....KKKKKKKKKKK",
};

// Info: the word Info in black letters.
constexpr const char* kInfoGlyph[] = {
    "................",
    "................",
    "................",
    ".K.......KK.....",
    ".K......K.......",
    ".K......K.......",
    ".K.KKK..KKK..KK.",
    ".K.K..K.K...K..K",
    ".K.K..K.K...K..K",
    ".K.K..K.K...K..K",
    ".K.K..K.K...K..K",
    ".K.K..K.K....KK.",
    "................",
    "................",
    "................",
};

// Print: a printer.
constexpr const char* kPrintGlyph[] = {
    "................",
    "....KKKKKKKK....",
    "....KWWWWWWK....",
    "....KWKKKKWK....",
    "....KWWWWWWK....",
    "..KKKKKKKKKKKK..",
    ".KWWWWWWWWWWWWK.",
    ".KxxxxxxxxxxGxK.",
    ".KxxxxxxxxxxxxK.",
    ".KKKKKKKKKKKKKK.",
    "..KWWWWWWWWWWK..",
    "..KWKKKKKKKKWK..",
    "..KWWWWWWWWWWK..",
    "..KKKKKKKKKKKK..",
    "................",
};

// About: a yellow question mark.
constexpr const char* kAboutGlyph[] = {
    "................",
    ".....KKKKK......",
    "....KYYYYYK.....",
    "...KYYKKKYYK....",
    "...KYYK.KYYK....",
    "....KK..KYYK....",
    ".......KYYK.....",
    "......KYYK......",
    "......KYYK......",
    ".......KK.......",
    "......KYYK......",
    "......KYYK......",
    ".......KK.......",
    "................",
    "................",
};

// The main icon: a framed photograph of hills under a sun, in black, grey and light grey.
constexpr const char* kMainIcon32[] = {
    "                                ",
    "                                ",
    "                                ",
    " KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK ",
    " KxxxxxxxxxxxxxxxxxxxxxxxxxxxxK ",
    " KxxxxxxxxxxxxxxxxxxxxxxxxxxxxK ",
    " KxxKKKKKKKKKKKKKKKKKKKKKKKKxxK ",
    " KxxK......................KxxK ",
    " KxxK......................KxxK ",
    " KxxK................xx....KxxK ",
    " KxxK...............xxxx...KxxK ",
    " KxxK..............xxxxxx..KxxK ",
    " KxxK..............xxxxxx..KxxK ",
    " KxxK.....xxx.......xxxx...KxxK ",
    " KxxK....xxxxx.......xx....KxxK ",
    " KxxK...xxxxxxx............KxxK ",
    " KxxK..xxxxxxxxx...........KxxK ",
    " KxxK.xxxxxxxxxxx..KKK.....KxxK ",
    " KxxKxxxxxxxxxxxxKKKKKKK...KxxK ",
    " KxxKxxxxxxxxxxxKKKKKKKKK..KxxK ",
    " KxxKxxxxxxxxxKKKKKKKKKKKKKKxxK ",
    " KxxKxxxxxxxKKKKKKKKKKKKKKKKxxK ",
    " KxxKKKKKKKKKKKKKKKKKKKKKKKKxxK ",
    " KxxKKxKKxKKxKKxKKxKKxKKxKKKxxK ",
    " KxxKKKKKKKKKKKKKKKKKKKKKKKKxxK ",
    " KxxKKKKKKKKKKKKKKKKKKKKKKKKxxK ",
    " KxxxxxxxxxxxxxxxxxxxxxxxxxxxxK ",
    " KxxxxxxxxxxxxxxxxxxxxxxxxxxxxK ",
    " KKKKKKKKKKKKKKKKKKKKKKKKKKKKKK ",
    "                                ",
    "                                ",
    "                                ",
};

// The document icon: a white page with a turned-down corner, grey rules and DOC1 in red.
constexpr const char* kDocumentIcon32[] = {
    "                                ",
    "    KKKKKKKKKKKKKKKKKK          ",
    "    KWWWWWWWWWWWWWWWWKK         ",
    "    KWWWWWWWWWWWWWWWWKxK        ",
    "    KWWWWWWWWWWWWWWWWKxxK       ",
    "    KWWWWWWWWWWWWWWWWKxxxK      ",
    "    KWWWWWWWWWWWWWWWWKxxxxK     ",
    "    KWWWWWWWWWWWWWWWWKKKKKKK    ",
    "    KWWxxxxxxxxxxxxxWWWWWWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWRRRWWWRRWWWRRRWWRWWWWK    ",
    "    KWRWWRWRWWRWRWWWWRRWWWWK    ",
    "    KWRWWRWRWWRWRWWWWWRWWWWK    ",
    "    KWRWWRWRWWRWRWWWWWRWWWWK    ",
    "    KWRRRWWWRRWWWRRRWRRRWWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWxxxxxxxxxxxxxxxxxxWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWxxxxxxxxxxxxxxxxxxWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWxxxxxxxxxxxxxxxxxxWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWxxxxxxxxxxxxxxxxxxWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KWWWWWWWWWWWWWWWWWWWWWWK    ",
    "    KKKKKKKKKKKKKKKKKKKKKKKK    ",
    "                                ",
};

// Its small image, with DOC.
constexpr const char* kDocumentIcon16[] = {
    "KKKKKKKKKKK     ",
    "KWWWWWWWWWKK    ",
    "KWWWWWWWWWKxK   ",
    "KWWWWWWWWWKxxK  ",
    "KWxxxxxxxWKKKKK ",
    "KWWWWWWWWWWWWWK ",
    "KWRRWWWRWWWRRWK ",
    "KWRWRWRWRWRWWWK ",
    "KWRWRWRWRWRWWWK ",
    "KWRWRWRWRWRWWWK ",
    "KWRRWWWRWWWRRWK ",
    "KWWWWWWWWWWWWWK ",
    "KWxxxxxxxxxxxWK ",
    "KWWWWWWWWWWWWWK ",
    "KWxxxxxxxxxxxWK ",
    "KKKKKKKKKKKKKKK ",
};
// clang-format on

// A picture of colour indices with a transparency mask, rows top to bottom.
struct Picture {
    // Zero after a failed FromMap, which is how WriteIcon recognises the failure.
    int width = 0;
    int height = 0;
    // One entry per pixel, with pixel (x, y) at y * width + x. Values stay within 0 to 15, since
    // Dib packs each into four bits without masking it.
    std::vector<int> index;
    // Runs parallel to index and is read only when Dib writes a mask.
    std::vector<bool> transparent;
};

// Reads a pixel map, or reports the first character or row that does not fit and gives an empty
// picture.
Picture FromMap(std::span<const char* const> rows, int width, bool allowTransparent, const char* name) {
    // The height is simply the number of rows given. Whether that number is acceptable is left to
    // the callers.
    Picture picture{width, static_cast<int>(rows.size()), {}, {}};
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // Checking the length first keeps the reads below inside the string and guarantees that a
        // finished picture holds exactly width * height entries.
        if (static_cast<int>(std::strlen(rows[y])) != width) {
            std::fprintf(stderr, "%s: row %zu is not %d pixels wide\n", name, y, width);
            return {};
        }
        for (int x = 0; x < width; ++x) {
            const char c = rows[y][x];
            // Where transparency is not allowed, a space falls through to the letter lookup, is
            // not found there and is reported like any other unknown character.
            if (c == ' ' && allowTransparent) {
                // A transparent pixel also gets colour 0, black. Icons are drawn by masking the
                // screen and then combining the colours with XOR, so any other colour would tint
                // or invert the background.
                picture.index.push_back(0);
                picture.transparent.push_back(true);
                continue;
            }
            // strchr also matches the terminator when asked for a null character, which would give
            // index 16, one past the colour table.
            const char* found = c != '\0' ? std::strchr(kColorLetters, c) : nullptr;
            if (found == nullptr) {
                std::fprintf(stderr, "%s: row %zu has '%c', which is no colour\n", name, y, c);
                return {};
            }
            // The distance from the start of the string is the index: 'W' gives 15, white.
            picture.index.push_back(static_cast<int>(found - kColorLetters));
            picture.transparent.push_back(false);
        }
    }
    return picture;
}

// Collects a whole file in memory, in the order of the calls, with multi-byte values low byte
// first as the bitmap and icon formats want them. Nothing reaches the disk until Save, so sizes
// and offsets must be worked out before the data they describe is appended.
class Writer {
public:
    void U8(unsigned value) { m_bytes.push_back(static_cast<char>(value & 0xFF)); }
    // The low byte goes first, so 0x4D42 becomes the bytes 42 4D. U8 drops the higher bits, which
    // is why the value needs no mask here.
    void U16(unsigned value) {
        U8(value);
        U8(value >> 8);
    }
    void U32(std::uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    std::size_t Size() const { return m_bytes.size(); }

    // A 40-byte header, the default colours, the 4-bit pixels bottom-up and, for icons, the mask.
    void Dib(const Picture& picture, bool withMask) {
        // The sizes come from the same helpers that WriteToolBar and WriteIcon use for their
        // headers, so the stated sizes agree with the bytes written below.
        const std::uint32_t bitsSize = BitsSize(picture);
        const std::uint32_t maskSize = withMask ? MaskSize(picture) : 0;
        U32(40);
        U32(static_cast<std::uint32_t>(picture.width));
        // An icon's header counts the colour rows and the mask rows together, so a 32-row image
        // states 64. The loops below still run over the real height.
        U32(static_cast<std::uint32_t>(withMask ? picture.height * 2 : picture.height));
        U16(1);
        U16(4);
        // Zero means uncompressed pixels.
        U32(0);
        U32(bitsSize + maskSize);
        U32(0);
        U32(0);
        // Zero colours used means the full table for the depth, which at 4 bits is the 16 entries
        // written next.
        U32(0);
        U32(0);
        for (const auto& color : kDefaultColors) {
            // Table entries are blue, green, red and a zero byte, the reverse of the order in
            // kDefaultColors.
            U8(color[2]);
            U8(color[1]);
            U8(color[0]);
            U8(0);
        }
        const int stride = Stride(picture.width, 4);
        // A positive height in the header means that the bottom row comes first, while the picture
        // keeps its top row first.
        for (int y = picture.height - 1; y >= 0; --y) {
            // The line starts at zero because the pixels are merged in with OR, and so that any
            // padding at its end is zero too.
            std::vector<unsigned> line(static_cast<std::size_t>(stride), 0);
            for (int x = 0; x < picture.width; ++x) {
                const unsigned value = static_cast<unsigned>(picture.index[y * picture.width + x]);
                // Two pixels share a byte, the left one in the high half. Indices 15 and 0 side by
                // side give 0xF0, and pixel 5 goes into the low half of byte 2.
                line[x / 2] |= x % 2 == 0 ? value << 4 : value;
            }
            for (unsigned byte : line)
                U8(byte);
        }
        // The toolbar bitmap ends with its colour rows; only icons go on to the mask.
        if (!withMask)
            return;
        // Mask rows hold one bit per pixel and are padded to a multiple of four bytes, so a
        // 16-pixel row takes four bytes although two would hold its bits.
        const int maskStride = Stride(picture.width, 1);
        for (int y = picture.height - 1; y >= 0; --y) {
            std::vector<unsigned> line(static_cast<std::size_t>(maskStride), 0);
            for (int x = 0; x < picture.width; ++x) {
                // A set bit means transparent, and the leftmost pixel is the highest bit. Pixel 10
                // sets 0x80 >> 2, which is 0x20, in byte 1.
                if (picture.transparent[y * picture.width + x])
                    line[x / 8] |= 0x80u >> (x % 8);
            }
            for (unsigned byte : line)
                U8(byte);
        }
    }

    static int Stride(int width, int bitCount) {
        return static_cast<int>(bmpdecode::RowStride(width, bitCount));
    }
    // Counts the padded rows of 4-bit pixels: a 32 by 32 picture takes 16 * 32 = 512 bytes.
    static std::uint32_t BitsSize(const Picture& p) {
        return static_cast<std::uint32_t>(Stride(p.width, 4) * p.height);
    }
    // Counts the padded mask rows: a 32 by 32 picture takes 4 * 32 = 128 bytes.
    static std::uint32_t MaskSize(const Picture& p) {
        return static_cast<std::uint32_t>(Stride(p.width, 1) * p.height);
    }

    bool Save(const std::string& path) const {
        // Binary mode stops Windows from expanding a 0x0A byte into two. The folder must already
        // exist, since opening a file does not create it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
        // Closing before the test flushes the buffer, so a failure that shows up only then is
        // caught as well. A failed open also ends up in the test below.
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        return true;
    }

private:
    std::vector<char> m_bytes;
};

// Where the pixels start in a .bmp file: file header, info header and 16 colour entries of four
// bytes, 118 bytes in all. It must match what Dib writes before the pixels.
constexpr std::uint32_t kBitmapOffset = 14 + 40 + 16 * 4;

bool WriteToolBar(const std::string& path) {
    // The order here is the order of the images in the strip, from left to right. The count of 9
    // is repeated in the strip width and in the loop below.
    const std::span<const char* const> glyphs[] = {kNewGlyph,  kOpenGlyph,  kSaveGlyph,
                                                   kCutGlyph,  kCopyGlyph,  kPasteGlyph,
                                                   kInfoGlyph, kPrintGlyph, kAboutGlyph};
    Picture strip{kGlyphWidth * 9, kGlyphHeight, {}, {}};
    // The strip is filled to its full size first because the glyphs are copied in by position, one
    // after the other, and not row by row across the strip.
    strip.index.assign(static_cast<std::size_t>(strip.width * strip.height), 0);
    strip.transparent.assign(strip.index.size(), false);
    for (int g = 0; g < 9; ++g) {
        const Picture glyph = FromMap(glyphs[g], kGlyphWidth, false, "toolbar glyph");
        // This also catches a map that FromMap rejected, since the empty picture has height 0.
        // Past this point the glyph is known to hold all the pixels copied below.
        if (glyph.height != kGlyphHeight) {
            std::fprintf(stderr, "toolbar glyph %d: expected %d rows\n", g + 1, kGlyphHeight);
            return false;
        }
        for (int y = 0; y < kGlyphHeight; ++y) {
            // Each glyph is shifted right by its number times 16, so pixel 5 of the third glyph (g
            // = 2) lands in column 37.
            for (int x = 0; x < kGlyphWidth; ++x)
                strip.index[y * strip.width + g * kGlyphWidth + x] = glyph.index[y * kGlyphWidth + x];
        }
    }
    Writer file;
    // Written low byte first, this gives the letters BM that open a bitmap file.
    file.U16(0x4D42);
    // The size of the whole file: the strip is 144 pixels wide, 72 bytes a row, so 118 + 72 * 15 =
    // 1198.
    file.U32(kBitmapOffset + Writer::BitsSize(strip));
    file.U16(0);
    file.U16(0);
    file.U32(kBitmapOffset);
    file.Dib(strip, false);
    return file.Save(path);
}

bool WriteIcon(const std::string& path, std::span<const std::span<const char* const>> maps,
               const char* name) {
    std::vector<Picture> images;
    for (std::span<const char* const> map : maps) {
        // The row count is passed as the expected width, so only square maps are accepted.
        Picture image = FromMap(map, static_cast<int>(map.size()), true, name);
        // All maps are read before anything is written, so a bad one leaves the existing icon file
        // untouched.
        if (image.width == 0)
            return false;
        images.push_back(std::move(image));
    }
    Writer file;
    // The icon directory begins with a zero word, the type 1 for icons and the number of images.
    file.U16(0);
    file.U16(1);
    file.U16(static_cast<unsigned>(images.size()));
    // Image data starts after the 6-byte directory header and one 16-byte entry per image, so at
    // byte 38 for two images.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const Picture& image : images) {
        // Must equal the bytes that Dib appends with a mask. A 32 by 32 image takes 40 + 64 + 512
        // + 128 = 744, a 16 by 16 one 40 + 64 + 128 + 64 = 296.
        const std::uint32_t size = 40 + 16 * 4 + Writer::BitsSize(image) + Writer::MaskSize(image);
        file.U8(static_cast<unsigned>(image.width));
        // The entry states the real height, unlike the doubled one in the image's own header.
        // Width and height have one byte each here.
        file.U8(static_cast<unsigned>(image.height));
        file.U8(16);
        file.U8(0);
        file.U16(1);
        file.U16(4);
        file.U32(size);
        file.U32(offset);
        // For the document icon the first image starts at 38 and the second at 38 + 744 = 782.
        offset += size;
    }
    // The images must follow in the order of their directory entries, because the offsets were
    // added up in that order.
    for (const Picture& image : images)
        file.Dib(image, true);
    return file.Save(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pixmora-mkresimages FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::span<const char* const> mainIcon[] = {kMainIcon32};
    // Each map becomes one image of the same icon file, the 32-pixel one first.
    const std::span<const char* const> documentIcon[] = {kDocumentIcon32, kDocumentIcon16};
    // The first failure stops the chain, so files written before it stay in the folder and later
    // ones are not attempted.
    const bool ok = WriteToolBar(folder + "/toolbar.bmp") &&
                    WriteIcon(folder + "/pixmora.ico", mainIcon, "main icon") &&
                    WriteIcon(folder + "/document.ico", documentIcon, "document icon");
    // A failed file gives 1, distinct from the 2 for wrong arguments, so a calling build can tell
    // them apart.
    return ok ? 0 : 1;
}
