// What the main frame's first text and icons load is read on a second thread while the main
// thread starts Qt, builds the windows and reads the picture: fontconfig's configuration (some
// fifty files) and caches before the application object exists (it needs none), then Qt's font
// list, the application font's match and the image-format plugins that Qt's standard icons load
// (the bars' extension buttons, the document windows' menu button). Qt's font database and plugin
// loader are thread-safe; the main thread finds the work done, or waits only for what is left.
#pragma once

#include <latch>
#include <memory>

class QThread;

class StartWarmup {
public:
    // Starts at once with fontconfig's configuration.
    StartWarmup();
    // Waits for the thread, which is done soon after ApplicationReady has been called; the
    // application object must outlive it.
    ~StartWarmup();
    StartWarmup(const StartWarmup&) = delete;
    StartWarmup& operator=(const StartWarmup&) = delete;

    // The application object exists: Qt's part may start. Called once.
    void ApplicationReady();

private:
    std::latch m_applicationReady{1};
    bool m_bReady = false;
    std::unique_ptr<QThread> m_thread;
};
