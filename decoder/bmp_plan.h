// What the headers of a file say, checked, and how its pixels become the plain DIB's. Private to
// the decoder: bmp_header.cpp makes a plan, bmp_pixels.cpp and bmp_rle.cpp carry it out.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bmpdecode {

// Little-endian fields of untrusted bytes: every read says whether the bytes were there.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Size() const { return m_size; }
    bool Has(uint64_t offset, uint64_t count) const { return offset <= m_size && count <= m_size - offset; }
    const uint8_t* At(uint64_t offset) const { return m_data + offset; }

    bool U16(uint64_t offset, uint32_t& value) const {
        if (!Has(offset, 2))
            return false;
        value = uint32_t{m_data[offset]} | uint32_t{m_data[offset + 1]} << 8;
        return true;
    }
    bool U32(uint64_t offset, uint32_t& value) const {
        if (!Has(offset, 4))
            return false;
        value = uint32_t{m_data[offset]} | uint32_t{m_data[offset + 1]} << 8 |
                uint32_t{m_data[offset + 2]} << 16 | uint32_t{m_data[offset + 3]} << 24;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// A channel's value v of at most max scaled to 8 bits: round(v x 255 / max), halves rounded up.
constexpr uint8_t ScaleTo8(uint64_t v, uint64_t max) {
    return static_cast<uint8_t>((2 * v * 255 + max) / (2 * max));
}

// One colour channel of a masked pixel: its bits, scaled to 8 bits by ScaleTo8.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0; // 0: the channel is absent and reads as 0
};

enum class Transfer {
    kCopy,   // rows as they are (a depth the plain form holds)
    kWiden2, // 2 bpp indices widened to 4 bpp
    kMasks,  // 16 or 32 bpp colour masks to 24 bpp, or 32 bpp with alpha
    kRgba64, // 64 bpp (s2.13 linear channels) to 32 bpp with alpha
    kRle8,
    kRle4,
    kRle24, // OS/2's 24-bpp run-length encoding
};

struct Plan {
    int64_t width = 0;
    int64_t height = 0; // rows, always positive
    bool topDown = false;
    int bitCount = 0; // of the file's pixels
    Transfer transfer = Transfer::kCopy;
    Channel red, green, blue, alpha;
    uint64_t pixelOffset = 0;
    uint32_t imageSize = 0;   // as the header states it, 0 when left out
    uint32_t fileSize = 0;    // as the file header states it
    int64_t sourceStride = 0; // uncompressed rows in the file, padded to 32 bits
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    std::vector<uint8_t> colors; // the output's colour table, 4 bytes an entry

    int outBitCount = 0;
    int64_t outStride = 0;
    int64_t outImageSize = 0;
    int64_t blockSize = 0;

    // When there is no plan only because the file ends too soon: the length it would need to go
    // on, else 0.
    uint64_t bytesWanted = 0;
};

// Where compressed pixels end by the headers: the longer of the pixels' own length and the file's,
// since writers leave either out or state it wrongly; UINT64_MAX where neither is stated.
inline uint64_t CompressedEnd(const Plan& plan) {
    if (plan.imageSize == 0 && plan.fileSize <= plan.pixelOffset)
        return UINT64_MAX;
    return std::max<uint64_t>(plan.pixelOffset + plan.imageSize, plan.fileSize);
}

// 16-bit pixels whose channels have at most 8 bits each, scaled by exact 16-bit arithmetic.
struct Rgb16Channel {
    uint16_t shift = 0, max = 0, mul = 0, add = 0; // all 0: an absent channel, read as 0
};
struct Rgb16 {
    Rgb16Channel channel[4]; // blue, green, red, alpha: the order of the output's bytes
};
// False when a channel of the plan is wider than 8 bits, or the processor cannot decode many
// pixels at once.
bool MakeRgb16(const Plan& plan, Rgb16& rgb16);
// One row of width pixels to 3 or 4 bytes each.
void DecodeRgb16Row(const uint8_t* in, uint8_t* out, int64_t width, int outBytes, const Rgb16& rgb16);

// The plan for a file, or a message saying why there is none (and plan.bytesWanted when more of
// the file would tell more).
bool MakePlan(const ByteReader& file, Plan& plan, std::string& message);

// The input bytes that will not be read again: everything below `below` and from `from` on.
struct Consumed {
    uint64_t below = 0;
    uint64_t from = UINT64_MAX;
};

// The output's rows as the decoders fill them: the rows [First(), End()) of the picture lie at Rows(),
// zero until written. Either all rows at once, in the caller's block, or a band at a time: the
// decoders write rows in order from the bottom up, and Reach hands on the band (and any band that
// was skipped, all zeros) before the first write past it.
class Bands {
public:
    using Flush = std::function<void(const uint8_t* rows, size_t size, const Consumed& consumed)>;
    using Room = std::function<uint8_t*(size_t size)>;

    // Every row, in the caller's zeroed block.
    Bands(const Plan& plan, uint8_t* rows);
    // Bands of bandRows rows (one at least), each made where room says (or in a buffer of their own
    // without it) and handed to flush.
    Bands(const Plan& plan, int64_t bandRows, Flush flush, Room room = {});

    uint8_t* Rows() const { return m_rows; }
    int64_t First() const { return m_first; }
    int64_t End() const { return m_end; }
    int64_t Bytes() const { return (m_end - m_first) * m_stride; }
    // Row y of the picture, which must lie in the band.
    uint8_t* Row(int64_t y) const { return m_rows + (y - m_first) * m_stride; }

    // Makes the band the one that holds row y, handing on the rows before it.
    void Reach(int64_t y, const Consumed& consumed);
    // Hands on the band and every row after it.
    void Finish(const Consumed& consumed);

private:
    void HandOn(const Consumed& consumed);

    int64_t m_height;
    int64_t m_stride;
    int64_t m_bandRows;
    std::vector<uint8_t> m_buffer;
    uint8_t* m_rows;
    int64_t m_first = 0;
    int64_t m_end;
    Flush m_flush; // empty for the caller's block
    Room m_room;
};

// Fill the rows as the plan says: false when the pixels end early (the rows never reached stay
// zero). Both finish the bands.
bool DecodeUncompressed(const ByteReader& file, const Plan& plan, Bands& bands);
bool DecodeRle(const ByteReader& file, const Plan& plan, Bands& bands);

} // namespace bmpdecode
