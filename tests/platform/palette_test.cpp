// Logical palettes, their realization and the emulated palette display.
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
    std::vector<BYTE> block(4 + 4 * entries.size());
    auto* pal = reinterpret_cast<LOGPALETTE*>(block.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(entries.size());
    if (!entries.empty())
        std::memcpy(block.data() + 4, entries.data(), 4 * entries.size());
    return CreatePalette(pal);
}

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
        m_before = GetDisplayKind();
        SetDisplayKind(DisplayKind::Palette);
        SetSystemPaletteChangedHandler([this](HDC dc) { m_changes.push_back(dc); });
    }
    void TearDown() override {
        SetSystemPaletteChangedHandler({});
        SetDisplayKind(m_before);
    }
    PALETTEENTRY System(HDC dc, UINT index) {
        PALETTEENTRY e = {};
        GetSystemPaletteEntries(dc, index, 1, &e);
        return e;
    }
    std::vector<HDC> m_changes;

private:
    DisplayKind m_before = DisplayKind::TrueColor;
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
            std::exit(GetDisplayKind() == DisplayKind::Palette ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            unsetenv("PIXMORA_PALETTE_DISPLAY");
            std::exit(GetDisplayKind() == DisplayKind::TrueColor ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Palette, TrueColourRealizesNothing) {
    const DisplayKind before = GetDisplayKind();
    SetDisplayKind(DisplayKind::TrueColor);
    HPALETTE palette = MakePalette(Distinct(16, 77));
    {
        Realizer r(palette);
        EXPECT_EQ(r.Foreground(), 0u);
        EXPECT_EQ(r.Background(), 0u);
        PALETTEENTRY e;
        EXPECT_EQ(GetSystemPaletteEntries(r.Dc(), 0, 1, &e), 0u);
    }
    DeleteObject(palette);
    SetDisplayKind(before);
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
    SetDisplayKind(DisplayKind::Palette);
    EXPECT_TRUE(SameColour(System(r.Dc(), 10), {0, 0, 0, 0}));
    EXPECT_EQ(r.Foreground(), 4u);
    DeleteObject(palette);
}
