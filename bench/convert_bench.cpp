// Every offered depth conversion on an 8192 x 8192 picture, each beside a memcpy of the larger of
// its two pictures' pixel data, on one thread. A conversion includes what the routine itself does:
// making the target through its Create (fresh zeroed memory from the system), copying the colour
// table and writing every row. After the runs a table gives each conversion's time as a multiple
// of its memcpy, the warm one (both buffers already touched: bandwidth only) and the cold one (into
// a new block each time, as the conversion's target is).
#include "bench/median_reporter.h"
#include "dib/convert.h"
#include "dib/packed_dib.h"
#include "platform/afx/exceptions.h"
#include "platform/win32/dib_layout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 8192;

struct Conversion {
    int sourceBits;
    int targetBits;
    void (*convert)(CDib* pSrc, CDib* pDst);
};

constexpr Conversion kConversions[] = {
    {1, 4, ConvertTo4Bpp},    {1, 8, ConvertTo8Bpp},    {4, 8, ConvertTo8Bpp},
    {16, 24, ConvertTo24Bpp}, {16, 32, ConvertTo32Bpp}, {24, 16, ConvertTo16Bpp},
    {24, 32, ConvertTo32Bpp}, {32, 16, ConvertTo16Bpp}, {32, 24, ConvertTo24Bpp},
};

size_t ImageBytes(int bitCount) {
    return static_cast<size_t>(CalcBytesPerLine(kSide, bitCount)) * kSide;
}

std::string PairName(const Conversion& c) {
    return std::to_string(c.sourceBits) + "to" + std::to_string(c.targetBits);
}

// The two kinds of source picture: smooth gradients with a little noise, as photographs mostly
// are, and pixels of pure noise, the worst case for the whole-pixel channel tables, whose entries
// are then reached at random.
enum class Picture { Photo, Noise };
constexpr Picture kPictures[] = {Picture::Photo, Picture::Noise};

const char* PictureName(Picture picture) {
    return picture == Picture::Photo ? "photo" : "noise";
}

void FillPicture(CPackedDib& dib, Picture picture) {
    unsigned long long state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<unsigned>(state);
    };
    const int bits = dib.GetBitCount();
    for (int y = 0; y < kSide; ++y) {
        BYTE* row = dib.m_rows[y];
        if (picture == Picture::Noise) {
            for (int i = 0; i < dib.GetBytesPerLine(); ++i)
                row[i] = static_cast<BYTE>(next());
            continue;
        }
        for (int x = 0; x < kSide; ++x) {
            const int noise = static_cast<int>(next() % 9) - 4;
            const BYTE blue = static_cast<BYTE>(std::clamp(x * 255 / (kSide - 1) + noise, 0, 255));
            const BYTE green = static_cast<BYTE>(std::clamp(y * 255 / (kSide - 1) - noise, 0, 255));
            const BYTE red = static_cast<BYTE>(((x + y) / 64) & 0xFF);
            switch (bits) {
            case 1:
                row[x / 8] = static_cast<BYTE>(row[x / 8] | ((blue > green) << (7 - x % 8)));
                break;
            case 4:
                row[x / 2] = static_cast<BYTE>(row[x / 2] | (blue >> 4) << (x % 2 == 0 ? 4 : 0));
                break;
            case 16: {
                const unsigned word = blue >> 3 | (green >> 3) << 5 | (red >> 3) << 10;
                row[2 * x] = static_cast<BYTE>(word);
                row[2 * x + 1] = static_cast<BYTE>(word >> 8);
                break;
            }
            default: // 24 and 32: blue, green, red, and a fourth byte 0
                row[x * bits / 8] = blue;
                row[x * bits / 8 + 1] = green;
                row[x * bits / 8 + 2] = red;
                break;
            }
        }
    }
}

// One source picture at a time, so that only one is resident.
CPackedDib& Source(int bitCount, Picture picture) {
    static std::unique_ptr<CPackedDib> source;
    static Picture sourcePicture;
    if (!source || source->GetBitCount() != bitCount || sourcePicture != picture) {
        source.reset();
        source = std::make_unique<CPackedDib>();
        source->Create(kSide, kSide, bitCount, 0);
        FillPicture(*source, picture);
        sourcePicture = picture;
    }
    return *source;
}

// A DIB whose Create keeps its memory when the size stays the same (zeroing it, as a new packed
// DIB is zeroed), so that a conversion into it runs on memory that is already mapped: the routine's
// own work without the cost of fresh pages from the system.
class CKeptDib : public CDib {
public:
    void Create(int width, int height, int bitCount, int colorsUsed) override {
        const int n = colorsUsed == 0 && bitCount <= 8 ? 1 << bitCount : colorsUsed;
        pixmora::DibLayout layout;
        if (!pixmora::CalcDibLayout(width, height, bitCount, n, sizeof(BITMAPINFOHEADER), layout))
            AfxThrowMemoryException();
        if (m_block.size() != static_cast<size_t>(layout.blockSize))
            m_block.assign(static_cast<size_t>(layout.blockSize), 0);
        else
            std::memset(m_block.data(), 0, m_block.size());
        m_pHeader = reinterpret_cast<BITMAPINFOHEADER*>(m_block.data());
        *m_pHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                      width,
                                      height,
                                      1,
                                      static_cast<WORD>(bitCount),
                                      BI_RGB,
                                      static_cast<DWORD>(layout.imageSize),
                                      0,
                                      0,
                                      static_cast<DWORD>(n),
                                      static_cast<DWORD>(n)};
        m_pColors = reinterpret_cast<RGBQUAD*>(m_block.data() + sizeof(BITMAPINFOHEADER));
        m_pBits = m_block.data() + sizeof(BITMAPINFOHEADER) + layout.colorTableSize;
        FillRows();
    }
    void Destroy() override {}
    BOOL IsValid() const override { return m_pHeader != nullptr ? TRUE : FALSE; }
    int GetColorTable(int, int, CRgbQuadArray&) const override { return 0; }
    int SetColorTable(int, int, const CRgbQuadArray&) override { return 0; }

private:
    std::vector<BYTE> m_block;
    RGBQUAD* m_pColors = nullptr;
};

void BM_ConvertKept(benchmark::State& state, Conversion c, Picture picture) {
    CDib& source = Source(c.sourceBits, picture);
    CKeptDib target;
    // The first conversion maps the target's memory; only the later ones are timed.
    c.convert(&source, &target);
    for (auto _ : state) {
        c.convert(&source, &target);
        benchmark::DoNotOptimize(target.m_pBits);
        benchmark::ClobberMemory();
    }
}

void BM_Convert(benchmark::State& state, Conversion c, Picture picture) {
    CDib& source = Source(c.sourceBits, picture);
    CPackedDib target;
    for (auto _ : state) {
        c.convert(&source, &target);
        benchmark::DoNotOptimize(target.m_pBits);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(ImageBytes(c.sourceBits) + ImageBytes(c.targetBits)));
}

size_t LargerImage(const Conversion& c) {
    return std::max(ImageBytes(c.sourceBits), ImageBytes(c.targetBits));
}

void BM_MemcpyWarm(benchmark::State& state, Conversion c) {
    const size_t size = LargerImage(c);
    std::vector<BYTE> from(size, 1);
    std::vector<BYTE> to(size, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_MemcpyCold(benchmark::State& state, Conversion c) {
    const size_t size = LargerImage(c);
    std::vector<BYTE> from(size, 1);
    for (auto _ : state) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        auto* to = static_cast<BYTE*>(GlobalLock(block));
        std::memcpy(to, from.data(), size);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

// The console output as usual, then the ratios of each conversion to its two memcpys.
class RatioReporter : public MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-14s %9s %11s %9s %9s %11s %10s\n", "pair", "new ms", "cold cp ms", "new/cold",
                    "kept ms", "warm cp ms", "kept/warm");
        for (Picture picture : kPictures) {
            for (const Conversion& c : kConversions) {
                const std::string pair = PairName(c);
                const std::string name = pair + "/" + PictureName(picture);
                const double convert = Seconds("convert/" + name);
                const double kept = Seconds("convert_kept/" + name);
                const double cold = Seconds("memcpy_cold/" + pair);
                const double warm = Seconds("memcpy_warm/" + pair);
                if (convert <= 0 || kept <= 0 || cold <= 0 || warm <= 0)
                    continue;
                std::printf("%-14s %9.1f %11.1f %9.2f %9.1f %11.1f %10.2f\n", name.c_str(), convert * 1e3,
                            cold * 1e3, convert / cold, kept * 1e3, warm * 1e3, kept / warm);
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    for (const Conversion& c : kConversions) {
        const std::string pair = PairName(c);
        for (Picture picture : kPictures) {
            const std::string name = pair + "/" + PictureName(picture);
            benchmark::RegisterBenchmark(("convert/" + name).c_str(), BM_Convert, c, picture)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("convert_kept/" + name).c_str(), BM_ConvertKept, c, picture)
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("memcpy_cold/" + pair).c_str(), BM_MemcpyCold, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("memcpy_warm/" + pair).c_str(), BM_MemcpyWarm, c)
            ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
