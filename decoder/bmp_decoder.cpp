/*
 * Turns a bitmap file held in memory into a packed DIB, whole or in bands. Decode and
 * DecodeInBands first have MakePlan check the headers, and return its refusal before any output is
 * made. Both then use WriteHead and DecodePixels; they differ in whether the rows land in one
 * allocated block or pass through Bands to the sink. Inspect stops after the plan, and Extent
 * turns the plan into a number of bytes to read.
 */
#include "decoder/bmp_decoder.h"

#include "decoder/bmp_plan.h"

#include <algorithm>
#include <vector>

namespace bmpdecode {
namespace {

void Put16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* p, uint32_t value) {
    Put16(p, value & 0xFFFF);
    Put16(p + 2, value >> 16);
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void WriteInfoHeader(const Plan& plan, uint8_t* block) {
    Put32(block, kInfoHeaderSize);
    Put32(block + 4, static_cast<uint32_t>(plan.width));
    // MakePlan has already made a negative height positive, so the output states a bottom-up
    // picture even for top-down input.
    Put32(block + 8, static_cast<uint32_t>(plan.height));
    Put16(block + 12, 1);
    Put16(block + 14, static_cast<uint32_t>(plan.outBitCount));
    Put32(block + 16, 0); // BI_RGB
    Put32(block + 20, static_cast<uint32_t>(plan.outImageSize));
    Put32(block + 24, static_cast<uint32_t>(plan.xPelsPerMeter));
    Put32(block + 28, static_cast<uint32_t>(plan.yPelsPerMeter));
    Put32(block + 32, static_cast<uint32_t>(plan.colors.size() / 4));
    // As the bitmap model's own Create states it.
    Put32(block + 36, static_cast<uint32_t>(plan.colors.size() / 4));
}

// Sets the status but not the message, so a warning from DecodePixels survives beside kDecoded.
void Describe(const Plan& plan, Result& result) {
    result.status = Status::kDecoded;
    result.blockSize = static_cast<size_t>(plan.blockSize);
    result.imageSize = static_cast<uint64_t>(plan.outImageSize);
    result.pixelOffset = plan.pixelOffset;
    WriteInfoHeader(plan, result.infoHeader);
}

// Fills the bands; the warning of pixels that end early goes into the result.
void DecodePixels(const ByteReader& file, const Plan& plan, Bands& bands, Result& result) {
    // Relies on the order of the Transfer values: the run-length kinds must stay from kRle8 on.
    if (plan.transfer >= Transfer::kRle8) {
        if (!DecodeRle(file, plan, bands))
            result.message = "The compressed pixels end before the picture does: the rest is left blank";
    } else if (!DecodeUncompressed(file, plan, bands)) {
        result.message = "The file ends before the last rows of pixels: the picture is incomplete";
    }
}

size_t HeadSize(const Plan& plan) {
    return kInfoHeaderSize + plan.colors.size();
}

void WriteHead(const Plan& plan, uint8_t* block) {
    WriteInfoHeader(plan, block);
    if (!plan.colors.empty())
        std::memcpy(block + kInfoHeaderSize, plan.colors.data(), plan.colors.size());
}

} // namespace

Result Inspect(const uint8_t* data, size_t size) {
    Result result;
    Plan plan;
    // Null data counts as zero bytes, so it is refused as too short.
    if (!MakePlan(ByteReader(data, data == nullptr ? 0 : size), plan, result.message))
        return result;
    Describe(plan, result);
    return result;
}

uint64_t Extent(const uint8_t* data, size_t size) {
    Plan plan;
    std::string message;
    // A plan that failed for want of bytes says in bytesWanted how far to read: 10 bytes of input
    // ask for 18, enough to reach the info header's size. Other refusals ask for no more than
    // size.
    if (!MakePlan(ByteReader(data, data == nullptr ? 0 : size), plan, message))
        return std::max<uint64_t>(plan.bytesWanted, size);
    uint64_t end = 0;
    if (plan.transfer >= Transfer::kRle8) {
        // The headers first, which the decoder may take without the pixels, then the pixels.
        if (size < plan.pixelOffset)
            return plan.pixelOffset;
        end = CompressedEnd(plan);
    } else {
        // A 24-bit picture of 10 x 2 pixels has rows of 32 bytes; with pixels at offset 54 it ends
        // at 118.
        end =
            plan.pixelOffset + static_cast<uint64_t>(plan.sourceStride) * static_cast<uint64_t>(plan.height);
    }
    return std::max<uint64_t>(end, size);
}

Result Decode(const uint8_t* data, size_t size, const BlockAllocator& allocate) {
    Result result;
    Plan plan;
    const ByteReader file(data, data == nullptr ? 0 : size);
    if (!MakePlan(file, plan, result.message))
        return result;
    // The block must come zeroed, since rows that the file does not reach are left as they are.
    uint8_t* block = allocate(static_cast<size_t>(plan.blockSize));
    if (block == nullptr) {
        result.status = Status::kOutOfMemory;
        result.message = "Out of memory";
        return result;
    }
    WriteHead(plan, block);
    Bands bands(plan, block + HeadSize(plan));
    DecodePixels(file, plan, bands, result);
    Describe(plan, result);
    result.block = block;
    return result;
}

Result DecodeInBands(const uint8_t* data, size_t size, size_t bandBytes, const BandSink& sink) {
    Result result;
    Plan plan;
    const ByteReader file(data, data == nullptr ? 0 : size);
    if (!MakePlan(file, plan, result.message))
        return result;
    std::vector<uint8_t> head(HeadSize(plan));
    WriteHead(plan, head.data());
    sink.head(head.data(), head.size());
    // The division rounds down to whole rows: 65536 bytes at a stride of 3000 give 21. A result of
    // 0 is raised to one row by Bands.
    Bands bands(
        plan, static_cast<int64_t>(bandBytes) / std::max<int64_t>(plan.outStride, 1),
        [&sink](const uint8_t* rows, size_t bytes, const Consumed& consumed) {
            sink.rows(rows, bytes, consumed.below, consumed.from);
        },
        sink.room);
    DecodePixels(file, plan, bands, result);
    Describe(plan, result);
    return result;
}

// The block must begin with the 40-byte header, as the colour count is read from its offset 32.
void WriteFileHeader(const uint8_t* block, size_t blockSize, uint8_t (&fileHeader)[kFileHeaderSize]) {
    const uint32_t colors = Get32(block + 32);
    Put16(fileHeader, 0x4D42);
    Put32(fileHeader + 2, static_cast<uint32_t>(kFileHeaderSize + blockSize));
    Put32(fileHeader + 6, 0);
    // With 256 colours the pixels start at 14 + 40 + 1024 = 1078.
    Put32(fileHeader + 10, static_cast<uint32_t>(kFileHeaderSize + kInfoHeaderSize + 4 * uint64_t{colors}));
}

} // namespace bmpdecode
