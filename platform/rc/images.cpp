/*
 * Turns .BMP and .ICO files into Dib and Icon values, accepting only uncompressed pictures of 1, 4
 * or 8 bits per pixel. The two functions at the end load the whole file through ImageFile, check
 * the container's own header, then pass the offset of each bitmap header to the ReadDib they
 * share. Ranges must be checked with Need before bytes are read, because the reader's accessors
 * check nothing. The first fault throws a CompileError at the caller's script location, so no
 * partial result comes back.
 */
#include "platform/rc/images.h"

#include "decoder/bmp_sizes.h"
#include "platform/win32/dib_layout.h"

#include <cstdint>
#include <fstream>

namespace rc {

namespace {

constexpr std::uint64_t kMaxFileSize = 16 * 1024 * 1024;
constexpr std::uint64_t kMaxSide = 4096;

// Little-endian reads that say whether the bytes are there.
class ByteReader {
public:
    explicit ByteReader(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {}

    std::uint64_t Size() const { return m_bytes.size(); }
    // Subtracts instead of adding offset and count, so a huge value cannot wrap round and pass:
    // with 100 bytes, offset 90 and count 20 compare 20 with 10 and fail.
    bool Has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= m_bytes.size() && count <= m_bytes.size() - offset;
    }
    std::uint32_t U8(std::uint64_t offset) const { return m_bytes[offset]; }
    std::uint32_t U16(std::uint64_t offset) const { return U8(offset) | U8(offset + 1) << 8; }
    std::uint32_t U32(std::uint64_t offset) const { return U16(offset) | U16(offset + 2) << 16; }
    std::vector<BYTE> Slice(std::uint64_t offset, std::uint64_t count) const {
        return {m_bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                m_bytes.begin() + static_cast<std::ptrdiff_t>(offset + count)};
    }

private:
    std::vector<BYTE> m_bytes;
};

class ImageFile {
public:
    ImageFile(const std::filesystem::path& path, const SourceLocation& where)
        : m_name(path.filename().string()), m_where(where), m_reader(Load(path)) {}

    [[noreturn]] void Fail(const std::string& message) const {
        throw CompileError(m_where, "expected " + message + " in " + m_name);
    }

    const ByteReader& Reader() const { return m_reader; }

    void Need(std::uint64_t offset, std::uint64_t count, const char* what) const {
        if (!m_reader.Has(offset, count))
            Fail(std::string(what) + " within the file");
    }

    // A DIB header, colour table and pixels at `offset`, within `limit` bytes of it. With a mask,
    // the header's height covers picture and mask, as in icon files, and the mask follows the
    // pixels.
    Dib ReadDib(std::uint64_t offset, std::uint64_t limit, std::uint64_t pixelOffset, bool withMask,
                std::vector<BYTE>* mask) const {
        Need(offset, 40, "a 40-byte bitmap header");
        // Need looks at the end of the file; this looks at the image's own share of it, which an
        // icon's directory entry may give as less than 40.
        if (limit < 40)
            Fail("a 40-byte bitmap header");
        Dib dib;
        BITMAPINFOHEADER& h = dib.header;
        h.biSize = m_reader.U32(offset);
        h.biWidth = static_cast<LONG>(m_reader.U32(offset + 4));
        h.biHeight = static_cast<LONG>(m_reader.U32(offset + 8));
        h.biPlanes = static_cast<WORD>(m_reader.U16(offset + 12));
        h.biBitCount = static_cast<WORD>(m_reader.U16(offset + 14));
        h.biCompression = m_reader.U32(offset + 16);
        // The size field at offset 20 is passed over; biSizeImage is set below from the computed
        // size.
        h.biXPelsPerMeter = static_cast<LONG>(m_reader.U32(offset + 24));
        h.biYPelsPerMeter = static_cast<LONG>(m_reader.U32(offset + 28));
        h.biClrUsed = m_reader.U32(offset + 32);
        h.biClrImportant = m_reader.U32(offset + 36);
        if (h.biSize != 40)
            Fail("a 40-byte bitmap header");
        if (h.biPlanes != 1)
            Fail("one plane");
        if (h.biCompression != BI_RGB)
            Fail("uncompressed pixels");
        if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8)
            Fail("1, 4 or 8 bits per pixel");
        // A negative height, which marks a top-down bitmap, is refused here, so the unsigned casts
        // further down see positive values only.
        if (h.biWidth <= 0 || h.biHeight <= 0 || static_cast<std::uint64_t>(h.biWidth) > kMaxSide ||
            static_cast<std::uint64_t>(h.biHeight) > kMaxSide * 2)
            Fail("a bottom-up picture of 1 to 4096 pixels each way");
        if (withMask) {
            // A 32-pixel-high icon image states 64. An odd height could not be halved, and
            // refusing it also keeps the result at 1 or more.
            if (h.biHeight % 2 != 0)
                Fail("an even height covering picture and mask");
            h.biHeight /= 2;
        }
        const std::uint64_t maxColors = std::uint64_t{1} << h.biBitCount;
        const auto colors = static_cast<std::uint64_t>(pixmora::DibTableEntries(h));
        if (colors > maxColors)
            Fail("no more colours than the depth allows");
        const std::uint64_t height = static_cast<std::uint64_t>(h.biHeight);
        const auto stride = static_cast<std::uint64_t>(bmpdecode::RowStride(h.biWidth, h.biBitCount));
        const auto maskStride = static_cast<std::uint64_t>(bmpdecode::RowStride(h.biWidth, 1));
        const std::uint64_t colorsEnd = 40 + colors * 4;
        // Counted from the bitmap header; 0 means the pixels directly follow the colour table. A
        // gap between the two is allowed, an overlap is not.
        const std::uint64_t bitsStart = pixelOffset != 0 ? pixelOffset : colorsEnd;
        if (bitsStart < colorsEnd)
            Fail("the pixels after the colour table");
        const std::uint64_t bitsSize = stride * height;
        const std::uint64_t maskSize = withMask ? maskStride * height : 0;
        // For a 32 by 32 icon image with 16 colours: 40 + 64 bytes of header and table, 512 of
        // pixels and 128 of mask make 744.
        if (bitsStart + bitsSize + maskSize > limit)
            Fail("the pixels within the image");
        Need(offset, bitsStart + bitsSize + maskSize, "the pixels");

        // The header now describes what is kept: the colour count is explicit even where the file
        // left it 0.
        h.biSizeImage = static_cast<DWORD>(bitsSize);
        h.biClrUsed = static_cast<DWORD>(colors);
        for (std::uint64_t i = 0; i < colors; ++i) {
            const std::uint64_t at = offset + 40 + i * 4;
            dib.colors.push_back({static_cast<BYTE>(m_reader.U8(at)), static_cast<BYTE>(m_reader.U8(at + 1)),
                                  static_cast<BYTE>(m_reader.U8(at + 2)), 0});
        }
        dib.bits = m_reader.Slice(offset + bitsStart, bitsSize);
        if (mask != nullptr)
            *mask = m_reader.Slice(offset + bitsStart + bitsSize, maskSize);
        return dib;
    }

private:
    ByteReader Load(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw CompileError(m_where, "cannot open " + path.generic_string());
        std::vector<BYTE> bytes;
        char c;
        while (in.get(c)) {
            // Tested before the byte is added, so a file of exactly 16 MiB still loads.
            if (bytes.size() >= kMaxFileSize)
                Fail("a file of at most 16 MiB");
            bytes.push_back(static_cast<BYTE>(c));
        }
        return ByteReader(std::move(bytes));
    }

    std::string m_name;
    SourceLocation m_where;
    // Must stay the last member: Load runs while it is initialised and reports faults with m_where
    // and m_name.
    ByteReader m_reader;
};

} // namespace

Dib ReadBitmapFile(const std::filesystem::path& path, const SourceLocation& where) {
    const ImageFile file(path, where);
    const ByteReader& r = file.Reader();
    file.Need(0, 14, "a 14-byte file header");
    if (r.U16(0) != pixmora::kDibFileType)
        file.Fail("'BM' at the start");
    const std::uint64_t pixelOffset = r.U32(10);
    // Keeps the unsigned subtraction below from wrapping.
    if (pixelOffset < 14)
        file.Fail("the pixels after the headers");
    // Both values are rebased from the file's start to the bitmap header: a pixel offset of 118
    // becomes 104, just past 16 colours.
    return file.ReadDib(14, r.Size() - 14, pixelOffset - 14, false, nullptr);
}

std::vector<Icon> ReadIconFile(const std::filesystem::path& path, const SourceLocation& where) {
    const ImageFile file(path, where);
    const ByteReader& r = file.Reader();
    file.Need(0, 6, "a 6-byte icon header");
    if (r.U16(0) != 0 || r.U16(2) != 1)
        file.Fail("an icon file header");
    const std::uint64_t count = r.U16(4);
    if (count == 0)
        file.Fail("at least one image");
    file.Need(6, count * 16, "the image directory");
    std::vector<Icon> images;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = 6 + i * 16;
        // A side of 256 does not fit the directory's single byte and is stored as 0.
        const std::uint64_t width = r.U8(entry) == 0 ? 256 : r.U8(entry);
        const std::uint64_t height = r.U8(entry + 1) == 0 ? 256 : r.U8(entry + 1);
        const std::uint64_t size = r.U32(entry + 8);
        const std::uint64_t offset = r.U32(entry + 12);
        file.Need(offset, size, "each image");
        Icon icon;
        icon.dib = file.ReadDib(offset, size, 0, true, &icon.mask);
        // Compared after ReadDib has halved the height, so the mask's rows are not counted.
        if (static_cast<std::uint64_t>(icon.dib.header.biWidth) != width ||
            static_cast<std::uint64_t>(icon.dib.header.biHeight) != height)
            file.Fail("each image's size as its directory entry gives it");
        images.push_back(std::move(icon));
    }
    return images;
}

} // namespace rc
