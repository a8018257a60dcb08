// CDC: the framework's device context. It holds an output handle (m_hDC), where drawing goes, and an
// attribute handle (m_hAttribDC), which answers questions about the device; Attach sets both to the
// same context. The context attached is the object's: it is deleted with the object.
#pragma once

#include "platform/afx/gdi_object.h"
#include "platform/afx/geometry.h"
#include "platform/afx/object.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window.h"

class CWnd;

class CDC : public CObject {
    DECLARE_DYNCREATE(CDC)
public:
    CDC();
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // FALSE, changing nothing, for NULL or when a context is attached already.
    BOOL Attach(HDC hDC);
    HDC Detach();
    // Deletes the attached context; FALSE when there is none.
    BOOL DeleteDC();
    // A memory context compatible with pDC's device, or with the screen for NULL.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL IsPrinting() const { return m_bPrinting; }

    // Print preview puts its own state handling in place of these.
    virtual int SaveDC();
    virtual BOOL RestoreDC(int nSavedDC);
    virtual int GetClipBox(LPRECT lpRect) const;
    virtual POINT SetViewportOrg(int x, int y);
    POINT GetViewportOrg() const;
    int IntersectClipRect(int x1, int y1, int x2, int y2);

    // The previously selected object as a temporary wrapper, NULL on failure.
    CBitmap* SelectObject(CBitmap* pBitmap);
    CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
    UINT RealizePalette();
    int SetStretchBltMode(int nStretchMode);
    int GetStretchBltMode() const;
    int GetDeviceCaps(int nIndex) const;
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);

    HDC m_hDC;
    HDC m_hAttribDC;
    BOOL m_bPrinting;
};

// The client area of a window, for as long as the object lives (GetDC, then ReleaseDC).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

    HWND m_hWnd;
};
