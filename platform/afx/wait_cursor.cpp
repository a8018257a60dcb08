/*
 * Counts nested waits in one shared state and calls the installed display only when the count
 * leaves or returns to zero.
 */
#include "platform/afx/wait_cursor.h"

#include <utility>

namespace {

// Everything runs on the user-interface thread, so the state needs no lock.
struct WaitCursorState {
    int depth = 0;
    std::function<void(bool)> display;
};

WaitCursorState& State() {
    static WaitCursorState state;
    return state;
}

} // namespace

void BeginWaitCursor() {
    WaitCursorState& state = State();
    // Two nested waits take the depth through 1, 2, 1, 0: the display gets true at the first step
    // and false at the last.
    if (state.depth++ == 0 && state.display)
        state.display(true);
}

void EndWaitCursor() {
    WaitCursorState& state = State();
    if (state.depth == 0)
        return;
    if (--state.depth == 0 && state.display)
        state.display(false);
}

int pixmora::GetWaitCursorDepth() {
    return State().depth;
}

void pixmora::SetWaitCursorDisplay(std::function<void(bool busy)> display) {
    State().display = std::move(display);
}
