#include "platform/qt/qt_start.h"

#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/raster_threads.h"
#include "platform/qt/start_messages.h"
#include "platform/qt/window_system.h"
#include "platform/win32/console_dialogs.h"
#include "platform/win32/dialog_driver.h"

#include <QApplication>

#ifdef PIXMORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether there is no display for the window system to open: none is named, or the X display named
// does not answer (a DISPLAY left over in a session without one).
bool NoDisplayToOpen() {
    if (IsSet("QT_QPA_PLATFORM") || IsSet("WAYLAND_DISPLAY"))
        return false;
    if (!IsSet("DISPLAY"))
        return true;
#ifdef PIXMORA_HAVE_XCB
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool bRefused = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return bRefused;
#else
    return false;
#endif
}

// Set before Qt starts, for the report of a start that fails.
std::string g_program = "pixmora";
std::string g_usageReport;

// The window system could not start (Qt would abort): one line, and status 1; wrong usage is told
// first, as it would have been with a display.
[[noreturn]] void EndWithoutWindowSystem() {
    if (!g_usageReport.empty()) {
        std::fputs(g_usageReport.c_str(), stderr);
        std::_Exit(pixmora::kUsageErrorStatus);
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "%s: no display to show the viewer on (DISPLAY is not set)\n",
                     g_program.c_str());
    } else {
        std::fprintf(stderr, "%s: the display \"%s\" could not be opened\n", g_program.c_str(), display);
    }
    std::_Exit(1);
}

class QtWindowSystemStart : public pixmora::WindowSystemStart {
public:
    void Open(int& argc, char* argv[], const Request& request) override {
        g_program = request.pszProgram;
        g_usageReport = static_cast<LPCTSTR>(request.strUsageReport);
        // A print from the command line shows no window and needs no display: where there is none
        // it prints on Qt's offscreen platform, which is also where a window system that
        // QT_QPA_PLATFORM asks for falls back to when it cannot start. Its messages then go to
        // standard error.
        const QByteArray askedPlatform = qgetenv("QT_QPA_PLATFORM");
        if (request.bPrint && NoDisplayToOpen()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        } else if (request.bPrint && !askedPlatform.isEmpty()) {
            qputenv("QT_QPA_PLATFORM", askedPlatform + ";offscreen");
        }
        HeldStartMessages startMessages(EndWithoutWindowSystem);
        // Qt keeps a reference to the count for as long as it runs.
        m_argc = argc;
#ifdef __GLIBC__
        // Every thread that allocates would otherwise reserve a malloc arena of its own, 64 MiB of
        // address space each, some 400 MiB in all: under an address-space limit that is what a large
        // picture then cannot have. The viewer's threads allocate little.
        mallopt(M_ARENA_MAX, 1);
#endif
        m_application.emplace(m_argc, argv);
        KeepRasterThreads();
        argc = m_argc;
        const bool bHeadlessPrint =
            request.bPrint && QGuiApplication::platformName() == QLatin1String("offscreen");
        if (bHeadlessPrint && !askedPlatform.isEmpty() && !askedPlatform.split(';').contains("offscreen")) {
            // What the window system asked for said on its way out is no concern of a print.
            startMessages.Discard();
        }
        startMessages.Release();
        if (bHeadlessPrint)
            m_consoleDialogs.emplace(g_program);
    }

    void Install(LPCTSTR pszAppName) override {
        QApplication::setQuitOnLastWindowClosed(false);
        m_windowSystem.emplace();
        m_clipboard.emplace();
        InstallQtDialogs();
        // A print without a display tells its messages on standard error.
        if (m_consoleDialogs)
            pixmora::SetDialogDriver(&*m_consoleDialogs);
        QApplication::setApplicationName(QString::fromUtf8(pszAppName));
    }

private:
    // Destroyed in the reverse order: the drivers before the application.
    int m_argc = 0;
    std::optional<QApplication> m_application;
    std::optional<pixmora::ConsoleDialogs> m_consoleDialogs;
    std::optional<WindowSystem> m_windowSystem;
    std::optional<QtClipboard> m_clipboard;
};

} // namespace

std::unique_ptr<pixmora::WindowSystemStart> MakeQtWindowSystemStart() {
    return std::make_unique<QtWindowSystemStart>();
}
