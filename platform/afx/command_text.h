// The string of a command is "prompt\ntooltip": the status bar's prompt, then the tooltip of its
// button. A frame's own string starts the same way with its title.
#pragma once

#include "platform/win32/types.h"

#include <optional>
#include <string_view>

namespace pixmora {

struct CommandText {
    // Before the first newline; the whole string without one.
    std::string_view prompt;
    // After the first newline; none without one.
    std::optional<std::string_view> tooltip;
};

CommandText SplitCommandText(std::string_view text);
// String nID of the resource handle, split; an empty prompt where there is no such string.
CommandText LoadCommandText(UINT nID);

} // namespace pixmora
