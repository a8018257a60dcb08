// Normalizing four 8192 x 8192 foreign files in memory, each beside a memcpy of its output's size
// between two touched buffers; a table after the runs gives each decode as a multiple of its memcpy.
// The decoder writes into a block that is already touched, as the memcpy does: handing out zeroed
// memory is the allocator's work (calloc's fresh pages), measured by neither.
#include "bench/median_reporter.h"
#include "decoder/bmp_decoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The files are built in memory on first use and kept, so building them falls outside the timed
// loops. main registers a normalize and a memcpy benchmark for each entry of kCases, named by a
// prefix and the case's name. RatioReporter looks the times up under the same names after the
// runs, so the prefixes must match in both places. The random generators have fixed seeds, which
// makes each run decode the same bytes.
constexpr int kSide = 8192;

// Appends the low 16 bits, low byte first whatever the host's byte order: 0xF800 becomes the bytes
// 00 F8. Higher bits are dropped.
void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// File header and an info header of headerSize bytes (masks at 40 where given), then the table
// and pixels.
std::string MakeFile(uint32_t headerSize, int bitCount, uint32_t compression, const std::string& table,
                     const std::string& masks, const std::string& pixels) {
    std::string info;
    Put32(info, headerSize);
    Put32(info, kSide);
    Put32(info, kSide);
    Put16(info, 1);
    Put16(info, static_cast<uint32_t>(bitCount));
    Put32(info, compression);
    Put32(info, static_cast<uint32_t>(pixels.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, static_cast<uint32_t>(table.size() / 4));
    Put32(info, 0);
    // The fields so far take 40 bytes, so the masks land at offset 40. The resize fills the rest
    // of the header with zeros: 4 bytes after 12 bytes of masks in a 56-byte header, 84 in a
    // 124-byte one without masks.
    info += masks;
    info.resize(headerSize, '\0');
    // 14 is the size of the file header. With a 40-byte info header and a table of 1024 bytes the
    // pixels start at 1078.
    const uint32_t offBits = 14 + headerSize + static_cast<uint32_t>(table.size());
    std::string file = "BM";
    Put32(file, offBits + static_cast<uint32_t>(pixels.size()));
    Put32(file, 0);
    Put32(file, offBits);
    return file + info + table + pixels;
}

// What ImageMagick and GIMP write for a photograph-like 8-bit picture: short runs, and absolute
// runs where the values change from pixel to pixel.
std::string Rle8File() {
    std::mt19937 rng(8192);
    std::string stream;
    for (int y = 0; y < kSide; ++y) {
        int x = 0;
        while (x < kSide) {
            const int left = kSide - x;
            // An absolute run needs at least 3 pixels, because after a zero byte the counts 0, 1
            // and 2 are escape codes.
            if (rng() % 3 == 0 && left >= 3) {
                const int n = std::min(left, 3 + static_cast<int>(rng() % 30));
                stream += '\0';
                stream += static_cast<char>(n);
                for (int i = 0; i < n; ++i)
                    stream += static_cast<char>(rng());
                // Absolute runs are padded to an even length: 5 pixels take 2 + 5 + 1 bytes.
                if (n % 2 != 0)
                    stream += '\0';
                x += n;
            } else {
                // Between 1 and 60 pixels, cut at the row's end. The count cannot be 0, which
                // would read as an escape.
                const int n = std::min(left, 1 + static_cast<int>(rng() % 60));
                stream += static_cast<char>(n);
                stream += static_cast<char>(rng());
                x += n;
            }
        }
        // End of row. The explicit length keeps the zero bytes, at which a plain literal would
        // stop.
        stream += std::string("\0\0", 2);
    }
    stream += std::string("\0\1", 2);
    std::string table;
    for (int i = 0; i < 256; ++i)
        Put32(table, static_cast<uint32_t>(i * 0x010101));
    return MakeFile(40, 8, 1, table, "", stream);
}

// A photograph-like 4-bit picture as encoders write it: runs of 1 to 40 pixels averaging six,
// each short one but the first of a stretch of detail sent as part of an absolute run, so that
// runs and absolute runs start at odd and even pixels at random.
std::string Rle4File() {
    std::mt19937 rng(4096);
    std::geometric_distribution<int> length(1.0 / 6);
    std::string stream;
    std::vector<int> pending; // the pixels of short runs, sent as absolute runs
    auto flush = [&] {
        for (size_t at = 0; at < pending.size(); at += 252) {
            const size_t n = std::min<size_t>(252, pending.size() - at);
            if (n < 3) {
                for (size_t i = 0; i < n; ++i) {
                    stream += '\1';
                    stream += static_cast<char>(pending[at + i] * 17);
                }
                continue;
            }
            stream += '\0';
            stream += static_cast<char>(n);
            std::string packed((n + 1) / 2, '\0');
            for (size_t i = 0; i < n; ++i)
                packed[i / 2] = static_cast<char>(packed[i / 2] | pending[at + i] << (i % 2 == 0 ? 4 : 0));
            if (packed.size() % 2 != 0)
                packed += '\0';
            stream += packed;
        }
        pending.clear();
    };
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide;) {
            const int n = std::min({1 + length(rng), 40, kSide - x});
            const int value = static_cast<int>(rng() % 16);
            if (n >= 3) {
                flush();
                stream += static_cast<char>(n);
                stream += static_cast<char>(value * 17);
            } else {
                pending.insert(pending.end(), static_cast<size_t>(n), value);
            }
            x += n;
        }
        flush();
        stream += std::string("\0\0", 2);
    }
    stream += std::string("\0\1", 2);
    std::string table;
    for (int i = 0; i < 16; ++i)
        Put32(table, static_cast<uint32_t>(i * 0x111111));
    return MakeFile(40, 4, 2, table, "", stream);
}

std::string Pixels(size_t bytes) {
    std::mt19937 rng(24);
    std::string pixels(bytes, '\0');
    for (char& c : pixels)
        c = static_cast<char>(rng());
    return pixels;
}

std::string V5File() {
    // A row is 8192 * 3 = 24576 bytes, already a multiple of 4, so it needs no padding.
    return MakeFile(124, 24, 0, "", "", Pixels(static_cast<size_t>(kSide) * 3 * kSide));
}

// Compression 3 means that the channels are given by masks, here 5, 6 and 5 bits. The header's
// zero padding leaves the fourth mask 0.
std::string Rgb565File() {
    std::string masks;
    Put32(masks, 0xF800);
    Put32(masks, 0x07E0);
    Put32(masks, 0x001F);
    return MakeFile(56, 16, 3, "", masks, Pixels(static_cast<size_t>(kSide) * 2 * kSide));
}

struct Case {
    const char* name;
    std::string (*make)();
};
constexpr Case kCases[] = {
    {"rle8", Rle8File}, {"rle4", Rle4File}, {"v5_24bpp", V5File}, {"rgb565", Rgb565File}};

// The library may call a benchmark function several times to settle its iteration count; the cache
// spares rebuilding the file. References into a std::map stay valid when other files are added.
const std::string& File(const Case& c) {
    static std::map<std::string, std::string> files;
    auto it = files.find(c.name);
    if (it == files.end())
        it = files.emplace(c.name, c.make()).first;
    return it->second;
}

size_t BlockSize(const Case& c) {
    const std::string& file = File(c);
    return bmpdecode::Inspect(reinterpret_cast<const uint8_t*>(file.data()), file.size()).blockSize;
}

void BM_Normalize(benchmark::State& state, const Case& c) {
    const std::string& file = File(c);
    std::vector<uint8_t> block(BlockSize(c), 0);
    for (auto _ : state) {
        // The callback ignores the size asked for and hands out the same block each time, so
        // BlockSize must cover what Decode requests.
        const bmpdecode::Result result =
            bmpdecode::Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                              [&block](size_t) { return block.data(); });
        // A message beside a decoded status fails the run too.
        if (result.status != bmpdecode::Status::kDecoded || !result.message.empty())
            state.SkipWithError("not decoded");
        benchmark::ClobberMemory();
    }
}

void BM_Memcpy(benchmark::State& state, const Case& c) {
    std::vector<uint8_t> from(BlockSize(c), 1);
    std::vector<uint8_t> to(BlockSize(c), 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
}

class RatioReporter : public MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-10s %12s %11s %10s\n", "file", "normalize ms", "memcpy ms", "ratio");
        for (const Case& c : kCases) {
            const double normalize = Seconds(std::string("normalize/") + c.name);
            const double copy = Seconds(std::string("memcpy/") + c.name);
            // Both times must be above zero, which also keeps the ratio from dividing by zero.
            if (normalize > 0 && copy > 0)
                std::printf("%-10s %12.1f %11.1f %10.2f\n", c.name, normalize * 1e3, copy * 1e3,
                            normalize / copy);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark((std::string("normalize/") + c.name).c_str(), BM_Normalize, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("memcpy/") + c.name).c_str(), BM_Memcpy, c)
            ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
