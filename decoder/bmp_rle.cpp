// Run-length encoded pixels (RLE8, RLE4 and OS/2's RLE24) into the plain DIB's bottom-up rows. Runs
// past a row's end or the picture's top are clipped; pixels the stream never sets keep index 0.
#include "decoder/bmp_plan.h"

#include <algorithm>

namespace bmpdecode {
namespace {

// The escapes that follow a zero count.
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2;

class RleTarget {
public:
    RleTarget(const Plan& plan, uint8_t* rows) : m_plan(plan), m_rows(rows) {}

    bool Done() const { return m_y >= m_plan.height; }
    void EndOfLine() {
        m_x = 0;
        ++m_y;
    }
    void Move(int64_t dx, int64_t dy) {
        m_x += dx;
        m_y += dy;
    }

    // count pixels of value, or for RLE4 two alternating values; pixels past the row are dropped.
    void Run(int64_t count, const uint8_t* value) {
        const int64_t n = Visible(count);
        if (n == 0) {
            m_x += count;
            return;
        }
        uint8_t* row = m_rows + m_y * m_plan.outStride;
        switch (m_plan.transfer) {
        case Transfer::kRle8:
            std::memset(row + m_x, value[0], static_cast<size_t>(n));
            break;
        case Transfer::kRle4:
            for (int64_t i = 0; i < n; ++i)
                SetNibble(row, m_x + i, i % 2 == 0 ? value[0] >> 4 : value[0] & 0xF);
            break;
        default:
            for (int64_t i = 0; i < n; ++i)
                std::memcpy(row + 3 * (m_x + i), value, 3);
            break;
        }
        m_x += count;
    }

    // count pixels given one by one; for RLE4 two to a byte, high nibble first.
    void Absolute(int64_t count, const uint8_t* values) {
        const int64_t n = Visible(count);
        if (n == 0) {
            m_x += count;
            return;
        }
        uint8_t* row = m_rows + m_y * m_plan.outStride;
        switch (m_plan.transfer) {
        case Transfer::kRle8:
            std::memcpy(row + m_x, values, static_cast<size_t>(n));
            break;
        case Transfer::kRle4:
            for (int64_t i = 0; i < n; ++i)
                SetNibble(row, m_x + i, i % 2 == 0 ? values[i / 2] >> 4 : values[i / 2] & 0xF);
            break;
        default:
            std::memcpy(row + 3 * m_x, values, static_cast<size_t>(3 * n));
            break;
        }
        m_x += count;
    }

private:
    // How many of count pixels from the current position fall inside the row.
    int64_t Visible(int64_t count) const { return std::clamp<int64_t>(m_plan.width - m_x, 0, count); }

    static void SetNibble(uint8_t* row, int64_t x, int value) {
        uint8_t& b = row[x / 2];
        b = x % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | value << 4) : static_cast<uint8_t>((b & 0xF0) | value);
    }

    const Plan& m_plan;
    uint8_t* m_rows;
    int64_t m_x = 0;
    int64_t m_y = 0; // storage row: 0 is the bottom line
};

} // namespace

bool DecodeRle(const ByteReader& file, const Plan& plan, uint8_t* rows) {
    // Bytes a pixel value takes in a run, and the bytes that n pixels of an absolute run take.
    const int valueBytes = plan.transfer == Transfer::kRle24 ? 3 : 1;
    auto absoluteBytes = [&](uint64_t n) {
        return plan.transfer == Transfer::kRle4 ? (n + 1) / 2 : n * static_cast<uint64_t>(valueBytes);
    };
    RleTarget target(plan, rows);
    uint64_t at = plan.pixelOffset;
    while (!target.Done()) {
        if (!file.Has(at, 2))
            return false;
        const uint8_t count = *file.At(at);
        if (count != 0) {
            if (!file.Has(at + 1, static_cast<uint64_t>(valueBytes)))
                return false;
            target.Run(count, file.At(at + 1));
            at += 1 + static_cast<uint64_t>(valueBytes);
            continue;
        }
        const uint8_t escape = *file.At(at + 1);
        at += 2;
        if (escape == kEndOfLine) {
            target.EndOfLine();
        } else if (escape == kEndOfBitmap) {
            return true;
        } else if (escape == kDelta) {
            if (!file.Has(at, 2))
                return false;
            target.Move(*file.At(at), *file.At(at + 1));
            at += 2;
        } else {
            // Absolute runs are padded to a 16-bit boundary.
            const uint64_t bytes = absoluteBytes(escape);
            if (!file.Has(at, bytes))
                return false;
            target.Absolute(escape, file.At(at));
            at += bytes + (bytes & 1);
        }
    }
    return true;
}

} // namespace bmpdecode
