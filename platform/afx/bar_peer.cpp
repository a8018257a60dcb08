/*
 * Gives a control bar its peer: the installed maker's if there is one, otherwise, for a frame
 * without a parent, a peer that draws nothing and only remembers pane texts.
 */
#include "platform/afx/bar_peer.h"

#include "platform/afx/control_bars.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/window_peers.h"

#include <string>
#include <vector>

namespace pixmora {

namespace {

class NullBarPeer final : public BarPeer {
public:
    explicit NullBarPeer(const CControlBar* pBar) : m_pBar(pBar) {}

    void AdoptBarWindow() override {}
    // Reads the handle on each call, so the answer follows a window made after the peer; the bar
    // is not owned and must outlive this call.
    bool IsShown() const override { return ::IsWindowVisible(m_pBar->m_hWnd) != FALSE; }
    void SetDocking(DWORD, DWORD) override {}
    bool SetButtons(const ToolBarLayout&, const BitmapResource&) override { return true; }
    void UpdateButtons(CFrameWnd*, BOOL) override {}
    // Replaces all panes, so earlier texts are lost. After two ids, indexes 0 and 1 hold text and
    // index 2 is ignored.
    void SetPanes(std::span<const UINT> ids) override { m_panes.assign(ids.size(), std::string()); }
    void SetPaneText(std::size_t nIndex, LPCTSTR lpszText) override {
        if (nIndex < m_panes.size()) {
            m_panes[nIndex] = lpszText != nullptr ? lpszText : "";
        }
    }
    CString GetPaneText(std::size_t nIndex) const override {
        return nIndex < m_panes.size() ? CString(m_panes[nIndex]) : CString();
    }

private:
    const CControlBar* m_pBar;
    std::vector<std::string> m_panes;
};

} // namespace

std::unique_ptr<BarPeer> MakeBarPeer(CControlBar* pBar, BarKind kind, CFrameWnd* pFrame, DWORD dwStyle,
                                     UINT nID) {
    // The maker's answer is final, null included; the parent check below applies only without a
    // maker.
    if (WindowPeers* pPeers = GetWindowPeers()) {
        return pPeers->MakeBarPeer(pBar, kind, pFrame, dwStyle, nID);
    }
    // Bars belong to main windows.
    return pFrame != nullptr && pFrame->GetParentFrame() == nullptr ? std::make_unique<NullBarPeer>(pBar)
                                                                    : nullptr;
}

} // namespace pixmora
