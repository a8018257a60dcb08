// The application's share of documents: its templates, File New and File Open, the profile with
// the recent-file list, and the command line.
#include "platform/afx/cmd_ui.h"
#include "platform/afx/command_line_info.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/event_loop.h"
#include "platform/afx/file_dialog.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/message_box.h"
#include "platform/afx/printing.h"
#include "platform/afx/profile_file.h"
#include "platform/afx/recent_file_list.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Caps the list and also sets how many command IDs OnCmdMsg claims, so each entry has an ID of its
// own.
constexpr UINT kMaxRecentFiles = 16;

// The framework's command-line printing: the document's first view prints without a dialog, to
// the default printer (/p) or the one named (/pt).
BOOL PrintFirstView(CDocument* pDoc, const CCommandLineInfo& info) {
    POSITION pos = pDoc->GetFirstViewPosition();
    CView* pView = pos != nullptr ? pDoc->GetNextView(pos) : nullptr;
    if (pView == nullptr) {
        AfxMessageBox("The document has no view to print.", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (info.m_nShellCommand == CCommandLineInfo::FilePrintTo)
        return AfxPrintFromCommandLine(pView, info.m_strPrinterName, info.m_strDriverName,
                                       info.m_strPortName);
    return AfxPrintFromCommandLine(pView, nullptr, nullptr, nullptr);
}

// Asks the file system whether both names reach one file, so "a.bmp" and "./a.bmp" match, as do
// links. A missing file sets the error code and counts as different instead of throwing.
bool SamePath(const CString& a, LPCTSTR b) {
    std::error_code error;
    return std::filesystem::equivalent(std::string(static_cast<LPCTSTR>(a)), std::string(b), error) && !error;
}

} // namespace

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    m_pProfile = std::make_unique<CProfileFile>(pixmora::DefaultProfilePath(AfxGetAppName()));
    m_pRecentList.reset();
    m_pRecentFileList = nullptr;
    // With nMaxMRU of 0 there is no list, and the null pointer turns the recent-file code off
    // elsewhere; a request for 40 is cut to 16.
    if (nMaxMRU > 0) {
        m_pRecentList = std::make_unique<CRecentFileList>(
            *m_pProfile, "Recent File List", "File%d", static_cast<int>(std::min(nMaxMRU, kMaxRecentFiles)));
        // A plain alias of the object that m_pRecentList owns; the two must be set and cleared
        // together.
        m_pRecentFileList = m_pRecentList.get();
        // Under an event loop the file opened at the start is written once its window shows,
        // not before (OnIdle).
        if (AfxGetEventLoop() != nullptr)
            m_pRecentList->DeferWrites();
    }
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    // Until LoadStdProfileSettings has run there is no profile: reads give the caller's default,
    // with null turned into an empty string, and writes return FALSE.
    if (m_pProfile == nullptr) {
        return CString(lpszDefault != nullptr ? lpszDefault : "");
    }
    return m_pProfile->GetProfileString(lpszSection, lpszEntry, lpszDefault);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    return m_pProfile != nullptr && m_pProfile->WriteProfileString(lpszSection, lpszEntry, lpszValue);
}

int CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    return m_pProfile != nullptr ? m_pProfile->GetProfileInt(lpszSection, lpszEntry, nDefault) : nDefault;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    return m_pProfile != nullptr && m_pProfile->WriteProfileInt(lpszSection, lpszEntry, nValue);
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName) {
    if (m_pRecentFileList != nullptr) {
        m_pRecentFileList->Add(lpszPathName);
    }
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    // The list takes ownership, so the caller must not delete the template. Order matters: File
    // New and newly opened files go to the first one added.
    m_templates.emplace_back(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
    return AfxFirstPosition(m_templates.size());
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& rPosition) const {
    return m_templates[AfxStepPosition(rPosition, m_templates.size())].get();
}

// Looks through the open documents of every template before opening anything. A match is returned
// as it stands, without reading the file again, and its MDI child window, if it has one, is
// activated.
CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    if (m_templates.empty() || lpszFileName == nullptr) {
        return nullptr;
    }
    for (const auto& pTemplate : m_templates) {
        for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;) {
            CDocument* pDoc = pTemplate->GetNextDoc(pos);
            // A document not yet saved has an empty path and can match no file.
            if (!pDoc->GetPathName().IsEmpty() && SamePath(pDoc->GetPathName(), lpszFileName)) {
                POSITION viewPos = pDoc->GetFirstViewPosition();
                if (viewPos != nullptr) {
                    if (auto* pChild =
                            dynamic_cast<CMDIChildWnd*>(pDoc->GetNextView(viewPos)->GetParentFrame())) {
                        pChild->MDIActivate();
                    }
                }
                return pDoc;
            }
        }
    }
    return m_templates.front()->OpenDocumentFile(lpszFileName);
}

BOOL CWinApp::SaveAllModified() {
    for (const auto& pTemplate : m_templates) {
        // The first refusal ends the loop, so later templates are not asked.
        if (!pTemplate->SaveAllModified()) {
            return FALSE;
        }
    }
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    for (const auto& pTemplate : m_templates) {
        pTemplate->CloseAllDocuments(bEndSession);
    }
}

void CWinApp::OnFileNew() {
    if (!m_templates.empty()) {
        m_templates.front()->OpenDocumentFile(nullptr);
    }
}

void CWinApp::OnFileOpen() {
    CString fileName;
    if (AfxPromptFileName(fileName, TRUE)) {
        OpenDocumentFile(fileName);
    }
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
    if (m_pRecentFileList == nullptr) {
        return FALSE;
    }
    // An ID below the first one wraps in the unsigned subtraction and turns negative in the cast
    // (one below gives -1), so the range test catches it.
    const int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_pRecentFileList->GetCount()) {
        return FALSE;
    }
    // The document has said why the file did not open; the entry goes.
    const CString path = (*m_pRecentFileList)[index];
    if (OpenDocumentFile(path) == nullptr) {
        // The open attempt may have changed the list, so the entry is found again by its path; the
        // old index could remove a different file.
        for (int i = 0; i < m_pRecentFileList->GetCount(); ++i) {
            if ((*m_pRecentFileList)[i] == path) {
                m_pRecentFileList->Remove(i);
                break;
            }
        }
    }
    // TRUE means the command was handled, even when the file did not open.
    return TRUE;
}

// Serves three kinds of call for the recent-file IDs: updating a menu item, asking who would
// handle the command, and running it. Other IDs go to the base class. With three files listed, the
// first three IDs are enabled and the fourth is disabled.
BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID >= ID_FILE_MRU_FILE1 && nID < ID_FILE_MRU_FILE1 + kMaxRecentFiles) {
        const int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
        const bool listed = m_pRecentFileList != nullptr && index < m_pRecentFileList->GetCount();
        // Answered before the listed test, so that an ID with no file behind it is still disabled
        // here.
        if (nCode == CN_UPDATE_COMMAND_UI && pHandlerInfo == nullptr) {
            static_cast<CCmdUI*>(pExtra)->Enable(listed);
            return TRUE;
        }
        if (!listed) {
            return FALSE;
        }
        // The caller only wants to know the target, so nothing is opened.
        if (pHandlerInfo != nullptr) {
            pHandlerInfo->pTarget = this;
            return TRUE;
        }
        return nCode == CN_COMMAND ? OnOpenRecentFile(nID) : FALSE;
    }
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    // Without stored arguments rCmdInfo keeps the values the caller gave it.
    if (m_pArguments != nullptr)
        m_pArguments->ParseInto(rCmdInfo);
}

// The result tells the caller whether to carry on running. Both print commands return FALSE even
// after success, because the program is then meant to end; the outcome travels in the exit code.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return TRUE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        // The program prints and ends, without showing its main window; the exit code says
        // whether the document was printed.
        m_nCmdShow = SW_HIDE;
        // Points at the caller's object, so it is cleared on the normal path and on an exception
        // alike; otherwise it could outlive what it points to.
        m_pCmdInfo = &rCmdInfo;
        BOOL bPrinted = FALSE;
        try {
            CDocument* pDoc = OpenDocumentFile(rCmdInfo.m_strFileName);
            // A document that failed to open never reaches the printing code. A print handler,
            // when set, replaces PrintFirstView.
            bPrinted = pDoc != nullptr &&
                       (m_printHandler ? m_printHandler(pDoc, rCmdInfo) : PrintFirstView(pDoc, rCmdInfo));
        } catch (...) {
            m_pCmdInfo = nullptr;
            throw;
        }
        m_pCmdInfo = nullptr;
        // Exit code 0 means printed; 1 covers both a failed open and a failed print.
        AfxPostQuitMessage(bPrinted ? 0 : 1);
        return FALSE;
    }
    case CCommandLineInfo::FileNothing:
        return TRUE;
    }
    return TRUE;
}
