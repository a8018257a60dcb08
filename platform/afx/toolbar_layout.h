// The framework's toolbar layout resource: a block of 16-bit words giving the version, the button
// size and the items, where an item id of 0 is a separator.
#pragma once

#include "platform/win32/resources.h"

#include <optional>
#include <vector>

constexpr UINT RT_TOOLBAR = 241;

namespace pixmora {

struct ToolBarLayout {
    WORD version;
    WORD buttonWidth;
    WORD buttonHeight;
    std::vector<UINT> items;
};

// The layout in a block of words: version, width, height, item count, then the item ids. A block
// of another version, or one shorter than its item count says, gives nothing.
std::optional<ToolBarLayout> ParseToolBarLayout(std::span<const WORD> words);

// Toolbar `uID` of the module.
std::optional<ToolBarLayout> LoadToolBarLayout(HINSTANCE hInstance, UINT uID);

} // namespace pixmora
