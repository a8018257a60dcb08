// A small document/view program for the framework tests: a document that reads and writes a
// picture size from a text file ("WIDTH HEIGHT"), a scroll view that paints that many pixels red,
// and an application that puts them together as a program's InitInstance does. Each part records
// what the framework asked of it.
#pragma once

#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"

#include <vector>

class CSizeDoc : public CDocument {
    DECLARE_DYNCREATE(CSizeDoc)
public:
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void DeleteContents() override;

    CSize m_size;
    // Whether File New makes a document (the program's document refuses).
    static inline bool s_bAllowNew = false;
    // Whether a frame of the document was visible while the file was being read.
    static inline bool s_bShownWhileOpening = false;
};

class CSizeView : public CScrollView {
    DECLARE_DYNCREATE(CSizeView)
public:
    CSizeDoc* GetDocument() const { return static_cast<CSizeDoc*>(m_pDocument); }
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    int m_nInitialUpdates = 0;
    std::vector<LPARAM> m_hints;
    std::vector<BOOL> m_activations;
    CRect m_lastClip;
    POINT m_lastOrigin{0, 0};
    HWND m_hLastPaintWindow = nullptr;
    int m_nDraws = 0;

protected:
    void OnDraw(CDC* pDC) override;
};

class CSizeChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CSizeChild)
};

class CSizeApp : public CWinApp {
public:
    CSizeApp() : CWinApp(nullptr) {}
    BOOL InitInstance() override;
    CMDIFrameWnd* m_pFrame = nullptr;
    DECLARE_MESSAGE_MAP()
};
