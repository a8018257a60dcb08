// Reads the file header and every kind of info header into a plan, refusing with a message that
// names what cannot be decoded, before anything is allocated.
#include "decoder/bmp_decoder.h"
#include "decoder/bmp_plan.h"

#include <algorithm>
#include <bit>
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
    if (mask == 0)
        return true;
    if (bitCount < 32 && (mask >> bitCount) != 0) {
        message = std::string("The ") + name + " mask " + Hex(mask) + " reaches beyond the pixel's " +
                  std::to_string(bitCount) + " bits";
        return false;
    }
    const int shift = std::countr_zero(mask);
    const uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0) {
        message = std::string("The ") + name + " mask " + Hex(mask) + " is not one run of bits";
        return false;
    }
    channel = {mask, shift, std::popcount(mask)};
    return true;
}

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

bool IsStandard(const Plan& plan, uint32_t red, uint32_t green, uint32_t blue) {
    return plan.red.mask == red && plan.green.mask == green && plan.blue.mask == blue && plan.alpha.bits == 0;
}

} // namespace

bool MakePlan(const ByteReader& file, Plan& plan, std::string& message) {
    uint32_t type = 0, offBits = 0, headerSize = 0;
    file.U32(2, plan.fileSize);
    if (!file.U16(0, type) || !file.U32(10, offBits) || !file.U32(14, headerSize)) {
        plan.bytesWanted = kFileHeaderSize + 4;
        message =
            "The file is too short to hold a bitmap's headers (" + std::to_string(file.Size()) + " bytes)";
        return false;
    }
    if (type != 0x4D42) {
        message = "Not a bitmap: the file does not start with \"BM\"";
        return false;
    }
    HeaderKind kind;
    if (headerSize == 12)
        kind = HeaderKind::kCore;
    else if (headerSize == 40 || headerSize == kV2Size || headerSize == kV3Size || headerSize == 108 ||
             headerSize == 124)
        kind = HeaderKind::kWindows;
    else if (headerSize >= 16 && headerSize <= 64)
        kind = HeaderKind::kOs2;
    else {
        message = "Unknown kind of info header: " + std::to_string(headerSize) + " bytes";
        return false;
    }
    constexpr uint64_t kInfo = kFileHeaderSize;
    if (!file.Has(kInfo, headerSize)) {
        plan.bytesWanted = kInfo + headerSize;
        message = "The file ends inside its " + std::to_string(headerSize) + "-byte info header";
        return false;
    }
    // Fields that a shorter OS/2 2.x header leaves out read as zero.
    auto field = [&](uint32_t offset) {
        uint32_t value = 0;
        if (offset + 4 <= headerSize)
            file.U32(kInfo + offset, value);
        return value;
    };

    int64_t width = 0, height = 0;
    int bitCount = 0;
    uint32_t compression = kRgb, clrUsed = 0;
    uint64_t entrySize = 4;
    if (kind == HeaderKind::kCore) {
        uint32_t w = 0, h = 0, bits = 0;
        file.U16(kInfo + 4, w);
        file.U16(kInfo + 6, h);
        file.U16(kInfo + 10, bits);
        width = w;
        height = h;
        bitCount = static_cast<int>(bits);
        entrySize = 3;
    } else {
        width = static_cast<int32_t>(field(4));
        height = static_cast<int32_t>(field(8));
        bitCount = static_cast<int>(field(12) >> 16);
        compression = field(16);
        plan.imageSize = field(20);
        plan.xPelsPerMeter = static_cast<int32_t>(field(24));
        plan.yPelsPerMeter = static_cast<int32_t>(field(28));
        clrUsed = field(32);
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
    plan.bitCount = bitCount;

    // What the compression field means depends on the header's kind.
    uint64_t masksAfterHeader = 0;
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
        if (headerSize == kInfoHeaderSize)
            masksAfterHeader = compression == kAlphaBitfields ? 16 : 12;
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

    // The colour table: its stated length, cut where the pixels begin. The headers end where the
    // pixels begin, or with the table where the pixels would overlap it.
    const uint64_t tableOffset = kInfo + headerSize + masksAfterHeader;
    uint64_t entries = clrUsed;
    if (bitCount <= 8 && (entries == 0 || kind == HeaderKind::kCore))
        entries = uint64_t{1} << bitCount;
    if (offBits >= tableOffset && offBits < tableOffset + entries * entrySize)
        entries = (offBits - tableOffset) / entrySize;
    const uint64_t headersEnd = std::max<uint64_t>(offBits, tableOffset + entries * entrySize);

    // Colour masks: after a 40-byte header, else inside it.
    if (plan.transfer == Transfer::kMasks) {
        uint32_t masks[4] = {};
        if (masksAfterHeader != 0) {
            for (uint64_t i = 0; i < masksAfterHeader / 4; ++i) {
                if (!file.U32(kInfo + headerSize + 4 * i, masks[i])) {
                    plan.bytesWanted = headersEnd;
                    message = "The file ends inside its colour masks";
                    return false;
                }
            }
        } else {
            for (uint32_t i = 0; i < 4; ++i)
                masks[i] = field(40 + 4 * i);
            if (headerSize == kV2Size)
                masks[3] = 0;
        }
        if (!MakeChannels(masks, bitCount, plan, message))
            return false;
        if ((bitCount == 16 && IsStandard(plan, 0x7C00, 0x03E0, 0x001F)) ||
            (bitCount == 32 && IsStandard(plan, 0xFF0000, 0xFF00, 0xFF)))
            plan.transfer = Transfer::kCopy;
    }

    if (!file.Has(tableOffset, entries * entrySize)) {
        plan.bytesWanted = headersEnd;
        message = "The colour table of " + std::to_string(entries) + " entries does not fit in the file";
        return false;
    }
    // RLE8 and RLE4 stand only with their own depth, so the depth alone tells an indexed picture.
    const bool indexed = bitCount <= 8;
    // A table beside direct colours is kept only where the pixels are kept as they are.
    if (!indexed && plan.transfer != Transfer::kCopy)
        entries = 0;
    // An indexed picture whose table is empty is black: the plain form says so with 2^bits entries,
    // since a count of 0 would mean a full table.
    const uint64_t outEntries =
        indexed && entries == 0 ? (uint64_t{1} << (bitCount == 2 ? 4 : bitCount)) : entries;
    if (outEntries * 4 > static_cast<uint64_t>(kMaxBytes)) {
        message = "The colour table of " + std::to_string(entries) + " entries is too large";
        return false;
    }
    plan.colors.assign(static_cast<size_t>(outEntries * 4), 0);
    for (uint64_t i = 0; i < entries; ++i)
        std::memcpy(&plan.colors[static_cast<size_t>(i * 4)], file.At(tableOffset + i * entrySize),
                    static_cast<size_t>(entrySize));

    // The pixels, and the output's geometry within the viewer's limits.
    plan.pixelOffset = offBits;
    switch (plan.transfer) {
    case Transfer::kCopy:
        plan.outBitCount = bitCount;
        break;
    case Transfer::kWiden2:
    case Transfer::kRle4:
        plan.outBitCount = 4;
        break;
    case Transfer::kRle8:
        plan.outBitCount = 8;
        break;
    case Transfer::kMasks:
        plan.outBitCount = plan.alpha.bits != 0 ? 32 : 24;
        break;
    case Transfer::kRgba64:
        plan.outBitCount = 32;
        break;
    case Transfer::kRle24:
        plan.outBitCount = 24;
        break;
    }
    plan.sourceStride = RowStride(width, bitCount);
    plan.outStride = RowStride(width, plan.outBitCount);
    if (height > kMaxRows || plan.outStride > kMaxBytes || plan.outStride * height > kMaxBytes ||
        static_cast<int64_t>(kInfoHeaderSize + plan.colors.size()) + plan.outStride * height > kMaxBytes) {
        message = "The picture is too large: " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels at " + std::to_string(plan.outBitCount) + " bits per pixel";
        if (height > kMaxRows)
            message += " (more than " + std::to_string(kMaxRows) + " rows)";
        else
            message += " need more than 2 GB";
        return false;
    }
    plan.outImageSize = plan.outStride * height;
    plan.blockSize = static_cast<int64_t>(kInfoHeaderSize + plan.colors.size()) + plan.outImageSize;
    if (plan.transfer >= Transfer::kRle8 && plan.outImageSize > kMaxRunLengthFreeBytes) {
        // Only the bytes up to where the headers say the pixels end count, as a stream is read no
        // further; so more bytes are wanted only as far as they could let the picture pass.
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
    }
    if (plan.pixelOffset > file.Size() && plan.transfer < Transfer::kRle8) {
        plan.bytesWanted = plan.pixelOffset;
        message = "The pixel data would start at offset " + std::to_string(plan.pixelOffset) +
                  ", past the end of the file (" + std::to_string(file.Size()) + " bytes)";
        return false;
    }
    return true;
}

} // namespace bmpdecode
