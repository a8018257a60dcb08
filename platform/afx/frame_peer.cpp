/*
 * Chooses the peer for a new frame: the installed maker's, or a stand-alone one that draws
 * nothing. The stand-alone peers link parent and child by plain pointers, and the order of the
 * parent's list records activation, with the latest at the back.
 */
#include "platform/afx/frame_peer.h"

#include "platform/afx/frame_wnd.h"
#include "platform/afx/window_peers.h"

#include <algorithm>
#include <vector>

namespace pixmora {

namespace {

// A frame without a window system: an MDI frame remembers its children in the order they were
// activated, so that commands reach the active one, and the next child is the next one made, as
// in the window system's MDI area.
class NullFramePeer final : public FramePeer {
public:
    explicit NullFramePeer(CFrameWnd* pOwner) : m_pOwner(pOwner) {}
    // Parent and child may be destroyed in either order, so each side clears the other's pointer
    // to it; neither owns the other.
    ~NullFramePeer() override {
        if (m_pParent != nullptr) {
            std::erase(m_pParent->m_children, this);
        }
        for (NullFramePeer* child : m_children) {
            child->m_pParent = nullptr;
        }
    }
    NullFramePeer(const NullFramePeer&) = delete;
    NullFramePeer& operator=(const NullFramePeer&) = delete;

    void LoadResources(UINT) override {}
    void ShowMenu(UINT nIDMenu) override { m_nIDShownMenu = nIDMenu; }
    UINT ShownMenu() const override { return m_nIDShownMenu; }
    bool OpenMenuBar() override { return m_nIDShownMenu != 0; }
    void OpenSystemMenu() override {}
    void AdoptFrameWindow() override {}
    void AdoptClientWindow() override {}
    bool ShowsCaption(LPCTSTR) const override { return true; }
    void DockBar(CControlBar*, DWORD) override {}

    void AddChild(FramePeer& child) override {
        // The cast holds because the peers of one frame tree come from the same maker.
        auto& peer = static_cast<NullFramePeer&>(child);
        peer.m_pParent = this;
        // A new child goes to the back and so counts as the active one once its window exists.
        m_children.push_back(&peer);
    }
    void PlaceNewChild(FramePeer&) override {}
    HWND ActiveChild(BOOL* pbMaximized) const override {
        if (pbMaximized != nullptr) {
            *pbMaximized = FALSE;
        }
        // Searches from the back for the latest activated child that still has a window; one not
        // yet created or already destroyed is passed over.
        const auto active =
            std::find_if(m_children.rbegin(), m_children.rend(),
                         [](const NullFramePeer* child) { return ::IsWindow(child->m_pOwner->m_hWnd); });
        return active != m_children.rend() ? (*active)->m_pOwner->m_hWnd : nullptr;
    }
    void ActivateChild(FramePeer& child) override {
        auto& peer = static_cast<NullFramePeer&>(child);
        // Taking the child out before adding it keeps it in the list once.
        std::erase(m_children, &peer);
        m_children.push_back(&peer);
    }
    void ActivateNextChild(bool bPrevious) override {
        // Steps through the frame's own list of children, because m_children is reordered by each
        // activation and would make repeated steps swap between the same two.
        const std::vector<CMDIChildWnd*> children = static_cast<CMDIFrameWnd*>(m_pOwner)->MDIGetChildren();
        const HWND hActive = ActiveChild(nullptr);
        const auto active =
            std::find_if(children.begin(), children.end(),
                         [hActive](const CMDIChildWnd* pChild) { return pChild->m_hWnd == hActive; });
        if (active == children.end()) {
            return;
        }
        const auto count = static_cast<std::ptrdiff_t>(children.size());
        // Adding count - 1 steps back without going negative: of 3 children, previous from index 0
        // gives (0 + 2) % 3 = 2, and next from index 2 gives (2 + 1) % 3 = 0.
        const std::ptrdiff_t next = (active - children.begin() + (bPrevious ? count - 1 : 1)) % count;
        ActivateChild(*children[static_cast<std::size_t>(next)]->Peer());
    }
    void Cascade() override {}
    void Tile(UINT) override {}
    void ArrangeIcons() override {}
    bool ChooseWindow(LPCTSTR, const std::vector<std::string>&, int*) override { return false; }

private:
    CFrameWnd* m_pOwner;
    NullFramePeer* m_pParent = nullptr;
    UINT m_nIDShownMenu = 0;
    std::vector<NullFramePeer*> m_children;
};

} // namespace

std::unique_ptr<FramePeer> MakeFramePeer(CFrameWnd* pOwner, FrameKind kind) {
    // The maker is looked up at each call, so one installed later affects only frames made after
    // it.
    if (WindowPeers* pPeers = GetWindowPeers()) {
        return pPeers->MakeFramePeer(pOwner, kind);
    }
    return std::make_unique<NullFramePeer>(pOwner);
}

} // namespace pixmora
