/*
 * Drives the framework's normal paths from start to repaint. InitInstance registers the template,
 * loads the main frame and then lets the command line decide which document to open, make or
 * print. The view takes its scroll range from the document's size, at its first update and again
 * on hint 1, and OnDraw fills the visible part of that area. Counters and static flags set along
 * the way tell a test which calls came and in what state.
 */
#include "doc_program.h"

#include "platform/afx/command_line_info.h"
#include "platform/afx/message_box.h"
#include "platform/afx/standard_ids.h"
#include "platform/win32/gdi_device.h"
#include "res/resource.h"

#include <fstream>
#include <string>

IMPLEMENT_DYNCREATE(CSizeDoc, CDocument)
IMPLEMENT_DYNCREATE(CSizeView, CScrollView)
IMPLEMENT_DYNCREATE(CSizeChild, CMDIChildWnd)

BOOL CSizeDoc::OnNewDocument() {
    // With the flag off the base class is not called, and the FALSE alone refuses the new
    // document.
    return s_bAllowNew && CDocument::OnNewDocument();
}

BOOL CSizeDoc::OnOpenDocument(LPCTSTR lpszPathName) {
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr;) {
        CFrameWnd* pFrame = GetNextView(pos)->GetParentFrame();
        // Once set the flag stays set, so a test has to clear it before the opening it wants to
        // watch.
        s_bShownWhileOpening =
            s_bShownWhileOpening || (pFrame != nullptr && ::IsWindowVisible(pFrame->m_hWnd));
    }
    DeleteContents();
    SetModifiedFlag(FALSE);
    std::ifstream in(lpszPathName);
    int width = -1;
    int height = -1;
    // Text without numbers fails the extraction, and a negative edge is refused as well, while 0
    // passes. DeleteContents has run already, so a failed read leaves no old size.
    if (!(in >> width >> height) || width < 0 || height < 0) {
        AfxMessageBox(CString("Not a size file: ") + CString(lpszPathName));
        return FALSE;
    }
    m_size = CSize(width, height);
    return TRUE;
}

BOOL CSizeDoc::OnSaveDocument(LPCTSTR lpszPathName) {
    std::ofstream out(lpszPathName, std::ios::trunc);
    out << m_size.cx << ' ' << m_size.cy << '\n';
    // Closed before the check, because buffered output may fail only when it is flushed.
    out.close();
    if (!out) {
        AfxMessageBox(CString("Cannot write ") + CString(lpszPathName));
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CSizeDoc::DeleteContents() {
    m_size = CSize();
}

void CSizeView::OnInitialUpdate() {
    ++m_nInitialUpdates;
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, GetDocument()->m_size, sizeDefault, sizeDefault);
}

void CSizeView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    m_hints.push_back(lHint);
    // Hint 1 marks a changed picture size; with other hints the scroll range is left alone here.
    if (lHint == 1) {
        SetScrollSizes(MM_TEXT, GetDocument()->m_size, sizeDefault, sizeDefault);
    }
    CScrollView::OnUpdate(pSender, lHint, pHint);
}

void CSizeView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    m_activations.push_back(bActivate);
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

// The picture's pixels red, drawn only where the clip box lets them.
void CSizeView::OnDraw(CDC* pDC) {
    ++m_nDraws;
    pDC->GetClipBox(&m_lastClip);
    m_lastOrigin = pDC->GetViewportOrg();
    m_hLastPaintWindow = ::WindowFromDC(pDC->m_hDC);
    const CSize size = GetDocument()->m_size;
    // The clip box cut to the picture: a 50 by 40 picture and a clip of (0, 0, 200, 100) give (0,
    // 0, 50, 40). A clip wholly outside gives equal or reversed edges, caught below.
    CRect draw(std::max(m_lastClip.left, LONG{0}), std::max(m_lastClip.top, LONG{0}),
               std::min(m_lastClip.right, size.cx), std::min(m_lastClip.bottom, size.cy));
    if (draw.right <= draw.left || draw.bottom <= draw.top) {
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // One 32-bit pixel with red in bits 16 to 23, stretched over the whole rectangle.
    const DWORD red = 0x00FF0000;
    ::StretchDIBits(pDC->m_hDC, draw.left, draw.top, draw.right - draw.left, draw.bottom - draw.top, 0, 0, 1,
                    1, &red, &info, DIB_RGB_COLORS, SRCCOPY);
}

BEGIN_MESSAGE_MAP(CSizeApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

BOOL CSizeApp::InitInstance() {
    Enable3dControls();
    LoadStdProfileSettings(8);
    AddDocTemplate(new CMultiDocTemplate(IDR_DIBTYPE, RUNTIME_CLASS(CSizeDoc), RUNTIME_CLASS(CSizeChild),
                                         RUNTIME_CLASS(CSizeView)));
    auto* pFrame = new CMDIFrameWnd;
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        return FALSE;
    }
    m_pMainWnd = pFrame;
    m_pFrame = pFrame;
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) {
        return FALSE;
    }
    pFrame->ShowWindow(m_nCmdShow);
    pFrame->UpdateWindow();
    return TRUE;
}
