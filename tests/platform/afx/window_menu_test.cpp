// The Window menu's list of document windows and its Select Window dialog, on the framework's own
// MDI frames without a window system.
#include "platform/afx/cmd_ui.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/menu_text.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/win_app.h"
#include "platform/afx/window_menu.h"
#include "platform/win32/dialog_ids.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/modal_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What an update handler left on a menu item.
class StateCmdUI : public CCmdUI {
public:
    // The starting values stand for "no handler spoke": enabled as a fresh item is, and -1 for a
    // check that was never set, so an unchecked item (0) can be told from an untouched one.
    BOOL bEnabled = TRUE;
    int nCheck = -1;

protected:
    void OnEnable(BOOL bOn) override { bEnabled = bOn; }
    void OnSetCheck(int nCheckState) override { nCheck = nCheckState; }
    void OnSetText(LPCTSTR) override {}
};

// Builds a real main frame for each test and routes commands through it. The frame and its
// children are made with new and never deleted here: destroying the main window is what ends them,
// so a test must not delete one itself.
class WindowMenuTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(AfxWinInit(PixmoraResourceHandle(), 0, nullptr));
        pMain = new CMDIFrameWnd;
        ASSERT_TRUE(pMain->LoadFrame(IDR_MAINFRAME));
        app.m_pMainWnd = pMain;
    }
    void TearDown() override {
        // app.m_pMainWnd is set last in SetUp, so it is still null when an assertion there stopped
        // early, and pMain may then be null too.
        if (app.m_pMainWnd != nullptr) {
            pMain->DestroyWindow();
        }
    }

    // Children named w1.bmp, w2.bmp, ...; the last one made is the active one.
    void Open(int nCount) {
        for (int i = 0; i < nCount; ++i) {
            auto* pChild = new CMDIChildWnd;
            ASSERT_TRUE(pChild->LoadFrame(IDR_DIBTYPE, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, pMain));
            // The number comes from the children made so far, not from i, so Open(9) followed by
            // Open(3) goes on with w10.bmp to w12.bmp. The size is read before the push_back,
            // hence the + 1.
            pChild->SetWindowText(("w" + std::to_string(children.size() + 1) + ".bmp").c_str());
            children.push_back(pChild);
        }
    }
    // Asks for the items anew on each call, so the result reflects the windows open at that
    // moment.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const pixmora::MenuListItem& item : pixmora::GetWindowMenuItems(pMain)) {
            texts.emplace_back(static_cast<LPCTSTR>(item.strText));
        }
        return texts;
    }
    struct ItemState {
        BOOL bEnabled;
        int nCheck;
    };
    // Runs one update pass for the ID from the main frame, as a menu about to open would. The TRUE
    // asks for an item without any handler to be disabled, and the fresh StateCmdUI keeps one
    // answer from colouring the next.
    ItemState Update(UINT nID) const {
        StateCmdUI ui;
        ui.m_nID = nID;
        ui.DoUpdate(pMain, TRUE);
        return ItemState{ui.bEnabled, ui.nCheck};
    }
    // Sent, not posted: the command has run to its end when this returns, including any dialog it
    // opened, so the caller can check the result on the next line.
    void Command(UINT nID) const { pMain->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0); }

    CWinApp app{"Window menu"};
    CMDIFrameWnd* pMain = nullptr;
    std::vector<CMDIChildWnd*> children;
};

TEST_F(WindowMenuTest, TheMenuListsTheFirstNineWindowsThenMoreWindows) {
    using Texts_ = std::vector<std::string>;
    // With no child window the list is empty, and even the first window's ID must come back
    // disabled.
    EXPECT_EQ(Texts(), Texts_{});
    EXPECT_FALSE(Update(AFX_IDM_FIRST_MDICHILD).bEnabled);
    Open(9);
    ASSERT_EQ(Texts().size(), 9u);
    EXPECT_EQ(Texts().front(), "&1 w1.bmp");
    EXPECT_EQ(Texts().back(), "&9 w9.bmp");
    // Nine windows fill the nine numbered places exactly, so there is nothing more to offer yet.
    EXPECT_FALSE(Update(AFX_IDM_WINDOW_MORE).bEnabled);
    Open(3);
    const std::vector<pixmora::MenuListItem> items = pixmora::GetWindowMenuItems(pMain);
    // Twelve windows are open now, but only nine are listed, plus the one item that leads to the
    // dialog.
    ASSERT_EQ(items.size(), 10u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(items[i].nID, AFX_IDM_FIRST_MDICHILD + i);
    }
    EXPECT_EQ(items[9].nID, static_cast<UINT>(AFX_IDM_WINDOW_MORE));
    EXPECT_STREQ(static_cast<LPCTSTR>(items[9].strText), "&More Windows...");
    EXPECT_TRUE(Update(AFX_IDM_WINDOW_MORE).bEnabled);

    // The active window is checked, wherever it stands; items past the open windows are disabled.
    pMain->MDIActivate(children[4]);
    for (UINT nID = AFX_IDM_FIRST_MDICHILD; nID < AFX_IDM_FIRST_MDICHILD + 9; ++nID) {
        EXPECT_TRUE(Update(nID).bEnabled);
        // children[4] is w5.bmp, which has the ID AFX_IDM_FIRST_MDICHILD + 4. The others must read
        // 0 and not -1: the handler has to clear their check, not just leave it alone.
        EXPECT_EQ(Update(nID).nCheck, nID == AFX_IDM_FIRST_MDICHILD + 4 ? 1 : 0) << nID;
    }
    // Every item has the one prompt.
    CString prompt;
    pMain->GetMessageString(AFX_IDM_WINDOW_MORE, prompt);
    EXPECT_STREQ(static_cast<LPCTSTR>(prompt), "Activate this window");

    // IDs count from zero as the vector does, so + 7 is the eighth window, w8.bmp.
    Command(AFX_IDM_FIRST_MDICHILD + 7);
    EXPECT_EQ(pMain->MDIGetActive(), children[7]);
}

TEST_F(WindowMenuTest, ALongNameLosesItsMiddleAndTheTooltipHasItWhole) {
    Open(1);
    // 236 letters and the 4 of ".bmp" make a name of 240 characters.
    const std::string name = std::string(236, 'n') + ".bmp";
    children[0]->SetWindowText(name.c_str());
    const pixmora::MenuListItem item = pixmora::GetWindowMenuItems(pMain).at(0);
    EXPECT_EQ(std::string(static_cast<LPCTSTR>(item.strText)),
              "&1 " + std::string(static_cast<LPCTSTR>(
                          pixmora::ShortenMiddle(name.c_str(), pixmora::kMenuNameChars))));
    // The 3 is the "&1 " in front, which does not count against the limit for the name.
    EXPECT_LE(item.strText.GetLength(), 3 + pixmora::kMenuNameChars);
    EXPECT_EQ(std::string(static_cast<LPCTSTR>(item.strTip)), name);
}

TEST_F(WindowMenuTest, MoreWindowsListsEveryWindowAndActivatesTheOneChosen) {
    Open(12);
    pMain->MDIActivate(children[10]);
    std::vector<std::string> listed;
    {
        // The list is the hook's to read only while it answers.
        ModalAnswers answers([&listed](const pixmora::ModalQuestion& question) {
            listed = *question.pItems;
            *question.pSelection = 2;
            // The selection is an index from zero into the listed windows, so the 2 set above
            // means w3.bmp, children[2].
            return IDOK;
        });
        Command(AFX_IDM_WINDOW_MORE);
        ASSERT_EQ(answers.Asked().size(), 1u);
        const pixmora::ModalQuestion& asked = answers.Asked()[0];
        EXPECT_EQ(asked.kind, pixmora::ModalKind::SelectWindow);
        EXPECT_EQ(asked.caption, "Select Window");
        EXPECT_EQ(asked.hOwner, pMain->m_hWnd);
    }
    ASSERT_EQ(listed.size(), 12u);
    EXPECT_EQ(listed.front(), "w1.bmp");
    EXPECT_EQ(listed.back(), "w12.bmp");
    EXPECT_EQ(pMain->MDIGetActive(), children[2]);

    // The active window is the one marked first; Cancel changes nothing.
    int nMarked = -1;
    {
        ModalAnswers answers([&nMarked](const pixmora::ModalQuestion& question) {
            // Read before it is overwritten: on entry it holds the dialog's own first mark, on
            // return the answer.
            nMarked = *question.pSelection;
            *question.pSelection = 5;
            return IDCANCEL;
        });
        Command(AFX_IDM_WINDOW_MORE);
    }
    // The 2 is the window activated by the block before this one, so the blocks must keep their
    // order.
    EXPECT_EQ(nMarked, 2);
    EXPECT_EQ(pMain->MDIGetActive(), children[2]);

    // A window that went while the dialog was open is not activated.
    {
        // The window is destroyed after the list was made, so index 6 still names an entry whose
        // window is gone. children keeps the old pointer, and children[6] must not be used after
        // this.
        ModalAnswers answers([this](const pixmora::ModalQuestion& question) {
            children[6]->DestroyWindow();
            *question.pSelection = 6;
            return IDOK;
        });
        Command(AFX_IDM_WINDOW_MORE);
    }
    EXPECT_EQ(pMain->MDIGetActive(), children[2]);
    // Twelve were opened and one was destroyed in the hook.
    EXPECT_EQ(pMain->MDIGetChildren().size(), 11u);
}

} // namespace
