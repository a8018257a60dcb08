/*
 * Documents are created here together with their frames and views, and the open ones are tracked.
 * OpenDocumentFile makes the document, then a hidden frame with its view, then loads or
 * initialises the contents, and shows the frame only when that has worked. The list holds plain
 * pointers: AddDocument enters a document and sets its back pointer, and the document's destructor
 * calls RemoveDocument to leave the list. Much of the care goes into m_bAutoDelete, which decides
 * whether a document deletes itself when its last view goes.
 */
#include "platform/afx/doc_template.h"

#include "platform/afx/exceptions.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/message_box.h"
#include "platform/afx/resource_handle.h"
#include "platform/afx/view.h"
#include "platform/afx/wait_cursor.h"

#include <algorithm>
#include <string>

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass), m_strDocStrings(std::string(pixmora::ResourceString(nIDResource))) {
}

CDocTemplate::~CDocTemplate() = default;

// Skips one newline per index and takes the text up to the next one. In "\nBitmap\nNew", docName
// (1) starts at position 1 and ends before position 7, giving "Bitmap".
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    const std::string text(static_cast<LPCTSTR>(m_strDocStrings));
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos) {
            rString = CString();
            return FALSE;
        }
        ++start;
    }
    const size_t end = text.find('\n', start);
    // The last field has no newline after it and runs to the end of the string. A field that is
    // present but empty also returns FALSE.
    rString = CString(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    return rString.IsEmpty() ? FALSE : TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
    CObject* pObject = m_pDocClass != nullptr ? m_pDocClass->CreateObject() : nullptr;
    auto* pDoc = dynamic_cast<CDocument*>(pObject);
    if (pDoc == nullptr) {
        // The class may have made an object that is not a CDocument; it is deleted here, and
        // deleting null does nothing.
        delete pObject;
        return nullptr;
    }
    // This call is virtual, so a CMultiDocTemplate also lists the document here.
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    // The context lives on this stack frame, so whatever receives it through LoadFrame must not
    // keep its address.
    CCreateContext context;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = pOther;
    CObject* pObject = m_pFrameClass != nullptr ? m_pFrameClass->CreateObject() : nullptr;
    auto* pFrame = dynamic_cast<CFrameWnd*>(pObject);
    if (pFrame == nullptr) {
        delete pObject;
        return nullptr;
    }
    // Hidden until InitialUpdateFrame; a frame that fails has deleted itself.
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        return nullptr;
    }
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified() {
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;) {
        // Documents saved before a refusal stay saved, and none is closed here.
        if (!GetNextDoc(pos)->SaveModified()) {
            return FALSE;
        }
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    // Each pass starts again from the front, because closing a document deletes it and so takes it
    // off the list. Without m_bAutoDelete set, the document would stay listed and the loop would
    // not end. Unsaved changes are not asked about here; SaveAllModified does that.
    while (POSITION pos = GetFirstDocPosition()) {
        CDocument* pDoc = GetNextDoc(pos);
        pDoc->m_bAutoDelete = TRUE;
        pDoc->OnCloseDocument();
    }
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                     const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {
}

CMultiDocTemplate::~CMultiDocTemplate() {
    // This cannot wait for the base destructor: by then m_docList and the overrides that read it
    // are gone.
    CloseAllDocuments(TRUE);
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const {
    return AfxFirstPosition(m_docList.size());
}

CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
    return m_docList[AfxStepPosition(rPos, m_docList.size())];
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    m_docList.push_back(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    // The document may be in its destructor, so only its address is compared. One that is not
    // listed changes nothing.
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), pDoc), m_docList.end());
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDoc) {
    CString name;
    if (!GetDocString(name, docName)) {
        name = "Untitled";
    }
    // The number is only tried here; OpenDocumentFile counts it once OnNewDocument succeeds. With
    // a count of 0 and the name "Bitmap" the title is "Bitmap1", and a refused document leaves
    // that number for the next.
    pDoc->SetTitle(name + CString(std::to_string(m_nUntitledCount + 1)));
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* pDoc = CreateNewDocument();
    if (pDoc == nullptr) {
        AfxMessageBox("Failed to create an empty document.", MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The document must not close itself while its frame is being made.
    const BOOL bAutoDelete = pDoc->m_bAutoDelete;
    // If making the frame fails after a view was attached, losing that view would otherwise delete
    // the document, and the lines below still use pDoc.
    pDoc->m_bAutoDelete = FALSE;
    CFrameWnd* pFrame = CreateNewFrame(pDoc, nullptr);
    pDoc->m_bAutoDelete = bAutoDelete;
    if (pFrame == nullptr) {
        AfxMessageBox("Failed to create the document's window.", MB_OK | MB_ICONEXCLAMATION);
        // The destructor also takes the document off the list.
        delete pDoc;
        return nullptr;
    }
    BOOL bOk = FALSE;
    // An exception from the document (its storage could not be had) is a failed open, told to the
    // user; the half-made document and its frame go as for any other failure.
    try {
        if (lpszPathName == nullptr) {
            SetDefaultTitle(pDoc);
            bOk = pDoc->OnNewDocument();
            if (bOk) {
                ++m_nUntitledCount;
            }
        } else {
            // The wait cursor ends with this block, also when an exception leaves it, so it is
            // gone before the handler reports the error.
            CWaitCursor wait;
            bOk = pDoc->OnOpenDocument(lpszPathName);
            if (bOk) {
                // The path is taken over only after a successful read, so a failed open does not
                // retitle the document.
                pDoc->SetPathName(lpszPathName);
            }
        }
    } catch (...) {
        AfxHandleCurrentException();
        bOk = FALSE;
    }
    if (!bOk) {
        // The frame has never shown; destroying it takes the view and with it the document.
        pDoc->m_bAutoDelete = TRUE;
        pFrame->DestroyWindow();
        // A frame without a view leaves the document behind.
        if (std::find(m_docList.begin(), m_docList.end(), pDoc) != m_docList.end()) {
            pDoc->OnCloseDocument();
        }
        return nullptr;
    }
    // The views get their first update only now, when the document's contents are complete.
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}
