/*
 * Checks how a window message finds its handler through the message maps of a class and its bases.
 * Three window classes are stacked on CWnd, and their handlers append a line to a shared log, so a
 * test sees both which handler ran and in what order. A message is looked up in the map of the
 * object's own class first, then in its base's, and gets the default answer when no map lists it.
 * The windows must be created before messages are sent, and the log must be cleared before each
 * sequence that is compared.
 */
#include "platform/afx/wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT WM_TEN = WM_USER + 10;
constexpr UINT WM_ELEVEN = WM_USER + 11;

// Shared by the handlers of every window in these tests, so entries of an earlier step stay until
// someone clears it.
std::vector<std::string> g_log;

class Base : public CWnd {
public:
    afx_msg void OnOne() { g_log.push_back("base one"); }

protected:
    afx_msg void OnTwo() { g_log.push_back("base two"); }
    // The sum goes back as the result of SendMessage, which lets a test check both parameters and
    // the return path at once.
    afx_msg LRESULT OnTen(WPARAM wParam, LPARAM lParam) {
        g_log.push_back("base ten");
        return static_cast<LRESULT>(wParam) + lParam;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Base, CWnd)
ON_COMMAND(1, OnOne)
ON_COMMAND(2, OnTwo)
ON_MESSAGE(WM_TEN, OnTen)
END_MESSAGE_MAP()

class Derived : public Base {
protected:
    afx_msg void OnTwoAgain() { g_log.push_back("derived two"); }
    afx_msg LRESULT OnEleven(WPARAM, LPARAM) {
        g_log.push_back("derived eleven");
        return 11;
    }
    // Goes on to the base's handler and returns its answer, since a result of -1 would make the
    // creation of the window fail.
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct) {
        g_log.push_back("derived create");
        return Base::OnCreate(lpCreateStruct);
    }
    // Logs which of three cases the pointer shows: this window's own object, no object at all, or
    // another one.
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd) {
        g_log.push_back(pFocusWnd == this      ? "palette changed by me"
                        : pFocusWnd == nullptr ? "palette changed"
                                               : "palette changed by other");
    }
    afx_msg BOOL OnQueryNewPalette() { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

// Entries name handlers of the class itself and, qualified, of its base.
BEGIN_MESSAGE_MAP(Derived, Base)
ON_WM_CREATE()
ON_WM_PALETTECHANGED()
ON_WM_QUERYNEWPALETTE()
ON_COMMAND(2, OnTwoAgain)
ON_COMMAND(3, Base::OnOne)
ON_MESSAGE(WM_ELEVEN, OnEleven)
END_MESSAGE_MAP()

// An empty map passes everything to its base's.
class MostDerived : public Derived {
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MostDerived, Derived)
END_MESSAGE_MAP()

using Log = std::vector<std::string>;

// Sends the command as a menu would: the identifier is in the low word of wParam and the high word
// is 0. The log is cleared first, so the copy returned holds just what this command caused.
std::vector<std::string> Command(CWnd& wnd, UINT nID) {
    g_log.clear();
    wnd.SendMessage(WM_COMMAND, nID, 0);
    return g_log;
}

TEST(MessageMap, AClassHandlesWhatItListsAndInheritsTheRest) {
    Base base;
    MostDerived mostDerived;
    ASSERT_TRUE(base.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    g_log.clear();
    ASSERT_TRUE(mostDerived.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    EXPECT_EQ(g_log, Log{"derived create"});

    EXPECT_EQ(Command(base, 1), Log{"base one"});
    EXPECT_EQ(Command(base, 2), Log{"base two"});
    // Base lists no command 3. Derived does, and reuses Base::OnOne for it, so the same number
    // logs "base one" further down.
    EXPECT_EQ(Command(base, 3), Log{});
    EXPECT_EQ(Command(mostDerived, 1), Log{"base one"});
    EXPECT_EQ(Command(mostDerived, 2), Log{"derived two"});
    EXPECT_EQ(Command(mostDerived, 3), Log{"base one"});

    g_log.clear();
    EXPECT_EQ(mostDerived.SendMessage(WM_TEN, 4, 5), 9);
    EXPECT_EQ(mostDerived.SendMessage(WM_ELEVEN), 11);
    EXPECT_EQ(base.SendMessage(WM_ELEVEN), 0); // not Base's: the default answer
    EXPECT_EQ(g_log, (Log{"base ten", "derived eleven"}));
}

TEST(MessageMap, OnMessageHandlersGetBothParametersAtFullWidth) {
    Base wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    const WPARAM wParam = WPARAM{0x7000000000000001u};
    const LPARAM lParam = LPARAM{-0x6FFFFFFFFFFFFFF0};
    // 0x7000000000000001 - 0x6FFFFFFFFFFFFFF0 is 0x11, which is 17. If one of the two lost its
    // upper half, the upper halves would no longer cancel.
    EXPECT_EQ(wnd.SendMessage(WM_TEN, wParam, lParam), 17);
    EXPECT_EQ(::SendMessage(wnd.m_hWnd, WM_TEN, 1, -1), 0);
}

TEST(MessageMap, PaletteMessagesNameTheFocusWindowsObject) {
    MostDerived wnd;
    Base other;
    ASSERT_TRUE(wnd.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    ASSERT_TRUE(other.CreateEx(0, "", 0, 0, 0, 1, 1, nullptr, 0));
    // A window made directly with DefWindowProc has no CWnd object behind it, so its handle
    // reaches the handler as a null pointer, just like no focus window.
    HWND foreign = ::CreateWindowEx(0, &DefWindowProc, "", 0, 0, 0, 1, 1, nullptr, 0, nullptr);
    ASSERT_NE(foreign, nullptr);

    g_log.clear();
    for (HWND focus : {wnd.m_hWnd, other.m_hWnd, foreign, static_cast<HWND>(nullptr)}) {
        wnd.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(focus));
    }
    EXPECT_EQ(g_log, (Log{"palette changed by me", "palette changed by other", "palette changed",
                          "palette changed"}));
    EXPECT_EQ(wnd.SendMessage(WM_QUERYNEWPALETTE), TRUE);
    // Base has no entry for this message, so the answer is the default one and not the TRUE of
    // Derived's handler.
    EXPECT_EQ(other.SendMessage(WM_QUERYNEWPALETTE), FALSE);
    ::DestroyWindow(foreign);
}

} // namespace
