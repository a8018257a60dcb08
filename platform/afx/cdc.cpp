/*
 * Wraps device context calls around one owned handle. Attach and Detach keep the output and
 * attribute handles in step, DeleteDC ends ownership, and the drawing calls go straight to the
 * system with m_hDC. CClientDC borrows a window's context instead and hands it back in its
 * destructor.
 */
#include "platform/afx/cdc.h"

#include "platform/afx/wnd.h"
#include "platform/win32/window_dc.h"

#include <utility>

IMPLEMENT_DYNCREATE(CDC, CObject)

CDC::CDC() : m_hDC(NULL), m_hAttribDC(NULL), m_bPrinting(FALSE) {
}

CDC::~CDC() {
    DeleteDC();
}

BOOL CDC::Attach(HDC hDC) {
    if (hDC == NULL || m_hDC != NULL)
        return FALSE;
    m_hDC = hDC;
    m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    m_hAttribDC = NULL;
    return std::exchange(m_hDC, static_cast<HDC>(NULL));
}

BOOL CDC::DeleteDC() {
    if (m_hDC == NULL)
        return FALSE;
    // Detach clears both handles before the delete, so a later DeleteDC, such as the destructor's,
    // finds NULL and does nothing.
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    return Attach(::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : NULL));
}

int CDC::SaveDC() {
    return ::SaveDC(m_hDC);
}

BOOL CDC::RestoreDC(int nSavedDC) {
    return ::RestoreDC(m_hDC, nSavedDC);
}

int CDC::GetClipBox(LPRECT lpRect) const {
    return ::GetClipBox(m_hDC, lpRect);
}

POINT CDC::SetViewportOrg(int x, int y) {
    // Preset so that a failed call returns the point (0, 0) instead of uninitialised values.
    POINT previous = {0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return previous;
}

POINT CDC::GetViewportOrg() const {
    POINT origin = {0, 0};
    ::GetViewportOrgEx(m_hDC, &origin);
    return origin;
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) {
    return ::IntersectClipRect(m_hDC, x1, y1, x2, y2);
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    if (pBitmap == nullptr)
        return nullptr;
    return CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap->m_hObject)));
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
    if (pPalette == nullptr)
        return nullptr;
    return CPalette::FromHandle(::SelectPalette(m_hDC, *pPalette, bForceBackground));
}

UINT CDC::RealizePalette() {
    return ::RealizePalette(m_hDC);
}

int CDC::SetStretchBltMode(int nStretchMode) {
    return ::SetStretchBltMode(m_hDC, nStretchMode);
}

int CDC::GetStretchBltMode() const {
    return ::GetStretchBltMode(m_hDC);
}

int CDC::GetDeviceCaps(int nIndex) const {
    // The one query here that goes to the attribute context; the two handles differ only if a
    // caller sets them apart.
    return ::GetDeviceCaps(m_hAttribDC, nIndex);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC != nullptr ? pSrcDC->m_hDC : NULL, xSrc, ySrc,
                        nSrcWidth, nSrcHeight, dwRop);
}

// A null pWnd leads to GetDC(NULL), which gives the context of the whole screen.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr) {
    Attach(::GetDC(m_hWnd));
}

// A context from GetDC must be released, not deleted. Detaching it here leaves the base
// destructor, which runs next, with nothing to delete.
CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}
