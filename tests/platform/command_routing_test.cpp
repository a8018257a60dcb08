/*
 * Sends commands into a small tree of targets and checks which of them runs the command, which may
 * disable it and which is named as its handler. A command enters at the main frame, whose OnCmdMsg
 * passes it to the active child frame, from there to the view and its document, and then back
 * outwards to the application. The first target that handles it ends the search. Each handler
 * appends its name to the shared g_log, so the log shows both who ran and in what order. The
 * fixture has to link the targets before any command is sent, and the log is cleared before each
 * delivery.
 */
#include "platform/afx/cmd_ui.h"
#include "platform/afx/wnd.h"
#include "platform/win32/window_driver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// A small program's command targets, routing as the framework's view, document, child frame, main
// frame and application do: the active view, its document, the child frame, the main frame, the
// application.
namespace {

constexpr UINT ID_ALL = 100;   // handled by every target
constexpr UINT ID_DOC = 101;   // document and later
constexpr UINT ID_CHILD = 102; // child frame and later
constexpr UINT ID_MAIN = 103;  // main frame and application
constexpr UINT ID_APP = 104;   // application only
constexpr UINT ID_NONE = 105;  // nobody
// The document's update handler decides; the document runs it.
constexpr UINT ID_GUARDED = 106;
// The child frame's update handler disables it; the application would run it.
constexpr UINT ID_SPLIT = 107;
// The application's update handler enables it; nobody runs it.
constexpr UINT ID_UPDATE_ONLY = 108;

std::vector<std::string> g_log;
// The answer the document's update handler will give for ID_GUARDED; a test sets it before sending
// the command.
BOOL g_guardEnabled = FALSE;

class TestApp : public CCmdTarget {
protected:
    afx_msg void OnAll() { g_log.push_back("app"); }
    afx_msg void OnDoc() { g_log.push_back("app"); }
    afx_msg void OnChild() { g_log.push_back("app"); }
    afx_msg void OnMain() { g_log.push_back("app"); }
    afx_msg void OnApp() { g_log.push_back("app"); }
    // A handler that should not be reached: the child frame's update handler disables ID_SPLIT
    // first. "app split" in a log would mean that the refusal was ignored.
    afx_msg void OnSplit() { g_log.push_back("app split"); }
    afx_msg void OnUpdateUpdateOnly(CCmdUI* pCmdUI) {
        g_log.push_back("app update");
        pCmdUI->Enable(TRUE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CCmdTarget)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC, OnDoc)
ON_COMMAND(ID_CHILD, OnChild)
ON_COMMAND(ID_MAIN, OnMain)
ON_COMMAND(ID_APP, OnApp)
ON_COMMAND(ID_SPLIT, OnSplit)
ON_UPDATE_COMMAND_UI(ID_UPDATE_ONLY, OnUpdateUpdateOnly)
END_MESSAGE_MAP()

class TestDoc : public CCmdTarget {
protected:
    afx_msg void OnAll() { g_log.push_back("doc"); }
    afx_msg void OnDoc() { g_log.push_back("doc"); }
    afx_msg void OnGuarded() { g_log.push_back("doc guarded"); }
    afx_msg void OnUpdateGuarded(CCmdUI* pCmdUI) {
        g_log.push_back("doc update");
        // Decides afresh at each call, so changing g_guardEnabled takes effect with the next
        // command without any redrawing of a menu.
        pCmdUI->Enable(g_guardEnabled);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDoc, CCmdTarget)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC, OnDoc)
ON_COMMAND(ID_GUARDED, OnGuarded)
ON_UPDATE_COMMAND_UI(ID_GUARDED, OnUpdateGuarded)
END_MESSAGE_MAP()

class TestView : public CWnd {
public:
    TestDoc* m_pDocument = nullptr;

    // Itself, then its document.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // The base class looks in this window's own message map. TRUE means handled and must be
        // passed back at once, or a target further along would handle the command a second time.
        if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
            return TRUE;
        }
        // Without a document the answer is FALSE, which lets the child frame go on with its own
        // map.
        return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    afx_msg void OnAll() { g_log.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestView, CWnd)
ON_COMMAND(ID_ALL, OnAll)
END_MESSAGE_MAP()

class TestChildFrame : public CWnd {
public:
    TestView* m_pActiveView = nullptr;

    // The active view, then itself.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        // The view comes first, and with it the document, so both win over the frame for a command
        // that all of them handle, such as ID_DOC.
        if (m_pActiveView != nullptr && m_pActiveView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
            return TRUE;
        }
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    afx_msg void OnAll() { g_log.push_back("child"); }
    afx_msg void OnDoc() { g_log.push_back("child"); }
    afx_msg void OnChild() { g_log.push_back("child"); }
    afx_msg void OnUpdateSplit(CCmdUI* pCmdUI) {
        g_log.push_back("child update");
        // Disabling still counts as handling the update, so the question goes no further and the
        // application cannot enable the item again.
        pCmdUI->Enable(FALSE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestChildFrame, CWnd)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC, OnDoc)
ON_COMMAND(ID_CHILD, OnChild)
ON_UPDATE_COMMAND_UI(ID_SPLIT, OnUpdateSplit)
END_MESSAGE_MAP()

class TestMainFrame : public CWnd {
public:
    // Only borrowed, and only for routing. Setting it to null takes the child frame, view and
    // document out of the route while their windows stay.
    TestChildFrame* m_pActiveChild = nullptr;
    TestApp* m_pApp = nullptr;

    // The active child frame, then itself, then the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (m_pActiveChild != nullptr && m_pActiveChild->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
            return TRUE;
        }
        if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
            return TRUE;
        }
        // The application is the last stop: its FALSE is the answer for the whole route.
        return m_pApp != nullptr && m_pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    afx_msg void OnAll() { g_log.push_back("main"); }
    afx_msg void OnDoc() { g_log.push_back("main"); }
    afx_msg void OnChild() { g_log.push_back("main"); }
    afx_msg void OnMain() { g_log.push_back("main"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestMainFrame, CWnd)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC, OnDoc)
ON_COMMAND(ID_CHILD, OnChild)
ON_COMMAND(ID_MAIN, OnMain)
END_MESSAGE_MAP()

// What an update handler left on a menu item.
class RecordingCmdUI : public CCmdUI {
public:
    // Empty until Enable is called, so "set to TRUE" can be told from "never touched", which a
    // plain BOOL could not do.
    std::optional<BOOL> enabled;

protected:
    void OnEnable(BOOL bOn) override { enabled = bOn; }
    void OnSetCheck(int) override {}
    void OnSetText(LPCTSTR) override {}
};

// Links one target of each kind into a full route. The window parents and the routing pointers are
// set up separately, so a test can change the route without destroying a window.
class CommandRoutingTest : public testing::Test {
protected:
    void SetUp() override {
        // The globals outlive a test, so what the one before left is cleared here.
        g_log.clear();
        g_guardEnabled = FALSE;
        // Outermost first, because each window needs the handle of its parent.
        ASSERT_TRUE(mainFrame.CreateEx(0, "main", 0, 0, 0, 100, 100, nullptr, 0));
        ASSERT_TRUE(childFrame.CreateEx(0, "child", WS_CHILD, 0, 0, 50, 50, mainFrame.m_hWnd, 1));
        ASSERT_TRUE(view.CreateEx(0, "view", WS_CHILD, 0, 0, 50, 50, childFrame.m_hWnd, 2));
        view.m_pDocument = &doc;
        childFrame.m_pActiveView = &view;
        mainFrame.m_pActiveChild = &childFrame;
        mainFrame.m_pApp = &app;
    }
    // Empties the queue while the windows still exist, so a message left by a failed test cannot
    // turn up in the next one.
    void TearDown() override { DispatchPostedMessages(); }

    // Delivers the command as a menu would and returns what was logged. SendMessage comes back
    // only when the handlers are done, so the log is complete.
    std::vector<std::string> Run(UINT nID) {
        g_log.clear();
        mainFrame.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0);
        return g_log;
    }

    // Members are destroyed in reverse order: the view goes first, then the child frame, then the
    // main frame, so each window goes before its parent.
    TestApp app;
    TestDoc doc;
    TestMainFrame mainFrame;
    TestChildFrame childFrame;
    TestView view;
};

using Log = std::vector<std::string>;

TEST_F(CommandRoutingTest, ACommandRunsInTheFirstTargetOfTheRouteThatHandlesIt) {
    // ID_DOC has handlers in the document, both frames and the application, but only "doc" may be
    // logged. For ID_SPLIT the log holds an update handler although a command was sent: the update
    // is asked before anything runs.
    const std::vector<std::pair<UINT, Log>> cases = {
        {ID_ALL, {"view"}}, {ID_DOC, {"doc"}}, {ID_CHILD, {"child"}},        {ID_MAIN, {"main"}},
        {ID_APP, {"app"}},  {ID_NONE, {}},     {ID_SPLIT, {"child update"}}, // disabled on the way, so the
                                                                             // application never runs it
    };
    for (const auto& [nID, expected] : cases) {
        EXPECT_EQ(Run(nID), expected) << nID;
    }

    // Without an active child frame the route starts at the main frame.
    mainFrame.m_pActiveChild = nullptr;
    // The main frame's own handlers now answer for ID_ALL and ID_DOC; ID_APP still gets through to
    // the application.
    EXPECT_EQ(Run(ID_ALL), Log{"main"});
    EXPECT_EQ(Run(ID_DOC), Log{"main"});
    EXPECT_EQ(Run(ID_APP), Log{"app"});
}

TEST_F(CommandRoutingTest, UpdateHandlersFollowTheSameRouteAndUnhandledCommandsShowDisabled) {
    struct Case {
        UINT nID;
        BOOL bDisableIfNoHndler;
        Log log;
        std::optional<BOOL> enabled; // nullopt: left as it was
    };
    // Set after SetUp has made it FALSE, so that the ID_GUARDED case below expects an enabled
    // item.
    g_guardEnabled = TRUE;
    const std::vector<Case> cases = {
        {ID_APP, TRUE, {}, std::nullopt},   // a handler, no update handler: stays enabled
        {ID_NONE, TRUE, {}, FALSE},         // nobody handles it
        {ID_NONE, FALSE, {}, std::nullopt}, // unless the item asks to be left alone
        {ID_UPDATE_ONLY, TRUE, {"app update"}, TRUE},
        {ID_GUARDED, TRUE, {"doc update"}, TRUE},
        {ID_SPLIT, TRUE, {"child update"}, FALSE},
    };
    for (const Case& c : cases) {
        g_log.clear();
        RecordingCmdUI item;
        item.m_nID = c.nID;
        // DoUpdate tells whether an update handler ran, which is the same as a log with something
        // in it. It is FALSE for ID_NONE even where the item was disabled, since no handler did
        // that.
        EXPECT_EQ(item.DoUpdate(&mainFrame, c.bDisableIfNoHndler), c.log.empty() ? FALSE : TRUE) << c.nID;
        EXPECT_EQ(g_log, c.log) << c.nID;
        EXPECT_EQ(item.enabled, c.enabled) << c.nID;
    }
}

TEST_F(CommandRoutingTest, ADisabledCommandNeverRunsWhicheverWayItArrives) {
    enum class Path { Menu, Accelerator, Posted };
    auto deliver = [this](Path path, UINT nID) {
        g_log.clear();
        // The high word of wParam tells where the command came from: 1 for an accelerator, 0 for a
        // menu. The ID is in the low word either way.
        const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(nID), path == Path::Accelerator ? 1 : 0);
        if (path == Path::Posted) {
            EXPECT_TRUE(mainFrame.PostMessage(WM_COMMAND, wParam, 0));
            // Posting only puts the message in the queue. Nothing may run until
            // DispatchPostedMessages takes it out.
            EXPECT_TRUE(g_log.empty());
            DispatchPostedMessages();
        } else {
            mainFrame.SendMessage(WM_COMMAND, wParam, 0);
        }
        return g_log;
    };
    for (Path path : {Path::Menu, Path::Accelerator, Path::Posted}) {
        g_guardEnabled = FALSE;
        // The update handler alone in the log: it was asked, said no, and the document's own
        // command handler was not called.
        EXPECT_EQ(deliver(path, ID_GUARDED), Log{"doc update"});
        EXPECT_EQ(deliver(path, ID_SPLIT), Log{"child update"});
        g_guardEnabled = TRUE;
        // Asked first, run second. The outer parentheses keep the macro from taking the comma
        // between the braces as the end of its argument.
        EXPECT_EQ(deliver(path, ID_GUARDED), (Log{"doc update", "doc guarded"}));
    }
}

TEST_F(CommandRoutingTest, AskingForAHandlerRunsNothingAndNamesTheTarget) {
    // The target expected is the first on the route with a command handler: &doc for ID_DOC,
    // though both frames and the application have one too.
    const std::vector<std::pair<UINT, CCmdTarget*>> cases = {{ID_ALL, &view},         {ID_DOC, &doc},
                                                             {ID_CHILD, &childFrame}, {ID_MAIN, &mainFrame},
                                                             {ID_APP, &app},          {ID_NONE, nullptr}};
    for (const auto& [nID, target] : cases) {
        // Passing this structure turns the call into a question. pTarget starts as null, so for
        // ID_NONE it must simply stay that way.
        AFX_CMDHANDLERINFO info{nullptr};
        EXPECT_EQ(mainFrame.OnCmdMsg(nID, CN_COMMAND, nullptr, &info), target != nullptr ? TRUE : FALSE);
        EXPECT_EQ(info.pTarget, target) << nID;
    }
    // SetUp cleared the log and nothing has cleared it since, so this covers all six questions at
    // once.
    EXPECT_TRUE(g_log.empty());
}

} // namespace
