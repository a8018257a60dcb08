// The application's wait cursor. Begin/End pairs nest: the busy cursor shows from the outermost
// BeginWaitCursor to its matching EndWaitCursor. Without a user interface the calls only keep count;
// the window layer installs a display that turns the real busy cursor on and off.
#pragma once

#include <functional>

void BeginWaitCursor();
// An End without a Begin is ignored.
void EndWaitCursor();

namespace pixmora {

// How many Begins are still waiting for their End.
int GetWaitCursorDepth();

// Called with true when the outermost Begin arrives and with false when its End does. An empty
// function removes the display; the count goes on either way.
void SetWaitCursorDisplay(std::function<void(bool busy)> display);

} // namespace pixmora

// Begin on construction, End on destruction, so that a scope left by an exception ends its wait.
class CWaitCursor {
public:
    CWaitCursor() { BeginWaitCursor(); }
    ~CWaitCursor() { EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
