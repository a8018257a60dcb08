#include "support/test_palette.h"

#include <cstddef>
#include <cstring>

HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
    // The two words, then every entry: the block is as long as the entries need, not sizeof(LOGPALETTE).
    constexpr std::size_t kEntries = offsetof(LOGPALETTE, palPalEntry);
    std::vector<BYTE> block(kEntries + sizeof(PALETTEENTRY) * entries.size());
    auto* pal = reinterpret_cast<LOGPALETTE*>(block.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = static_cast<WORD>(entries.size());
    if (!entries.empty())
        std::memcpy(block.data() + kEntries, entries.data(), sizeof(PALETTEENTRY) * entries.size());
    return CreatePalette(pal);
}
