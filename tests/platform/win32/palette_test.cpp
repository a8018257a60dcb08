// Logical palettes, their realization and the emulated palette display.
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_device.h"
#include "platform/win32/gdi_objects.h"
#include "platform/win32/window.h"
#include "platform/win32/window_dc.h"
#include "support/test_palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

// n colours that are not among the static ones.
std::vector<PALETTEENTRY> Distinct(int n, BYTE blue) {
    std::vector<PALETTEENTRY> entries;
    for (int i = 0; i < n; ++i)
        entries.push_back({static_cast<BYTE>(i), static_cast<BYTE>(i / 3 + 1), blue, 0});
    return entries;
}

bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// A context with a palette selected, realized in the foreground or background.
class Realizer {
public:
    explicit Realizer(HPALETTE palette) : m_dc(CreateCompatibleDC(NULL)), m_palette(palette) {}
    ~Realizer() { DeleteDC(m_dc); }
    Realizer(const Realizer&) = delete;
    Realizer& operator=(const Realizer&) = delete;
    UINT Foreground() {
        SelectPalette(m_dc, m_palette, FALSE);
        return RealizePalette(m_dc);
    }
    UINT Background() {
        SelectPalette(m_dc, m_palette, TRUE);
        return RealizePalette(m_dc);
    }
    HDC Dc() const { return m_dc; }

private:
    HDC m_dc;
    HPALETTE m_palette;
};

class PaletteDisplay : public testing::Test {
protected:
    void SetUp() override {
        m_before = pixmora::GetDisplayKind();
        pixmora::SetDisplayKind(pixmora::DisplayKind::Palette);
        pixmora::SetSystemPaletteChangedHandler([this](HDC dc) { m_changes.push_back(dc); });
    }
    void TearDown() override {
        pixmora::SetSystemPaletteChangedHandler({});
        pixmora::SetDisplayKind(m_before);
    }
    PALETTEENTRY System(HDC dc, UINT index) {
        PALETTEENTRY e = {};
        GetSystemPaletteEntries(dc, index, 1, &e);
        return e;
    }
    std::vector<HDC> m_changes;

private:
    pixmora::DisplayKind m_before = pixmora::DisplayKind::TrueColor;
};

} // namespace

TEST(Palette, CreateKeepsTheEntriesAndRefusesOddSizes) {
    const std::vector<PALETTEENTRY> entries = {{1, 2, 3, 0}, {4, 5, 6, PC_EXPLICIT}, {7, 8, 9, 0}};
    HPALETTE palette = MakePalette(entries);
    ASSERT_NE(palette, nullptr);
    PALETTEENTRY got[4] = {};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 3u);
    EXPECT_EQ(GetPaletteEntries(palette, 1, 4, got), 2u);
    EXPECT_EQ(got[0].peBlue, 6);
    EXPECT_EQ(got[0].peFlags, PC_EXPLICIT);
    EXPECT_EQ(GetPaletteEntries(palette, 3, 1, got), 0u);
    WORD count = 0;
    EXPECT_EQ(GetObject(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(DeleteObject(palette));

    EXPECT_EQ(MakePalette({}), nullptr);
    EXPECT_EQ(MakePalette(std::vector<PALETTEENTRY>(1025)), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
}

TEST(Palette, TheEnvironmentChoosesTheDisplayAtFirstUse) {
    // Each statement runs in a fresh copy of this program, before anything asked for the display.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("PIXMORA_PALETTE_DISPLAY", "1", 1);
            std::exit(pixmora::GetDisplayKind() == pixmora::DisplayKind::Palette ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            unsetenv("PIXMORA_PALETTE_DISPLAY");
            std::exit(pixmora::GetDisplayKind() == pixmora::DisplayKind::TrueColor ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Palette, TrueColourRealizesNothing) {
    const pixmora::DisplayKind before = pixmora::GetDisplayKind();
    pixmora::SetDisplayKind(pixmora::DisplayKind::TrueColor);
    HPALETTE palette = MakePalette(Distinct(16, 77));
    {
        Realizer r(palette);
        EXPECT_EQ(r.Foreground(), 0u);
        EXPECT_EQ(r.Background(), 0u);
        PALETTEENTRY e;
        EXPECT_EQ(GetSystemPaletteEntries(r.Dc(), 0, 1, &e), 0u);
    }
    DeleteObject(palette);
    pixmora::SetDisplayKind(before);
}

TEST_F(PaletteDisplay, SystemPaletteStartsWithTheStaticColours) {
    HDC dc = CreateCompatibleDC(NULL);
    EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 256u);
    EXPECT_TRUE(SameColour(System(dc, 0), {0, 0, 0, 0}));
    EXPECT_TRUE(SameColour(System(dc, 7), {192, 192, 192, 0}));
    EXPECT_TRUE(SameColour(System(dc, 249), {255, 0, 0, 0}));
    EXPECT_TRUE(SameColour(System(dc, 255), {255, 255, 255, 0}));
    // The default palette of a context realizes nothing.
    EXPECT_EQ(RealizePalette(dc), 0u);
    DeleteDC(dc);
}

TEST_F(PaletteDisplay, ForegroundTakesFreeEntriesOnceAndReportsTheChange) {
    // Red is static; the other two take the first free entries.
    HPALETTE a = MakePalette({{255, 0, 0, 0}, {1, 2, 3, 0}, {4, 5, 6, 0}});
    Realizer ra(a);
    EXPECT_EQ(ra.Foreground(), 3u);
    EXPECT_TRUE(SameColour(System(ra.Dc(), 10), {1, 2, 3, 0}));
    EXPECT_TRUE(SameColour(System(ra.Dc(), 11), {4, 5, 6, 0}));
    ASSERT_EQ(m_changes.size(), 1u);
    EXPECT_EQ(m_changes[0], ra.Dc());

    EXPECT_EQ(ra.Foreground(), 0u); // nothing new, no change
    EXPECT_EQ(ra.Background(), 0u);
    EXPECT_EQ(m_changes.size(), 1u);

    // Another foreground palette takes the free entries over; a then maps anew in the background.
    HPALETTE b = MakePalette({{9, 9, 9, 0}, {8, 8, 8, 0}});
    Realizer rb(b);
    EXPECT_EQ(rb.Foreground(), 2u);
    EXPECT_TRUE(SameColour(System(rb.Dc(), 10), {9, 9, 9, 0}));
    EXPECT_EQ(m_changes.size(), 2u);
    EXPECT_EQ(ra.Background(), 2u); // red kept its static entry
    EXPECT_TRUE(SameColour(System(ra.Dc(), 12), {1, 2, 3, 0}));
    EXPECT_EQ(ra.Background(), 0u);
    EXPECT_EQ(m_changes.size(), 3u);
    DeleteObject(a);
    DeleteObject(b);
}

// Back in the foreground after another palette took its entries, a palette loads its colours into
// the same entries again: they count as mapped anew although their indices are the old ones.
TEST_F(PaletteDisplay, EntriesLoadedAgainCountAsMappedAnew) {
    HPALETTE a = MakePalette({{1, 2, 3, 0}, {4, 5, 6, 0}});
    HPALETTE b = MakePalette({{9, 9, 9, 0}, {8, 8, 8, 0}});
    Realizer ra(a);
    Realizer rb(b);
    EXPECT_EQ(ra.Foreground(), 2u);
    EXPECT_EQ(rb.Foreground(), 2u);
    EXPECT_EQ(ra.Foreground(), 2u);
    EXPECT_TRUE(SameColour(System(ra.Dc(), 10), {1, 2, 3, 0}));
    EXPECT_EQ(ra.Foreground(), 0u);
    DeleteObject(a);
    DeleteObject(b);
}

// Windows that realize in turn, the active one in the foreground, settle: once every palette has
// what it can get, realizing them again in any order changes nothing and tells of no change, so
// no window is made to repaint.
TEST_F(PaletteDisplay, RealizingAgainInAnyOrderSettles) {
    std::vector<HPALETTE> palettes;
    std::vector<std::unique_ptr<Realizer>> realizers;
    for (BYTE blue : {BYTE{31}, BYTE{63}, BYTE{95}, BYTE{127}}) {
        palettes.push_back(MakePalette(Distinct(100, blue))); // four times 100 colours, 236 free entries
        realizers.push_back(std::make_unique<Realizer>(palettes.back()));
    }
    EXPECT_EQ(realizers[0]->Foreground(), 100u);
    for (int i : {1, 2, 3})
        realizers[static_cast<size_t>(i)]->Background();
    const size_t changes = m_changes.size();
    for (const std::vector<int>& order : {std::vector<int>{3, 2, 1}, std::vector<int>{2, 1, 3}}) {
        EXPECT_EQ(realizers[0]->Foreground(), 0u);
        for (int i : order)
            EXPECT_EQ(realizers[static_cast<size_t>(i)]->Background(), 0u) << i;
    }
    EXPECT_EQ(m_changes.size(), changes);
    realizers.clear();
    for (HPALETTE palette : palettes)
        DeleteObject(palette);
}

TEST_F(PaletteDisplay, FullSystemPaletteMapsToTheNearestColour) {
    HPALETTE big = MakePalette(Distinct(256, 200));
    Realizer rbig(big);
    EXPECT_EQ(rbig.Foreground(), 256u); // 236 free entries, the rest mapped to the nearest
    EXPECT_TRUE(SameColour(System(rbig.Dc(), 245), Distinct(256, 200)[235]));

    HPALETTE late = MakePalette({{250, 250, 250, 0}});
    Realizer rlate(late);
    const std::size_t changes = m_changes.size();
    EXPECT_EQ(rlate.Background(), 1u); // nearest: white, a static entry
    EXPECT_EQ(rlate.Background(), 0u);
    EXPECT_EQ(m_changes.size(), changes);
    DeleteObject(big);
    DeleteObject(late);
}

TEST_F(PaletteDisplay, ExplicitEntriesNameSystemEntriesAndTakeNone) {
    std::vector<PALETTEENTRY> entries(256);
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<BYTE>(i), 0, 0, PC_EXPLICIT};
    HPALETTE explicitPalette = MakePalette(entries);
    Realizer r(explicitPalette);
    EXPECT_EQ(r.Background(), 256u);
    EXPECT_EQ(r.Background(), 0u);
    EXPECT_TRUE(m_changes.empty());
    DeleteObject(explicitPalette);
}

TEST_F(PaletteDisplay, SwitchingTheDisplayForgetsRealizations) {
    HPALETTE palette = MakePalette(Distinct(4, 99));
    Realizer r(palette);
    EXPECT_EQ(r.Foreground(), 4u);
    pixmora::SetDisplayKind(pixmora::DisplayKind::Palette);
    EXPECT_TRUE(SameColour(System(r.Dc(), 10), {0, 0, 0, 0}));
    EXPECT_EQ(r.Foreground(), 4u);
    DeleteObject(palette);
}

namespace {

constexpr int kSide = 16; // a 16 x 16 picture of 8 bits shows each of its 256 colours once

// The 20 static colours (what a fresh system palette holds at its two ends), then 236 of the
// picture's own.
std::vector<PALETTEENTRY> StaticsAnd236(BYTE blue) {
    std::vector<PALETTEENTRY> entries(20);
    const HDC dc = CreateCompatibleDC(NULL);
    GetSystemPaletteEntries(dc, 0, 10, entries.data());
    GetSystemPaletteEntries(dc, 246, 10, entries.data() + 10);
    DeleteDC(dc);
    const std::vector<PALETTEENTRY> own = Distinct(236, blue);
    entries.insert(entries.end(), own.begin(), own.end());
    return entries;
}

pixmora::Surface::Pixel PixelOf(const PALETTEENTRY& e) {
    return pixmora::Surface::FromRgb(e.peRed, e.peGreen, e.peBlue);
}

// A window showing an 8-bpp picture whose pixel i has colour i of its palette, drawn as a view
// draws: the palette selected in the background and realized, then the bits blitted in true colour.
class PictureWindow {
public:
    explicit PictureWindow(const std::vector<PALETTEENTRY>& colours)
        : m_colours(colours), m_palette(MakePalette(colours)),
          m_hWnd(CreateWindowEx(0, DefWindowProc, "picture", 0, 0, 0, kSide, kSide, NULL, 0, nullptr)),
          m_surface(std::make_shared<pixmora::Surface>(kSide, kSide)),
          m_dc(pixmora::CreateDeviceDC(std::make_shared<pixmora::WindowDevice>(m_hWnd, m_surface))) {
        m_info.resize(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        BITMAPINFOHEADER h = {sizeof h, kSide, kSide, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        std::memcpy(m_info.data(), &h, sizeof h);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const RGBQUAD q = {colours[i].peBlue, colours[i].peGreen, colours[i].peRed, 0};
            std::memcpy(m_info.data() + sizeof h + 4 * i, &q, sizeof q);
        }
        for (int i = 0; i < 256; ++i)
            m_bits[static_cast<std::size_t>(i)] = static_cast<BYTE>(i);
    }
    ~PictureWindow() {
        DeleteDC(m_dc);
        DeleteObject(m_palette);
        DestroyWindow(m_hWnd);
    }
    PictureWindow(const PictureWindow&) = delete;
    PictureWindow& operator=(const PictureWindow&) = delete;

    // What the active view's palette message does.
    void RealizeForeground() {
        const HPALETTE old = SelectPalette(m_dc, m_palette, FALSE);
        RealizePalette(m_dc);
        SelectPalette(m_dc, old, TRUE);
    }
    void Paint() {
        const int saved = SaveDC(m_dc);
        SelectPalette(m_dc, m_palette, TRUE);
        RealizePalette(m_dc);
        StretchDIBits(m_dc, 0, 0, kSide, kSide, 0, 0, kSide, kSide, m_bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(m_info.data()), DIB_RGB_COLORS, SRCCOPY);
        RestoreDC(m_dc, saved);
    }
    // The colour shown for colour i of the picture (row 0 of the bits is the bottom line).
    pixmora::Surface::Pixel Shown(int i) const { return m_surface->At(i % kSide, kSide - 1 - i / kSide); }
    bool AllExact() const {
        for (int i = 0; i < 256; ++i) {
            if (Shown(i) != PixelOf(m_colours[static_cast<std::size_t>(i)]))
                return false;
        }
        return true;
    }
    HDC Dc() const { return m_dc; }
    const std::vector<PALETTEENTRY>& Colours() const { return m_colours; }

private:
    std::vector<PALETTEENTRY> m_colours;
    HPALETTE m_palette;
    HWND m_hWnd;
    std::shared_ptr<pixmora::Surface> m_surface;
    HDC m_dc;
    std::vector<BYTE> m_info;
    std::array<BYTE, 256> m_bits{};
};

// The system palette entry nearest to the colour, the first of equals.
pixmora::Surface::Pixel NearestSystemColour(HDC dc, const PALETTEENTRY& e) {
    std::array<PALETTEENTRY, 256> system{};
    GetSystemPaletteEntries(dc, 0, 256, system.data());
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& s = system[static_cast<std::size_t>(i)];
        const int d = (s.peRed - e.peRed) * (s.peRed - e.peRed) +
                      (s.peGreen - e.peGreen) * (s.peGreen - e.peGreen) +
                      (s.peBlue - e.peBlue) * (s.peBlue - e.peBlue);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return PixelOf(system[static_cast<std::size_t>(best)]);
}

} // namespace

// Two windows of 256 colours each on the 256-colour display: the foreground palette's picture is
// exact, the other's shows the nearest system palette entries, and the screen never holds more than
// the system palette's 256 colours. Activating the other window turns the roles round.
TEST_F(PaletteDisplay, WindowsShowOnlyTheSystemPalettesColoursTheForegroundOnesExact) {
    PictureWindow a(StaticsAnd236(40));
    PictureWindow b(StaticsAnd236(160));
    for (PictureWindow* front : {&a, &b}) {
        PictureWindow* back = front == &a ? &b : &a;
        front->RealizeForeground();
        front->Paint();
        back->Paint();
        EXPECT_TRUE(front->AllExact());
        EXPECT_FALSE(back->AllExact());
        std::set<pixmora::Surface::Pixel> shown;
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(back->Shown(i),
                      NearestSystemColour(back->Dc(), back->Colours()[static_cast<std::size_t>(i)]))
                << i;
            // The static colours are exact in every window.
            if (i < 20) {
                EXPECT_EQ(back->Shown(i), PixelOf(back->Colours()[static_cast<std::size_t>(i)]));
            }
            shown.insert(front->Shown(i));
            shown.insert(back->Shown(i));
        }
        EXPECT_EQ(shown.size(), 256u);
    }
}

// A window's default palette reaches the static colours only; memory surfaces keep true colour, and
// so do windows on the true-colour display.
TEST_F(PaletteDisplay, DefaultPaletteShowsTheNearestStaticColourAndMemoryKeepsTrueColour) {
    const BYTE bits[12] = {10, 10, 250, 100, 100, 100, 3, 2, 1, 130, 0, 0}; // blue, green, red
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const std::array<pixmora::Surface::Pixel, 4> exact = {
        pixmora::Surface::FromRgb(250, 10, 10), pixmora::Surface::FromRgb(100, 100, 100),
        pixmora::Surface::FromRgb(1, 2, 3), pixmora::Surface::FromRgb(0, 0, 130)};
    const std::array<pixmora::Surface::Pixel, 4> statics = {
        pixmora::Surface::FromRgb(255, 0, 0), pixmora::Surface::FromRgb(128, 128, 128),
        pixmora::Surface::FromRgb(0, 0, 0), pixmora::Surface::FromRgb(0, 0, 128)};
    auto window = std::make_shared<pixmora::Surface>(4, 1);
    auto memory = std::make_shared<pixmora::Surface>(4, 1);
    const HWND hWnd = CreateWindowEx(0, DefWindowProc, "window", 0, 0, 0, 4, 1, NULL, 0, nullptr);
    const HDC windowDc = pixmora::CreateDeviceDC(std::make_shared<pixmora::WindowDevice>(hWnd, window));
    const HDC memoryDc = CreateCompatibleDC(NULL);
    const HBITMAP bitmap = pixmora::CreateSurfaceBitmap(memory);
    const HGDIOBJ old = SelectObject(memoryDc, bitmap);
    for (pixmora::DisplayKind kind : {pixmora::DisplayKind::Palette, pixmora::DisplayKind::TrueColor}) {
        pixmora::SetDisplayKind(kind);
        for (HDC dc : {windowDc, memoryDc})
            StretchDIBits(dc, 0, 0, 4, 1, 0, 0, 4, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY);
        for (int x = 0; x < 4; ++x) {
            const std::size_t i = static_cast<std::size_t>(x);
            EXPECT_EQ(window->At(x, 0), kind == pixmora::DisplayKind::Palette ? statics[i] : exact[i]) << x;
            EXPECT_EQ(memory->At(x, 0), exact[i]) << x;
        }
    }
    SelectObject(memoryDc, old);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    DeleteDC(windowDc);
    DestroyWindow(hWnd);
}

// A context state that holds no palette at all shows through the static colours, as one with the
// default palette does.
TEST_F(PaletteDisplay, AStateWithoutAPaletteShowsTheStaticColours) {
    pixmora::Surface surface(2, 1);
    surface.Row(0)[0] = pixmora::Surface::FromRgb(250, 10, 10);
    surface.Row(0)[1] = pixmora::Surface::FromRgb(1, 2, 3);
    gdi::ShowThroughSystemPalette(gdi::DcState{}, surface, RECT{0, 0, 2, 1});
    EXPECT_EQ(surface.At(0, 0), pixmora::Surface::FromRgb(255, 0, 0));
    EXPECT_EQ(surface.At(1, 0), pixmora::Surface::FromRgb(0, 0, 0));
}
