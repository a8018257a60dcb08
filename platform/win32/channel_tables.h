// The two channel tables between the 5-bit channels of 16-bpp pixels and 8-bit channels, each
// generated at compile time from its rounding rule (neither rule ever meets an exact half).
#pragma once

#include "platform/win32/types.h"

#include <array>

// 5-bit channel to 8-bit channel: round(i * 255 / 31).
inline constexpr std::array<BYTE, 32> g_expand5To8 = [] {
    std::array<BYTE, 32> table{};
    for (int i = 0; i < 32; ++i)
        table[static_cast<size_t>(i)] = static_cast<BYTE>((i * 255 + 15) / 31);
    return table;
}();

// 8-bit channel to 5-bit channel: round(v * 31 / 255).
inline constexpr std::array<BYTE, 256> g_reduce8To5 = [] {
    std::array<BYTE, 256> table{};
    for (int v = 0; v < 256; ++v)
        table[static_cast<size_t>(v)] = static_cast<BYTE>((v * 31 + 127) / 255);
    return table;
}();
