// Print preview: a window of its own that shows one or two pages as the printer would print them,
// with the commands Print, Next Page, Prev Page, One/Two Page, Zoom In, Zoom Out and Close. The pages
// are drawn through the client's OnPrepareDC and OnPrint into a preview device context whose
// attribute handle is the printer, so the client measures the page exactly as when printing.
#pragma once

#include "platform/afx/cdc.h"
#include "platform/afx/cstring.h"
#include "platform/afx/print_info.h"
#include "platform/afx/wnd.h"
#include "platform/win32/gdi_device.h"
#include "platform/win32/surface.h"

#include <functional>
#include <memory>

// The preview's device context. Drawing goes to the output handle, a device in the printer's
// coordinates that scales each picture onto a page surface; questions go to the attribute handle,
// the printer. Both handles are saved, restored and clipped together.
class CPreviewDC : public CDC {
public:
    // The context owns both handles.
    CPreviewDC(HDC hOutput, HDC hPrinter);
    ~CPreviewDC() override;

    int SaveDC() override;
    BOOL RestoreDC(int nSavedDC) override;
    // The output's clip box within the printer's page, in the printer's coordinates.
    int GetClipBox(LPRECT lpRect) const override;
    POINT SetViewportOrg(int x, int y) override;
};

// Runs the preview of pClient: OnPreparePrinting (with m_bPreview set, so no print dialog), then the
// window until its Close command; its Print command closes it and prints with the print dialog.
// FALSE when OnPreparePrinting refuses or the printer cannot be opened.
BOOL AfxRunPrintPreview(CWnd* pOwner, CPrintClient* pClient);

class CPreviewWnd : public CWnd {
public:
    static constexpr int kMaxZoom = 2;

    CPreviewWnd(CPrintClient* pClient, CPrintInfo* pInfo, std::shared_ptr<pixmora::GdiDevice> printer);
    ~CPreviewWnd() override;

    // The hidden top-level window that receives the preview's commands; pOwner (NULL for none) is
    // the window the preview belongs to.
    BOOL Create(CWnd* pOwner);
    HWND GetOwnerWindow() const { return m_hOwner; }

    UINT GetCurrentPage() const { return m_nCurPage; }
    UINT GetFirstPage() const;
    UINT GetLastPage() const;
    // One or two pages side by side; one while zoomed in.
    int GetPagesShown() const { return m_nZoom == 0 ? m_nPagesShown : 1; }
    // 0 shows the whole page(s) in the window; each step doubles the size.
    int GetZoom() const { return m_nZoom; }
    // The printer's page in its device pixels, and its width over its height on paper.
    CSize GetPageExtent() const;
    double GetPageAspect() const;
    // Page nPage as OnPrint draws it, scaled into width x height pixels on white paper; a page of
    // no pixels when its memory could not be had.
    pixmora::Surface RenderPage(UINT nPage, int width, int height);
    // Whether the command would run now, through its update handler, and the text it shows.
    BOOL IsCommandEnabled(UINT nID);
    CString GetCommandText(UINT nID);

    // Set by Close or Print; the preview's window is then done.
    BOOL IsEnded() const { return m_bEnded; }
    BOOL IsPrintRequested() const { return m_bPrint; }
    // Called after every command that changes what the window shows or ends it.
    std::function<void()> m_onChange;

    // A preview device context drawing into page, which the caller keeps alive while the context
    // lives.
    std::unique_ptr<CPreviewDC> MakeDC(std::shared_ptr<pixmora::Surface> page);

protected:
    afx_msg void OnPreviewClose();
    afx_msg void OnPreviewPrint();
    afx_msg void OnNextPage();
    afx_msg void OnPrevPage();
    afx_msg void OnNumPage();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnUpdateNextPage(CCmdUI* pCmdUI);
    afx_msg void OnUpdatePrevPage(CCmdUI* pCmdUI);
    afx_msg void OnUpdateNumPage(CCmdUI* pCmdUI);
    afx_msg void OnUpdateZoomIn(CCmdUI* pCmdUI);
    afx_msg void OnUpdateZoomOut(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    void Changed();

    CPrintClient* m_pClient;
    CPrintInfo* m_pInfo;
    std::shared_ptr<pixmora::GdiDevice> m_printer;
    HWND m_hOwner = nullptr;
    UINT m_nCurPage;
    int m_nPagesShown = 1;
    int m_nZoom = 0;
    BOOL m_bEnded = FALSE;
    BOOL m_bPrint = FALSE;
};
