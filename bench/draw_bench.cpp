// A full repaint of a 1920 x 1080 area at one picture pixel per device pixel, from 8-, 24- and
// 32-bpp pictures through both drawing paths (Draw for packed DIBs, a section DC and StretchBlt for
// section DIBs), beside a memcpy of the 32-bpp destination's bytes in the same run.
#include "dib/packed_dib.h"
#include "dib/section_dc.h"
#include "dib/section_dib.h"
#include "platform/afx/cdc.h"
#include "platform/win32/gdi_device.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int64_t kDestinationBytes = int64_t{kWidth} * kHeight * 4;

// Every pixel byte set, and the colour table left at Create's ramp.
void Paint(CDib& dib, int bitCount) {
    dib.Create(kWidth, kHeight, bitCount, 0);
    for (DWORD i = 0; i < dib.m_pHeader->biSizeImage; ++i)
        dib.m_pBits[i] = static_cast<BYTE>(i * 7);
}

// A memory DC drawing into a screen-sized 32-bpp surface.
class Screen {
public:
    Screen() : m_bitmap(CreateSurfaceBitmap(std::make_shared<Surface>(kWidth, kHeight))) {
        m_dc.Attach(CreateCompatibleDC(NULL));
        m_previous = SelectObject(m_dc.m_hDC, m_bitmap);
    }
    ~Screen() {
        SelectObject(m_dc.m_hDC, m_previous);
        DeleteObject(m_bitmap);
    }
    CDC* DC() { return &m_dc; }

private:
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
    CDC m_dc;
};

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint32_t> from(static_cast<size_t>(kWidth) * kHeight, 0x00336699), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kDestinationBytes);
}

void BM_DrawPacked(benchmark::State& state) {
    CPackedDib dib;
    Paint(dib, static_cast<int>(state.range(0)));
    Screen screen;
    const CRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        dib.Draw(screen.DC(), all, all, DIB_RGB_COLORS, SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kDestinationBytes);
}

void BM_BlitSection(benchmark::State& state) {
    CSectionDib dib;
    Paint(dib, static_cast<int>(state.range(0)));
    Screen screen;
    for (auto _ : state) {
        CSectionDC source;
        source.Open(&dib);
        screen.DC()->StretchBlt(0, 0, kWidth, kHeight, &source, 0, 0, kWidth, kHeight, SRCCOPY);
        source.Close();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kDestinationBytes);
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPacked)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitSection)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
