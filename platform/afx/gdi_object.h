// The framework's GDI object wrappers. A wrapper owns the object whose handle it holds and deletes it
// when destroyed. FromHandle gives a temporary wrapper for any handle, held by another wrapper or by
// none: it never owns the object and lives until DeleteTempMap, which the application calls when
// idle.
#pragma once

#include "platform/afx/object.h"
#include "platform/win32/gdi.h"

class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() : m_hObject(nullptr) {}
    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Takes over the handle; FALSE, changing nothing, for NULL or when a handle is held already.
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    // Deletes the object held; FALSE when there is none. The wrapper is empty afterwards.
    BOOL DeleteObject();
    int GetObject(int nCount, LPVOID lpObject) const;

    // Releases the temporary wrappers that FromHandle made.
    static void DeleteTempMap();

    HGDIOBJ m_hObject;

protected:
    static CGdiObject* FromHandle(HGDIOBJ h, const CRuntimeClass* pClass, CGdiObject* (*make)());
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* FromHandle(HBITMAP hBitmap);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    static CPalette* FromHandle(HPALETTE hPalette);
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }

    BOOL CreatePalette(const LOGPALETTE* lpLogPalette);
    int GetEntryCount() const;
    UINT GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, PALETTEENTRY* lpPaletteColors) const;
};
