/*
 * Offers a key press to a frame in a fixed order: menu bar, MDI keys, accelerators. The first
 * taker ends the search with TRUE; FALSE leaves the key to the caller.
 */
#include "platform/afx/frame_keys.h"

#include "platform/afx/frame_peer.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/resources.h"
#include "platform/win32/virtual_keys.h"

#include <algorithm>
#include <span>

namespace pixmora {

namespace {

// The keys of the MDI client area, which act on the active child.
BOOL TranslateMDIKey(CMDIFrameWnd* pFrame, UINT nVirtKey, BYTE fModifiers) {
    // Without an active child these keys are not taken, so an accelerator may still use them.
    CMDIChildWnd* pChild = pFrame->MDIGetActive();
    if (pChild == nullptr) {
        return FALSE;
    }
    if (nVirtKey == VK_F4 && fModifiers == FCONTROL) {
        pChild->SendMessage(WM_CLOSE);
    } else if (nVirtKey == VK_F6 && fModifiers == FCONTROL) {
        pFrame->MDINext();
    } else if (nVirtKey == VK_F6 && fModifiers == (FCONTROL | FSHIFT)) {
        pFrame->MDIPrev();
    } else if (nVirtKey == VK_OEM_MINUS && fModifiers == FALT) {
        pChild->Peer()->OpenSystemMenu();
    } else {
        return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL TranslateFrameKey(CFrameWnd* pFrame, UINT nVirtKey, BYTE fModifiers) {
    if (pFrame == nullptr || pFrame->m_hWnd == nullptr || nVirtKey == 0) {
        return FALSE;
    }
    // Other flag bits are dropped, because the comparisons below are for equality.
    fModifiers &= FSHIFT | FCONTROL | FALT;
    // If no menu bar opens, F10 goes on to the accelerator table.
    if (nVirtKey == VK_F10 && fModifiers == 0 && pFrame->Peer()->OpenMenuBar()) {
        return TRUE;
    }
    std::span<const ACCEL> table = pFrame->GetAccelTable();
    if (auto* pMDIFrame = dynamic_cast<CMDIFrameWnd*>(pFrame)) {
        if (TranslateMDIKey(pMDIFrame, nVirtKey, fModifiers)) {
            return TRUE;
        }
        // A child's table replaces the frame's and is not merged with it: a key found only in the
        // frame's table does nothing while such a child is active.
        if (const CMDIChildWnd* pChild = pMDIFrame->MDIGetActive();
            pChild != nullptr && !pChild->GetAccelTable().empty()) {
            table = pChild->GetAccelTable();
        }
    }
    const auto accel = std::find_if(table.begin(), table.end(), [nVirtKey, fModifiers](const ACCEL& entry) {
        return entry.key == nVirtKey && (entry.fVirt & (FSHIFT | FCONTROL | FALT)) == fModifiers;
    });
    if (accel == table.end()) {
        return FALSE;
    }
    // The command goes to the frame even when the entry came from the child's table; the frame's
    // routing brings it to the child.
    pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(accel->cmd, 1), 0);
    return TRUE;
}

} // namespace pixmora
