// The clipboard's PNG both ways for a 4000 x 3000 picture (12 million pixels) of 24 bpp, as a
// photograph (smooth gradients with noise) and as a drawing (flat areas): the copy's PNG made from
// the DIB, and the paste's DIB made from that PNG. Counters give the PNG's size.
#include "platform/win32/clipboard_png.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
// 4000 * 3 = 12000 bytes, already a multiple of 4, so DIB rows need no padding; a width that
// breaks this would need it added here.
constexpr int kLine = kWidth * 3;

// Returns a packed DIB: a 40-byte header, then 36,000,000 bytes of blue, green, red pixels. The
// fixed seed gives the same picture in every run.
std::vector<BYTE> Picture(bool photo) {
    std::vector<BYTE> block(40 + static_cast<size_t>(kLine) * kHeight);
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = static_cast<DWORD>(kLine) * kHeight;
    std::memcpy(block.data(), &header, sizeof header);
    unsigned seed = 1;
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = block.data() + 40 + static_cast<size_t>(y) * kLine;
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The top three bits of the generator give noise of 0 to 7; its low bits repeat after
            // short periods.
            const int noise = photo ? static_cast<int>(seed >> 29) : 0;
            // Squares of 250 pixels take the values 0, 90 and 180: at x = 250, y = 0 the band is
            // 90 and the pixel 90, 165, 45.
            const int band = photo ? 0 : ((x / 250 + y / 250) % 3) * 90;
            row[3 * x] = static_cast<BYTE>((photo ? x / 16 : band) + noise);
            row[3 * x + 1] = static_cast<BYTE>((photo ? y / 12 : 255 - band) + noise);
            row[3 * x + 2] = static_cast<BYTE>((photo ? (x + y) / 28 : band / 2) + noise);
        }
    }
    return block;
}

std::string ToPng(const std::vector<BYTE>& block) {
    std::string png;
    // The PNG may arrive in several pieces, so each is appended.
    pixmora::PackedDibToPng(block.data(), block.size(), [&png](const BYTE* data, size_t size) {
        png.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    return png;
}

void BM_Copy(benchmark::State& state) {
    const std::vector<BYTE> block = Picture(state.range(0) != 0);
    // Kept outside the loop because each PNG is destroyed with its iteration.
    size_t size = 0;
    for (auto _ : state) {
        const std::string png = ToPng(block);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["png_MB"] = static_cast<double>(size) / 1e6;
    // Throughput counts uncompressed pixel bytes, not PNG bytes; the cast comes first so that the
    // product is computed in 64 bits.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLine * kHeight);
}

void BM_Paste(benchmark::State& state) {
    // Encoded once before the loop, so only decoding and freeing are timed.
    const std::string png = ToPng(Picture(state.range(0) != 0));
    for (auto _ : state) {
        const pixmora::ForeignPngResult result =
            pixmora::PackedDibFromPng(reinterpret_cast<const BYTE*>(png.data()), png.size());
        benchmark::DoNotOptimize(result.hDib);
        // Without this, every iteration would leave another picture of about 36 MB allocated.
        GlobalFree(result.hDib);
    }
    state.counters["png_MB"] = static_cast<double>(png.size()) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLine * kHeight);
}

// 1: the photograph, 0: the drawing.
BENCHMARK(BM_Copy)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
