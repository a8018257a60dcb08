#include "platform/afx/win_app.h"

#include "platform/afx/command_line_info.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/event_loop.h"
#include "platform/afx/gdi_object.h"
#include "platform/afx/printing.h"
#include "platform/afx/recent_file_list.h"
#include "platform/afx/standard_ids.h"

#include <string>
#include <utility>

namespace {

CWinApp* g_pApp = nullptr;
pixmora::EventLoop* g_pLoop = nullptr;
int g_nExitCode = 0;
bool g_bQuitPosted = false;
bool g_bRunning = false;

} // namespace

void AfxSetEventLoop(pixmora::EventLoop* pLoop) {
    g_pLoop = pLoop;
}

pixmora::EventLoop* AfxGetEventLoop() {
    return g_pLoop;
}

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName != nullptr) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    g_pApp = this;
}

CWinApp::~CWinApp() {
    // Documents go before their templates.
    CloseAllDocuments(TRUE);
    m_templates.clear();
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    // The main window may be gone already (closed while starting).
    if (m_pMainWnd != nullptr && !g_bQuitPosted && g_pLoop != nullptr) {
        g_bRunning = true;
        g_pLoop->Run();
        g_bRunning = false;
    }
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    if (m_pRecentFileList != nullptr) {
        m_pRecentFileList->WriteList();
    }
    return g_nExitCode;
}

BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount > 0) {
        if (lCount == 1 && m_pRecentFileList != nullptr)
            m_pRecentFileList->WritePending();
        return FALSE;
    }
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr) {
        m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    // Temporary wrappers made while handling the last events are not needed any more.
    CGdiObject::DeleteTempMap();
    return m_pRecentFileList != nullptr && m_pRecentFileList->IsWritePending();
}

BOOL CWinApp::Enable3dControls() {
    return TRUE;
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr) {
        m_pMainWnd->SendMessage(WM_CLOSE);
    }
}

void CWinApp::OnFilePrintSetup() {
    AfxPrintSetup(m_pMainWnd);
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

CWnd* AfxGetMainWnd() {
    return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr;
}

LPCTSTR AfxGetAppName() {
    return g_pApp != nullptr && g_pApp->m_pszAppName != nullptr ? g_pApp->m_pszAppName : "";
}

BOOL AfxWinInit(HINSTANCE hInstance, int argc, char* argv[]) {
    return AfxWinInit(hInstance, argc, argv, pixmora::CommandLineArguments(argc, argv));
}

BOOL AfxWinInit(HINSTANCE hInstance, int argc, char* argv[], pixmora::CommandLineArguments arguments) {
    AfxSetResourceHandle(hInstance);
    g_nExitCode = 0;
    g_bQuitPosted = false;
    if (g_pApp == nullptr) {
        return FALSE;
    }
    g_pApp->m_hInstance = hInstance;
    g_pApp->m_argc = argc;
    g_pApp->m_argv = argv;
    g_pApp->m_pArguments = std::make_unique<pixmora::CommandLineArguments>(std::move(arguments));
    if (g_pApp->m_pszAppName == nullptr) {
        g_pApp->m_strAppName = CString(std::string(pixmora::ResourceString(AFX_IDS_APP_TITLE)));
        g_pApp->m_pszAppName = g_pApp->m_strAppName;
    }
    return TRUE;
}

void AfxPostQuitMessage(int nExitCode) {
    // The first request decides the exit code: the main window closing on the way out (which asks
    // to quit with 0) does not turn a failure into success.
    if (!g_bQuitPosted) {
        g_nExitCode = nExitCode;
        g_bQuitPosted = true;
    }
    // Outside Run there is no loop to end; asking the window system would end the next loop that
    // starts instead.
    if (g_bRunning) {
        g_pLoop->Quit(g_nExitCode);
    }
}
