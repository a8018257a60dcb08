/*
 * Splits a string at its first newline into views that copy nothing, so the text behind them must
 * outlive the result.
 */
#include "platform/afx/command_text.h"

#include "platform/afx/resource_handle.h"

namespace pixmora {

CommandText SplitCommandText(std::string_view text) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
        return CommandText{text, std::nullopt};
    }
    // A trailing newline gives an empty tooltip, not none.
    return CommandText{text.substr(0, newline), text.substr(newline + 1)};
}

CommandText LoadCommandText(UINT nID) {
    return SplitCommandText(ResourceString(nID));
}

} // namespace pixmora
