// The program's start: the command line sorted once, --help and --version answered before the
// window system starts (they need no display), the window system opened on what the arguments ask
// for, the arguments it left checked, then the framework's initialisation and InitInstance, and the
// event loop when the start succeeded.
#include "platform/afx/command_line_info.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/message_box.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/win_app.h"
#include "platform/afx/window_system_start.h"
#include "platform/win32/resources.h"
#include "platform/win32/zeroed_pages.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

namespace {

constexpr UINT VS_VERSION_INFO = 1;

std::string UsageText(LPCTSTR pszProgram, const pixmora::CommandLineHelp& help) {
    std::string text;
    for (LPCTSTR pszForm : help.forms) {
        text += text.empty() ? "Usage: " : "       ";
        text += std::string(pszProgram) + " " + pszForm + "\n";
    }
    return text;
}

// Wrong usage: what is wrong, then the usage.
std::string UsageErrorReport(LPCTSTR pszProgram, const CString& error, const pixmora::CommandLineHelp& help) {
    return std::string(pszProgram) + ": " + static_cast<LPCTSTR>(error) + "\n" + UsageText(pszProgram, help);
}

void PrintVersion(HINSTANCE hInstance) {
    const std::string name(pixmora::FindString(hInstance, AFX_IDS_APP_TITLE).value_or("Pixmora"));
    const pixmora::VersionInfo* info = pixmora::LoadVersionInfo(hInstance, VS_VERSION_INFO);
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

BOOL AfxWinStart(HINSTANCE hInstance, int& argc, char* argv[], const pixmora::CommandLineHelp& help,
                 pixmora::WindowSystemStart* pWindowSystem, int& nExitCode) {
    LPCTSTR pszProgram = argc > 0 ? argv[0] : "pixmora";
    pixmora::CommandLineArguments arguments(argc, argv);
    switch (arguments.GetRequest()) {
    case pixmora::CommandLineArguments::Request::Help:
        std::fputs(UsageText(pszProgram, help).c_str(), stdout);
        std::fputs(help.pszHelp, stdout);
        nExitCode = 0;
        return FALSE;
    case pixmora::CommandLineArguments::Request::Version:
        PrintVersion(hInstance);
        nExitCode = 0;
        return FALSE;
    case pixmora::CommandLineArguments::Request::None:
        break;
    }
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) {
        std::fprintf(stderr, "The program has no application object.\n");
        nExitCode = 1;
        return FALSE;
    }
    // The viewer's pictures are made when the user opens or converts one, after a pause in which
    // the kernel's free huge pages have gone cold: clearing fresh ones costs more than they save.
    pixmora::SetHugePages(pixmora::HugePages::Never);
    // A save past the file-size limit (ulimit -f) then fails with EFBIG and says so, instead of
    // ending the program with every open document.
    std::signal(SIGXFSZ, SIG_IGN);
    if (pWindowSystem != nullptr) {
        CCommandLineInfo given;
        arguments.ParseInto(given);
        pixmora::WindowSystemStart::Request request;
        request.pszProgram = pszProgram;
        request.bPrint = given.m_nShellCommand == CCommandLineInfo::FilePrint ||
                         given.m_nShellCommand == CCommandLineInfo::FilePrintTo;
        if (!given.m_strUsageError.IsEmpty())
            request.strUsageReport = UsageErrorReport(pszProgram, given.m_strUsageError, help).c_str();
        pWindowSystem->Open(argc, argv, request);
        arguments.KeepOnly(argc, argv);
    }
    // What is left is the program's.
    CCommandLineInfo left;
    arguments.ParseInto(left);
    if (!left.m_strUsageError.IsEmpty()) {
        std::fputs(UsageErrorReport(pszProgram, left.m_strUsageError, help).c_str(), stderr);
        nExitCode = pixmora::kUsageErrorStatus;
        return FALSE;
    }
    AfxWinInit(hInstance, argc, argv, std::move(arguments));
    if (pWindowSystem != nullptr)
        pWindowSystem->Install(AfxGetAppName());
    // Message boxes and dialogs are owned by the main window once there is one.
    AfxSetModalOwnerSource(AfxGetMainWnd);
    BOOL bStarted = FALSE;
    try {
        bStarted = pApp->InitInstance();
    } catch (...) {
        // Told to the user; a start that raised one is a failed start.
        AfxHandleCurrentException();
    }
    if (bStarted)
        return TRUE;
    // A start that ends at once has failed (a file that could not be opened, say), unless it has
    // set its own status already (a print from the command line, done or not): the main window's
    // going, which asks for 0, must not make it success.
    AfxPostQuitMessage(1);
    if (pApp->m_pMainWnd != nullptr)
        pApp->m_pMainWnd->DestroyWindow();
    nExitCode = pApp->ExitInstance();
    return FALSE;
}

int AfxWinMain(HINSTANCE hInstance, int argc, char* argv[], const pixmora::CommandLineHelp& help,
               pixmora::WindowSystemStart* pWindowSystem) {
    int nExitCode = 0;
    if (!AfxWinStart(hInstance, argc, argv, help, pWindowSystem, nExitCode))
        return nExitCode;
    return AfxGetApp()->Run();
}
