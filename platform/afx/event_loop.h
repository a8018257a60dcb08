// The seam between the application and the window system's event loop: the window system
// installs its loop when it starts; CWinApp::Run runs it and AfxPostQuitMessage ends it. Without
// one (core tests) Run returns at once.
#pragma once

namespace pixmora {

class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Runs until Quit.
    virtual void Run() = 0;
    virtual void Quit(int nExitCode) = 0;
};

} // namespace pixmora

// Not owned; NULL removes the loop.
void AfxSetEventLoop(pixmora::EventLoop* pLoop);
// The loop installed, NULL for none.
pixmora::EventLoop* AfxGetEventLoop();
