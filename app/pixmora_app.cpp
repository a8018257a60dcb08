#include "app/pixmora_app.h"

#include "app/about_dialog.h"
#include "app/child_frame.h"
#include "app/main_frame.h"
#include "app/pixmora_doc.h"
#include "app/pixmora_view.h"
#include "platform/afx/command_line_info.h"
#include "platform/afx/doc_template.h"
#include "res/resource.h"

#include <vector>

namespace {

// A file manager hands over every selected file at once: each one after the first is kept here,
// and opened like the first.
class CPixmoraCommandLineInfo : public CCommandLineInfo {
public:
    void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast) override {
        if (!bFlag && !m_strFileName.IsEmpty() && m_nShellCommand == FileNew)
            m_moreFileNames.emplace_back(pszParam);
        CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
    }

    std::vector<CString> m_moreFileNames;
};

} // namespace

BEGIN_MESSAGE_MAP(CPixmoraApp, CWinApp)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CPixmoraApp::CPixmoraApp() : CWinApp(nullptr) {
}

CPixmoraApp::~CPixmoraApp() = default;

BOOL CPixmoraApp::InitInstance() {
    Enable3dControls();
    LoadStdProfileSettings(8);

    AddDocTemplate(new CMultiDocTemplate(IDR_DIBTYPE, RUNTIME_CLASS(CPixmoraDoc), RUNTIME_CLASS(CChildFrame),
                                         RUNTIME_CLASS(CPixmoraView)));

    CMainFrame* pMainFrame = new CMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, nullptr))
        return FALSE;
    m_pMainWnd = pMainFrame;

    CPixmoraCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (cmdInfo.m_moreFileNames.empty()) {
        if (!ProcessShellCommand(cmdInfo))
            return FALSE;
    } else {
        // Several files: each that cannot be opened has said why; the program goes on while one
        // of them is open.
        BOOL bAnyOpen = OpenDocumentFile(cmdInfo.m_strFileName) != nullptr;
        for (const CString& fileName : cmdInfo.m_moreFileNames)
            bAnyOpen = (OpenDocumentFile(fileName) != nullptr) || bAnyOpen;
        if (!bAnyOpen)
            return FALSE;
    }

    pMainFrame->ShowWindow(m_nCmdShow);
    pMainFrame->UpdateWindow();
    return TRUE;
}

void CPixmoraApp::OnAppAbout() {
    CAboutDialog aboutDlg;
    aboutDlg.DoModal();
}
