/*
 * Checks the window functions through a window procedure and a driver that only write down what
 * reaches them. Messages land in g_deliveries and driver calls in the fixture's driver, and the
 * tests compare both logs with the exact sequence they expect. A test steers its windows through
 * g_answer; while that is empty, messages go on to DefWindowProc. The fixture resets this shared
 * state and installs the driver before each test, because its clean-up destroys just the windows
 * the driver was told about.
 */
#include "platform/win32/last_error.h"
#include "platform/win32/window.h"
#include "platform/win32/window_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Delivery {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;

    // Compares all four fields, so that whole logs can be checked with one EXPECT_EQ.
    bool operator==(const Delivery&) const = default;
};

// What the test windows receive, and how they answer.
std::vector<Delivery> g_deliveries;
// Empty means the default handling, which the WM_CLOSE test depends on.
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> g_answer;

// Writes the message down before answering it, so a message whose answer throws or destroys the
// window is still in the log, and messages sent from within an answer come after the one that
// caused them.
LRESULT RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_deliveries.push_back({hWnd, message, wParam, lParam});
    return g_answer ? g_answer(hWnd, message, wParam, lParam) : DefWindowProc(hWnd, message, wParam, lParam);
}

// Turns each call into a short text, so that order and arguments can be compared together. The
// handles are kept in separate lists because the texts don't carry them.
class RecordingDriver : public pixmora::WindowDriver {
public:
    std::vector<std::string> calls;
    std::vector<HWND> created;
    std::vector<HWND> destroyed;

    void WindowCreated(HWND hWnd, const CREATESTRUCT& cs) override {
        // A window that later refuses WM_CREATE is listed here too, so this can hold handles that
        // are already stale.
        created.push_back(hWnd);
        // A std::string must not be built from a null pointer, so a missing name is written as an
        // empty one.
        calls.push_back("created " + std::string(cs.lpszName != nullptr ? cs.lpszName : ""));
    }
    void WindowDestroyed(HWND hWnd) override {
        destroyed.push_back(hWnd);
        calls.push_back("destroyed");
    }
    void ShowWindow(HWND, int nCmdShow) override { calls.push_back("show " + std::to_string(nCmdShow)); }
    void InvalidateRect(HWND, const RECT* lpRect, bool bErase) override {
        // Of the rectangle just the right edge is noted: {0, 0, 7, 7} without erasing becomes
        // "invalidate 7", and a null rectangle becomes "invalidate all".
        calls.push_back(std::string("invalidate ") +
                        (lpRect == nullptr ? "all" : std::to_string(lpRect->right)) +
                        (bErase ? " erase" : ""));
    }
    void UpdateWindow(HWND) override { calls.push_back("update"); }
    void WindowTextChanged(HWND, LPCTSTR lpszText) override {
        calls.push_back(std::string("text ") + lpszText);
    }
    void MessagesPosted() override { calls.push_back("posted"); }
};

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        // The log and the answer are globals that outlive a test, so what the previous one left is
        // dropped here.
        g_deliveries.clear();
        g_answer = nullptr;
        pixmora::SetWindowDriver(&driver);
    }
    void TearDown() override {
        // Goes in order of creation, so a parent takes its children with it and the later calls
        // for those children merely return FALSE.
        for (HWND hWnd : driver.created) {
            DestroyWindow(hWnd);
        }
        // Runs the queue once the windows are gone, so that a message left over from this test is
        // not counted in the next.
        pixmora::DispatchPostedMessages();
        // The driver is a member of the fixture and dies with it, so it has to be taken out first.
        pixmora::SetWindowDriver(nullptr);
        g_answer = nullptr;
    }

    // WS_CHILD is added whenever a parent is given, since the two belong together. The window
    // stays hidden unless the style includes WS_VISIBLE.
    HWND Make(HWND parent = nullptr, const char* name = "", DWORD style = 0, UINT id = 0) {
        return CreateWindowEx(0, &RecordingProc, name, style | (parent != nullptr ? WS_CHILD : 0), 0, 0, 10,
                              10, parent, id, nullptr);
    }
    // Picks one window's messages in the order they arrived, for tests where the interleaving with
    // other windows doesn't matter.
    std::vector<UINT> MessagesTo(HWND hWnd) const {
        std::vector<UINT> messages;
        for (const Delivery& d : g_deliveries) {
            if (d.hWnd == hWnd) {
                messages.push_back(d.message);
            }
        }
        return messages;
    }

    RecordingDriver driver;
};

TEST_F(WindowTest, EveryCallGivenAStaleHandleFailsWithTheWindowHandleError) {
    HWND hWnd = Make();
    ASSERT_NE(hWnd, nullptr);
    ASSERT_TRUE(DestroyWindow(hWnd));
    // All bits set, a value that stands for a handle no call has returned, as opposed to one that
    // was valid once.
    HWND neverIssued = reinterpret_cast<HWND>(~UINT_PTR{0});

    // Each entry returns true when its function gives its own failure value, which is FALSE, 0 or
    // null depending on the function.
    const std::vector<std::pair<const char*, std::function<bool(HWND)>>> calls = {
        {"IsWindow", [](HWND h) { return IsWindow(h) == FALSE; }},
        {"DestroyWindow", [](HWND h) { return DestroyWindow(h) == FALSE; }},
        {"SendMessage", [](HWND h) { return SendMessage(h, WM_USER, 1, 2) == 0; }},
        {"PostMessage", [](HWND h) { return PostMessage(h, WM_USER, 1, 2) == FALSE; }},
        {"GetParent", [](HWND h) { return GetParent(h) == nullptr; }},
        {"GetWindow", [](HWND h) { return GetWindow(h, GW_CHILD) == nullptr; }},
        {"GetDlgCtrlID", [](HWND h) { return GetDlgCtrlID(h) == 0; }},
        {"ShowWindow", [](HWND h) { return ShowWindow(h, SW_SHOW) == FALSE; }},
        {"IsWindowVisible", [](HWND h) { return IsWindowVisible(h) == FALSE; }},
        {"InvalidateRect", [](HWND h) { return InvalidateRect(h, nullptr, TRUE) == FALSE; }},
        {"UpdateWindow", [](HWND h) { return UpdateWindow(h) == FALSE; }},
        {"CreateWindowEx as parent",
         [](HWND h) {
             return CreateWindowEx(0, &RecordingProc, "", WS_CHILD, 0, 0, 1, 1, h, 0, nullptr) == nullptr;
         }},
    };
    for (HWND bad : {hWnd, neverIssued, static_cast<HWND>(nullptr)}) {
        for (const auto& [name, fails] : calls) {
            // Without this reset an error left by the previous call would satisfy the check below.
            SetLastError(ERROR_SUCCESS);
            g_deliveries.clear();
            driver.calls.clear();
            EXPECT_TRUE(fails(bad)) << name;
            const std::string call = name;
            // With WS_CHILD a null parent counts as no parent at all, not as a bad handle, so this
            // one pairing has an error of its own.
            if (call == "CreateWindowEx as parent" && bad == nullptr) {
                EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
            } else if (call != "IsWindow" && call != "IsWindowVisible") {
                EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << name;
            }
            // A failed call must stop at the handle check: no window gets a message and the driver
            // hears nothing.
            EXPECT_TRUE(g_deliveries.empty()) << name;
            EXPECT_TRUE(driver.calls.empty()) << name;
        }
    }
    // Shows that the failed PostMessage calls queued nothing either.
    EXPECT_EQ(pixmora::DispatchPostedMessages(), 0);
}

TEST_F(WindowTest, SendMessageDeliversAtOnceWithFullWidthParameters) {
    HWND hWnd = Make();
    // The result depends on every bit of both parameters: 0x123456789ABCDEF0 + 0x0FEDCBA987654321
    // is 0x2222222222222211, and cutting either one to 32 bits would change it.
    g_answer = [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_USER + 7 ? static_cast<LRESULT>(wParam) - lParam : 0;
    };
    const WPARAM wParam = WPARAM{0x123456789ABCDEF0u};
    const LPARAM lParam = LPARAM{-0x0FEDCBA987654321};
    EXPECT_EQ(SendMessage(hWnd, WM_USER + 7, wParam, lParam), static_cast<LRESULT>(wParam) - lParam);
    // Looks at the last entry because WM_CREATE from Make is already in the log.
    EXPECT_EQ(g_deliveries.back(), (Delivery{hWnd, WM_USER + 7, wParam, lParam}));
}

TEST_F(WindowTest, WmCreateComesBeforeShowingAndMinusOneUndoesTheWindow) {
    HWND created = Make(nullptr, "shown", WS_VISIBLE);
    ASSERT_NE(created, nullptr);
    // SW_SHOW is 5. The driver learns of the window first and is asked to show it afterwards.
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"created shown", "show 5"}));
    EXPECT_EQ(MessagesTo(created), std::vector<UINT>{WM_CREATE});
    EXPECT_TRUE(IsWindowVisible(created));

    // The CREATESTRUCT carries the arguments.
    HWND seen = nullptr;
    g_answer = [&seen](HWND hWnd, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message == WM_CREATE) {
            const CREATESTRUCT* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            EXPECT_EQ(cs->nID, 42u);
            EXPECT_EQ(cs->cx, 10);
            EXPECT_STREQ(cs->lpszName, "refused");
            seen = hWnd;
            // Answering WM_CREATE with -1 refuses the window, and CreateWindowEx then has to
            // return null.
            return -1;
        }
        return 0;
    };
    driver.calls.clear();
    // WS_VISIBLE is passed on purpose: no "show" may appear in the log, as the refusal comes
    // before the showing.
    EXPECT_EQ(Make(created, "refused", WS_VISIBLE, 42), nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    // A refused window still gets both destruction messages, so a procedure can release in
    // WM_NCDESTROY what it set up in WM_CREATE.
    EXPECT_EQ(MessagesTo(seen), (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"created refused", "destroyed"}));
    // The refused child must also be unlinked from its parent.
    EXPECT_EQ(GetWindow(created, GW_CHILD), nullptr);
}

TEST_F(WindowTest, AnExceptionFromWmCreateLeavesNoWindowBehind) {
    HWND seen = nullptr;
    g_answer = [&seen](HWND hWnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_CREATE) {
            seen = hWnd;
            throw 7;
        }
        return 0;
    };
    // The exception has to reach the caller of CreateWindowEx unchanged, after the half-made
    // window was taken down in the same way as a refused one.
    EXPECT_THROW(Make(), int);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(MessagesTo(seen), (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(driver.destroyed, std::vector<HWND>{seen});
}

TEST_F(WindowTest, AChildNeedsAParent) {
    EXPECT_EQ(CreateWindowEx(0, &RecordingProc, "", WS_CHILD, 0, 0, 1, 1, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
    // The style is checked before the driver is told, so there is nothing to undo.
    EXPECT_TRUE(driver.created.empty());
}

// Builds top with the children first and second, and grandchild below first. Siblings are linked
// in order of creation, which also sets the order in which they are destroyed.
TEST_F(WindowTest, DestroyingReachesTheWindowBeforeItsChildrenAndRetiresThemFirst) {
    HWND top = Make();
    HWND first = Make(top, "", 0, 1);
    HWND grandchild = Make(first, "", 0, 3);
    HWND second = Make(top, "", 0, 2);
    EXPECT_EQ(GetWindow(top, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetParent(grandchild), first);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetDlgCtrlID(second), 2);

    // Drops the four WM_CREATE messages, so that the log holds the destruction alone.
    g_deliveries.clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<Delivery> expected;
    // WM_DESTROY goes out on the way down and WM_NCDESTROY on the way back up. The whole branch
    // under first is finished before second hears anything.
    for (auto [hWnd, message] : {std::pair{top, WM_DESTROY},
                                 {first, WM_DESTROY},
                                 {grandchild, WM_DESTROY},
                                 {grandchild, WM_NCDESTROY},
                                 {first, WM_NCDESTROY},
                                 {second, WM_DESTROY},
                                 {second, WM_NCDESTROY},
                                 {top, WM_NCDESTROY}}) {
        expected.push_back({hWnd, message, 0, 0});
    }
    EXPECT_EQ(g_deliveries, expected);
    // The driver is told in the order of the WM_NCDESTROY messages, children before their parents.
    EXPECT_EQ(driver.destroyed, (std::vector<HWND>{grandchild, first, second, top}));
    for (HWND hWnd : {top, first, grandchild, second}) {
        EXPECT_FALSE(IsWindow(hWnd));
    }
}

TEST_F(WindowTest, AWindowMayDestroyItselfOrItsSiblingWhileBeingDestroyed) {
    HWND top = Make();
    HWND first = Make(top);
    HWND second = Make(top);
    g_answer = [&](HWND hWnd, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_DESTROY && hWnd == first) {
            // The window is already on its way out, so this nested call must not start a second
            // round of messages.
            DestroyWindow(first);
            // Removes the sibling while top's destruction is still working through its children,
            // so that walk must not rely on a next child it looked up earlier.
            DestroyWindow(second);
        }
        return 0;
    };
    g_deliveries.clear();
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_EQ(MessagesTo(first), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(MessagesTo(second), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(MessagesTo(top), (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(driver.destroyed.size(), 3u);
}

TEST_F(WindowTest, WmCloseDestroysByDefault) {
    HWND hWnd = Make();
    EXPECT_EQ(SendMessage(hWnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(hWnd));
}

TEST_F(WindowTest, PostedMessagesWaitForTheEventLoopAndArriveInOrder) {
    HWND a = Make();
    HWND b = Make();
    HWND gone = Make();
    g_deliveries.clear();
    driver.calls.clear();
    ASSERT_TRUE(PostMessage(a, WM_USER + 1, 1, 0));
    ASSERT_TRUE(PostMessage(gone, WM_USER + 2, 2, 0));
    ASSERT_TRUE(PostMessage(b, WM_USER + 3, 3, 0));
    ASSERT_TRUE(PostMessage(a, WM_USER + 4, 4, 0));
    // The driver is told once for each post, even when earlier messages are still waiting.
    EXPECT_EQ(driver.calls, std::vector<std::string>(4, "posted"));
    EXPECT_TRUE(g_deliveries.empty());
    // Destroyed with one message still queued. That message is dropped and not counted, which is
    // why the dispatch below returns 3 after four posts.
    DestroyWindow(gone);
    g_deliveries.clear();

    // A message posted while the queue is drained waits for the next round.
    g_answer = [a](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER + 3) {
            PostMessage(a, WM_USER + 5, 5, 0);
        }
        return 0;
    };
    EXPECT_EQ(pixmora::DispatchPostedMessages(), 3);
    EXPECT_EQ(g_deliveries, (std::vector<Delivery>{
                                {a, WM_USER + 1, 1, 0}, {b, WM_USER + 3, 3, 0}, {a, WM_USER + 4, 4, 0}}));
    g_deliveries.clear();
    EXPECT_EQ(pixmora::DispatchPostedMessages(), 1);
    EXPECT_EQ(g_deliveries, (std::vector<Delivery>{{a, WM_USER + 5, 5, 0}}));
    EXPECT_EQ(pixmora::DispatchPostedMessages(), 0);
}

TEST_F(WindowTest, RepaintsAndShowingGoToTheDriver) {
    HWND top = Make();
    HWND child = Make(top, "", WS_VISIBLE);
    EXPECT_FALSE(IsWindowVisible(child)); // its parent is hidden
    driver.calls.clear();
    const RECT part = {0, 0, 7, 7};
    EXPECT_TRUE(InvalidateRect(top, nullptr, TRUE));
    EXPECT_TRUE(InvalidateRect(top, &part, FALSE));
    EXPECT_TRUE(UpdateWindow(top));
    // ShowWindow returns whether the window was visible before, so showing a hidden window gives
    // FALSE and hiding it again gives TRUE.
    EXPECT_FALSE(ShowWindow(top, SW_SHOWNORMAL));
    // The child kept its own WS_VISIBLE all along; showing the parent is enough to make it count
    // as visible.
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(top));
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"invalidate all erase", "invalidate 7", "update",
                                                      "show 1", "show 0"}));

    // Without a driver the calls still check their handle and succeed.
    pixmora::SetWindowDriver(nullptr);
    EXPECT_TRUE(InvalidateRect(top, nullptr, TRUE));
    EXPECT_TRUE(UpdateWindow(top));
    // Put back so that the driver also hears of the windows destroyed in TearDown.
    pixmora::SetWindowDriver(&driver);
}

} // namespace
