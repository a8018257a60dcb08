/*
 * Answers lock-key queries through one process-wide callback that the setter replaces.
 */
#include "platform/win32/key_state.h"

#include <utility>

namespace {

std::function<bool(int)>& Source() {
    static std::function<bool(int)> source;
    return source;
}

} // namespace

SHORT GetKeyState(int nVirtKey) {
    if (nVirtKey != VK_CAPITAL && nVirtKey != VK_NUMLOCK && nVirtKey != VK_SCROLL) {
        return 0;
    }
    // The emptiness test comes first, since calling an empty std::function throws.
    return Source() && Source()(nVirtKey) ? 1 : 0;
}

void pixmora::SetKeyToggleSource(std::function<bool(int nVirtKey)> source) {
    Source() = std::move(source);
}
