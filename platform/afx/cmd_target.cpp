/*
 * Finds and runs command handlers through chained message maps. OnCmdMsg asks FindMessageEntry,
 * which starts at the map the virtual GetMessageMap returns and climbs through the base maps, so a
 * derived entry hides a base entry with the same message, code and id.
 */
#include "platform/afx/cmd_target.h"

namespace {

const AFX_MSGMAP_ENTRY* FindInTable(const AFX_MSGMAP_ENTRY* entries, UINT nMessage, int nCode, UINT nID) {
    // The entry with a null pfn is the loop's only bound, so every table must end with one.
    for (const AFX_MSGMAP_ENTRY* entry = entries; entry->pfn != nullptr; ++entry) {
        if (entry->nMessage == nMessage && entry->nCode == nCode && entry->nID == nID) {
            return entry;
        }
    }
    return nullptr;
}

} // namespace

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static constexpr AFX_MSGMAP_ENTRY messageEntries[] = {{0, 0, 0, nullptr}};
    // The null base-map function ends the climb.
    static constexpr AFX_MSGMAP messageMap = {nullptr, messageEntries};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, int nCode, UINT nID) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr;
         map = map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr) {
        if (const AFX_MSGMAP_ENTRY* entry = FindInTable(map->lpEntries, nMessage, nCode, nID)) {
            return entry;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, nCode, nID);
    if (entry == nullptr) {
        return FALSE;
    }
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    // What the handler returns is ignored: TRUE below means only that an entry was found.
    entry->pfn(this, 0, reinterpret_cast<LPARAM>(pExtra));
    return TRUE;
}
