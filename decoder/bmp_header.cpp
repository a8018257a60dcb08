// Reads the file header and every kind of info header into a plan, refusing with a message that
// names what cannot be decoded, before anything is allocated.
#include "decoder/bmp_decoder.h"
#include "decoder/bmp_plan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace bmpdecode {
namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitfields = 3; // OS/2 2.x: Huffman 1D
constexpr uint32_t kJpeg = 4;      // OS/2 2.x: RLE24
constexpr uint32_t kPng = 5;
constexpr uint32_t kAlphaBitfields = 6;

// Chosen by the info header's size alone. It decides the field widths, the size of a colour table
// entry and what compression values 3 and 4 mean.
enum class HeaderKind { kCore, kOs2, kWindows };

// Run-length pixels may expand without limit (an end of the bitmap, or a delta, skips any number
// of pixels in two bytes), so a small file could ask for 2 GB. Runs alone reach at most 127.5 bytes
// of pixels per byte of RLE8, 63.75 of RLE4 and 191.25 of RLE24, and the writers that were measured
// (ImageMagick's flat pictures: 126.6; the conformance suite) stay below that: above a floor that
// any picture may take, pixels more than this many times their compressed bytes are refused.
constexpr uint64_t kMaxRunLengthRatio = 256;
constexpr int64_t kMaxRunLengthFreeBytes = int64_t{64} << 20;

// The header sizes that carry their colour masks inside the header, from offset 40.
constexpr uint32_t kV2Size = 52; // red, green, blue
constexpr uint32_t kV3Size = 56; // and alpha

// Gives eight digits whatever the value, so masks line up in messages: 0xF800 becomes 0x0000F800.
std::string Hex(uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
    return text;
}

// A mask of one contiguous run of bits within the pixel, or refused.
bool MakeChannel(const char* name, uint32_t mask, int bitCount, Channel& channel, std::string& message) {
    channel = {};
    // A missing channel is allowed and stays empty; later code tells that alpha is absent by its
    // zero bits.
    if (mask == 0)
        return true;
    // The depth is tested first because shifting a 32-bit value by 32 is undefined, and at 32 bits
    // no mask can reach too far.
    if (bitCount < 32 && (mask >> bitCount) != 0) {
        message = std::string("The ") + name + " mask " + Hex(mask) + " reaches beyond the pixel's " +
                  std::to_string(bitCount) + " bits";
        return false;
    }
    const int shift = std::countr_zero(mask);
    const uint32_t run = mask >> shift;
    // A single run, shifted down, is all ones, so adding 1 clears every bit of it. 0x7E0 gives run
    // 0x3F, and 0x3F & 0x40 is 0; mask 0x5 gives 5 & 6 = 4 and is refused.
    if ((run & (run + 1)) != 0) {
        message = std::string("The ") + name + " mask " + Hex(mask) + " is not one run of bits";
        return false;
    }
    channel = {mask, shift, std::popcount(mask)};
    return true;
}

// Builds the four channels in the order red, green, blue, alpha, comparing each mask with the
// earlier ones so that every pair is checked once. Empty masks overlap nothing.
bool MakeChannels(const uint32_t (&masks)[4], int bitCount, Plan& plan, std::string& message) {
    static constexpr const char* kNames[] = {"red", "green", "blue", "alpha"};
    Channel* channels[] = {&plan.red, &plan.green, &plan.blue, &plan.alpha};
    for (int i = 0; i < 4; ++i) {
        if (!MakeChannel(kNames[i], masks[i], bitCount, *channels[i], message))
            return false;
        for (int j = 0; j < i; ++j) {
            if ((masks[i] & masks[j]) != 0) {
                message = std::string("The ") + kNames[j] + " and " + kNames[i] + " masks overlap (" +
                          Hex(masks[j]) + ", " + Hex(masks[i]) + ")";
                return false;
            }
        }
    }
    return true;
}

// Alpha has to be absent as well: a plain copy would drop the statement that those bits mean
// something.
bool IsStandard(const Plan& plan, uint32_t red, uint32_t green, uint32_t blue) {
    return plan.red.mask == red && plan.green.mask == green && plan.blue.mask == blue && plan.alpha.bits == 0;
}

constexpr uint64_t kInfoOffset = kFileHeaderSize;

// What the file header and the info header say, as the later decisions need it.
struct Headers {
    uint32_t offBits = 0;
    uint32_t headerSize = 0;
    HeaderKind kind = HeaderKind::kWindows;
    int bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t clrUsed = 0;
    uint64_t entrySize = 4;        // bytes of a colour table entry
    uint64_t masksAfterHeader = 0; // bytes of colour masks between a 40-byte header and the table
};

// Where the colour table lies and how many of its entries the file holds.
struct TableSpan {
    uint64_t offset = 0;
    uint64_t entries = 0;
    uint64_t headersEnd = 0;
};

// Fields that a shorter OS/2 2.x header leaves out read as zero.
uint32_t InfoField(const ByteReader& file, const Headers& headers, uint32_t offset) {
    uint32_t value = 0;
    if (offset + 4 <= headers.headerSize)
        file.U32(kInfoOffset + offset, value);
    return value;
}

// The file header, and the kind of info header by its size, which must lie within the file.
bool ReadHeaderKind(const ByteReader& file, Plan& plan, Headers& headers, std::string& message) {
    uint32_t type = 0;
    file.U32(2, plan.fileSize);
    if (!file.U16(0, type) || !file.U32(10, headers.offBits) || !file.U32(14, headers.headerSize)) {
        plan.bytesWanted = kFileHeaderSize + 4;
        message =
            "The file is too short to hold a bitmap's headers (" + std::to_string(file.Size()) + " bytes)";
        return false;
    }
    if (type != 0x4D42) {
        message = "Not a bitmap: the file does not start with \"BM\"";
        return false;
    }
    const uint32_t headerSize = headers.headerSize;
    if (headerSize == 12)
        headers.kind = HeaderKind::kCore;
    else if (headerSize == 40 || headerSize == kV2Size || headerSize == kV3Size || headerSize == 108 ||
             headerSize == 124)
        headers.kind = HeaderKind::kWindows;
    else if (headerSize >= 16 && headerSize <= 64)
        headers.kind = HeaderKind::kOs2;
    else {
        message = "Unknown kind of info header: " + std::to_string(headerSize) + " bytes";
        return false;
    }
    if (!file.Has(kInfoOffset, headerSize)) {
        plan.bytesWanted = kInfoOffset + headerSize;
        message = "The file ends inside its " + std::to_string(headerSize) + "-byte info header";
        return false;
    }
    return true;
}

// The info header's fields, and a picture that has pixels.
bool ReadDimensions(const ByteReader& file, Plan& plan, Headers& headers, std::string& message) {
    int64_t width = 0, height = 0;
    if (headers.kind == HeaderKind::kCore) {
        uint32_t w = 0, h = 0, bits = 0;
        file.U16(kInfoOffset + 4, w);
        file.U16(kInfoOffset + 6, h);
        file.U16(kInfoOffset + 10, bits);
        width = w;
        height = h;
        headers.bitCount = static_cast<int>(bits);
        headers.entrySize = 3;
    } else {
        width = static_cast<int32_t>(InfoField(file, headers, 4));
        height = static_cast<int32_t>(InfoField(file, headers, 8));
        headers.bitCount = static_cast<int>(InfoField(file, headers, 12) >> 16);
        headers.compression = InfoField(file, headers, 16);
        plan.imageSize = InfoField(file, headers, 20);
        plan.xPelsPerMeter = static_cast<int32_t>(InfoField(file, headers, 24));
        plan.yPelsPerMeter = static_cast<int32_t>(InfoField(file, headers, 28));
        headers.clrUsed = InfoField(file, headers, 32);
    }
    // The sign is read in 64 bits, so even INT32_MIN turns over safely.
    plan.topDown = height < 0;
    if (plan.topDown)
        height = -height;
    if (width < 0) {
        message = "The width " + std::to_string(width) + " is negative";
        return false;
    }
    if (width == 0 || height == 0) {
        message = "The picture has no pixels: width " + std::to_string(width) + ", height " +
                  std::to_string(plan.topDown ? -height : height);
        return false;
    }
    plan.width = width;
    plan.height = height;
    plan.bitCount = headers.bitCount;
    return true;
}

// What the compression field means depends on the header's kind.
bool ChooseTransfer(Plan& plan, Headers& headers, std::string& message) {
    const HeaderKind kind = headers.kind;
    const int bitCount = headers.bitCount;
    const uint32_t compression = headers.compression;
    switch (compression) {
    case kRgb:
        if (bitCount == 2 && kind != HeaderKind::kCore)
            plan.transfer = Transfer::kWiden2;
        else if (bitCount == 64 && kind == HeaderKind::kWindows)
            plan.transfer = Transfer::kRgba64;
        else if (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 ||
                 ((bitCount == 16 || bitCount == 32) && kind != HeaderKind::kCore))
            plan.transfer = Transfer::kCopy;
        else {
            message = "Unsupported depth: " + std::to_string(bitCount) + " bits per pixel";
            return false;
        }
        break;
    case kRle8:
    case kRle4: {
        const int needed = compression == kRle8 ? 8 : 4;
        if (kind == HeaderKind::kCore || bitCount != needed) {
            message = std::string(compression == kRle8 ? "RLE8" : "RLE4") + " compression needs " +
                      std::to_string(needed) + " bits per pixel, not " + std::to_string(bitCount);
            return false;
        }
        plan.transfer = compression == kRle8 ? Transfer::kRle8 : Transfer::kRle4;
        break;
    }
    case kBitfields:
        if (kind == HeaderKind::kOs2) {
            message = "OS/2 Huffman 1D compression is not supported";
            return false;
        }
        [[fallthrough]];
    case kAlphaBitfields:
        if (kind != HeaderKind::kWindows || (bitCount != 16 && bitCount != 32)) {
            message = "Colour masks need 16 or 32 bits per pixel, not " + std::to_string(bitCount);
            return false;
        }
        plan.transfer = Transfer::kMasks;
        if (headers.headerSize == kInfoHeaderSize)
            headers.masksAfterHeader = compression == kAlphaBitfields ? 16 : 12;
        break;
    case kJpeg:
        if (kind == HeaderKind::kOs2 && bitCount == 24) {
            plan.transfer = Transfer::kRle24;
            break;
        }
        if (kind == HeaderKind::kOs2) {
            message = "OS/2 RLE24 compression needs 24 bits per pixel, not " + std::to_string(bitCount);
            return false;
        }
        message = "The bitmap holds an embedded JPEG picture (BI_JPEG), which is not decoded";
        return false;
    case kPng:
        message = "The bitmap holds an embedded PNG picture (BI_PNG), which is not decoded";
        return false;
    default:
        message = "Unknown compression " + std::to_string(compression);
        return false;
    }
    if (plan.topDown && plan.transfer >= Transfer::kRle8) {
        message = "Compressed bitmaps can not be stored top-down";
        return false;
    }
    return true;
}

// The colour table: its stated length, cut where the pixels begin. The headers end where the
// pixels begin, or with the table where the pixels would overlap it.
TableSpan LocateColorTable(const Headers& headers) {
    TableSpan table;
    table.offset = kInfoOffset + headers.headerSize + headers.masksAfterHeader;
    table.entries = headers.clrUsed;
    if (headers.bitCount <= 8 && (table.entries == 0 || headers.kind == HeaderKind::kCore))
        table.entries = uint64_t{1} << headers.bitCount;
    const uint64_t offBits = headers.offBits;
    if (offBits >= table.offset && offBits < table.offset + table.entries * headers.entrySize)
        table.entries = (offBits - table.offset) / headers.entrySize;
    table.headersEnd = std::max<uint64_t>(offBits, table.offset + table.entries * headers.entrySize);
    return table;
}

// Colour masks: after a 40-byte header, else inside it. The masks of the common 5-5-5 and 8-8-8
// layouts make the pixels plain copies.
bool ReadMasks(const ByteReader& file, const Headers& headers, const TableSpan& table, Plan& plan,
               std::string& message) {
    uint32_t masks[4] = {};
    if (headers.masksAfterHeader != 0) {
        for (uint64_t i = 0; i < headers.masksAfterHeader / 4; ++i) {
            if (!file.U32(kInfoOffset + headers.headerSize + 4 * i, masks[i])) {
                plan.bytesWanted = table.headersEnd;
                message = "The file ends inside its colour masks";
                return false;
            }
        }
    } else {
        for (uint32_t i = 0; i < 4; ++i)
            masks[i] = InfoField(file, headers, 40 + 4 * i);
        if (headers.headerSize == kV2Size)
            masks[3] = 0;
    }
    const int bitCount = headers.bitCount;
    if (!MakeChannels(masks, bitCount, plan, message))
        return false;
    if ((bitCount == 16 && IsStandard(plan, 0x7C00, 0x03E0, 0x001F)) ||
        (bitCount == 32 && IsStandard(plan, 0xFF0000, 0xFF00, 0xFF)))
        plan.transfer = Transfer::kCopy;
    return true;
}

// The output's colour table, copied from the file's into 4-byte entries.
bool CopyColorTable(const ByteReader& file, const Headers& headers, const TableSpan& table, Plan& plan,
                    std::string& message) {
    uint64_t entries = table.entries;
    const uint64_t entrySize = headers.entrySize;
    if (!file.Has(table.offset, entries * entrySize)) {
        plan.bytesWanted = table.headersEnd;
        message = "The colour table of " + std::to_string(entries) + " entries does not fit in the file";
        return false;
    }
    // RLE8 and RLE4 stand only with their own depth, so the depth alone tells an indexed picture.
    const bool indexed = headers.bitCount <= 8;
    // A table beside direct colours is kept only where the pixels are kept as they are.
    if (!indexed && plan.transfer != Transfer::kCopy)
        entries = 0;
    // An indexed picture whose table is empty is black: the plain form says so with 2^bits entries,
    // since a count of 0 would mean a full table.
    const uint64_t outEntries =
        indexed && entries == 0 ? (uint64_t{1} << (headers.bitCount == 2 ? 4 : headers.bitCount)) : entries;
    if (outEntries * 4 > static_cast<uint64_t>(kMaxBytes)) {
        message = "The colour table of " + std::to_string(entries) + " entries is too large";
        return false;
    }
    plan.colors.assign(static_cast<size_t>(outEntries * 4), 0);
    for (uint64_t i = 0; i < entries; ++i)
        std::memcpy(&plan.colors[static_cast<size_t>(i * 4)], file.At(table.offset + i * entrySize),
                    static_cast<size_t>(entrySize));
    return true;
}

int OutputBitCount(const Plan& plan) {
    switch (plan.transfer) {
    case Transfer::kCopy:
        return plan.bitCount;
    case Transfer::kWiden2:
    case Transfer::kRle4:
        return 4;
    case Transfer::kRle8:
        return 8;
    case Transfer::kMasks:
        return plan.alpha.bits != 0 ? 32 : 24;
    case Transfer::kRgba64:
        return 32;
    case Transfer::kRle24:
        return 24;
    }
    return plan.bitCount;
}

// The output's geometry within the viewer's limits.
bool FitOutput(Plan& plan, std::string& message) {
    const int64_t width = plan.width, height = plan.height;
    plan.outBitCount = OutputBitCount(plan);
    plan.sourceStride = RowStride(width, plan.bitCount);
    plan.outStride = RowStride(width, plan.outBitCount);
    if (height > kMaxRows || plan.outStride > kMaxBytes || plan.outStride * height > kMaxBytes ||
        static_cast<int64_t>(kInfoHeaderSize + plan.colors.size()) + plan.outStride * height > kMaxBytes) {
        message = "The picture is too large: " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels at " + std::to_string(plan.outBitCount) + " bits per pixel";
        if (height > kMaxRows)
            message += " (more than " + std::to_string(kMaxRows) + " rows)";
        else
            message += " need more than " + MaxBytesText();
        return false;
    }
    plan.outImageSize = plan.outStride * height;
    plan.blockSize = static_cast<int64_t>(kInfoHeaderSize + plan.colors.size()) + plan.outImageSize;
    return true;
}

// Compressed pixels that would expand past the ratio above are refused. Only the bytes up to where
// the headers say the pixels end count, as a stream is read no further; so more bytes are wanted
// only as far as they could let the picture pass.
bool BoundExpansion(const ByteReader& file, Plan& plan, std::string& message) {
    if (plan.transfer < Transfer::kRle8 || plan.outImageSize <= kMaxRunLengthFreeBytes)
        return true;
    const uint64_t offBits = plan.pixelOffset;
    const uint64_t end = std::min<uint64_t>(file.Size(), CompressedEnd(plan));
    const uint64_t compressed = end > offBits ? end - offBits : 0;
    const auto outBytes = static_cast<uint64_t>(plan.outImageSize);
    if (outBytes > kMaxRunLengthRatio * compressed) {
        plan.bytesWanted = std::min<uint64_t>(
            CompressedEnd(plan), offBits + (outBytes + kMaxRunLengthRatio - 1) / kMaxRunLengthRatio);
        message = "The compressed pixels (" + std::to_string(compressed) + " bytes) would expand to " +
                  std::to_string(outBytes) + " bytes, more than " + std::to_string(kMaxRunLengthRatio) +
                  " times their size";
        return false;
    }
    return true;
}

// Uncompressed pixels must start within the file; a run-length stream that ends early is read as
// far as it goes.
bool CheckPixelOffset(const ByteReader& file, Plan& plan, std::string& message) {
    if (plan.pixelOffset > file.Size() && plan.transfer < Transfer::kRle8) {
        plan.bytesWanted = plan.pixelOffset;
        message = "The pixel data would start at offset " + std::to_string(plan.pixelOffset) +
                  ", past the end of the file (" + std::to_string(file.Size()) + " bytes)";
        return false;
    }
    return true;
}

} // namespace

bool MakePlan(const ByteReader& file, Plan& plan, std::string& message) {
    Headers headers;
    if (!ReadHeaderKind(file, plan, headers, message) || !ReadDimensions(file, plan, headers, message) ||
        !ChooseTransfer(plan, headers, message))
        return false;
    const TableSpan table = LocateColorTable(headers);
    if (plan.transfer == Transfer::kMasks && !ReadMasks(file, headers, table, plan, message))
        return false;
    if (!CopyColorTable(file, headers, table, plan, message))
        return false;
    plan.pixelOffset = headers.offBits;
    return FitOutput(plan, message) && BoundExpansion(file, plan, message) &&
           CheckPixelOffset(file, plan, message);
}

} // namespace bmpdecode
