// The program's frames and dialogs on the window system, in-process on Qt's offscreen platform:
// the main frame's bars and panes, its palette messages, the child frame's run-time class, and the
// two dialogs' contents.
#include "app/about_dialog.h"
#include "app/child_frame.h"
#include "app/dib_info_dialog.h"
#include "app/main_frame.h"
#include "app/palette_realize.h"
#include "dib/packed_dib.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/qt/dialog_form.h"
#include "platform/qt/qt_bar_peer.h"
#include "platform/qt/qt_frame_peer.h"
#include "platform/qt/window_system.h"
#include "platform/win32/dialog_ids.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_device.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/modal_answers.h"
#include "support/test_palette.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The fixture holds one of these so that an application object exists before AfxWinInit and
// LoadFrame run. InitInstance is not called on it, so the fixture sets m_pMainWnd by hand.
class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp(nullptr) {}
};

// A view that records the palette messages it receives.
class CRecordingView : public CView {
public:
    // One entry per message in order of arrival, so a test can check both how often the view was
    // asked and which window was named.
    std::vector<HWND> m_realizeFor;

    // The handle in wParam names the view that is to realize in the foreground. It need not be the
    // receiver: with two children open, the background view gets the active view's handle.
    afx_msg LRESULT OnRealizePalette(WPARAM wParam, LPARAM) {
        m_realizeFor.push_back(reinterpret_cast<HWND>(wParam));
        return 0;
    }
    // Without the map, WM_PALETTE_REALIZE would not be routed to the handler and the record would
    // stay empty.
    DECLARE_MESSAGE_MAP()

protected:
    void OnDraw(CDC*) override {}
};

BEGIN_MESSAGE_MAP(CRecordingView, CView)
ON_MESSAGE(WM_PALETTE_REALIZE, OnRealizePalette)
END_MESSAGE_MAP()

// Reaches the frame's bars as the framework does, by window id.
class CTestMainFrame : public CMainFrame {
public:
    // Returns the member itself, so that a test can compare its address with the bar GetControlBar
    // finds by id.
    CToolBar& ToolBar() { return m_wndToolBar; }
    CStatusBar& StatusBar() { return m_wndStatusBar; }
};

class FramesTest : public testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs, so it has to cope with a
    // fixture that is set up halfway.
    void SetUp() override {
        // The window system comes first because loading the frame creates the Qt windows that the
        // tests look at.
        m_system = std::make_unique<WindowSystem>();
        ASSERT_TRUE(AfxWinInit(PixmoraResourceHandle(), 0, nullptr));
        // The fixture never deletes this pointer. It destroys the window instead, since an MFC
        // frame deletes itself when its window goes.
        m_pFrame = new CTestMainFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_app.m_pMainWnd = m_pFrame;
        m_pFrame->ShowWindow(SW_SHOWNORMAL);
        // The handle is kept apart from the frame object, so TearDown can ask whether the window
        // still exists without touching an object that may already be gone.
        m_hFrame = m_pFrame->m_hWnd;
    }
    void TearDown() override {
        // The handle is still null when SetUp stopped early, and a test may have closed the frame
        // itself. Neither case leaves a window to destroy.
        if (::IsWindow(m_hFrame))
            ::DestroyWindow(m_hFrame);
        m_app.m_pMainWnd = nullptr;
        // Objects given to deleteLater wait for an event loop, and none runs here. They are
        // deleted now, while the window system still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_system.reset();
    }

    // A child frame made through its run-time class, as the document template makes it, with one
    // view.
    std::pair<CChildFrame*, CRecordingView*> OpenChild() {
        // CreateObject returns a plain CObject, so the cast also checks that the run-time class
        // makes the type it names.
        CObject* pObject = RUNTIME_CLASS(CChildFrame)->CreateObject();
        auto* pChild = dynamic_cast<CChildFrame*>(pObject);
        EXPECT_NE(pChild, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so a failure returns two
        // null pointers and the caller asserts on them.
        if (pChild == nullptr ||
            !pChild->LoadFrame(IDR_DIBTYPE, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                               m_pFrame))
            return {nullptr, nullptr};
        auto* pView = new CRecordingView;
        // The view is a child of the child frame and starts with an empty rectangle, as the tests
        // look at messages and not at drawing.
        EXPECT_TRUE(pView->CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, pChild->m_hWnd, 0xE900));
        // Creating the view does not name it as the frame's active view for the test, so that is
        // done here. The palette tests depend on which view is active.
        pChild->SetActiveView(pView);
        return {pChild, pView};
    }

    // Built with the fixture and therefore before SetUp. As it is declared before the window
    // system, it is also destroyed after it.
    CTestApp m_app;
    std::unique_ptr<WindowSystem> m_system;
    CTestMainFrame* m_pFrame = nullptr;
    HWND m_hFrame = nullptr;
};

TEST_F(FramesTest, TheMainFrameHasItsToolbarAtTheTopAndTheStatusBarWithTheIndicators) {
    EXPECT_STREQ(m_pFrame->GetRuntimeClass()->m_lpszClassName, "CMainFrame");
    EXPECT_TRUE(m_pFrame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)));
    EXPECT_EQ(m_pFrame->GetControlBar(AFX_IDW_TOOLBAR), &m_pFrame->ToolBar());
    EXPECT_EQ(m_pFrame->GetControlBar(AFX_IDW_STATUS_BAR), &m_pFrame->StatusBar());

    CToolBar& toolBar = m_pFrame->ToolBar();
    // Compared as a whole, so a style flag too many fails as well as one that is missing.
    EXPECT_EQ(toolBar.GetBarStyle(), CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    EXPECT_EQ(toolBar.GetDockStyle(), CBRS_ALIGN_ANY);
    EXPECT_EQ(m_pFrame->GetDockStyle(), CBRS_ALIGN_ANY);
    EXPECT_TRUE(toolBar.IsVisible());
    QMainWindow* main = QtFrameOf(m_pFrame)->MainWindow();
    // The styles above are the framework's own record. This asks Qt where the bar really sits in
    // the main window.
    EXPECT_EQ(main->toolBarArea(QtBarOf(&toolBar)->toolBar), Qt::TopToolBarArea);
    // A 0 stands for a separator, so the twelve items are nine buttons and three gaps. Separators
    // count as items and shift the index of what follows them.
    const std::vector<UINT> buttons = {ID_FILE_NEW,   ID_FILE_OPEN,
                                       ID_FILE_SAVE,  0,
                                       ID_EDIT_CUT,   ID_EDIT_COPY,
                                       ID_EDIT_PASTE, 0,
                                       ID_FILE_INFO,  0,
                                       ID_FILE_PRINT, ID_APP_ABOUT};
    // Fatal, because the loop runs to the bar's count and would read past the end of the expected
    // list if the bar had more items.
    ASSERT_EQ(toolBar.GetCount(), static_cast<int>(buttons.size()));
    for (int i = 0; i < toolBar.GetCount(); ++i)
        EXPECT_EQ(toolBar.GetItemID(i), buttons[i]) << "item " << i;

    CStatusBar& statusBar = m_pFrame->StatusBar();
    EXPECT_TRUE(statusBar.IsVisible());
    EXPECT_EQ(main->statusBar(), QtBarOf(&statusBar)->statusBar);
    // The message pane has no indicator of its own and is listed as ID_SEPARATOR, which puts the
    // three key indicators at indexes 1 to 3.
    const std::vector<UINT> panes = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    ASSERT_EQ(statusBar.GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(statusBar.GetItemID(i), panes[i]) << "pane " << i;
    EXPECT_EQ(statusBar.GetPaneText(0), "Ready");
}

TEST_F(FramesTest, ChildFramesAreMadeThroughTheirRunTimeClass) {
    auto [pChild, pView] = OpenChild();
    ASSERT_NE(pChild, nullptr);
    EXPECT_STREQ(pChild->GetRuntimeClass()->m_lpszClassName, "CChildFrame");
    EXPECT_TRUE(pChild->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)));
    // No MDIActivate was called: a newly made child becomes the active one by itself. The palette
    // tests below rely on this.
    EXPECT_EQ(m_pFrame->MDIGetActive(), pChild);
    EXPECT_EQ(pChild->GetActiveView(), pView);
}

// The query answers FALSE when no view can realize. The change message has no result to compare,
// so the test shows that the frame handles it with no active child to ask.
TEST_F(FramesTest, WithoutAChildWindowThePaletteMessagesSendNothing) {
    EXPECT_EQ(m_pFrame->SendMessage(WM_QUERYNEWPALETTE), FALSE);
    m_pFrame->SendMessage(WM_PALETTECHANGED, 0);
}

TEST_F(FramesTest, APaletteQueryMakesTheActiveViewRealizeInTheForeground) {
    auto [pFirst, pFirstView] = OpenChild();
    auto [pSecond, pSecondView] = OpenChild();
    ASSERT_NE(pSecond, nullptr);
    // The child opened last is the active one, which makes the second view the foreground view for
    // the rest of the test.
    ASSERT_EQ(m_pFrame->MDIGetActive(), pSecond);
    // Opening the windows may already have sent palette messages. Clearing both records leaves
    // those caused by the query.
    pFirstView->m_realizeFor.clear();
    pSecondView->m_realizeFor.clear();

    EXPECT_EQ(m_pFrame->SendMessage(WM_QUERYNEWPALETTE), TRUE);
    EXPECT_TRUE(pFirstView->m_realizeFor.empty());
    // One entry holding the view's own handle: it was asked once, and asked to realize in the
    // foreground.
    EXPECT_EQ(pSecondView->m_realizeFor, std::vector<HWND>{pSecondView->m_hWnd});
}

TEST_F(FramesTest, AChangedSystemPaletteReachesEveryViewOnceUnlessTheFrameCausedIt) {
    auto [pFirst, pFirstView] = OpenChild();
    auto [pSecond, pSecondView] = OpenChild();
    ASSERT_NE(pSecond, nullptr);
    // Both records are emptied here and not again, so the counts below add up: none after the
    // frame's own message, one after the next, two after the last.
    pFirstView->m_realizeFor.clear();
    pSecondView->m_realizeFor.clear();

    // The frame's own realizations come back with the frame as their cause.
    m_pFrame->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(m_hFrame));
    EXPECT_TRUE(pFirstView->m_realizeFor.empty());
    EXPECT_TRUE(pSecondView->m_realizeFor.empty());

    // Another program's: every view realizes, the active one in the foreground.
    m_pFrame->SendMessage(WM_PALETTECHANGED, 0);
    // The first view is told the second view's handle. Comparing it with its own tells the view
    // that it is in the background.
    EXPECT_EQ(pFirstView->m_realizeFor, std::vector<HWND>{pSecondView->m_hWnd});
    EXPECT_EQ(pSecondView->m_realizeFor, std::vector<HWND>{pSecondView->m_hWnd});

    // A window of this program other than the frame, such as a view, counts as another cause.
    m_pFrame->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(pFirstView->m_hWnd));
    // The size alone is compared: the one entry from the message before, plus one for this
    // message.
    EXPECT_EQ(pFirstView->m_realizeFor.size(), 2u);
    EXPECT_EQ(pSecondView->m_realizeFor.size(), 2u);
}

// The system's own messages: activating the main window asks for a palette, and another program's
// realization on the palette display reports a change.
TEST_F(FramesTest, TheSystemsPaletteMessagesReachTheViewsThroughTheFrame) {
    auto [pFirst, pFirstView] = OpenChild();
    auto [pSecond, pSecondView] = OpenChild();
    ASSERT_NE(pSecond, nullptr);
    pFirstView->m_realizeFor.clear();
    pSecondView->m_realizeFor.clear();

    // The event is sent straight to the main window, so the test does not depend on the platform
    // really activating it.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(QtFrameOf(m_pFrame)->MainWindow(), &activate);
    EXPECT_TRUE(pFirstView->m_realizeFor.empty());
    EXPECT_EQ(pSecondView->m_realizeFor, std::vector<HWND>{pSecondView->m_hWnd});

    // The display kind is shared by the whole process, so the old value is kept and put back once
    // the palette work is done.
    const pixmora::DisplayKind before = pixmora::GetDisplayKind();
    pixmora::SetDisplayKind(pixmora::DisplayKind::Palette);
    std::vector<PALETTEENTRY> entries;
    // Eight colours that differ in red alone, from 40 to 47, with green 50 and blue 60.
    for (int i = 0; i < 8; ++i)
        entries.push_back({static_cast<BYTE>(40 + i), 50, 60, 0});
    HPALETTE hPal = MakePalette(entries);
    HDC hdc = CreateCompatibleDC(nullptr); // a context of no window: another program's
    // FALSE selects the palette for the foreground, so realizing it may claim entries of the
    // system palette.
    HPALETTE hOld = SelectPalette(hdc, hPal, FALSE);
    // RealizePalette returns the number of entries it mapped anew. With 0 there would be no change
    // to report, and the checks below would prove nothing.
    EXPECT_GT(RealizePalette(hdc), 0u);
    // The old palette goes back first, because a palette must not be deleted while a device
    // context still has it selected.
    SelectPalette(hdc, hOld, TRUE);
    DeleteDC(hdc);
    DeleteObject(hPal);
    pixmora::SetDisplayKind(before);
    // The first view has one message, from the palette change, as activation asked the active view
    // alone. The second view has two, one from each step.
    EXPECT_EQ(pFirstView->m_realizeFor, std::vector<HWND>{pSecondView->m_hWnd});
    EXPECT_EQ(pSecondView->m_realizeFor, (std::vector<HWND>{pSecondView->m_hWnd, pSecondView->m_hWnd}));
}

// Makes the program's resources the source of the dialog templates for the length of one test,
// then clears the handle so that nothing carries over to the next.
class DialogsTest : public testing::Test {
protected:
    DialogsTest() { AfxSetResourceHandle(PixmoraResourceHandle()); }
    ~DialogsTest() override { AfxSetResourceHandle(nullptr); }
};

// A control that cannot be read is reported with its id and the test goes on, so one missing field
// does not hide the others.
std::string ItemText(HWND hDlg, int nID) {
    std::string text;
    EXPECT_TRUE(GetDlgItemText(hDlg, nID, text)) << "control " << nID;
    return text;
}

TEST_F(DialogsTest, TheInfoBoxShowsThePathAndFourNumbersOfTheDib) {
    struct Case {
        int width, height, bitCount;
        const char* colors;
    };
    // The colour counts follow the depth: 2 to the power 8 is 256, 2 to the power 1 is 2, and 24
    // bits need no table. The width 65537 does not fit in 16 bits; cut down to them it would show
    // as 1.
    const Case cases[] = {{31, 7, 8, "256"}, {3, 1000, 1, "2"}, {65537, 2, 24, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bpp");
        // Declared before the dialog in the same scope, so it outlives the dialog that is given
        // its address.
        CPackedDib dib;
        dib.Create(c.width, c.height, c.bitCount, 0);
        const std::string path =
            "/home/user/a folder with a long name/" + std::to_string(c.bitCount) + ".bmp";
        CDibInfoDialog dialog(&dib, path.c_str(), nullptr);
        // The function runs while the box is open, which is when its controls can be read. What it
        // returns closes the box and becomes the result of DoModal.
        ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
            EXPECT_EQ(q.templateId, static_cast<UINT>(IDD_DIB_INFO));
            EXPECT_EQ(q.caption, "Info about bitmap");
            EXPECT_EQ(ItemText(q.hDlg, IDC_FILE_NAME), path);
            EXPECT_EQ(ItemText(q.hDlg, IDC_BITS_PER_PIXEL), std::to_string(c.bitCount));
            EXPECT_EQ(ItemText(q.hDlg, IDC_COLOR_TABLE_SIZE), c.colors);
            EXPECT_EQ(ItemText(q.hDlg, IDC_WIDTH), std::to_string(c.width));
            EXPECT_EQ(ItemText(q.hDlg, IDC_HEIGHT), std::to_string(c.height));
            return IDOK;
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // Guards the checks inside the function: had no box opened, none of them would have run
        // and none could have failed.
        EXPECT_EQ(answers.Asked().size(), 1u);
        // OK reads the boxes back: the values are the same.
        EXPECT_EQ(dialog.m_strFileName, path.c_str());
        EXPECT_EQ(dialog.m_nBitsPerPixel, c.bitCount);
        EXPECT_EQ(dialog.m_nWidth, c.width);
        EXPECT_EQ(dialog.m_nHeight, c.height);
    }
}

TEST_F(DialogsTest, TheInfoBoxOfAnEmptyDibShowsNoNameAndZeros) {
    CPackedDib empty;
    // The path is passed although there is no picture. The box must leave the name empty and not
    // show this one.
    CDibInfoDialog dialog(&empty, "/tmp/ignored.bmp", nullptr);
    ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
        EXPECT_EQ(ItemText(q.hDlg, IDC_FILE_NAME), "");
        for (int nID : {IDC_BITS_PER_PIXEL, IDC_COLOR_TABLE_SIZE, IDC_WIDTH, IDC_HEIGHT})
            EXPECT_EQ(ItemText(q.hDlg, nID), "0") << "control " << nID;
        // Cancel takes the other way out of the box and must come back from DoModal unchanged.
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogsTest, TheAboutBoxShowsTheVersionAndTheDescription) {
    CAboutDialog dialog;
    // The labels exist while the box is open, so their texts are gathered there and compared
    // afterwards. The order in which Qt finds them does not matter.
    QStringList texts;
    ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
        EXPECT_EQ(q.templateId, static_cast<UINT>(IDD_ABOUT));
        EXPECT_EQ(q.caption, "About Pixmora");
        for (const QLabel* label : FindDialogForm(q.hDlg)->findChildren<QLabel*>())
            texts << label->text();
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(texts.contains("Pixmora Version 1.0"));
    EXPECT_TRUE(texts.contains("Simple MFC application which demonstrates\nuse of CDib and derived classes"));
}

} // namespace
