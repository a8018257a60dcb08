/*
 * Checks that a CWnd object and its window begin and end together, and how messages and exceptions
 * pass through windows. Small window classes record what they hear: Probe notes its creation and
 * its end, SelfDeleting counts living objects, and Node writes its name to the shared g_pinged.
 * The tests create windows through CreateEx, make some creations fail at different points, and
 * then compare the records with the handles. Since g_pinged outlives each round of messages, it
 * has to be cleared before the next one. Raiser throws out of its handlers while ModalAnswers
 * takes the place of the user at the message box.
 */
#include "platform/afx/wnd.h"

#include "platform/afx/exceptions.h"
#include "platform/win32/dialog.h"
#include "support/modal_answers.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// A window that says what it hears of its creation and its end.
class Probe : public CWnd {
public:
    // What OnCreate returns once it has made its notes; -1 refuses the window.
    int m_nCreateResult = 0;
    // FALSE refuses the creation one step earlier, before there is a window and before OnCreate
    // can run.
    BOOL m_bPreCreate = TRUE;
    // True if, already inside OnCreate, m_hWnd was set and the handle led back to this object.
    bool m_bAttachedInOnCreate = false;
    int m_nPostNcDestroy = 0;
    // A copy of the handle, because m_hWnd is null again after a failed creation and the test
    // still wants to ask about that window.
    HWND m_hWndSeen = nullptr;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override { return m_bPreCreate && CWnd::PreCreateWindow(cs); }
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) {
        if (CWnd::OnCreate(lpCreateStruct) == -1) {
            return -1;
        }
        // The notes are taken before the result is returned, so a refused creation leaves them
        // too.
        m_hWndSeen = m_hWnd;
        m_bAttachedInOnCreate = m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this;
        return m_nCreateResult;
    }
    // Only counts. A Probe lives on the stack or inside another object, so deleting itself here,
    // as SelfDeleting does, would be wrong for it.
    void PostNcDestroy() override { ++m_nPostNcDestroy; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Probe, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(CWnd, OwnsItsWindowFromWmCreateOnAndMinusOneFailsTheCreation) {
    Probe created;
    ASSERT_TRUE(created.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    EXPECT_TRUE(created.m_bAttachedInOnCreate);
    EXPECT_EQ(created.m_hWndSeen, created.m_hWnd);
    EXPECT_FALSE(created.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0)); // it has a window already
    // The refused second call must leave the first window alone: had it gone through the usual
    // clean-up of a failed creation, the count would be 1.
    EXPECT_EQ(created.m_nPostNcDestroy, 0);

    Probe refused;
    refused.m_nCreateResult = -1;
    EXPECT_FALSE(refused.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    EXPECT_TRUE(refused.m_bAttachedInOnCreate);
    EXPECT_EQ(refused.m_hWnd, nullptr);
    // Refusing in OnCreate comes when the window exists, so it has to be destroyed again and its
    // handle taken out of the map.
    EXPECT_FALSE(IsWindow(refused.m_hWndSeen));
    EXPECT_EQ(CWnd::FromHandlePermanent(refused.m_hWndSeen), nullptr);
    // Exactly once, although the end is reached through a failed creation; a second call would
    // delete a heap object twice.
    EXPECT_EQ(refused.m_nPostNcDestroy, 1);

    // Refused before any window exists: the object still hears the end.
    Probe notMade;
    notMade.m_bPreCreate = FALSE;
    EXPECT_FALSE(notMade.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    EXPECT_EQ(notMade.m_nPostNcDestroy, 1);
    Probe orphan;
    // A child window needs a parent. The creation fails before OnCreate is heard, which the null
    // m_hWndSeen below shows.
    EXPECT_FALSE(orphan.CreateEx(0, "", WS_CHILD, 0, 0, 1, 1, nullptr, 0));
    EXPECT_EQ(orphan.m_nPostNcDestroy, 1);
    EXPECT_EQ(orphan.m_hWndSeen, nullptr);
}

// A window object that lives on the heap as long as its window, as frames do.
class SelfDeleting : public CWnd {
public:
    // Static, so that the tests can still ask about an object after it has been deleted.
    static int s_nAlive;
    SelfDeleting() { ++s_nAlive; }
    ~SelfDeleting() override { --s_nAlive; }
    int m_nCreateResult = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT) { return m_nCreateResult; }
    // Needs an object made with new. Nothing may touch the object once this has run, including the
    // code that called CreateEx or DestroyWindow on it.
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};
int SelfDeleting::s_nAlive = 0;

BEGIN_MESSAGE_MAP(SelfDeleting, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(CWnd, AHeapWindowIsDeletedWithItsWindowAndWhenItsCreationFails) {
    auto* failing = new SelfDeleting;
    failing->m_nCreateResult = -1;
    // The object deletes itself inside this call, so failing points nowhere afterwards and only
    // the static count may be looked at.
    EXPECT_FALSE(failing->CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    EXPECT_EQ(SelfDeleting::s_nAlive, 0);

    // No window ever exists here, yet PostNcDestroy must still come, as nobody else holds a
    // pointer to delete the object by.
    EXPECT_FALSE((new SelfDeleting)->CreateEx(0, "", WS_CHILD, 0, 0, 1, 1, nullptr, 0));
    EXPECT_EQ(SelfDeleting::s_nAlive, 0);

    auto* closing = new SelfDeleting;
    ASSERT_TRUE(closing->CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    // Copied out first, because the object is gone after WM_CLOSE and its m_hWnd can no longer be
    // read.
    HWND hWnd = closing->m_hWnd;
    EXPECT_EQ(SelfDeleting::s_nAlive, 1);
    ::SendMessage(hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(SelfDeleting::s_nAlive, 0);
    EXPECT_FALSE(IsWindow(hWnd));
}

// Makes a child window of its own while it is being created, as frames make their bars.
class Parent : public CWnd {
public:
    Probe m_child;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT) {
        // m_hWnd is already valid inside OnCreate, so it can serve as the child's parent; 7 is the
        // child's control ID. If the child cannot be made, -1 gives up the parent as well.
        return m_child.CreateEx(0, "", WS_CHILD, 0, 0, 1, 1, m_hWnd, 7) ? 0 : -1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Parent, CWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(CWnd, WindowsMadeDuringCreationAreTheirOwnAndGoWithTheirParent) {
    Parent parent;
    ASSERT_TRUE(parent.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    ASSERT_NE(parent.m_child.m_hWnd, nullptr);
    // The child is created while its parent's creation is still under way. If the two were mixed
    // up, the new handle could be attached to the wrong object, which this and the next checks
    // would show.
    EXPECT_NE(parent.m_child.m_hWnd, parent.m_hWnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(parent.m_hWnd), &parent);
    EXPECT_EQ(parent.m_child.GetParent(), &parent);
    EXPECT_EQ(parent.m_child.GetDlgCtrlID(), 7);

    ASSERT_TRUE(parent.DestroyWindow());
    EXPECT_EQ(parent.m_hWnd, nullptr);
    EXPECT_EQ(parent.m_child.m_hWnd, nullptr);
    // The child was never destroyed by name: it went with its parent, and its object heard the end
    // once.
    EXPECT_EQ(parent.m_child.m_nPostNcDestroy, 1);

    // An object that goes while it still has a window takes the window with it.
    HWND hWnd = nullptr;
    {
        Probe scoped;
        ASSERT_TRUE(scoped.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
        hWnd = scoped.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
}

constexpr UINT WM_PING = WM_USER + 20;
// The names of the windows reached, in order. Objects and ForeignProc both write to it.
std::vector<std::string> g_pinged;

class Node : public CWnd {
public:
    explicit Node(std::string name) : m_name(std::move(name)) {}
    // Runs after the name is logged, so a window that destroys others, or is changed by the hook,
    // is still on record as reached.
    std::function<void()> m_onPing;

protected:
    afx_msg LRESULT OnPing(WPARAM, LPARAM) {
        g_pinged.push_back(m_name);
        if (m_onPing) {
            m_onPing();
        }
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    std::string m_name;
};

BEGIN_MESSAGE_MAP(Node, CWnd)
ON_MESSAGE(WM_PING, OnPing)
END_MESSAGE_MAP()

// A window of the system without a framework object.
LRESULT ForeignProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logs and then falls through to DefWindowProc like every other message, so creation and
    // destruction take their default course.
    if (message == WM_PING) {
        g_pinged.push_back("foreign");
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

TEST(CWnd, SendMessageToDescendantsReachesEveryDepthOnceAndCanSkipForeignWindows) {
    // top
    //   a
    //     a1
    //       foreign
    //         deep
    //   b
    Node top("top"), a("a"), a1("a1"), deep("deep"), b("b");
    ASSERT_TRUE(top.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    ASSERT_TRUE(a.CreateEx(0, "", WS_CHILD, 0, 0, 1, 1, top.m_hWnd, 1));
    ASSERT_TRUE(a1.CreateEx(0, "", WS_CHILD, 0, 0, 1, 1, a.m_hWnd, 2));
    HWND foreign = ::CreateWindowEx(0, &ForeignProc, "", WS_CHILD, 0, 0, 1, 1, a1.m_hWnd, 3, nullptr);
    ASSERT_NE(foreign, nullptr);
    // A window with an object below one without: skipping the foreign window must not cut off what
    // hangs under it.
    ASSERT_TRUE(deep.CreateEx(0, "", WS_CHILD, 0, 0, 1, 1, foreign, 4));
    ASSERT_TRUE(b.CreateEx(0, "", WS_CHILD, 0, 0, 1, 1, top.m_hWnd, 5));

    struct Case {
        BOOL bDeep;
        BOOL bOnlyPerm;
        std::vector<std::string> reached;
    };
    // The order is depth first: the whole branch under a comes before its sibling b. top is in no
    // list, because the message goes to descendants and not to the window it starts from.
    const std::vector<Case> cases = {
        {TRUE, FALSE, {"a", "a1", "foreign", "deep", "b"}},
        {TRUE, TRUE, {"a", "a1", "deep", "b"}},
        {FALSE, FALSE, {"a", "b"}},
        {FALSE, TRUE, {"a", "b"}},
    };
    for (const Case& c : cases) {
        g_pinged.clear();
        top.SendMessageToDescendants(WM_PING, 0, 0, c.bDeep, c.bOnlyPerm);
        EXPECT_EQ(g_pinged, c.reached) << c.bDeep << c.bOnlyPerm;
    }

    g_pinged.clear();
    // b has no children, so nothing is reached, not even b itself.
    b.SendMessageToDescendants(WM_PING);
    EXPECT_TRUE(g_pinged.empty());

    // A receiver that destroys windows still to be reached: they are skipped, not followed.
    a.m_onPing = [&] {
        // Destroying a1 takes foreign and deep with it, and b is a sibling still waiting its turn.
        // Each later window is thus gone by the time a returns, and only a is logged.
        a1.DestroyWindow();
        b.DestroyWindow();
    };
    g_pinged.clear();
    top.SendMessageToDescendants(WM_PING);
    EXPECT_EQ(g_pinged, std::vector<std::string>{"a"});
    EXPECT_FALSE(IsWindow(foreign));
    EXPECT_EQ(deep.m_hWnd, nullptr);
}

// A window whose handlers raise what they are told to.
constexpr UINT WM_RAISE = WM_USER + 40;

class Raiser : public CWnd {
public:
    // Must be set before WM_RAISE is sent, since calling an empty std::function throws an
    // exception of its own.
    std::function<void()> m_raise;
    bool m_bRaiseOnCreate = false;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT) {
        if (m_bRaiseOnCreate)
            AfxThrowMemoryException();
        return 0;
    }
    afx_msg LRESULT OnRaise(WPARAM, LPARAM) {
        m_raise();
        // Any value but 0 would do: 0 is what the sender gets when an exception cut the handler
        // short, so 7 proves that it ran to its end.
        return 7;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Raiser, CWnd)
ON_WM_CREATE()
ON_MESSAGE(WM_RAISE, OnRaise)
END_MESSAGE_MAP()

TEST(CWnd, AnExceptionLeavingAHandlerIsToldAndTheProgramGoesOn) {
    Raiser window;
    ASSERT_TRUE(window.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    struct Case {
        const char* what;
        std::function<void()> raise;
        const char* told; // nullptr: nothing is told
    };
    // The framework's memory exception and the standard std::bad_alloc must give the same text; a
    // user exception says nothing more.
    const std::vector<Case> cases = {
        {"memory", [] { AfxThrowMemoryException(); }, "Out of memory."},
        {"standard allocation", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"user, told already", [] { AfxThrowUserException(); }, nullptr},
    };
    for (const Case& c : cases) {
        // One for each case, so the questions counted below belong to this case alone.
        ModalAnswers answers(std::vector<int>{IDOK});
        window.m_raise = c.raise;
        EXPECT_EQ(window.SendMessage(WM_RAISE), 0) << c.what;
        if (c.told != nullptr) {
            ASSERT_EQ(answers.Asked().size(), 1u) << c.what;
            EXPECT_EQ(answers.Asked()[0].text, c.told);
        } else {
            EXPECT_TRUE(answers.Asked().empty()) << c.what;
        }
    }
    window.m_raise = [] {};
    // The same window is used throughout, so this also shows that three exceptions left it
    // working.
    EXPECT_EQ(window.SendMessage(WM_RAISE), 7) << "the window still answers";

    // A window whose creation raised one is not made.
    ModalAnswers answers(std::vector<int>{IDOK});
    Raiser refused;
    refused.m_bRaiseOnCreate = true;
    // An exception in OnCreate has the same outcome as returning -1, with the message told
    // besides.
    EXPECT_FALSE(refused.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    EXPECT_EQ(refused.m_hWnd, nullptr);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, "Out of memory.");
}

} // namespace
