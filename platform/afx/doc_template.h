// Document templates: what ties a document class to its frame and view classes and to the
// resources of one id (the child frame's menu, accelerators and icon, and the document-template
// string with its seven fields). A multiple-document template opens each document in a child frame
// of its own and keeps the list of its open documents.
#pragma once

#include "platform/afx/cmd_target.h"
#include "platform/afx/cstring.h"
#include "platform/afx/document.h"

#include <vector>

class CFrameWnd;

// What a frame needs to make its view: passed through LoadFrame to OnCreateClient and to the view's
// WM_CREATE.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    // The fields of the document-template string, in their order between the newlines.
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };

    ~CDocTemplate() override;

    // FALSE, with an empty string, for a field the string leaves out.
    BOOL GetDocString(CString& rString, DocStringIndex index) const;

    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& rPos) const = 0;
    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);

    // A document, its frame and view: from the file, or a new one for NULL. NULL when the document
    // refused (it has shown its own message) or could not be made.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    CDocument* CreateNewDocument();
    // A frame with a view of pDoc; pOther is the frame it is made from (New Window) or NULL.
    CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    // Runs the views' OnInitialUpdate, then shows and activates the frame.
    void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    virtual void SetDefaultTitle(CDocument* pDoc) = 0;
    // Asks each document whether it may close; FALSE as soon as one says no.
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

protected:
    CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                 const CRuntimeClass* pViewClass);

    UINT m_nIDResource;
    const CRuntimeClass* m_pDocClass;
    const CRuntimeClass* m_pFrameClass;
    const CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;
};

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                      const CRuntimeClass* pViewClass);
    // Closes the documents still open.
    ~CMultiDocTemplate() override;

    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& rPos) const override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    CDocument* OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    // The docName field numbered: Bitmap1, Bitmap2, ...
    void SetDefaultTitle(CDocument* pDoc) override;

private:
    std::vector<CDocument*> m_docList;
    UINT m_nUntitledCount = 0;
};
