/*
 * Ties GDI handles to wrapper objects in two ways. Attach and CreatePalette give a wrapper
 * ownership, which ends with Detach or with DeleteObject, also run by the destructor. FromHandle
 * instead lends a wrapper from one shared map, so repeated calls for a handle and class return the
 * same object until DeleteTempMap.
 */
#include "platform/afx/gdi_object.h"

#include <map>
#include <memory>
#include <utility>

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

namespace {

// One temporary wrapper per handle and wrapper class. The wrappers own nothing: they let go of their
// handles before they are deleted, also when the map goes at exit.
using TempKey = std::pair<HGDIOBJ, const CRuntimeClass*>;
class TempWrappers : public std::map<TempKey, std::unique_ptr<CGdiObject>> {
public:
    ~TempWrappers() { Release(); }
    void Release() {
        // Detaching comes first because the destructors that clear() runs would otherwise delete
        // GDI objects the wrappers do not own.
        for (auto& entry : *this)
            entry.second->Detach();
        clear();
    }
};

TempWrappers& TempMap() {
    static TempWrappers map;
    return map;
}

} // namespace

CGdiObject::~CGdiObject() {
    DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == nullptr || m_hObject != nullptr)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    return std::exchange(m_hObject, nullptr);
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr)
        return FALSE;
    // Detach empties the wrapper before the system call, so it holds no handle even if deletion
    // fails.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return ::GetObject(m_hObject, nCount, lpObject);
}

void CGdiObject::DeleteTempMap() {
    TempMap().Release();
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h, const CRuntimeClass* pClass, CGdiObject* (*make)()) {
    if (h == nullptr)
        return nullptr;
    // Indexing adds an empty slot for a new key; a handle asked for under two classes gets two
    // wrappers.
    std::unique_ptr<CGdiObject>& slot = TempMap()[TempKey(h, pClass)];
    if (!slot) {
        slot.reset(make());
        slot->m_hObject = h;
    }
    return slot.get();
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) {
    return static_cast<CBitmap*>(
        CGdiObject::FromHandle(hBitmap, RUNTIME_CLASS(CBitmap), []() -> CGdiObject* { return new CBitmap; }));
}

CPalette* CPalette::FromHandle(HPALETTE hPalette) {
    return static_cast<CPalette*>(CGdiObject::FromHandle(hPalette, RUNTIME_CLASS(CPalette),
                                                         []() -> CGdiObject* { return new CPalette; }));
}

BOOL CPalette::CreatePalette(const LOGPALETTE* lpLogPalette) {
    // Checked before the system call, since Attach would refuse a second handle and the new
    // palette would leak.
    if (m_hObject != nullptr)
        return FALSE;
    return Attach(::CreatePalette(lpLogPalette));
}

int CPalette::GetEntryCount() const {
    // For a palette, GetObject stores a 16-bit entry count, hence the WORD.
    WORD count = 0;
    if (::GetObject(m_hObject, sizeof count, &count) == 0)
        return 0;
    return count;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, PALETTEENTRY* lpPaletteColors) const {
    return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries, lpPaletteColors);
}
