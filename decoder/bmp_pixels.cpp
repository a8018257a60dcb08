// Uncompressed rows, in the file's order, to the plain DIB's bottom-up rows: copied where the plain
// form holds the depth, else widened or decoded channel by channel.
#include "decoder/bmp_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

namespace bmpdecode {
namespace {

// A channel's values scaled to 8 bits by rounding v x 255 / (2^n - 1): a table for every channel
// of up to 16 bits (an absent one reads a single 0), arithmetic beyond.
class ChannelScale {
public:
    explicit ChannelScale(const Channel& channel) : m_channel(channel) {
        if (channel.bits > 16)
            return;
        const uint32_t max = (uint32_t{1} << channel.bits) - 1;
        m_table.resize(max + 1);
        for (uint32_t v = 1; v <= max; ++v)
            m_table[v] = ScaleTo8(v, max);
    }

    bool HasTable() const { return !m_table.empty(); }
    const uint8_t* Table() const { return m_table.data(); }
    uint32_t Mask() const { return m_channel.mask; }
    int Shift() const { return m_channel.shift; }

    uint8_t operator()(uint32_t pixel) const {
        const uint32_t v = (pixel & m_channel.mask) >> m_channel.shift;
        if (HasTable())
            return m_table[v];
        return ScaleTo8(v, m_channel.bits == 32 ? 0xFFFFFFFFu : (uint32_t{1} << m_channel.bits) - 1);
    }

private:
    Channel m_channel;
    std::vector<uint8_t> m_table;
};

inline uint32_t Load(const uint8_t* p, int bytes) {
    uint32_t value = uint32_t{p[0]} | uint32_t{p[1]} << 8;
    if (bytes == 4)
        value |= uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    return value;
}

// 32-bit pixels; 16-bit ones go through Table16.
template <int kOutBytes>
void DecodeMaskedRow(const uint8_t* in, uint8_t* out, int64_t width, const ChannelScale (&scale)[4]) {
    // Blue, green, red, alpha: the order of the output's bytes.
    const ChannelScale* order[4] = {&scale[2], &scale[1], &scale[0], &scale[3]};
    if (std::all_of(std::begin(order), std::end(order),
                    [](const ChannelScale* c) { return c->HasTable(); })) {
        uint32_t mask[4];
        int shift[4];
        const uint8_t* table[4];
        for (int c = 0; c < 4; ++c) {
            mask[c] = order[c]->Mask();
            shift[c] = order[c]->Shift();
            table[c] = order[c]->Table();
        }
        for (int64_t x = 0; x < width; ++x, in += 4, out += kOutBytes) {
            const uint32_t pixel = Load(in, 4);
            for (int c = 0; c < kOutBytes; ++c)
                out[c] = table[c][(pixel & mask[c]) >> shift[c]];
        }
        return;
    }
    for (int64_t x = 0; x < width; ++x, in += 4, out += kOutBytes) {
        const uint32_t pixel = Load(in, 4);
        for (int c = 0; c < kOutBytes; ++c)
            out[c] = (*order[c])(pixel);
    }
}

// 16-bit pixels through one table of every value's output bytes (blue, green, red, alpha), where
// DecodeRgb16Row cannot take them.
std::vector<uint32_t> Table16(const ChannelScale (&scale)[4]) {
    std::vector<uint32_t> table(65536);
    for (uint32_t p = 0; p < table.size(); ++p)
        table[p] = uint32_t{scale[2](p)} | uint32_t{scale[1](p)} << 8 | uint32_t{scale[0](p)} << 16 |
                   uint32_t{scale[3](p)} << 24;
    return table;
}

template <int kOutBytes>
void DecodeRow16(const uint8_t* in, uint8_t* out, int64_t width, const uint32_t* table) {
    // Four bytes a store; for 24 bpp the fourth is the next pixel's first, written over by it, so
    // the last pixel is stored byte by byte.
    const int64_t whole = kOutBytes == 4 ? width : width - 1;
    for (int64_t x = 0; x < whole; ++x, in += 2, out += kOutBytes) {
        const uint32_t v = table[Load(in, 2)];
        std::memcpy(out, &v, 4);
    }
    if constexpr (kOutBytes == 3) {
        const uint32_t v = table[Load(in, 2)];
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 8);
        out[2] = static_cast<uint8_t>(v >> 16);
    }
}

// 64-bit pixels hold blue, green, red and alpha as signed 2.13 fixed-point numbers, the colours in
// linear light: clamped to 0..1, the colours encoded as sRGB, the alpha scaled.
class Rgba64Scale {
public:
    Rgba64Scale() {
        for (int v = 0; v <= kOne; ++v) {
            const double linear = v / double{kOne};
            const double encoded =
                linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            m_colour[static_cast<size_t>(v)] = static_cast<uint8_t>(std::lround(encoded * 255));
        }
    }
    uint8_t Colour(uint32_t raw) const { return m_colour[Clamp(raw)]; }
    static uint8_t Alpha(uint32_t raw) { return static_cast<uint8_t>((Clamp(raw) * 255 + kOne / 2) / kOne); }

private:
    static constexpr int kOne = 1 << 13;
    static size_t Clamp(uint32_t raw) {
        const auto value = static_cast<int16_t>(raw);
        return static_cast<size_t>(std::clamp<int>(value, 0, kOne));
    }
    std::array<uint8_t, kOne + 1> m_colour{};
};

void Widen2Row(const uint8_t* in, uint8_t* out, int64_t width) {
    // Each byte of four 2-bit indices becomes two bytes of two 4-bit indices each.
    const int64_t bytes = (width + 3) / 4;
    for (int64_t i = 0; i < bytes; ++i) {
        const uint8_t b = in[i];
        out[2 * i] = static_cast<uint8_t>((b >> 6) << 4 | ((b >> 4) & 3));
        out[2 * i + 1] = static_cast<uint8_t>(((b >> 2) & 3) << 4 | (b & 3));
    }
}

} // namespace

bool DecodeUncompressed(const ByteReader& file, const Plan& plan, Bands& bands) {
    // The bytes a row's pixels take, without the padding the last row of a file may lack.
    const int64_t used = (plan.width * plan.bitCount + 7) / 8;
    const int64_t outUsed = (plan.width * plan.outBitCount + 7) / 8;
    const ChannelScale scale[4] = {ChannelScale(plan.red), ChannelScale(plan.green), ChannelScale(plan.blue),
                                   ChannelScale(plan.alpha)};
    Rgb16 rgb16;
    const bool masks16 = plan.transfer == Transfer::kMasks && plan.bitCount == 16;
    const bool vectors16 = masks16 && MakeRgb16(plan, rgb16);
    std::vector<uint32_t> table16;
    if (masks16 && !vectors16)
        table16 = Table16(scale);
    std::optional<Rgba64Scale> rgba64;
    if (plan.transfer == Transfer::kRgba64)
        rgba64.emplace();
    // The file's rows below y (above it, for top-down rows) have been read.
    auto consumed = [&](int64_t y) {
        const uint64_t edge = plan.pixelOffset +
                              static_cast<uint64_t>((plan.topDown ? plan.height - y : y) * plan.sourceStride);
        return plan.topDown ? Consumed{.from = edge} : Consumed{.below = edge};
    };
    bool complete = true;
    for (int64_t y = 0; y < plan.height; ++y) {
        const int64_t fileRow = plan.topDown ? plan.height - 1 - y : y;
        const uint64_t offset = plan.pixelOffset + static_cast<uint64_t>(fileRow * plan.sourceStride);
        if (!file.Has(offset, static_cast<uint64_t>(used))) {
            complete = false;
            continue;
        }
        const uint8_t* in = file.At(offset);
        bands.Reach(y, consumed(y));
        uint8_t* out = bands.Row(y);
        switch (plan.transfer) {
        case Transfer::kCopy:
            // The padding too where the file has it, so that a plain file comes out byte for byte.
            std::memcpy(out, in,
                        file.Has(offset, static_cast<uint64_t>(plan.outStride))
                            ? static_cast<size_t>(plan.outStride)
                            : static_cast<size_t>(outUsed));
            break;
        case Transfer::kWiden2:
            Widen2Row(in, out, plan.width);
            break;
        case Transfer::kMasks:
            if (vectors16)
                DecodeRgb16Row(in, out, plan.width, plan.outBitCount / 8, rgb16);
            else if (plan.bitCount == 16 && plan.outBitCount == 24)
                DecodeRow16<3>(in, out, plan.width, table16.data());
            else if (plan.bitCount == 16)
                DecodeRow16<4>(in, out, plan.width, table16.data());
            else if (plan.outBitCount == 24)
                DecodeMaskedRow<3>(in, out, plan.width, scale);
            else
                DecodeMaskedRow<4>(in, out, plan.width, scale);
            break;
        case Transfer::kRgba64:
            for (int64_t x = 0; x < plan.width; ++x) {
                const uint8_t* p = in + 8 * x;
                uint8_t* o = out + 4 * x;
                for (int c = 0; c < 3; ++c)
                    o[c] = rgba64->Colour(Load(p + 2 * c, 2));
                o[3] = Rgba64Scale::Alpha(Load(p + 6, 2));
            }
            break;
        default:
            break;
        }
    }
    bands.Finish(consumed(plan.height));
    return complete;
}

} // namespace bmpdecode
