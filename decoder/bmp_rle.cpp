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

// RLE8, the common case, writes each run of up to 64 pixels with one store of a fixed 64 bytes,
// which spares the branches of a copy of variable length. What such a store puts past its run is
// put right by the next run, which starts where it ended, or cleared before a write that leaves a
// gap: writes only move forward through the block, row after row.
class Rle8Writer {
    // Sixteen bytes that the compiler keeps in one vector register (SSE2 on x86-64).
    using Words2 = uint64_t __attribute__((vector_size(16)));

public:
    static constexpr uint64_t kValueBytes = 1;
    static uint64_t AbsoluteBytes(uint64_t n) { return n; }

    Rle8Writer(const Plan& plan, uint8_t* rows)
        : m_rows(rows), m_stride(plan.outStride), m_size(plan.outImageSize) {}
    ~Rle8Writer() { ClearUpTo(m_size); }
    Rle8Writer(const Rle8Writer&) = delete;
    Rle8Writer& operator=(const Rle8Writer&) = delete;

    void Run(int64_t y, int64_t x, int64_t n, const uint8_t* value) {
        const int64_t at = y * m_stride + x;
        ClearUpTo(at);
        if (n <= kSpan && at + kSpan <= m_size) {
            std::memset(m_rows + at, value[0], kSpan);
            Wrote(at + n, at + kSpan);
        } else {
            std::memset(m_rows + at, value[0], static_cast<size_t>(n));
            Wrote(at + n, at + n);
        }
    }
    // available: the bytes that may be read from values.
    void Absolute(int64_t y, int64_t x, int64_t n, const uint8_t* values, uint64_t available) {
        const int64_t at = y * m_stride + x;
        ClearUpTo(at);
        if (n <= kSpan && at + kSpan <= m_size && available >= kSpan) {
            std::memcpy(m_rows + at, values, kSpan);
            Wrote(at + n, at + kSpan);
        } else {
            std::memcpy(m_rows + at, values, static_cast<size_t>(n));
            Wrote(at + n, at + n);
        }
    }

    // The codes of a photograph, runs and absolute runs of up to 64 pixels that stay inside the row
    // and the stream, each as one store of 64 bytes from either the value spread out or the
    // stream's bytes. The two kinds alternate at random in a photograph, so they are told apart by
    // a mask rather than a branch, and the store takes four 16-byte vectors. Stops at the first
    // other code, with x and at past those written.
    void Straight(const ByteReader& file, int64_t y, int64_t width, int64_t& x, uint64_t& at) {
        if (file.Size() < 2 + kSpan)
            return;
        // The last places where a code and a whole store's bytes after it lie in the stream, and
        // where a whole store fits in the block.
        const uint8_t* const stream = file.At(0);
        const uint8_t* const lastCode = stream + (file.Size() - 2 - kSpan);
        const int64_t row = y * m_stride;
        uint8_t* const rowStart = m_rows + row;
        const int64_t lastStore = m_size - row - kSpan;
        const uint8_t* p = stream + at;
        int64_t last = -1;
        ClearUpTo(row + x);
        while (p <= lastCode && x <= lastStore) {
            // All ones for an absolute run (whose first byte is the escape 0), zero for a run.
            const int64_t literal = (int64_t{p[0]} - 1) >> 63;
            const int64_t n = p[0] | (p[1] & literal);
            // Runs take 1 to 64 pixels here, absolute runs 3 to 64: below 3 they are escapes.
            const int64_t least = 1 + (literal & kDelta);
            if (static_cast<uint64_t>(n - least) > static_cast<uint64_t>(kSpan - least) || x + n > width)
                break;
            // An absolute run's bytes are padded to an even count.
            const int64_t advance = 2 + (((p[1] + 1) & ~1) & literal);
            // The run's value in every byte, or zeros where the stream's bytes are taken.
            const uint64_t value = (p[1] * uint64_t{0x0101010101010101}) & ~static_cast<uint64_t>(literal);
            const Words2 spread = Words2{} + value;
            const Words2 keep = Words2{} + static_cast<uint64_t>(literal);
            uint8_t* const out = rowStart + x;
            auto store = [&](int offset) {
                Words2 values;
                std::memcpy(&values, p + 2 + offset, 16);
                const Words2 bytes = (values & keep) | spread;
                std::memcpy(out + offset, &bytes, 16);
            };
            store(0);
            store(16);
            store(32);
            store(48);
            last = x;
            x += n;
            p += advance;
        }
        at = static_cast<uint64_t>(p - stream);
        if (last >= 0)
            Wrote(row + x, row + last + kSpan);
    }

private:
    static constexpr int64_t kSpan = 64;

    void ClearUpTo(int64_t at) {
        const int64_t end = std::min(at, m_spillEnd);
        if (end > m_end)
            std::memset(m_rows + m_end, 0, static_cast<size_t>(end - m_end));
    }
    void Wrote(int64_t end, int64_t reached) {
        m_end = end;
        m_spillEnd = std::max(reached, m_spillEnd);
    }

    uint8_t* m_rows;
    int64_t m_stride;
    int64_t m_size;
    int64_t m_end = 0;      // just past the last pixel written
    int64_t m_spillEnd = 0; // from m_end up to here, bytes a wide store put past its run
};

void SetNibble(uint8_t* row, int64_t x, int value) {
    uint8_t& b = row[x / 2];
    b = x % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | value << 4) : static_cast<uint8_t>((b & 0xF0) | value);
}

// RLE4: a run's value holds two nibbles that alternate, the high one first; absolute runs hold
// two pixels a byte.
class Rle4Writer {
public:
    static constexpr uint64_t kValueBytes = 1;
    static uint64_t AbsoluteBytes(uint64_t n) { return (n + 1) / 2; }

    Rle4Writer(const Plan& plan, uint8_t* rows) : m_rows(rows), m_stride(plan.outStride) {}

    void Run(int64_t y, int64_t x, int64_t n, const uint8_t* value) {
        uint8_t* row = m_rows + y * m_stride;
        for (int64_t i = 0; i < n; ++i)
            SetNibble(row, x + i, i % 2 == 0 ? value[0] >> 4 : value[0] & 0xF);
    }
    void Absolute(int64_t y, int64_t x, int64_t n, const uint8_t* values, uint64_t) {
        uint8_t* row = m_rows + y * m_stride;
        for (int64_t i = 0; i < n; ++i)
            SetNibble(row, x + i, i % 2 == 0 ? values[i / 2] >> 4 : values[i / 2] & 0xF);
    }

private:
    uint8_t* m_rows;
    int64_t m_stride;
};

// RLE24: blue, green and red bytes per pixel.
class Rle24Writer {
public:
    static constexpr uint64_t kValueBytes = 3;
    static uint64_t AbsoluteBytes(uint64_t n) { return 3 * n; }

    Rle24Writer(const Plan& plan, uint8_t* rows) : m_rows(rows), m_stride(plan.outStride) {}

    void Run(int64_t y, int64_t x, int64_t n, const uint8_t* value) {
        uint8_t* row = m_rows + y * m_stride;
        for (int64_t i = 0; i < n; ++i)
            std::memcpy(row + 3 * (x + i), value, 3);
    }
    void Absolute(int64_t y, int64_t x, int64_t n, const uint8_t* values, uint64_t) {
        std::memcpy(m_rows + y * m_stride + 3 * x, values, static_cast<size_t>(3 * n));
    }

private:
    uint8_t* m_rows;
    int64_t m_stride;
};

template <class Writer>
bool Decode(const ByteReader& file, const Plan& plan, uint8_t* rows) {
    Writer writer(plan, rows);
    int64_t x = 0;
    int64_t y = 0; // storage row: 0 is the bottom line
    uint64_t at = plan.pixelOffset;
    // How many of n pixels from x fall inside the row.
    auto visible = [&](int64_t n) { return std::clamp<int64_t>(plan.width - x, 0, n); };
    while (y < plan.height) {
        if constexpr (requires { writer.Straight(file, y, plan.width, x, at); })
            writer.Straight(file, y, plan.width, x, at);
        if (!file.Has(at, 2))
            return false;
        const uint8_t* p = file.At(at);
        if (p[0] != 0) {
            // A one-byte value lies within the two bytes just checked.
            if (Writer::kValueBytes > 1 && !file.Has(at + 1, Writer::kValueBytes))
                return false;
            if (const int64_t n = visible(p[0]))
                writer.Run(y, x, n, p + 1);
            x += p[0];
            at += 1 + Writer::kValueBytes;
            continue;
        }
        at += 2;
        if (p[1] == kEndOfLine) {
            x = 0;
            ++y;
        } else if (p[1] == kEndOfBitmap) {
            return true;
        } else if (p[1] == kDelta) {
            if (!file.Has(at, 2))
                return false;
            x += *file.At(at);
            y += *file.At(at + 1);
            at += 2;
        } else {
            // Absolute runs are padded to a 16-bit boundary.
            const uint64_t bytes = Writer::AbsoluteBytes(p[1]);
            if (!file.Has(at, bytes))
                return false;
            if (const int64_t n = visible(p[1]))
                writer.Absolute(y, x, n, file.At(at), file.Size() - at);
            x += p[1];
            at += bytes + (bytes & 1);
        }
    }
    return true;
}

} // namespace

bool DecodeRle(const ByteReader& file, const Plan& plan, uint8_t* rows) {
    switch (plan.transfer) {
    case Transfer::kRle8:
        return Decode<Rle8Writer>(file, plan, rows);
    case Transfer::kRle4:
        return Decode<Rle4Writer>(file, plan, rows);
    default:
        return Decode<Rle24Writer>(file, plan, rows);
    }
}

} // namespace bmpdecode
