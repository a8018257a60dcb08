/*
 * Keeps one shared map from window handles to widgets, which it does not own.
 */
#include "platform/qt/peer_widgets.h"

#include <QPointer>
#include <QWidget>

#include <unordered_map>

namespace {

std::unordered_map<HWND, QPointer<QWidget>>& Peers() {
    static std::unordered_map<HWND, QPointer<QWidget>> peers;
    return peers;
}

} // namespace

QWidget* PeerWidget(HWND hWnd) {
    auto it = Peers().find(hWnd);
    // A QPointer clears itself when its widget is destroyed, so a leftover entry reads as null
    // too.
    return it != Peers().end() ? it->second.data() : nullptr;
}

void SetPeerWidget(HWND hWnd, QWidget* pWidget) {
    if (pWidget == nullptr) {
        Peers().erase(hWnd);
    } else {
        Peers()[hWnd] = pWidget;
    }
}
