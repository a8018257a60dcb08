// The seam between the program's start (AfxWinMain) and the window system: the start opens the
// window system on the command line before it checks the arguments, which the window system may
// take its own options out of, and installs its drivers once the application knows its name. They
// stay until the object goes, after the event loop has ended.
#pragma once

#include "platform/afx/cstring.h"

namespace pixmora {

// Wrong usage ends the program with this status, after what is wrong and the usage lines.
constexpr int kUsageErrorStatus = 2;

class WindowSystemStart {
public:
    // What the window system's start needs to know of the command line.
    struct Request {
        LPCTSTR pszProgram = "";
        // A print from the command line (/p or /pt) shows no window, so it needs no display.
        bool bPrint = false;
        // Where the window system cannot start at all and the command line as a whole is wrong
        // usage, this is told (ending with kUsageErrorStatus) instead of the missing display; empty
        // when the command line is sound.
        CString strUsageReport;
    };

    virtual ~WindowSystemStart() = default;

    // Starts the window system, which takes its own options out of argc and argv. One that cannot
    // start ends the program with a line that says why.
    virtual void Open(int& argc, char* argv[], const Request& request) = 0;
    // Installs the drivers of windows, clipboard and dialogs for the application named so.
    virtual void Install(LPCTSTR pszAppName) = 0;
};

} // namespace pixmora
