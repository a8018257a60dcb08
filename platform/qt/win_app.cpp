#include "platform/afx/win_app.h"

#include "platform/afx/command_line_info.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/message_box.h"
#include "platform/afx/standard_ids.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/raster_threads.h"
#include "platform/qt/start_messages.h"
#include "platform/qt/window_system.h"
#include "platform/win32/console_dialogs.h"
#include "platform/win32/zeroed_pages.h"

#include <QApplication>

#ifdef PIXMORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr UINT VS_VERSION_INFO = 1;

void PrintUsage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "Usage: %s [FILE...]\n"
                 "       %s /p FILE\n"
                 "       %s /pt FILE PRINTER DRIVER PORT\n",
                 program, program, program);
}

void PrintHelp(const char* program) {
    PrintUsage(stdout, program);
    std::printf("Shows Windows bitmap files (.BMP), each in a window of its own.\n"
                "\n"
                "  FILE...    bitmaps to open at start-up\n"
                "  /p         print FILE on the default printer, then exit\n"
                "  /pt        print FILE on PRINTER, then exit; PRINTER \"PDF\" writes the PDF\n"
                "             file PORT\n"
                "  --         ends the options: every argument after it is a FILE\n"
                "  -h, --help show this help and exit\n"
                "  --version  show the version and exit\n");
}

// Wrong usage: what is wrong, then the usage; the program ends with status 2.
constexpr int kUsageStatus = 2;
void PrintUsageError(const char* program, const CString& error) {
    std::fprintf(stderr, "%s: %s\n", program, static_cast<LPCTSTR>(error));
    PrintUsage(stderr, program);
}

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

// Set before the window system starts, for the report of a start that fails.
const char* g_program = "pixmora";
CString g_usageError;

// The window system could not start (Qt would abort): one line, and status 1; wrong usage is told
// first, as it would have been with a display.
[[noreturn]] void EndWithoutWindowSystem() {
    if (!g_usageError.IsEmpty()) {
        PrintUsageError(g_program, g_usageError);
        std::_Exit(kUsageStatus);
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "%s: no display to show the viewer on (DISPLAY is not set)\n", g_program);
    } else {
        std::fprintf(stderr, "%s: the display \"%s\" could not be opened\n", g_program, display);
    }
    std::_Exit(1);
}

void PrintVersion(HINSTANCE hInstance) {
    const std::string name(FindString(hInstance, AFX_IDS_APP_TITLE).value_or("Pixmora"));
    const VersionInfo* info = LoadVersionInfo(hInstance, VS_VERSION_INFO);
    if (info == nullptr) {
        std::printf("%s\n", name.c_str());
        return;
    }
    const VS_FIXEDFILEINFO& fixed = info->fixed;
    std::printf("%s %u.%u.%u.%u\n", name.c_str(), fixed.dwProductVersionMS >> 16,
                fixed.dwProductVersionMS & 0xFFFF, fixed.dwProductVersionLS >> 16,
                fixed.dwProductVersionLS & 0xFFFF);
    if (std::optional<std::string_view> copyright = info->Find("LegalCopyright")) {
        std::printf("%s\n", std::string(*copyright).c_str());
    }
}

} // namespace

int AfxWinMain(HINSTANCE hInstance, int argc, char* argv[]) {
    // Answered before the window system starts, so that they need no display.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintHelp(argc > 0 ? argv[0] : "pixmora");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            PrintVersion(hInstance);
            return 0;
        }
    }
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) {
        std::fprintf(stderr, "The program has no application object.\n");
        return 1;
    }
    g_program = argc > 0 ? argv[0] : "pixmora";
    CCommandLineInfo given;
    given.ParseArguments(argc, argv);
    g_usageError = given.m_strUsageError;
    // A print from the command line shows no window and needs no display: where there is none it
    // prints on Qt's offscreen platform, which is also where a window system that QT_QPA_PLATFORM
    // asks for falls back to when it cannot start. Its messages then go to standard error.
    const bool bPrint = given.m_nShellCommand == CCommandLineInfo::FilePrint ||
                        given.m_nShellCommand == CCommandLineInfo::FilePrintTo;
    const QByteArray askedPlatform = qgetenv("QT_QPA_PLATFORM");
    if (bPrint && NoDisplayToOpen()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (bPrint && !askedPlatform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", askedPlatform + ";offscreen");
    }
    HeldStartMessages startMessages(EndWithoutWindowSystem);
    // The viewer's pictures are made when the user opens or converts one, after a pause in which
    // the kernel's free huge pages have gone cold: clearing fresh ones costs more than they save.
    SetHugePages(HugePages::Never);
#ifdef __GLIBC__
    // Every thread that allocates would otherwise reserve a malloc arena of its own, 64 MiB of
    // address space each, some 400 MiB in all: under an address-space limit that is what a large
    // picture then cannot have. The viewer's threads allocate little.
    mallopt(M_ARENA_MAX, 1);
#endif
    // A save past the file-size limit (ulimit -f) then fails with EFBIG and says so, instead of
    // ending the program with every open document.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication application(argc, argv);
    KeepRasterThreads();
    const bool bHeadlessPrint = bPrint && QGuiApplication::platformName() == QLatin1String("offscreen");
    if (bHeadlessPrint && !askedPlatform.isEmpty() && !askedPlatform.split(';').contains("offscreen")) {
        // What the window system asked for said on its way out is no concern of a print.
        startMessages.Discard();
    }
    startMessages.Release();
    // Qt has taken its own options out of argv; what is left is the program's.
    CCommandLineInfo arguments;
    arguments.ParseArguments(argc, argv);
    if (!arguments.m_strUsageError.IsEmpty()) {
        PrintUsageError(g_program, arguments.m_strUsageError);
        return kUsageStatus;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    WindowSystem windowSystem;
    QtClipboard clipboard;
    InstallQtDialogs();
    ConsoleDialogs consoleDialogs(g_program);
    if (bHeadlessPrint) {
        SetDialogDriver(&consoleDialogs);
    }
    // Message boxes and dialogs are owned by the main window once there is one.
    AfxSetModalOwnerSource(AfxGetMainWnd);
    AfxWinInit(hInstance, argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(AfxGetAppName()));
    BOOL started = FALSE;
    try {
        started = pApp->InitInstance();
    } catch (...) {
        // Told to the user; a start that raised one is a failed start.
        AfxHandleCurrentException();
    }
    if (!started) {
        // A start that ends at once has failed (a file that could not be opened, say), unless it
        // has set its own status already (a print from the command line, done or not): the main
        // window's going, which asks for 0, must not make it success.
        AfxPostQuitMessage(1);
        if (pApp->m_pMainWnd != nullptr) {
            pApp->m_pMainWnd->DestroyWindow();
        }
        return pApp->ExitInstance();
    }
    return pApp->Run();
}
