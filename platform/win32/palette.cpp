// Logical palettes and the system palette of the emulated display. The screen is true colour
// unless the palette display is chosen (gdi_device.h): then 256 system entries, 20 of them static,
// foreground and background realization, and RealizePalette counting the entries it mapped anew,
// so that the program's palette messages run as they would on a 256-colour screen. A foreground
// realization takes every free entry back, unless the palette still stands where it was put: then
// it maps nothing anew. What a window shows passes through the system palette; memory surfaces and
// printers stay true colour.
#include "platform/win32/gdi_objects.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

namespace gdi {

namespace {

constexpr int kSystemSize = 256;
constexpr int kStaticHalf = 10; // static colours at each end of the system palette
constexpr UINT kMaxLogicalEntries = 1024;

// The 20 static colours: the first ten take entries 0-9, the last ten entries 246-255.
constexpr std::array<PALETTEENTRY, 2 * kStaticHalf> kStaticColors = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

bool IsStaticIndex(int i) {
    return i < kStaticHalf || i >= kSystemSize - kStaticHalf;
}

struct SystemPalette {
    pixmora::DisplayKind kind = pixmora::DisplayKind::TrueColor;
    std::array<PALETTEENTRY, kSystemSize> entries = {};
    std::array<bool, kSystemSize> used = {};
    // Bumped when the display is switched, which forgets every realization.
    unsigned generation = 1;
    std::function<void(HDC)> changed;

    void Reset() {
        entries = {};
        used = {};
        for (int i = 0; i < kStaticHalf; ++i) {
            entries[i] = kStaticColors[i];
            entries[kSystemSize - kStaticHalf + i] = kStaticColors[kStaticHalf + i];
        }
        for (int i = 0; i < kSystemSize; ++i)
            used[i] = IsStaticIndex(i);
    }
};

SystemPalette& System() {
    static SystemPalette system = [] {
        SystemPalette s;
        const char* setting = std::getenv("PIXMORA_PALETTE_DISPLAY");
        if (setting != nullptr && std::strcmp(setting, "1") == 0)
            s.kind = pixmora::DisplayKind::Palette;
        s.Reset();
        return s;
    }();
    return system;
}

bool SameColour(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

int ExplicitIndex(const PALETTEENTRY& e) {
    return e.peRed | e.peGreen << 8;
}

int NearestUsed(const SystemPalette& s, const PALETTEENTRY& e) {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < kSystemSize; ++i) {
        if (!s.used[i])
            continue;
        const int dr = s.entries[i].peRed - e.peRed;
        const int dg = s.entries[i].peGreen - e.peGreen;
        const int db = s.entries[i].peBlue - e.peBlue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Maps one logical entry: an exact colour already in the system palette, else a free entry that
// takes the colour, else the nearest colour there is.
int MapEntry(SystemPalette& s, const PALETTEENTRY& e) {
    if ((e.peFlags & PC_EXPLICIT) != 0)
        return ExplicitIndex(e);
    if ((e.peFlags & (PC_RESERVED | PC_NOCOLLAPSE)) == 0) {
        for (int i = 0; i < kSystemSize; ++i) {
            if (s.used[i] && SameColour(s.entries[i], e))
                return i;
        }
    }
    for (int i = kStaticHalf; i < kSystemSize - kStaticHalf; ++i) {
        if (!s.used[i]) {
            s.used[i] = true;
            s.entries[i] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
            return i;
        }
    }
    return NearestUsed(s, e);
}

// Every entry of the palette still stands where its last realization put it, in its colour: a
// foreground realization then has nothing to take back.
bool InPlace(const SystemPalette& s, const Palette& palette) {
    if (palette.generation != s.generation || palette.mapping.size() != palette.entries.size())
        return false;
    for (std::size_t i = 0; i < palette.entries.size(); ++i) {
        const PALETTEENTRY& e = palette.entries[i];
        const int index = palette.mapping[i];
        if ((e.peFlags & PC_EXPLICIT) != 0) {
            if (index != ExplicitIndex(e))
                return false;
            continue;
        }
        if (index < 0 || index >= kSystemSize || !s.used[static_cast<std::size_t>(index)] ||
            !SameColour(s.entries[static_cast<std::size_t>(index)], e))
            return false;
    }
    return true;
}

UINT Realize(SystemPalette& s, Palette& palette, bool foreground, bool& systemChanged) {
    const auto before = s.entries;
    // Realizing again in the foreground what already holds its colours leaves the system palette
    // and the background palettes' entries alone; freeing them would have every background
    // palette load its colours anew each time, and their windows repaint without end.
    if (foreground && InPlace(s, palette)) {
        systemChanged = false;
        return 0;
    }
    if (foreground) {
        // The foreground palette has every entry that is not static; background palettes are then
        // mapped onto what it leaves.
        for (int i = kStaticHalf; i < kSystemSize - kStaticHalf; ++i)
            s.used[i] = false;
    }
    const bool hadMapping =
        palette.generation == s.generation && palette.mapping.size() == palette.entries.size();
    std::vector<int> mapping(palette.entries.size());
    UINT mappedAnew = 0;
    for (std::size_t i = 0; i < palette.entries.size(); ++i) {
        const int index = MapEntry(s, palette.entries[i]);
        mapping[i] = index;
        // Mapped anew: to another system entry than before, or to one whose colour had to be loaded
        // again (another palette had taken it meanwhile).
        const bool reloaded =
            index >= 0 && index < kSystemSize &&
            !SameColour(before[static_cast<std::size_t>(index)], s.entries[static_cast<std::size_t>(index)]);
        if (!hadMapping || palette.mapping[i] != index || reloaded)
            ++mappedAnew;
    }
    palette.mapping = std::move(mapping);
    palette.generation = s.generation;
    systemChanged = std::memcmp(before.data(), s.entries.data(), sizeof before) != 0;
    return mappedAnew;
}

} // namespace

ObjectRef StockPalette() {
    static const ObjectRef stock = [] {
        Palette palette;
        palette.entries.assign(kStaticColors.begin(), kStaticColors.end());
        auto object = std::make_shared<Object>(Object{std::move(palette), nullptr, true});
        AddObject(object);
        return object;
    }();
    return stock;
}

RGBQUAD ResolvePaletteIndex(const DcState& state, unsigned index) {
    const Palette* palette = state.palette ? std::get_if<Palette>(&state.palette->value) : nullptr;
    if (palette == nullptr || index >= palette->entries.size())
        return RGBQUAD{0, 0, 0, 0};
    PALETTEENTRY e = palette->entries[index];
    if ((e.peFlags & PC_EXPLICIT) != 0) {
        const int i = ExplicitIndex(e);
        if (i >= kSystemSize)
            return RGBQUAD{0, 0, 0, 0};
        e = System().entries[static_cast<std::size_t>(i)];
    }
    return RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
}

void ShowThroughSystemPalette(const DcState& state, pixmora::Surface& surface, const RECT& area) {
    const SystemPalette& s = System();
    if (s.kind != pixmora::DisplayKind::Palette)
        return;
    // What each colour can become: a logical entry's colour, and the system entry it is shown in.
    struct Candidate {
        PALETTEENTRY colour;
        pixmora::Surface::Pixel shown;
    };
    auto shownAt = [&s](std::size_t index) {
        const PALETTEENTRY& e = s.entries[index];
        return pixmora::Surface::FromRgb(e.peRed, e.peGreen, e.peBlue);
    };
    std::vector<Candidate> candidates;
    // A context without a palette of its own shows what the default palette would.
    const Palette* palette = state.palette ? std::get_if<Palette>(&state.palette->value) : nullptr;
    const bool isDefault = palette == nullptr || state.palette->stock;
    if (!isDefault && palette->generation == s.generation &&
        palette->mapping.size() == palette->entries.size()) {
        // A realized palette: the system entries its last realization chose, as they stand now.
        for (std::size_t i = 0; i < palette->entries.size(); ++i) {
            const int index = palette->mapping[i];
            if (index < 0 || index >= kSystemSize)
                continue;
            const std::size_t at = static_cast<std::size_t>(index);
            const bool isExplicit = (palette->entries[i].peFlags & PC_EXPLICIT) != 0;
            candidates.push_back({isExplicit ? s.entries[at] : palette->entries[i], shownAt(at)});
        }
    } else {
        // The default palette reaches the static colours only; a palette not realized yet, the
        // system palette as it stands.
        for (int i = 0; i < kSystemSize; ++i) {
            const std::size_t at = static_cast<std::size_t>(i);
            if (isDefault ? IsStaticIndex(i) : s.used[at])
                candidates.push_back({s.entries[at], shownAt(at)});
        }
    }
    if (candidates.empty())
        return;
    auto nearest = [&candidates](pixmora::Surface::Pixel pixel) {
        const int red = static_cast<int>(pixel >> 16 & 0xFF);
        const int green = static_cast<int>(pixel >> 8 & 0xFF);
        const int blue = static_cast<int>(pixel & 0xFF);
        const Candidate* best = &candidates.front();
        int bestDistance = std::numeric_limits<int>::max();
        for (const Candidate& c : candidates) {
            const int dr = c.colour.peRed - red;
            const int dg = c.colour.peGreen - green;
            const int db = c.colour.peBlue - blue;
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                best = &c;
                bestDistance = distance;
                if (distance == 0)
                    break;
            }
        }
        return best->shown;
    };
    // A picture of a palette depth has few colours: each is looked up once.
    std::unordered_map<pixmora::Surface::Pixel, pixmora::Surface::Pixel> known;
    const LONG left = std::max<LONG>(area.left, 0);
    const LONG right = std::min<LONG>(area.right, surface.Width());
    const LONG top = std::max<LONG>(area.top, 0);
    const LONG bottom = std::min<LONG>(area.bottom, surface.Height());
    for (LONG y = top; y < bottom; ++y) {
        pixmora::Surface::Pixel* row = surface.Row(static_cast<int>(y));
        for (LONG x = left; x < right; ++x) {
            auto [at, added] = known.try_emplace(row[x], 0);
            if (added)
                at->second = nearest(row[x]);
            row[x] = at->second;
        }
    }
}

} // namespace gdi

using namespace gdi;

pixmora::DisplayKind pixmora::GetDisplayKind() {
    return System().kind;
}

void pixmora::SetDisplayKind(pixmora::DisplayKind kind) {
    SystemPalette& s = System();
    s.kind = kind;
    s.Reset();
    ++s.generation;
}

void pixmora::SetSystemPaletteChangedHandler(std::function<void(HDC)> handler) {
    System().changed = std::move(handler);
}

HPALETTE CreatePalette(const LOGPALETTE* plpal) {
    if (plpal == nullptr || plpal->palNumEntries == 0 || plpal->palNumEntries > kMaxLogicalEntries)
        return NULL;
    try {
        Palette palette;
        palette.entries.resize(plpal->palNumEntries);
        // The entries run on past the one that the structure declares.
        std::memcpy(palette.entries.data(),
                    reinterpret_cast<const BYTE*>(plpal) + offsetof(LOGPALETTE, palPalEntry),
                    palette.entries.size() * sizeof(PALETTEENTRY));
        auto object = std::make_shared<Object>();
        object->value = std::move(palette);
        return static_cast<HPALETTE>(AddObject(std::move(object)));
    } catch (const std::bad_alloc&) {
        return NULL;
    }
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries) {
    const Palette* palette = Find<Palette>(hpal);
    if (palette == nullptr)
        return 0;
    const std::size_t size = palette->entries.size();
    if (pPalEntries == nullptr)
        return static_cast<UINT>(size);
    if (iStart >= size)
        return 0;
    const UINT count = static_cast<UINT>(std::min<std::size_t>(cEntries, size - iStart));
    std::memcpy(pPalEntries, palette->entries.data() + iStart, count * sizeof(PALETTEENTRY));
    return count;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd) {
    DeviceContext* dc = Find<DeviceContext>(hdc);
    ObjectRef palette = FindObject(hPal);
    if (dc == nullptr || !palette || !std::holds_alternative<Palette>(palette->value))
        return NULL;
    HPALETTE previous = static_cast<HPALETTE>(dc->state.palette->handle);
    dc->state.palette = std::move(palette);
    dc->state.background = bForceBkgd != FALSE;
    return previous;
}

UINT RealizePalette(HDC hdc) {
    DeviceContext* dc = Find<DeviceContext>(hdc);
    if (dc == nullptr)
        return GDI_ERROR;
    SystemPalette& s = System();
    if (s.kind == pixmora::DisplayKind::TrueColor || dc->state.palette->stock)
        return 0;
    bool systemChanged = false;
    const UINT mappedAnew =
        Realize(s, std::get<Palette>(dc->state.palette->value), !dc->state.background, systemChanged);
    if (systemChanged && s.changed) {
        // The handler may draw or realize again: it gets its own copy.
        const auto changed = s.changed;
        changed(hdc);
    }
    return mappedAnew;
}

UINT GetSystemPaletteEntries(HDC hdc, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries) {
    const SystemPalette& s = System();
    if (Find<DeviceContext>(hdc) == nullptr || s.kind == pixmora::DisplayKind::TrueColor)
        return 0;
    if (pPalEntries == nullptr)
        return kSystemSize;
    if (iStart >= kSystemSize)
        return 0;
    const UINT count = std::min<UINT>(cEntries, kSystemSize - iStart);
    std::memcpy(pPalEntries, s.entries.data() + iStart, count * sizeof(PALETTEENTRY));
    return count;
}
