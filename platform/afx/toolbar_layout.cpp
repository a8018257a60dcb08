/*
 * Turns a toolbar resource's words into a layout: the loader fetches the block, and the parser
 * checks it before copying any ids.
 */
#include "platform/afx/toolbar_layout.h"

namespace pixmora {

namespace {

constexpr WORD kLayoutVersion = 1;
constexpr std::size_t kHeaderWords = 4;

} // namespace

std::optional<ToolBarLayout> ParseToolBarLayout(std::span<const WORD> words) {
    if (words.size() < kHeaderWords || words[0] != kLayoutVersion)
        return std::nullopt;
    const std::size_t count = words[3];
    // The header check above keeps this subtraction from wrapping. Seven words with a count of 4
    // leave 3 and fail; surplus words are ignored.
    if (words.size() - kHeaderWords < count)
        return std::nullopt;
    ToolBarLayout layout{words[0], words[1], words[2], {}};
    layout.items.assign(words.begin() + kHeaderWords, words.begin() + kHeaderWords + count);
    return layout;
}

std::optional<ToolBarLayout> LoadToolBarLayout(HINSTANCE hInstance, UINT uID) {
    return ParseToolBarLayout(LoadWordResource(hInstance, RT_TOOLBAR, uID));
}

} // namespace pixmora
