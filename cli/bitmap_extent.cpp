#include "cli/bitmap_extent.h"

#include "decoder/bmp_decoder.h"

#include <algorithm>
#include <limits>

namespace {

uint32_t Get16(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8;
}

uint32_t Get32(const uint8_t* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

constexpr uint64_t kInfo = bmpdecode::kFileHeaderSize;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kLargestHeaderSize = 124;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitfields = 3;
constexpr uint32_t kRle24 = 4; // OS/2; the decoder refuses it elsewhere
constexpr uint32_t kAlphaBitfields = 6;

} // namespace

uint64_t BitmapExtent(const uint8_t* data, size_t size) {
    // The file header and the info header's size.
    if (size < kInfo + 4)
        return kInfo + 4;
    const uint32_t headerSize = Get32(data + kInfo);
    // The sizes the decoder knows: OS/2 1.x, OS/2 2.x and the Windows ones among them, V4 and V5.
    const bool known = headerSize == kCoreHeaderSize || (headerSize >= 16 && headerSize <= 64) ||
                       headerSize == 108 || headerSize == kLargestHeaderSize;
    if (Get16(data) != 0x4D42 || !known)
        return size;
    const uint64_t infoEnd = kInfo + headerSize;
    if (size < infoEnd)
        return infoEnd;

    // The fields, as the decoder reads them: those a short OS/2 header leaves out are zero.
    const bool core = headerSize == kCoreHeaderSize;
    auto field = [&](uint32_t offset) { return offset + 4 <= headerSize ? Get32(data + kInfo + offset) : 0; };
    // Signed in the Windows headers: a negative height means top-down rows.
    const int64_t width = core ? int64_t{Get16(data + kInfo + 4)} : int64_t{static_cast<int32_t>(field(4))};
    const int64_t height = core ? int64_t{Get16(data + kInfo + 6)} : int64_t{static_cast<int32_t>(field(8))};
    const int bitCount = static_cast<int>(core ? Get16(data + kInfo + 10) : field(12) >> 16);
    const uint32_t compression = core ? 0 : field(16);
    const uint32_t sizeImage = core ? 0 : field(20);
    const uint32_t clrUsed = core ? 0 : field(32);
    const uint64_t offBits = Get32(data + 10);
    const uint64_t fileSize = Get32(data + 2);

    // The masks after a 40-byte header, then the colour table, which ends where the pixels begin.
    uint64_t tableOffset = infoEnd;
    if (headerSize == bmpdecode::kInfoHeaderSize &&
        (compression == kBitfields || compression == kAlphaBitfields))
        tableOffset += compression == kAlphaBitfields ? 16 : 12;
    uint64_t entries = clrUsed;
    if (bitCount <= 8 && (entries == 0 || core))
        entries = uint64_t{1} << bitCount;
    const uint64_t headersEnd = offBits >= tableOffset ? offBits : tableOffset + entries * (core ? 3 : 4);
    if (size < headersEnd)
        return headersEnd;

    // All the headers are here: what the decoder refuses needs nothing more.
    if (bmpdecode::Inspect(data, size).status != bmpdecode::Status::kDecoded)
        return size;
    uint64_t end = 0;
    if (compression == kRle8 || compression == kRle4 || compression == kRle24) {
        // The pixels' own length, or the file's where it reaches past the headers; writers leave
        // either out, or state it wrongly, so the longer one counts.
        if (sizeImage != 0)
            end = offBits + sizeImage;
        if (fileSize > offBits)
            end = std::max(end, fileSize);
        if (end == 0)
            return std::numeric_limits<uint64_t>::max();
    } else {
        end = offBits + static_cast<uint64_t>(bmpdecode::RowStride(width, bitCount)) *
                            static_cast<uint64_t>(height < 0 ? -height : height);
    }
    return std::max<uint64_t>(end, size);
}
