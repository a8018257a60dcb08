// A full repaint of a 1920 x 1080 area at one picture pixel per device pixel, from 8-, 24- and
// 32-bpp pictures through both drawing paths (Draw for packed DIBs, a section DC and StretchBlt for
// section DIBs), beside a memcpy of the 32-bpp destination's bytes in the same run; the same repaint
// into a window on the emulated 256-colour display, beside one on the true-colour display. Then a picture
// far larger than a page, fitted onto an A4 page at 1200 dpi: printed (the picture a printer
// receives is made) and previewed (a page of the preview's size is drawn).
#include "dib/packed_dib.h"
#include "dib/section_dc.h"
#include "dib/section_dib.h"
#include "platform/afx/cdc.h"
#include "platform/afx/print_preview.h"
#include "platform/win32/gdi_device.h"
#include "platform/win32/window.h"
#include "platform/win32/window_dc.h"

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
    Screen() : m_bitmap(pixmora::CreateSurfaceBitmap(std::make_shared<pixmora::Surface>(kWidth, kHeight))) {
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

// A repaint of a window as a view paints it: the picture's palette (a 24-bpp picture has none)
// realized in the foreground, then the picture drawn. Range 1 chooses the display: 1 the emulated
// 256-colour one, whose windows show each pixel in the colour of a system palette entry.
void BM_DrawWindow(benchmark::State& state) {
    pixmora::SetDisplayKind(state.range(1) != 0 ? pixmora::DisplayKind::Palette
                                                : pixmora::DisplayKind::TrueColor);
    CPackedDib dib;
    Paint(dib, static_cast<int>(state.range(0)));
    CPalette palette;
    const BOOL hasPalette = dib.CreatePalette(&palette);
    const HWND hWnd = CreateWindowEx(0, DefWindowProc, "view", 0, 0, 0, kWidth, kHeight, NULL, 0, nullptr);
    CDC dc;
    dc.Attach(pixmora::CreateDeviceDC(
        std::make_shared<pixmora::WindowDevice>(hWnd, std::make_shared<pixmora::Surface>(kWidth, kHeight))));
    if (hasPalette) {
        dc.SelectPalette(&palette, FALSE);
        dc.RealizePalette();
    }
    const CRect all(0, 0, kWidth, kHeight);
    for (auto _ : state) {
        dib.Draw(&dc, all, all, DIB_RGB_COLORS, SRCCOPY);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kDestinationBytes);
    dc.DeleteDC();
    DestroyWindow(hWnd);
    pixmora::SetDisplayKind(pixmora::DisplayKind::TrueColor);
}

// A4 at 1200 dpi, as the PDF printer has it; takes each picture and keeps only its size.
class A4Page : public pixmora::GdiDevice {
public:
    int GetCaps(int index) const override {
        switch (index) {
        case HORZRES:
            return 9921;
        case VERTRES:
            return 14031;
        case ASPECTX:
        case ASPECTY:
            return 1200;
        default:
            return 0;
        }
    }
    void DrawPicture(const RECT&, const RECT&, const pixmora::Surface& picture) override {
        m_pixels = static_cast<int64_t>(picture.Width()) * picture.Height();
    }
    int64_t m_pixels = 0;
};

// A 1-bpp section of side state.range(0), its bits a pattern, fitted across the page.
class HugePicture : public CPrintClient {
public:
    explicit HugePicture(int side) {
        m_dib.Create(side, side, 1, 0);
        for (DWORD i = 0; i < m_dib.m_pHeader->biSizeImage; ++i)
            m_dib.m_pBits[i] = static_cast<BYTE>(i * 7);
    }
    BOOL OnPreparePrinting(CPrintInfo*) override { return TRUE; }
    void OnBeginPrinting(CDC*, CPrintInfo*) override {}
    void OnPrepareDC(CDC*, CPrintInfo*) override {}
    void OnEndPrinting(CDC*, CPrintInfo*) override {}
    void OnPrint(CDC* pDC, CPrintInfo*) override {
        const int width = pDC->GetDeviceCaps(HORZRES);
        CSectionDC source;
        source.Open(&m_dib);
        pDC->StretchBlt(0, 0, width, width, &source, 0, 0, m_dib.GetWidth(), m_dib.GetHeight(), SRCCOPY);
        source.Close();
    }

private:
    CSectionDib m_dib;
};

void BM_PrintHugePicture(benchmark::State& state) {
    HugePicture picture(static_cast<int>(state.range(0)));
    auto page = std::make_shared<A4Page>();
    CDC dc;
    dc.Attach(pixmora::CreateDeviceDC(page));
    dc.m_bPrinting = TRUE;
    CPrintInfo info;
    for (auto _ : state)
        picture.OnPrint(&dc, &info);
    state.counters["picture_pixels"] = static_cast<double>(page->m_pixels);
}

void BM_PreviewHugePicture(benchmark::State& state) {
    HugePicture picture(static_cast<int>(state.range(0)));
    CPrintInfo info;
    CPreviewWnd preview(&picture, &info, std::make_shared<A4Page>());
    for (auto _ : state)
        benchmark::DoNotOptimize(preview.RenderPage(1, 800, 1131));
}

} // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawPacked)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlitSection)->Arg(8)->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawWindow)->ArgsProduct({{8, 24}, {0, 1}})->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_PrintHugePicture)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewHugePicture)->Arg(30000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
