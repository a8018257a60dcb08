// The framework's document: the data behind one or more views, made by a document template. It
// knows its path, title and modified state, tells its views of changes (UpdateAllViews), asks
// before a modified document is closed, and carries File Close, Save and Save As. Reading and
// writing are the derived document's (OnOpenDocument, OnSaveDocument); Serialize is never called.
#pragma once

#include "platform/afx/cmd_target.h"
#include "platform/afx/cstring.h"

#include <vector>

class CDocTemplate;
class CFrameWnd;
class CView;

// A place in one of the framework's lists; NULL past the end.
struct AfxListPosition;
using POSITION = AfxListPosition*;

// Positions in the framework's vectors: index + 1, so that NULL is the end.
inline POSITION AfxPositionAt(size_t index) {
    return reinterpret_cast<POSITION>(static_cast<UINT_PTR>(index + 1));
}
inline size_t AfxIndexOf(POSITION pos) {
    return static_cast<size_t>(reinterpret_cast<UINT_PTR>(pos)) - 1;
}
// The first place in a list of count entries; NULL when it is empty.
inline POSITION AfxFirstPosition(size_t count) {
    return count == 0 ? nullptr : AfxPositionAt(0);
}
// The index at rPos, with rPos moved on to the next of count entries (NULL past the last).
inline size_t AfxStepPosition(POSITION& rPos, size_t count) {
    const size_t index = AfxIndexOf(rPos);
    rPos = index + 1 < count ? AfxPositionAt(index + 1) : nullptr;
    return index;
}

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    // Takes the document out of its template's list; the views must be gone.
    ~CDocument() override;

    const CString& GetTitle() const { return m_strTitle; }
    // Also renames the document's frames (NAME, or NAME:1, NAME:2 while there are several).
    virtual void SetTitle(LPCTSTR lpszTitle);
    const CString& GetPathName() const { return m_strPathName; }
    // The absolute path; the title becomes the file's name, and with bAddToMRU the path heads the
    // application's recent-file list.
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE);

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    // Each view but pSender gets OnUpdate with the hint.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);
    // Numbers the frames' titles while there is more than one.
    void UpdateFrameCounts();

    // Releases the document's data; runs before it is reused or destroyed.
    virtual void DeleteContents();
    // FALSE refuses the document: the framework discards it and its window before they show.
    virtual BOOL OnNewDocument();
    virtual BOOL OnOpenDocument(LPCTSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCTSTR lpszPathName);
    // Destroys the document's frames and views, then the document itself.
    virtual void OnCloseDocument();
    // Asks "Save changes to NAME?" when modified: FALSE (Cancel, or a save that failed) keeps the
    // document open.
    virtual BOOL SaveModified();
    // Whether the frame may close: SaveModified when it holds the document's last views.
    virtual BOOL CanCloseFrame(CFrameWnd* pFrame);
    // Saves to lpszPathName, or asks for a name first when it is NULL (Save As). bReplace makes the
    // new name the document's.
    virtual BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE);
    virtual BOOL DoFileSave();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The document deletes itself when its last view goes.
    BOOL m_bAutoDelete = TRUE;
    CDocTemplate* m_pDocTemplate = nullptr;

protected:
    // The list of views changed: without views an auto-deleting document closes.
    virtual void OnChangedViewList();

    afx_msg void OnFileClose();
    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();

    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;

    DECLARE_MESSAGE_MAP()

private:
    std::vector<CView*> m_viewList;
    bool m_bClosing = false;
};
