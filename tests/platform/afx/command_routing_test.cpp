/*
 * Builds a small MDI application and checks which object gets a command, how update handlers
 * enable or block it, how frames are titled and what closing asks. Handlers append a word to the
 * shared g_log, and the tests compare that log with the expected route: view, document, child
 * frame, main frame, application. The fixture has to set up the resources, the document template
 * and the main frame before it can open a document. Commands enter at the main frame, as window
 * messages or through OnCmdMsg, and modal questions are answered in advance by ModalAnswers.
 */
#include "platform/afx/cmd_ui.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/win32/dialog_ids.h"
#include "platform/win32/window_driver.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/modal_answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The framework's own view, document, child frame, main frame and application, without a window
// system: each records the commands that reach it.
namespace {

// From here to ID_APP each identifier drops the nearest remaining target, so the word logged shows
// how far the command travelled: ID_CHILD passes view and document and stops at the child frame.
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

// Global because the framework creates the documents, views and child frames itself, which leaves
// a test no chance to hand them a log. Clear it before the step to be measured.
std::vector<std::string> g_log;
// The answer CRouteDoc's update handler gives for ID_GUARDED. SetUp puts it back to FALSE, so a
// test that needs the command enabled sets it first.
BOOL g_guardEnabled = FALSE;

class CRouteApp : public CWinApp {
public:
    CRouteApp() : CWinApp("Route") {}

protected:
    afx_msg void OnAll() { g_log.push_back("app"); }
    afx_msg void OnDoc() { g_log.push_back("app"); }
    afx_msg void OnChild() { g_log.push_back("app"); }
    afx_msg void OnMain() { g_log.push_back("app"); }
    afx_msg void OnApp() { g_log.push_back("app"); }
    // Must not appear in any log: the child frame disables ID_SPLIT before the route gets this
    // far.
    afx_msg void OnSplit() { g_log.push_back("app split"); }
    afx_msg void OnUpdateUpdateOnly(CCmdUI* pCmdUI) {
        g_log.push_back("app update");
        pCmdUI->Enable(TRUE);
    }
    DECLARE_MESSAGE_MAP()
};

// ID_SPLIT has a command handler here and no update handler, ID_UPDATE_ONLY the reverse. The tests
// rely on both gaps.
BEGIN_MESSAGE_MAP(CRouteApp, CWinApp)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC, OnDoc)
ON_COMMAND(ID_CHILD, OnChild)
ON_COMMAND(ID_MAIN, OnMain)
ON_COMMAND(ID_APP, OnApp)
ON_COMMAND(ID_SPLIT, OnSplit)
ON_UPDATE_COMMAND_UI(ID_UPDATE_ONLY, OnUpdateUpdateOnly)
END_MESSAGE_MAP()

class CRouteDoc : public CDocument {
    DECLARE_DYNCREATE(CRouteDoc)
public:
    // Saving is recorded, and succeeds.
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override {
        // Nothing is written to disk, so a path in a folder that doesn't exist can be "saved" too.
        g_log.push_back(std::string("save ") + lpszPathName);
        SetModifiedFlag(FALSE);
        return TRUE;
    }

protected:
    afx_msg void OnAll() { g_log.push_back("doc"); }
    afx_msg void OnDoc() { g_log.push_back("doc"); }
    afx_msg void OnGuarded() { g_log.push_back("doc guarded"); }
    afx_msg void OnUpdateGuarded(CCmdUI* pCmdUI) {
        g_log.push_back("doc update");
        pCmdUI->Enable(g_guardEnabled);
    }
    DECLARE_MESSAGE_MAP()
};

// Lets the document template create the document from its runtime class; the view and the child
// frame need the same.
IMPLEMENT_DYNCREATE(CRouteDoc, CDocument)

BEGIN_MESSAGE_MAP(CRouteDoc, CDocument)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC, OnDoc)
ON_COMMAND(ID_GUARDED, OnGuarded)
ON_UPDATE_COMMAND_UI(ID_GUARDED, OnUpdateGuarded)
END_MESSAGE_MAP()

class CRouteView : public CView {
    DECLARE_DYNCREATE(CRouteView)
protected:
    void OnDraw(CDC*) override {}
    afx_msg void OnAll() { g_log.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CRouteView, CView)

BEGIN_MESSAGE_MAP(CRouteView, CView)
ON_COMMAND(ID_ALL, OnAll)
END_MESSAGE_MAP()

class CRouteChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CRouteChild)
protected:
    afx_msg void OnAll() { g_log.push_back("child"); }
    afx_msg void OnDoc() { g_log.push_back("child"); }
    afx_msg void OnChild() { g_log.push_back("child"); }
    afx_msg void OnUpdateSplit(CCmdUI* pCmdUI) {
        g_log.push_back("child update");
        pCmdUI->Enable(FALSE);
    }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CRouteChild, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CRouteChild, CMDIChildWnd)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC, OnDoc)
ON_COMMAND(ID_CHILD, OnChild)
ON_UPDATE_COMMAND_UI(ID_SPLIT, OnUpdateSplit)
END_MESSAGE_MAP()

class CRouteMain : public CMDIFrameWnd {
protected:
    afx_msg void OnAll() { g_log.push_back("main"); }
    afx_msg void OnDoc() { g_log.push_back("main"); }
    afx_msg void OnChild() { g_log.push_back("main"); }
    afx_msg void OnMain() { g_log.push_back("main"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRouteMain, CMDIFrameWnd)
ON_COMMAND(ID_ALL, OnAll)
ON_COMMAND(ID_DOC, OnDoc)
ON_COMMAND(ID_CHILD, OnChild)
ON_COMMAND(ID_MAIN, OnMain)
END_MESSAGE_MAP()

// What an update handler left on a menu item.
class RecordingCmdUI : public CCmdUI {
public:
    // Empty means that nobody called Enable, which is a different result from being disabled.
    std::optional<BOOL> enabled;

protected:
    // Only keeps the value, since no real menu item stands behind this object.
    void OnEnable(BOOL bOn) override { enabled = bOn; }
    void OnSetCheck(int) override {}
    void OnSetText(LPCTSTR) override {}
};

CString WindowText(const CWnd* pWnd) {
    CString text;
    pWnd->GetWindowText(text);
    return text;
}

// The application with its main frame and one new document in a child frame.
class CommandRoutingTest : public testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_guardEnabled = FALSE;
        // Comes first because LoadFrame below takes its menu and title from these resources.
        ASSERT_TRUE(AfxWinInit(PixmoraResourceHandle(), 0, nullptr));
        // The application takes the template over, so nothing here deletes it. It ties the three
        // classes together, and OnFileNew creates one of each through it.
        app.AddDocTemplate(new CMultiDocTemplate(IDR_DIBTYPE, RUNTIME_CLASS(CRouteDoc),
                                                 RUNTIME_CLASS(CRouteChild), RUNTIME_CLASS(CRouteView)));
        pMain = new CRouteMain;
        ASSERT_TRUE(pMain->LoadFrame(IDR_MAINFRAME));
        // Set by hand because no InitInstance runs here. TearDown also reads it to learn whether
        // the main window still exists.
        app.m_pMainWnd = pMain;
        app.OnFileNew();
        ASSERT_NE(pMain->MDIGetActive(), nullptr);
    }
    void TearDown() override {
        // Null once a test has closed the main window itself; pMain must not be used then.
        if (app.m_pMainWnd != nullptr) {
            // A document left modified by a test would ask to be saved; the answer No lets the
            // window close without saving.
            ModalAnswers answers({IDNO, IDNO, IDNO});
            pMain->SendMessage(WM_CLOSE);
        }
        // Runs in either case, so that no posted message is left for the next test.
        pixmora::DispatchPostedMessages();
    }

    // Sends the command as a menu would, with a high word of 0, and returns the log of that
    // command alone. SendMessage returns only after the handlers have run, so the log is complete.
    std::vector<std::string> Run(UINT nID) {
        g_log.clear();
        pMain->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0);
        return g_log;
    }
    // The cast holds because the template creates no other kind of child frame. Without an active
    // child this is null, and Doc() must not be called.
    CRouteChild* Child() const { return static_cast<CRouteChild*>(pMain->MDIGetActive()); }
    CDocument* Doc() const { return Child()->GetActiveDocument(); }

    CRouteApp app;
    CRouteMain* pMain = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(CommandRoutingTest, ACommandRunsInTheFirstTargetOfTheRouteThatHandlesIt) {
    const std::vector<std::pair<UINT, Log>> cases = {
        {ID_ALL, {"view"}}, {ID_DOC, {"doc"}}, {ID_CHILD, {"child"}},        {ID_MAIN, {"main"}},
        {ID_APP, {"app"}},  {ID_NONE, {}},     {ID_SPLIT, {"child update"}}, // disabled on the way, so the
                                                                             // application never runs it
    };
    for (const auto& [nID, expected] : cases) {
        EXPECT_EQ(Run(nID), expected) << nID;
    }

    // Without a child frame the route starts at the main frame.
    Child()->SendMessage(WM_CLOSE);
    ASSERT_EQ(pMain->MDIGetActive(), nullptr);
    // The same identifiers as above now end at the main frame, which handles them too but was
    // never reached while a child was active.
    EXPECT_EQ(Run(ID_ALL), Log{"main"});
    EXPECT_EQ(Run(ID_DOC), Log{"main"});
    EXPECT_EQ(Run(ID_APP), Log{"app"});
}

TEST_F(CommandRoutingTest, CommandsFollowTheChildFrameMadeActive) {
    CRouteChild* pFirst = Child();
    app.OnFileNew();
    CRouteChild* pSecond = Child();
    ASSERT_NE(pFirst, pSecond);
    // Passing this structure asks who would handle the command instead of running it. ID_DOC is
    // used because each child has its own document, so the target tells the two children apart.
    AFX_CMDHANDLERINFO info{nullptr};
    ASSERT_TRUE(pMain->OnCmdMsg(ID_DOC, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, pSecond->GetActiveDocument());
    pMain->MDIActivate(pFirst);
    ASSERT_TRUE(pMain->OnCmdMsg(ID_DOC, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, pFirst->GetActiveDocument());
    // Closing the active child leaves the one before it active.
    pFirst->SendMessage(WM_CLOSE);
    EXPECT_EQ(pMain->MDIGetActive(), pSecond);
}

TEST_F(CommandRoutingTest, UpdateHandlersFollowTheSameRouteAndUnhandledCommandsShowDisabled) {
    struct Case {
        UINT nID;
        BOOL bDisableIfNoHndler;
        Log log;
        std::optional<BOOL> enabled; // nullopt: left as it was
    };
    // Makes the TRUE expected for ID_GUARDED the handler's own answer, as it would be FALSE by
    // default.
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
        // The result tells whether an update handler was found, not whether the item is enabled:
        // ID_SPLIT gives TRUE although it ends up disabled, while ID_NONE gives FALSE and is
        // disabled for lack of a handler.
        EXPECT_EQ(item.DoUpdate(pMain, c.bDisableIfNoHndler), c.log.empty() ? FALSE : TRUE) << c.nID;
        EXPECT_EQ(g_log, c.log) << c.nID;
        EXPECT_EQ(item.enabled, c.enabled) << c.nID;
    }
}

TEST_F(CommandRoutingTest, ADisabledCommandNeverRunsWhicheverWayItArrives) {
    enum class Path { Menu, Accelerator, Posted };
    auto deliver = [this](Path path, UINT nID) {
        g_log.clear();
        // The high word tells the source of a command: 1 for an accelerator, 0 for a menu.
        const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(nID), path == Path::Accelerator ? 1 : 0);
        if (path == Path::Posted) {
            EXPECT_TRUE(pMain->PostMessage(WM_COMMAND, wParam, 0));
            // Posting only queues the message; the handlers run when it is dispatched below.
            EXPECT_TRUE(g_log.empty());
            pixmora::DispatchPostedMessages();
        } else {
            pMain->SendMessage(WM_COMMAND, wParam, 0);
        }
        return g_log;
    };
    for (Path path : {Path::Menu, Path::Accelerator, Path::Posted}) {
        g_guardEnabled = FALSE;
        EXPECT_EQ(deliver(path, ID_GUARDED), Log{"doc update"});
        EXPECT_EQ(deliver(path, ID_SPLIT), Log{"child update"});
        g_guardEnabled = TRUE;
        // The update handler is asked first on every delivery, and the command runs only after it
        // has agreed.
        EXPECT_EQ(deliver(path, ID_GUARDED), (Log{"doc update", "doc guarded"}));
    }
}

TEST_F(CommandRoutingTest, AskingForAHandlerRunsNothingAndNamesTheTarget) {
    CView* pView = Child()->GetActiveView();
    const std::vector<std::pair<UINT, CCmdTarget*>> cases = {{ID_ALL, pView},     {ID_DOC, Doc()},
                                                             {ID_CHILD, Child()}, {ID_MAIN, pMain},
                                                             {ID_APP, &app},      {ID_NONE, nullptr}};
    for (const auto& [nID, target] : cases) {
        AFX_CMDHANDLERINFO info{nullptr};
        // With no target the call returns FALSE and leaves pTarget null, as for ID_NONE.
        EXPECT_EQ(pMain->OnCmdMsg(nID, CN_COMMAND, nullptr, &info), target != nullptr ? TRUE : FALSE);
        EXPECT_EQ(info.pTarget, target) << nID;
    }
    // Covers all the cases at once: none of the questions ran a handler, not even an update
    // handler.
    EXPECT_TRUE(g_log.empty());
}

TEST_F(CommandRoutingTest, FramesAreTitledByTheirDocumentAndCountedWhenItHasSeveral) {
    const CString docTitle = Doc()->GetTitle();
    ASSERT_FALSE(docTitle.IsEmpty());
    EXPECT_EQ(WindowText(Child()), docTitle);
    // The main frame follows the active child when the event loop goes idle.
    app.OnIdle(0);
    EXPECT_EQ(WindowText(pMain), pMain->GetTitle() + CString(" - ") + docTitle);

    CRouteChild* pFirst = Child();
    // Opens a second frame on the same document, not a second document, which is why both frames
    // get a number.
    pMain->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_WINDOW_NEW), 0), 0);
    ASSERT_NE(Child(), pFirst);
    EXPECT_EQ(WindowText(pFirst), docTitle + CString(":1"));
    EXPECT_EQ(WindowText(Child()), docTitle + CString(":2"));
    // The main frame's title is brought up to date only in the idle pass, so it has to run before
    // the comparison.
    app.OnIdle(0);
    EXPECT_EQ(WindowText(pMain), pMain->GetTitle() + CString(" - ") + docTitle + CString(":2"));

    // Closing one of the two frames keeps the document, which names the other alone again.
    Child()->SendMessage(WM_CLOSE);
    EXPECT_EQ(pMain->MDIGetActive(), pFirst);
    EXPECT_EQ(WindowText(pFirst), docTitle);
}

TEST_F(CommandRoutingTest, ClosingAsksToSaveAModifiedDocumentAndCancelKeepsEverything) {
    Doc()->SetModifiedFlag(TRUE);
    {
        ModalAnswers answers({IDCANCEL});
        pMain->SendMessage(WM_CLOSE);
        ASSERT_EQ(answers.Asked().size(), 1u);
        EXPECT_EQ(answers.Asked()[0].kind, pixmora::ModalKind::MessageBox);
        EXPECT_NE(answers.Asked()[0].text.find(static_cast<LPCTSTR>(Doc()->GetTitle())), std::string::npos);
    }
    // After Cancel the main window is still registered and the document still modified, so the
    // same close can be tried again below.
    ASSERT_EQ(app.m_pMainWnd, pMain);
    EXPECT_TRUE(Doc()->IsModified());

    // No: the document goes unsaved, and the main window with it.
    g_log.clear();
    {
        ModalAnswers answers({IDNO});
        pMain->SendMessage(WM_CLOSE);
        EXPECT_EQ(answers.Asked().size(), 1u);
    }
    // The application has let go of its main window, which also tells TearDown to leave pMain
    // alone.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // An empty log shows that No did not reach OnSaveDocument.
    EXPECT_TRUE(g_log.empty());
}

TEST_F(CommandRoutingTest, ClosingTheLastFrameOfAModifiedDocumentSavesItOnYes) {
    Doc()->SetModifiedFlag(TRUE);
    // With a path set, saving needs no file name, so the save question is the only one asked.
    // FALSE keeps the path out of the recent file list.
    Doc()->SetPathName("/nonexistent/route.doc", FALSE);
    g_log.clear();
    {
        ModalAnswers answers({IDYES});
        // Only the child is closed. It is the document's last frame, so the document would go with
        // it, and that is what brings up the question.
        Child()->SendMessage(WM_CLOSE);
        EXPECT_EQ(answers.Asked().size(), 1u);
    }
    EXPECT_EQ(g_log, Log{"save /nonexistent/route.doc"});
    EXPECT_EQ(pMain->MDIGetActive(), nullptr);
    app.OnIdle(0);
    // With no child left, the title falls back to the main frame's own, without " - " and a
    // document name.
    EXPECT_EQ(WindowText(pMain), pMain->GetTitle());
}

} // namespace
