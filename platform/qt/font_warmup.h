// Fontconfig's configuration (some fifty files), its caches and Qt's font list are read at the first
// text a window measures, which for the viewer is its main frame's menu bar, in the middle of the
// start. A second thread reads them instead while the main thread starts Qt, builds the windows and
// reads the picture: fontconfig's configuration before the application object exists (it needs
// none), Qt's font list and the application font's match once it does (Qt's font database is
// thread-safe). The first text then waits only for what is left.
#pragma once

#include <latch>
#include <thread>

class FontWarmup {
public:
    // Starts at once with fontconfig's configuration.
    FontWarmup();
    // Joins the thread, which is done at the latest once ApplicationReady has been called; the
    // application object must outlive it.
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // The application object exists: Qt's part may start. Called once.
    void ApplicationReady();

private:
    std::latch m_applicationReady{1};
    bool m_bReady = false;
    std::jthread m_thread;
};
