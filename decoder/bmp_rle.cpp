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

// Sixteen bytes that the compiler keeps in one vector register (SSE2 on x86-64).
using Words2 = uint64_t __attribute__((vector_size(16)));

// RLE8, the common case, writes each run of up to 64 pixels with one store of a fixed 64 bytes,
// which spares the branches of a copy of variable length. What such a store puts past its run is
// put right by the next run, which starts where it ended, or cleared before a write that leaves a
// gap: writes only move forward through the block, row after row.
class Rle8Writer {
public:
    static constexpr uint64_t kValueBytes = 1;
    static uint64_t AbsoluteBytes(uint64_t n) { return n; }

    explicit Rle8Writer(const Plan& plan) : m_stride(plan.outStride) {}

    // The rows of a band, all zeros; y counts from its first row.
    void Start(uint8_t* rows, int64_t size) {
        m_rows = rows;
        m_size = size;
        m_end = 0;
        m_spillEnd = 0;
    }
    // Clears what wide stores put past the last run.
    void Finish() { ClearUpTo(m_size); }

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

    uint8_t* m_rows = nullptr;
    int64_t m_stride;
    int64_t m_size = 0;
    int64_t m_end = 0;      // just past the last pixel written
    int64_t m_spillEnd = 0; // from m_end up to here, bytes a wide store put past its run
};

// RLE4: a run's value holds two nibbles that alternate, the high one first; absolute runs hold
// two pixels a byte, the high nibble first. Pixels are written a byte at a time: a run as a fill,
// an absolute run as a copy, or from an odd pixel on as the stream's nibbles shifted by one. Runs of
// up to 64 pixels are written with one store of a fixed 32 bytes, as RLE8's are, and what such a
// store puts past its run is put right by the next write or cleared before a gap: writes only move
// forward through the band. So the low nibble of a byte is never set before its high one, and a
// pixel at an odd place keeps the high nibble of its byte and replaces the low one.
class Rle4Writer {
public:
    static constexpr uint64_t kValueBytes = 1;
    static uint64_t AbsoluteBytes(uint64_t n) { return (n + 1) / 2; }

    explicit Rle4Writer(const Plan& plan) : m_stride(plan.outStride) {}
    void Start(uint8_t* rows, int64_t size) {
        m_rows = rows;
        m_size = size;
        m_end = 0;
        m_spillEnd = 0;
    }
    void Finish() { ClearUpTo(2 * m_size); }

    void Run(int64_t y, int64_t x, int64_t n, const uint8_t* value) {
        const int64_t at = 2 * y * m_stride + x; // in pixels from the band's start
        ClearUpTo(at);
        uint8_t* out = m_rows + at / 2;
        uint8_t v = value[0];
        int64_t rest = n;
        if (at % 2 != 0) {
            *out = static_cast<uint8_t>((*out & 0xF0) | v >> 4);
            ++out;
            --rest;
            // The next pixel, the value's low nibble, now starts a byte.
            v = static_cast<uint8_t>(v << 4 | v >> 4);
        }
        const int64_t from = out - m_rows;
        if (n <= kSpanPixels && from + kSpan <= m_size) {
            std::memset(out, v, kSpan);
            Wrote(at + n, from + kSpan);
            return;
        }
        std::memset(out, v, static_cast<size_t>(rest / 2));
        if (rest % 2 != 0)
            out[rest / 2] = static_cast<uint8_t>(v & 0xF0);
        Wrote(at + n, from + (rest + 1) / 2);
    }

    // available: the bytes that may be read from values.
    void Absolute(int64_t y, int64_t x, int64_t n, const uint8_t* values, uint64_t available) {
        const int64_t at = 2 * y * m_stride + x;
        ClearUpTo(at);
        uint8_t* out = m_rows + at / 2;
        const bool odd = at % 2 != 0;
        const int64_t from = out - m_rows + (odd ? 1 : 0);
        const bool wide = n <= kSpanPixels && from + kSpan <= m_size && available > kSpan;
        if (!odd) {
            if (wide) {
                std::memcpy(out, values, kSpan);
                Wrote(at + n, from + kSpan);
                return;
            }
            std::memcpy(out, values, static_cast<size_t>(n / 2));
            if (n % 2 != 0)
                out[n / 2] = static_cast<uint8_t>(values[n / 2] & 0xF0);
            Wrote(at + n, from + (n + 1) / 2);
            return;
        }
        *out = static_cast<uint8_t>((*out & 0xF0) | values[0] >> 4);
        ++out;
        if (wide) {
            // Pixels 1 on, two a byte: the low nibble of one stream byte and the high nibble of the
            // next, eight bytes at a time from two overlapping loads.
            for (int i = 0; i < kSpan; i += 8) {
                uint64_t now, next;
                std::memcpy(&now, values + i, 8);
                std::memcpy(&next, values + i + 1, 8);
                const uint64_t bytes = ((now & kLowNibbles) << 4) | ((next >> 4) & kLowNibbles);
                std::memcpy(out + i, &bytes, 8);
            }
            Wrote(at + n, from + kSpan);
            return;
        }
        // The pixels 1 to n - 1 lie within the run's (n + 1) / 2 bytes.
        const int64_t whole = (n - 1) / 2;
        for (int64_t i = 0; i < whole; ++i)
            out[i] = static_cast<uint8_t>(values[i] << 4 | values[i + 1] >> 4);
        if ((n - 1) % 2 != 0)
            out[whole] = static_cast<uint8_t>(values[whole] << 4);
        Wrote(at + n, from + n / 2);
    }

    // The codes of a photograph, as Rle8Writer::Straight takes them: runs of 1 to 62 pixels and
    // absolute runs of 3 to 62 that stay inside the row and the stream, each as one store of 32
    // bytes. Whether a code starts at an odd pixel is random in a photograph, so it is chosen by
    // a mask rather than a branch: at an odd pixel the bytes are shifted by a nibble and the first
    // byte keeps its high nibble. Stops at the first other code, with x and at past those written.
    void Straight(const ByteReader& file, int64_t y, int64_t width, int64_t& x, uint64_t& at) {
        if (file.Size() < 2 + kSpan)
            return;
        // The last places where a code and the 33 bytes its loads take from the code's second byte
        // on lie in the stream, and where a whole store fits in the band.
        const uint8_t* const stream = file.At(0);
        const uint8_t* const lastCode = stream + (file.Size() - 2 - kSpan);
        const int64_t row = y * m_stride;
        uint8_t* const rowStart = m_rows + row;
        const int64_t lastStore = m_size - row - kSpan; // in bytes from the row's start
        const uint8_t* p = stream + at;
        int64_t last = -1;
        ClearUpTo(2 * row + x);
        // The byte where the next code starts, as the last store left it: kept here rather than
        // read back, so that no code waits for the store before it.
        uint8_t before = x / 2 <= lastStore ? rowStart[x / 2] : 0;
        while (p <= lastCode && x / 2 <= lastStore) {
            const uint64_t oddBits = -static_cast<uint64_t>(x & 1);
            const auto high = static_cast<uint8_t>(oddBits & 0xF0);
            uint8_t* const out = rowStart + x / 2;
            if (p[0] != 0) {
                // Runs, nearly all of a photograph's codes, are told from absolute runs by a
                // branch that the processor mostly guesses right, so that the next code's place,
                // two bytes on, does not wait for this code's bytes.
                const int64_t n = p[0];
                if (n > kSpanPixels || x + n > width)
                    break;
                const uint8_t v = p[1];
                const auto byte = static_cast<uint8_t>((v & ~oddBits) | ((v << 4 | v >> 4) & oddBits));
                const Words2 bytes = Words2{} + byte * uint64_t{0x0101010101010101};
                std::memcpy(out, &bytes, 16);
                std::memcpy(out + 16, &bytes, 16);
                *out = static_cast<uint8_t>((before & high) | (byte & ~high));
                // Every byte after the first holds the same two pixels, and so does the first
                // unless it kept a nibble, which only a run from an odd pixel does.
                before = byte;
                last = x;
                x += n;
                p += 2;
                continue;
            }
            const int64_t n = p[1];
            if (n < 3 || n > kSpanPixels || x + n > width)
                break;
            const Words2 odd = Words2{} + oddBits;
            auto store = [&](int offset) {
                // A byte at an odd pixel: the low nibble of one byte and the high nibble of the next.
                Words2 now, previous;
                std::memcpy(&now, p + 2 + offset, 16);
                std::memcpy(&previous, p + 1 + offset, 16);
                const Words2 shifted = ((previous << 4) & kHighNibbles) | ((now >> 4) & kLowNibbles);
                const Words2 bytes = (shifted & odd) | (now & ~odd);
                std::memcpy(out + offset, &bytes, 16);
                return bytes;
            };
            const auto first = static_cast<uint8_t>(store(0)[0]);
            store(16);
            *out = static_cast<uint8_t>((before & high) | (first & ~high));
            // The byte where the next code starts, never the run's first: from the stream, as the
            // store made it.
            const int64_t end = (x + n) / 2 - x / 2;
            before = static_cast<uint8_t>((p[2 + end] & ~oddBits) |
                                          ((p[1 + end] << 4 | p[2 + end] >> 4) & oddBits));
            last = x;
            x += n;
            // (n + 1) / 2 bytes, padded to an even count.
            p += 2 + 2 * ((n + 3) >> 2);
        }
        at = static_cast<uint64_t>(p - stream);
        if (last >= 0)
            Wrote(2 * row + x, row + last / 2 + kSpan);
    }

private:
    static constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0u;
    static constexpr uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0Fu;
    static constexpr int kSpan = 32;           // bytes of one wide store
    static constexpr int64_t kSpanPixels = 62; // the most pixels such a store holds from either nibble

    // Clears what wide stores left before pixel `at` that no write has put right: the low nibble
    // of the last pixel's byte, and the bytes after it.
    void ClearUpTo(int64_t at) {
        if (m_end >= at || m_end / 2 >= m_spillEnd)
            return;
        int64_t byte = m_end / 2;
        if (m_end % 2 != 0) {
            m_rows[byte] &= 0xF0;
            ++byte;
        }
        const int64_t end = std::min((at + 1) / 2, m_spillEnd);
        if (end > byte)
            std::memset(m_rows + byte, 0, static_cast<size_t>(end - byte));
    }
    void Wrote(int64_t end, int64_t reached) {
        m_end = end;
        m_spillEnd = std::max(reached, m_spillEnd);
    }

    uint8_t* m_rows = nullptr;
    int64_t m_stride;
    int64_t m_size = 0;     // of the band, in bytes
    int64_t m_end = 0;      // in pixels: just past the last pixel written
    int64_t m_spillEnd = 0; // in bytes: from m_end up to here, bytes a wide store put past its run
};

// RLE24: blue, green and red bytes per pixel.
class Rle24Writer {
public:
    static constexpr uint64_t kValueBytes = 3;
    static uint64_t AbsoluteBytes(uint64_t n) { return 3 * n; }

    explicit Rle24Writer(const Plan& plan) : m_stride(plan.outStride) {}
    void Start(uint8_t* rows, int64_t) { m_rows = rows; }
    void Finish() {}

    void Run(int64_t y, int64_t x, int64_t n, const uint8_t* value) {
        uint8_t* row = m_rows + y * m_stride;
        for (int64_t i = 0; i < n; ++i)
            std::memcpy(row + 3 * (x + i), value, 3);
    }
    void Absolute(int64_t y, int64_t x, int64_t n, const uint8_t* values, uint64_t) {
        std::memcpy(m_rows + y * m_stride + 3 * x, values, static_cast<size_t>(3 * n));
    }

private:
    uint8_t* m_rows = nullptr;
    int64_t m_stride;
};

template <class Writer>
class RleDecoder {
public:
    RleDecoder(const ByteReader& file, const Plan& plan, Bands& bands)
        : m_file(file), m_plan(plan), m_bands(bands), m_writer(plan), m_at(plan.pixelOffset) {
        m_writer.Start(bands.Rows(), bands.Bytes());
    }

    bool Decode() {
        const bool complete = Codes();
        m_writer.Finish();
        m_bands.Finish(Consumed{.below = m_at});
        return complete;
    }

private:
    // Row y of the picture as a row of the band, the band moved on as far as it needs.
    int64_t BandRow(int64_t y) {
        if (y >= m_bands.End()) {
            m_writer.Finish();
            m_bands.Reach(y, Consumed{.below = m_code});
            m_writer.Start(m_bands.Rows(), m_bands.Bytes());
        }
        return y - m_bands.First();
    }

    bool Codes() {
        const ByteReader& file = m_file;
        const Plan& plan = m_plan;
        Writer& writer = m_writer;
        uint64_t& at = m_at;
        int64_t x = 0;
        int64_t y = 0; // storage row: 0 is the bottom line
        // How many of n pixels from x fall inside the row.
        auto visible = [&](int64_t n) { return std::clamp<int64_t>(plan.width - x, 0, n); };
        while (y < plan.height) {
            m_code = at;
            if constexpr (requires { writer.Straight(file, y, plan.width, x, at); }) {
                writer.Straight(file, BandRow(y), plan.width, x, at);
                m_code = at;
            }
            if (!file.Has(at, 2))
                return false;
            const uint8_t* p = file.At(at);
            if (p[0] != 0) {
                // A one-byte value lies within the two bytes just checked.
                if (Writer::kValueBytes > 1 && !file.Has(at + 1, Writer::kValueBytes))
                    return false;
                if (const int64_t n = visible(p[0]))
                    writer.Run(BandRow(y), x, n, p + 1);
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
                    writer.Absolute(BandRow(y), x, n, file.At(at), file.Size() - at);
                x += p[1];
                at += bytes + (bytes & 1);
            }
        }
        return true;
    }

    const ByteReader& m_file;
    const Plan& m_plan;
    Bands& m_bands;
    Writer m_writer;
    uint64_t m_at;       // the next code's offset in the file
    uint64_t m_code = 0; // the offset of the code being carried out, still read after its write
};

} // namespace

bool DecodeRle(const ByteReader& file, const Plan& plan, Bands& bands) {
    switch (plan.transfer) {
    case Transfer::kRle8:
        return RleDecoder<Rle8Writer>(file, plan, bands).Decode();
    case Transfer::kRle4:
        return RleDecoder<Rle4Writer>(file, plan, bands).Decode();
    default:
        return RleDecoder<Rle24Writer>(file, plan, bands).Decode();
    }
}

} // namespace bmpdecode
