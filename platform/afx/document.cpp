#include "platform/afx/document.h"

#include "platform/afx/doc_template.h"
#include "platform/afx/file_dialog.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/message_box.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// The name a user knows the document by: the file's name, or the title of a new document.
CString DisplayName(const CString& pathName, const CString& title) {
    if (pathName.IsEmpty()) {
        return title;
    }
    return CString(std::filesystem::path(std::string(static_cast<LPCTSTR>(pathName))).filename().string());
}

// Whether the path names a regular file that it will name again, so that the recent files may
// list it: not standard input, a pipe or a device, nor a file reached through a descriptor of this
// process (/dev/stdin or /dev/fd/N redirected from a file), which the next run does not have.
bool NamesAFileForGood(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::filesystem::path current = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        const std::filesystem::path folder = current.has_parent_path() ? current.parent_path() : ".";
        if (std::filesystem::canonical(folder, error).string().starts_with("/proc/"))
            return false;
        if (!std::filesystem::is_symlink(current, error))
            return true;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error)
            return true;
        current = target.is_absolute() ? target : folder / target;
    }
    return false;
}

} // namespace

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
    if (m_pDocTemplate != nullptr) {
        // Keeps the template's list free of deleted documents, however the deletion came about.
        m_pDocTemplate->RemoveDocument(this);
    }
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::string(lpszPathName), error);
    m_strPathName = CString(error ? std::string(lpszPathName) : absolute.lexically_normal().string());
    SetTitle(DisplayName(m_strPathName, CString()));
    if (bAddToMRU && NamesAFileForGood(lpszPathName)) {
        if (CWinApp* pApp = AfxGetApp()) {
            pApp->AddToRecentFileList(m_strPathName);
        }
    }
}

void CDocument::AddView(CView* pView) {
    // Adding the same view twice has no effect, so one RemoveView is enough to take it out.
    if (pView == nullptr || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) {
        return;
    }
    m_viewList.push_back(pView);
    pView->SetDocument(this);
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end()) {
        return;
    }
    m_viewList.erase(it);
    pView->SetDocument(nullptr);
    // Must stay the last statement: when this was the last view, the call may delete the document.
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const {
    return AfxFirstPosition(m_viewList.size());
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
    return m_viewList[AfxStepPosition(rPosition, m_viewList.size())];
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    // A view may close the document while it updates: work on a copy.
    const std::vector<CView*> views = m_viewList;
    for (CView* pView : views) {
        if (pView != pSender && std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) {
            pView->OnUpdate(pSender, lHint, pHint);
        }
    }
}

void CDocument::UpdateFrameCounts() {
    std::vector<CFrameWnd*> frames;
    for (CView* pView : m_viewList) {
        CFrameWnd* pFrame = pView->GetParentFrame();
        // Each frame is listed once, however many of the document's views it holds.
        if (pFrame != nullptr && std::find(frames.begin(), frames.end(), pFrame) == frames.end()) {
            frames.push_back(pFrame);
        }
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        CString title = m_strTitle;
        // One frame shows the plain title; two show "a.bmp:1" and "a.bmp:2", numbered in the order
        // their views were added.
        if (frames.size() > 1) {
            title += CString(":") + CString(std::to_string(i + 1));
        }
        frames[i]->SetWindowText(title);
    }
}

void CDocument::OnChangedViewList() {
    // m_bClosing is tested because OnCloseDocument itself empties the list and must not be started
    // again from here.
    if (m_viewList.empty() && m_bAutoDelete && !m_bClosing) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::DeleteContents() {
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    // With no path, the first save asks for a file name.
    m_strPathName = CString();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The framework reads nothing itself: a document that holds data overrides this and reads it.
BOOL CDocument::OnOpenDocument(LPCTSTR) {
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// Nor does it write anything: saving a document that does not write itself must not look done.
BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
    AfxMessageBox(CString("Cannot save ") + CString(lpszPathName) +
                      CString(": this kind of document is not saved."),
                  MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CDocument::OnCloseDocument() {
    if (m_bClosing) {
        return;
    }
    // Set before any window goes, since each view that leaves reports back through
    // OnChangedViewList.
    m_bClosing = true;
    // Destroying a frame destroys its views, which leave the list.
    while (!m_viewList.empty()) {
        CView* pView = m_viewList.front();
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame != nullptr) {
            pFrame->DestroyWindow();
        } else {
            pView->DestroyWindow();
        }
        // A view that stays (no window) is dropped from the list all the same.
        if (!m_viewList.empty() && m_viewList.front() == pView) {
            // Makes sure each pass shortens the list, so the loop ends.
            RemoveView(pView);
        }
    }
    // Called here and not left to the destructor, where a virtual call would no longer reach a
    // subclass's override.
    DeleteContents();
    if (m_bAutoDelete) {
        delete this;
        return;
    }
    // A document that is not deleted stays usable and can be closed again later.
    m_bClosing = false;
}

BOOL CDocument::SaveModified() {
    if (!IsModified()) {
        return TRUE;
    }
    const CString prompt =
        CString("Save changes to ") + DisplayName(m_strPathName, m_strTitle) + CString("?");
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        // Yes allows the close only if the save succeeds; cancelling the file name prompt counts
        // as a failure.
        return DoFileSave();
    // No ends here: the close goes ahead and the changes are dropped.
    default:
        return TRUE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) {
    for (CView* pView : m_viewList) {
        // One view in another frame is enough to skip the question, so only the last frame showing
        // the document asks about saving.
        if (pView->GetParentFrame() != pFrame) {
            return TRUE; // another frame still shows the document
        }
    }
    return SaveModified();
}

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
    // Copied first, because the argument may point into m_strPathName, which SetPathName replaces
    // below.
    CString newName = lpszPathName != nullptr ? CString(lpszPathName) : CString();
    if (newName.IsEmpty()) {
        // The prompt starts from the current path, or from the title for a document that has none.
        newName = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        if (!AfxPromptFileName(newName, FALSE)) {
            return FALSE;
        }
    }
    // The document says why a save failed; it stays as it was, modified.
    if (!OnSaveDocument(newName)) {
        return FALSE;
    }
    if (bReplace) {
        // Done only after a successful save, so a failed Save As leaves the old path and title.
        SetPathName(newName);
    }
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strPathName));
}

void CDocument::OnFileClose() {
    if (!SaveModified()) {
        return;
    }
    OnCloseDocument();
}

void CDocument::OnFileSave() {
    DoFileSave();
}

void CDocument::OnFileSaveAs() {
    // Null forces the file name prompt even when the document already has a path.
    DoSave(nullptr);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The document's own message map comes first; the template sees only the commands it leaves
    // unhandled.
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
