// What an MDI frame decides without a window system: which key does what (the frame's keys, the
// MDI keys, the active child's accelerator table or the frame's), which child hears of an
// activation and in which order, which menu the menu bar shows, and how often the idle update
// sets the title. The frames load their resources from a small module of their own.
#include "platform/afx/frame_keys.h"
#include "platform/afx/frame_peer.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/win32/resource_module.h"
#include "platform/win32/virtual_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT IDR_MAIN = 1;
constexpr UINT IDR_KEYED_CHILD = 2; // menu and accelerators of its own
constexpr UINT IDR_PLAIN_CHILD = 3; // a menu of its own, the main frame's accelerators
constexpr UINT IDR_BARE_CHILD = 4;  // neither: the main frame's menu while it is active

constexpr UINT ID_MAIN_NEW = 100;
constexpr UINT ID_MAIN_PANE = 101;
constexpr UINT ID_MAIN_CLOSE = 102;
constexpr UINT ID_CHILD_NEW = 200;

constexpr pixmora::MenuItem kItem[] = {{0, 1, "&Item", nullptr, 0}};
constexpr pixmora::MenuItem kPopup[] = {{MF_POPUP, 0, "&File", kItem, 1}};
constexpr pixmora::MenuEntry kMenus[] = {
    {IDR_MAIN, kPopup, 1}, {IDR_KEYED_CHILD, kPopup, 1}, {IDR_PLAIN_CHILD, kPopup, 1}};
constexpr ACCEL kMainKeys[] = {{FVIRTKEY | FCONTROL, 'N', ID_MAIN_NEW},
                               {FVIRTKEY, VK_F6, ID_MAIN_PANE},
                               // Only while no child is active: Ctrl+F4 closes the child then.
                               {FVIRTKEY | FCONTROL, VK_F4, ID_MAIN_CLOSE}};
constexpr ACCEL kChildKeys[] = {{FVIRTKEY | FCONTROL, 'N', ID_CHILD_NEW}};
constexpr pixmora::AcceleratorEntry kAccelerators[] = {{IDR_MAIN, kMainKeys, 3},
                                                       {IDR_KEYED_CHILD, kChildKeys, 1}};
constexpr pixmora::ResourceModule kModule{{}, kMenus, kAccelerators, {}, {}, {}, {}, {}};

std::vector<std::string> g_log;

class CLogChild : public CMDIChildWnd {
public:
    explicit CLogChild(std::string name) : m_name(std::move(name)) {}
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd) override {
        g_log.push_back(m_name + (bActivate ? " on" : " off"));
        CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    }

private:
    std::string m_name;
};

// Records the commands that reach it with the high word of wParam, and the title updates.
class CLogFrame : public CMDIFrameWnd {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        g_log.push_back("command " + std::to_string(LOWORD(wParam)) + " from " +
                        std::to_string(HIWORD(wParam)));
        return TRUE;
    }
    void OnUpdateFrameTitle(BOOL bAddToTitle) override {
        ++nTitleUpdates;
        CMDIFrameWnd::OnUpdateFrameTitle(bAddToTitle);
    }
    int nTitleUpdates = 0;
};

class FrameKeysTest : public testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        ASSERT_TRUE(AfxWinInit(&kModule, 0, nullptr));
        pMain = new CLogFrame;
        ASSERT_TRUE(pMain->LoadFrame(IDR_MAIN));
        app.m_pMainWnd = pMain;
    }
    void TearDown() override {
        if (app.m_pMainWnd != nullptr) {
            pMain->DestroyWindow();
        }
    }
    CLogChild* Open(const char* name, UINT nIDResource) {
        auto* pChild = new CLogChild(name);
        EXPECT_TRUE(pChild->LoadFrame(nIDResource, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, pMain));
        return pChild;
    }
    // The key's effect: what it logged, or "-" where the frame left it.
    std::string Press(UINT nVirtKey, BYTE fModifiers) {
        g_log.clear();
        if (!pixmora::TranslateFrameKey(pMain, nVirtKey, fModifiers)) {
            return "-";
        }
        std::string effect;
        for (const std::string& line : g_log) {
            effect += (effect.empty() ? "" : ", ") + line;
        }
        return effect;
    }
    std::string Active() const {
        CMDIChildWnd* pActive = pMain->MDIGetActive();
        CString name;
        if (pActive != nullptr) {
            pActive->GetWindowText(name);
        }
        return static_cast<LPCTSTR>(name);
    }

    CWinApp app{"Frame keys"};
    CLogFrame* pMain = nullptr;
};

TEST_F(FrameKeysTest, TheActiveChildsTableComesFirstAndModifiersMatchExactly) {
    const struct {
        UINT nIDChild; // 0: no child
        UINT nVirtKey;
        BYTE fModifiers;
        const char* effect;
    } cases[] = {
        {0, 'N', FCONTROL, "command 100 from 1"},
        {0, 'N', FCONTROL | FSHIFT, "-"},
        {0, 'N', 0, "-"},
        {0, VK_F6, 0, "command 101 from 1"},
        {0, VK_F6, FCONTROL, "-"},
        {0, VK_F4, FCONTROL, "command 102 from 1"},
        // The flags of a virtual key and the no-invert flag are no modifiers.
        {0, 'N', FCONTROL | FVIRTKEY | FNOINVERT, "command 100 from 1"},
        {0, 0, 0, "-"},
        {IDR_KEYED_CHILD, 'N', FCONTROL, "command 200 from 1"},
        // A child's table stands in for the frame's whole table.
        {IDR_KEYED_CHILD, VK_F6, 0, "-"},
        {IDR_PLAIN_CHILD, 'N', FCONTROL, "command 100 from 1"},
        {IDR_PLAIN_CHILD, VK_F6, 0, "command 101 from 1"},
    };
    for (const auto& c : cases) {
        CMDIChildWnd* pChild = c.nIDChild != 0 ? Open("child", c.nIDChild) : nullptr;
        EXPECT_EQ(Press(c.nVirtKey, c.fModifiers), c.effect)
            << "child " << c.nIDChild << ", key " << c.nVirtKey << ", modifiers " << int{c.fModifiers};
        if (pChild != nullptr) {
            pChild->DestroyWindow();
        }
    }
}

TEST_F(FrameKeysTest, MDIKeysActOnTheActiveChildBeforeTheTable) {
    EXPECT_EQ(Press(VK_OEM_MINUS, FALT), "-") << "no child to open the system menu of";
    EXPECT_EQ(Press(VK_F6, FCONTROL), "-");
    Open("a", IDR_PLAIN_CHILD)->SetWindowText("a");
    Open("b", IDR_PLAIN_CHILD)->SetWindowText("b");
    Open("c", IDR_PLAIN_CHILD)->SetWindowText("c");
    ASSERT_EQ(Active(), "c");
    // The next child is the next one made, round to the first.
    EXPECT_EQ(Press(VK_F6, FCONTROL), "c off, a on");
    EXPECT_EQ(Press(VK_F6, FCONTROL), "a off, b on");
    EXPECT_EQ(Press(VK_F6, FCONTROL | FSHIFT), "b off, a on");
    EXPECT_EQ(Press(VK_F6, FCONTROL | FSHIFT), "a off, c on");
    EXPECT_EQ(Press(VK_OEM_MINUS, FALT), "");
    // Ctrl+F4 closes the active child, not the table's command.
    EXPECT_EQ(Press(VK_F4, FCONTROL), "");
    EXPECT_EQ(pMain->MDIGetChildren().size(), 2U);
    EXPECT_EQ(Press(VK_F4, FCONTROL | FALT), "-");
}

TEST_F(FrameKeysTest, F10OpensTheMenuBarOnlyWhereTheFrameShowsAMenu) {
    EXPECT_EQ(Press(VK_F10, 0), "");
    EXPECT_EQ(Press(VK_F10, FSHIFT), "-");
    Open("bare", IDR_BARE_CHILD);
    EXPECT_EQ(pMain->Peer()->ShownMenu(), IDR_MAIN) << "a child without a menu keeps the frame's";
    EXPECT_EQ(Press(VK_F10, 0), "");

    auto* pBare = new CMDIFrameWnd;
    ASSERT_TRUE(pBare->LoadFrame(IDR_BARE_CHILD));
    EXPECT_FALSE(pixmora::TranslateFrameKey(pBare, VK_F10, 0));
    pBare->DestroyWindow();
}

// The child that stops being active hears it first; a child that is gone hears nothing; the
// menu bar shows the active child's menu, the frame's own without one.
TEST_F(FrameKeysTest, ActivationNoticesComeInOrderAndTheMenuFollows) {
    EXPECT_EQ(pMain->Peer()->ShownMenu(), IDR_MAIN);
    CLogChild* pA = Open("a", IDR_KEYED_CHILD);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a on"}));
    EXPECT_EQ(pMain->Peer()->ShownMenu(), IDR_KEYED_CHILD);
    CLogChild* pB = Open("b", IDR_BARE_CHILD);
    EXPECT_EQ(pMain->Peer()->ShownMenu(), IDR_MAIN);
    pA->MDIActivate();
    pA->MDIActivate();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a on", "a off", "b on", "b off", "a on"}));
    EXPECT_EQ(pMain->Peer()->ShownMenu(), IDR_KEYED_CHILD);

    g_log.clear();
    pA->DestroyWindow();
    pMain->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b on"}));
    EXPECT_EQ(pMain->Peer()->ShownMenu(), IDR_MAIN);
    pB->DestroyWindow();
    pMain->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(pMain->Peer()->ShownMenu(), IDR_MAIN);
    EXPECT_EQ(pMain->MDIGetActive(), nullptr);
}

TEST_F(FrameKeysTest, TheIdleUpdateSetsTheTitleOnce) {
    CLogChild* pA = Open("a", IDR_PLAIN_CHILD);
    Open("b", IDR_PLAIN_CHILD)->DestroyWindow();
    for (bool bChanged : {true, false}) {
        g_log.clear();
        pMain->nTitleUpdates = 0;
        pMain->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        EXPECT_EQ(pMain->nTitleUpdates, 1) << (bChanged ? "after a change" : "without one");
        EXPECT_EQ(g_log, bChanged ? std::vector<std::string>{"a on"} : std::vector<std::string>{});
    }
    pA->DestroyWindow();
}

} // namespace
