/*
 * Keeps one program-wide pointer to the peer maker, null until one is set.
 */
#include "platform/afx/window_peers.h"

namespace pixmora {

namespace {

WindowPeers* g_pPeers = nullptr;

} // namespace

void SetWindowPeers(WindowPeers* pPeers) {
    g_pPeers = pPeers;
}

WindowPeers* GetWindowPeers() {
    return g_pPeers;
}

} // namespace pixmora
