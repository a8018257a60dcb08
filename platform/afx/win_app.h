// The application: the one object that the program defines globally and the framework runs.
// AfxWinMain (win_main.cpp) answers --help and --version without a display, then opens the window
// system, calls InitInstance and, when it succeeds, runs the event loop until the main window is
// gone.
#pragma once

#include "platform/afx/cmd_target.h"
#include "platform/afx/cstring.h"
#include "platform/afx/document.h"
#include "platform/afx/resource_handle.h"
#include "platform/afx/wnd.h"
#include "platform/win32/resources.h"

#include <functional>
#include <memory>
#include <vector>

class CCommandLineInfo;
class CDocTemplate;
class CDocument;
class CProfileFile;
class CRecentFileList;

namespace pixmora {
class CommandLineArguments;
struct CommandLineHelp;
class WindowSystemStart;
} // namespace pixmora

// Sent to the main window and its descendants when the event loop goes idle: bars and frames bring
// their buttons, panes and titles up to date. wParam is TRUE to disable commands nobody handles.
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // NULL takes the name from string AFX_IDS_APP_TITLE once the resources are known.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // FALSE ends the program before the event loop runs.
    virtual BOOL InitInstance();
    // The event loop; returns ExitInstance's result once the main window has been destroyed.
    virtual int Run();
    // The program's exit code.
    virtual int ExitInstance();
    // Round 0 brings the user interface of the main window's bars and title up to date; the
    // event loop calls it each time it runs out of work. It returns TRUE when a recent-file change
    // waits to be written, which round 1 does once the screen shows what the program has made (the
    // event loop's choice). Later rounds return FALSE: nothing is left.
    virtual BOOL OnIdle(LONG lCount);

    // Accepted for the dialogs' 3-D look, which is the window system's own.
    BOOL Enable3dControls();

    // The profile (profile_file.h, at DefaultProfilePath of the application's name) with the
    // recent-file list of nMaxMRU entries; the list is written whenever it changes and at exit,
    // under an event loop at the next idle time after the change (OnIdle).
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    int GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);

    // The application owns its templates from here on.
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& rPosition) const;
    // A document already open under this path is activated instead of opened again. NULL when the
    // file could not be opened (the document has said why).
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    // Asks each modified document; FALSE when one answer keeps it open.
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

    // The program's arguments, as AfxWinInit was given them, handed to rCmdInfo.ParseParam.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // File New, open the file, or print it; FALSE when the program is to end, which it always is
    // after printing (exit code 0 when printed, 1 otherwise).
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // Carries out /p and /pt in place of the framework's own printing (the document's first view
    // printed by AfxPrintFromCommandLine). It gets the document opened from the command line and
    // returns whether it printed.
    using ShellPrintHandler = std::function<BOOL(CDocument* pDoc, const CCommandLineInfo& cmdInfo)>;
    void SetShellPrintHandler(ShellPrintHandler handler) { m_printHandler = std::move(handler); }

    CRecentFileList* m_pRecentFileList = nullptr;
    // While ProcessShellCommand carries out /p or /pt, its command line; NULL otherwise. A document
    // opened meanwhile is printed without being shown.
    const CCommandLineInfo* m_pCmdInfo = nullptr;

    // The resources, the name, the main window and how to show it, and the program's arguments
    // (after the window system took its own).
    HINSTANCE m_hInstance = nullptr;
    CString m_strAppName;
    LPCTSTR m_pszAppName = nullptr;
    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    int m_argc = 0;
    char** m_argv = nullptr;

    // Exit: closes the main window.
    afx_msg void OnAppExit();
    // File New through the first template (which the document may refuse); File Open through the
    // Open dialog.
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    // Recent files: ID_FILE_MRU_FILE1 + n opens entry n; an entry that fails to open is removed.
    BOOL OnOpenRecentFile(UINT nID);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Print Setup: the printer and page for the rest of the run (AfxPrintSetup). Not in the
    // framework's map: an application maps ID_FILE_PRINT_SETUP to it.
    afx_msg void OnFilePrintSetup();

    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::unique_ptr<CProfileFile> m_pProfile;
    std::unique_ptr<CRecentFileList> m_pRecentList;
    ShellPrintHandler m_printHandler;
    std::unique_ptr<pixmora::CommandLineArguments> m_pArguments;

    friend BOOL AfxWinInit(HINSTANCE hInstance, int argc, char* argv[],
                           pixmora::CommandLineArguments arguments);
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The application's name, for captions.
LPCTSTR AfxGetAppName();
// Makes the application ready to run with these resources (AfxSetResourceHandle) and this command
// line: the name from AFX_IDS_APP_TITLE when none was given. AfxWinStart calls it with the arguments
// it has sorted already; tests that start the application otherwise call the first form.
BOOL AfxWinInit(HINSTANCE hInstance, int argc, char* argv[]);
BOOL AfxWinInit(HINSTANCE hInstance, int argc, char* argv[], pixmora::CommandLineArguments arguments);
// Ends the event loop with nExitCode as soon as control returns to it.
void AfxPostQuitMessage(int nExitCode);

// The program's start up to its event loop, on the window system given (NULL: none to open, as in
// tests): TRUE when the event loop is to run; otherwise the program has ended (--help, --version,
// wrong usage, a failed InitInstance, its main window destroyed) and nExitCode is its status. The
// usage lines and help come from the program.
BOOL AfxWinStart(HINSTANCE hInstance, int& argc, char* argv[], const pixmora::CommandLineHelp& help,
                 pixmora::WindowSystemStart* pWindowSystem, int& nExitCode);
// The program's entry point: main() calls it with the program's resources. AfxWinStart, then Run.
int AfxWinMain(HINSTANCE hInstance, int argc, char* argv[], const pixmora::CommandLineHelp& help,
               pixmora::WindowSystemStart* pWindowSystem);
