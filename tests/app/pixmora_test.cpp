// The viewer in-process on Qt's offscreen platform, through its own application, document and view:
// start-up and menus, opening and its failures, Info, the conversions, the clipboard, saving, the
// printed page's rectangle, and the palette messages.
#include "app/main_frame.h"
#include "app/palette_realize.h"
#include "app/pixmora_app.h"
#include "app/pixmora_doc.h"
#include "app/pixmora_view.h"
#include "dib/dib_clipboard.h"
#include "dib/packed_dib.h"
#include "dib/section_dib.h"
#include "platform/afx/cmd_ui.h"
#include "platform/afx/control_bars.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/recent_file_list.h"
#include "platform/afx/standard_ids.h"
#include "platform/qt/qt_bar_peer.h"
#include "platform/qt/qt_frame_peer.h"
#include "platform/qt/window_system.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/dialog.h"
#include "platform/win32/gdi_device.h"
#include "platform/win32/window_dc.h"
#include "platform/win32/window_driver.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/app_run.h"
#include "support/bmp_builder.h"
#include "support/modal_answers.h"
#include "support/process_limits.h"
#include "support/scratch_folder.h"
#include "support/test_palette.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// when the caller opens it. Binary mode keeps them unchanged.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Makes the window system for each test but leaves the start of the application to the test, which
// may first choose the display kind, write files for the command line, or later quit and start
// again.
class PixmoraTest : public testing::Test {
protected:
    void SetUp() override { m_system = std::make_unique<WindowSystem>(); }
    // The application ends before the window system that its windows live in. The display kind is
    // shared by the process, so it goes back to true colour for the next test.
    void TearDown() override {
        Quit();
        m_system.reset();
        pixmora::SetDisplayKind(pixmora::DisplayKind::TrueColor);
    }

    // Puts the program name in front, so args holds what a user would type after it. Returns FALSE
    // when start-up ends the program. For a second start, call Quit first so that the old
    // application ends properly.
    BOOL Start(std::vector<std::string> args = {}) {
        m_app = std::make_unique<CPixmoraApp>();
        args.insert(args.begin(), "pixmora");
        return m_run.Start(*m_app, std::move(args));
    }
    // May be called twice: a test that restarts calls it, and TearDown calls it again. Without an
    // application it just lets pending events run.
    void Quit() {
        if (m_app != nullptr) {
            AppRun::End(*m_app);
            m_app.reset();
        }
        Settle();
    }
    static void Settle() { AppRun::Settle(); }
    // The cast is unchecked, so this and the helpers built on it need a Start that succeeded.
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(m_app->m_pMainWnd); }
    void Command(UINT nID) { Frame()->SendMessage(WM_COMMAND, nID, 0); }
    // Asks the update handlers as a menu would, by sending a probe along the frame's command
    // route. The TRUE also turns off a command that has no handler, so both reasons for a grey
    // item give FALSE.
    BOOL Enabled(UINT nID) {
        CProbeCmdUI probe;
        probe.m_nID = nID;
        probe.DoUpdate(Frame(), TRUE);
        return probe.m_bEnabled;
    }
    std::vector<std::string> MenuTitles() {
        // The menu bar changes with the active document window, so pending events run before it is
        // read.
        Settle();
        std::vector<std::string> titles;
        for (QAction* action : QtFrameOf(Frame())->MainWindow()->menuBar()->actions())
            titles.push_back(action->text().toStdString());
        return titles;
    }
    // The title is compared with its ampersand, as in "&File". Gives null when the present menu
    // bar has no such popup.
    QMenu* Popup(const char* title) {
        for (QAction* action : QtFrameOf(Frame())->MainWindow()->menuBar()->actions())
            if (action->text() == title)
                return action->menu();
        return nullptr;
    }
    // Opens the popup as a user would, which runs its update handlers.
    QAction* Item(const char* popup, UINT nID) {
        QMenu* menu = Popup(popup);
        if (menu == nullptr)
            return nullptr;
        // A hidden menu may hold old states. The signal brings the items up to date before one is
        // returned.
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->property("pixmoraCommand").toUInt() == nID)
                return action;
        return nullptr;
    }
    QtBar* ToolBar() { return QtBarOf(Frame()->GetControlBar(AFX_IDW_TOOLBAR)); }
    // The lists of ids and actions run in parallel, so the index found in one is used in the
    // other. Gives null for a command without a button.
    QAction* Button(UINT nID) {
        QtBar* bar = ToolBar();
        for (size_t i = 0; i < bar->ids.size(); ++i)
            if (bar->ids[i] == nID)
                return bar->actions[i];
        return nullptr;
    }
    CString Pane() {
        return static_cast<CStatusBar*>(Frame()->GetControlBar(AFX_IDW_STATUS_BAR))->GetPaneText(0);
    }
    // The events go to the native window, which is null until the frame has been shown. Call
    // ShowWindow on the frame first.
    void PressKey(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(QtFrameOf(Frame())->MainWindow()->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(QtFrameOf(Frame())->MainWindow()->windowHandle(), &release);
    }
    int ChildWindows() {
        // A closed document window may still wait for its deferred deletion, so the events run
        // before counting.
        Settle();
        return static_cast<int>(QtFrameOf(Frame())->MdiArea()->subWindowList().size());
    }
    std::string Bitmap(const char* name, const BmpBuilder& bmp) {
        std::string path = m_folder.Path(name);
        WriteBytes(path, bmp.Bytes());
        return path;
    }
    // Describes a bitmap of the given depth and size. Depths that BMP does not define are
    // accepted, which the tests of refused files use.
    static BmpBuilder Depth(WORD bitCount, LONG width = 40, LONG height = 30) {
        BmpBuilder bmp;
        bmp.bitCount = bitCount;
        bmp.width = width;
        bmp.height = height;
        return bmp;
    }
    // Gives null when the file is refused or when the offer of a converted copy is declined.
    CPixmoraDoc* Open(const std::string& path) {
        return dynamic_cast<CPixmoraDoc*>(m_app->OpenDocumentFile(path.c_str()));
    }
    static CPixmoraView* FirstView(CDocument* pDoc) {
        POSITION pos = pDoc->GetFirstViewPosition();
        return pos != nullptr ? dynamic_cast<CPixmoraView*>(pDoc->GetNextView(pos)) : nullptr;
    }
    int RecentCount() const { return m_app->m_pRecentFileList->GetCount(); }
    // The Info box's five fields, read while it is open.
    std::vector<std::string> Info() {
        // Stays empty when the command opens no box, so a comparison with five expected fields
        // then fails.
        std::vector<std::string> fields;
        ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
            for (int id : {IDC_FILE_NAME, IDC_BITS_PER_PIXEL, IDC_COLOR_TABLE_SIZE, IDC_WIDTH, IDC_HEIGHT}) {
                std::string text;
                GetDlgItemText(q.hDlg, id, text);
                fields.push_back(text);
            }
            return IDOK;
        });
        // The box is modal: the command returns after it has closed, and by then the function
        // above has filled the fields.
        Command(ID_FILE_INFO);
        return fields;
    }

    // Declared first and so removed last, when the application no longer has files in it.
    ScratchFolder m_folder;
    std::unique_ptr<WindowSystem> m_system;
    std::unique_ptr<CPixmoraApp> m_app;
    AppRun m_run;
};

TEST_F(PixmoraTest, TheMenusFollowTheDocumentWindowsAndNewShowsNothing) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&View", "&Help"}));
    EXPECT_EQ(ChildWindows(), 0);
    // The list is empty because no question is expected anywhere in this test.
    ModalAnswers answers(std::vector<int>{});
    Command(ID_FILE_NEW);
    EXPECT_EQ(ChildWindows(), 0);
    EXPECT_TRUE(answers.Asked().empty());

    // Without a document window, the document's buttons are off.
    for (UINT id : {ID_FILE_SAVE, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_FILE_INFO, ID_FILE_PRINT})
        EXPECT_FALSE(Enabled(id)) << id;
    for (UINT id : {ID_FILE_NEW, ID_FILE_OPEN, ID_APP_ABOUT})
        EXPECT_TRUE(Enabled(id)) << id;

    CPixmoraDoc* pDoc = Open(Bitmap("a.bmp", Depth(8)));
    ASSERT_NE(pDoc, nullptr);
    // The document window brings three more popups, Edit, Convert to and Window. Closing it at the
    // end of the test takes them away again.
    EXPECT_EQ(MenuTitles(),
              (std::vector<std::string>{"&File", "&Edit", "&Convert to", "&View", "&Window", "&Help"}));
    EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(Enabled(ID_EDIT_CUT));
    EXPECT_TRUE(Enabled(ID_EDIT_COPY));
    EXPECT_TRUE(Enabled(ID_FILE_INFO));
    EXPECT_TRUE(Enabled(ID_FILE_PRINT));
    // New is tried a second time with a document open. It must neither add a window nor ask
    // anything.
    Command(ID_FILE_NEW);
    EXPECT_EQ(ChildWindows(), 1);
    EXPECT_TRUE(answers.Asked().empty());

    Command(ID_FILE_CLOSE);
    EXPECT_EQ(MenuTitles(), (std::vector<std::string>{"&File", "&View", "&Help"}));
}

TEST_F(PixmoraTest, UndoAndCutStayOffEverywhereAndThePromptsReachTheMessagePane) {
    ASSERT_TRUE(Start());
    Frame()->ShowWindow(SW_SHOWNORMAL);
    // No document window: the buttons of the document's commands are off, New, Open and About on.
    m_app->OnIdle(0);
    for (UINT id : {ID_FILE_SAVE, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_FILE_INFO, ID_FILE_PRINT})
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    for (UINT id : {ID_FILE_NEW, ID_FILE_OPEN, ID_APP_ABOUT})
        EXPECT_TRUE(Button(id)->isEnabled()) << id;

    CPixmoraDoc* pDoc = Open(Bitmap("a.bmp", Depth(8)));
    ASSERT_NE(pDoc, nullptr);
    // Toolbar buttons are updated in idle time, and no message loop runs here. Without this call
    // they would still show the state from before the file was opened.
    m_app->OnIdle(0);
    EXPECT_FALSE(Item("&Edit", ID_EDIT_UNDO)->isEnabled());
    EXPECT_FALSE(Item("&Edit", ID_EDIT_CUT)->isEnabled());
    EXPECT_TRUE(Item("&Edit", ID_EDIT_COPY)->isEnabled());
    EXPECT_FALSE(Button(ID_EDIT_CUT)->isEnabled());
    EXPECT_TRUE(Button(ID_FILE_INFO)->isEnabled());
    // The four keys of Undo and Cut change nothing and ask nothing.
    ModalAnswers answers(std::vector<int>{});
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    PressKey(Qt::Key_Backspace, Qt::AltModifier);
    PressKey(Qt::Key_X, Qt::ControlModifier);
    PressKey(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(answers.Asked().empty());
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_EQ(ChildWindows(), 1);

    emit Popup("&File")->hovered(Item("&File", ID_FILE_INFO));
    EXPECT_EQ(Pane(), "Info about current bitmap");
    // This command has no prompt. The pane must become empty and not keep the prompt of the item
    // pointed at before.
    emit Popup("&Convert to")->hovered(Item("&Convert to", ID_CONVERT_4BPP));
    EXPECT_EQ(Pane(), "");
    // Closing the menu ends the prompts and brings back the idle text.
    emit Popup("&Convert to")->aboutToHide();
    EXPECT_EQ(Pane(), "Ready");
    // The button's own widget gets the enter and leave events, as it would from a passing mouse.
    // The prompt must match the one shown for the menu item.
    QWidget* info = ToolBar()->toolBar->widgetForAction(Button(ID_FILE_INFO));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(info, &enter);
    EXPECT_EQ(Pane(), "Info about current bitmap");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(info, &leave);
    EXPECT_EQ(Pane(), "Ready");
}

// Kept in one place because a file opened by hand and a file named on the command line must be
// refused in the same words.
constexpr const char* kTwoBitsMessage =
    "Can not display a bitmap of 2 bits per pixel: only 1, 4, 8, 16, 24 and 32 bits per pixel are supported";
// The reader's text, then the offer of a converted copy, for what the decoder reads.
std::string WithCopyOffer(const std::string& refusal) {
    return refusal + "\n\nPixmora can open a converted copy of this file; the file itself stays as it is. "
                     "Open the copy?";
}

TEST_F(PixmoraTest, AFailedOpenShowsItsMessageAndLeavesNoWindowNorRecentEntry) {
    ASSERT_TRUE(Start());
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // The text file is longer than a 14-byte file header, so it fails on its signature, while "BM
    // short" has 8 bytes and fails on its length. The offer of a copy comes with 2 and 64 bits;
    // 30000 and 0 bits and the pictures without pixels get the reason alone.
    const std::vector<Case> cases = {
        {"text.bmp", "This is a text file, not a bitmap.\n", "File is not an .BMP bitmap"},
        {"short.bmp", "BM short", "Can not read image header"},
        // What the display storage cannot hold is told with its reason, not as memory run out.
        // The decoder reads these: the copy is offered, and declined here.
        {"2bpp.bmp", Depth(2, 8, 8).Bytes(), WithCopyOffer(kTwoBitsMessage)},
        {"64bpp.bmp", Depth(64, 4, 4).Bytes(),
         WithCopyOffer(
             "Can not display a bitmap of 64 bits per pixel: only 1, 4, 8, 16, 24 and 32 bits per pixel "
             "are supported")},
        {"30000bpp.bmp", Depth(30000, 1, 1).Bytes(),
         "Can not display a bitmap of 30000 bits per pixel: only 1, 4, 8, 16, 24 and 32 bits per pixel are "
         "supported"},
        {"0bpp.bmp", Depth(0, 4, 4).Bytes(),
         "Can not display a bitmap of 0 bits per pixel: only 1, 4, 8, 16, 24 and 32 bits per pixel are "
         "supported"},
        {"no-rows.bmp", Depth(24, 5, 0).Bytes(),
         "Can not display a bitmap of 5 x 0 pixels: it has no pixels"},
        {"no-columns.bmp", Depth(24, 0, 5).Bytes(),
         "Can not display a bitmap of 0 x 5 pixels: it has no pixels"},
        {"no-columns-1bpp.bmp", Depth(1, 0, 3).Bytes(),
         "Can not display a bitmap of 0 x 3 pixels: it has no pixels"},
        {"no-rows-no-columns.bmp", Depth(8, 0, 0).Bytes(),
         "Can not display a bitmap of 0 x 0 pixels: it has no pixels"},
    };
    for (const Case& c : cases) {
        const std::string path = m_folder.Path(c.name);
        WriteBytes(path, c.bytes);
        // One answer for either kind of question: it closes a plain message and declines the offer
        // of a copy.
        ModalAnswers answers(std::vector<int>{IDNO});
        EXPECT_EQ(Open(path), nullptr) << c.name;
        // Exactly one question per file, so a refusal is not told twice. Fatal, since the next
        // lines read the first entry.
        ASSERT_EQ(answers.Asked().size(), 1u) << c.name;
        EXPECT_EQ(answers.Asked()[0].text, c.message);
        EXPECT_EQ(answers.Asked()[0].caption, "Pixmora");
        EXPECT_EQ(ChildWindows(), 0);
        // The files are tried in one run of the program, so a trace left by an earlier refusal
        // would show here too.
        EXPECT_EQ(RecentCount(), 0);
    }
}

// Every file of the public conformance corpus, through the real document and view: each either
// opens and draws, or fails with a message; none ends the program.
TEST_F(PixmoraTest, EveryCorpusFileOpensAndDrawsOrIsRefusedWithAMessage) {
    const std::string suite = PIXMORA_BMPSUITE_DIR;
    if (suite.empty())
        GTEST_SKIP() << "no conformance corpus";
    ASSERT_TRUE(Start());
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(suite))
        if (entry.path().extension() == ".bmp")
            files.push_back(entry.path().string());
    // The order in which a folder is listed is not defined. Sorting makes each run open the files
    // in the same order.
    std::sort(files.begin(), files.end());
    // Guards against a folder that exists but holds few bitmaps, where the loop would pass without
    // testing much.
    ASSERT_GT(files.size(), 50u);
    int opened = 0;
    int copies = 0;
    for (const std::string& file : files) {
        // Every converted copy offered is taken.
        ModalAnswers answers([](const pixmora::ModalQuestion& q) {
            return (q.style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
        });
        CPixmoraDoc* pDoc = Open(file);
        // The first question tells the two cases apart: a yes or no question is the offer of a
        // copy, and another kind is a plain message or warning.
        const bool offered = !answers.Asked().empty() && (answers.Asked()[0].style & MB_TYPEMASK) == MB_YESNO;
        if (pDoc == nullptr) {
            EXPECT_FALSE(answers.Asked().empty()) << file << " failed without a message";
            // The offer was accepted, so a copy that was offered has to open.
            EXPECT_FALSE(offered) << file << ": a copy was offered but did not open";
            EXPECT_EQ(ChildWindows(), 0) << file;
            continue;
        }
        ++opened;
        copies += offered ? 1 : 0;
        // Holds both ways: a copy remembers the file it came from, and a file opened directly has
        // no such name.
        EXPECT_EQ(offered, !pDoc->GetConvertedFrom().IsEmpty()) << file;
        QWidget* view = m_system->Widget(FirstView(pDoc)->m_hWnd);
        ASSERT_NE(view, nullptr) << file;
        // A small size keeps the drawing short over the many files.
        view->resize(64, 48);
        // Taking a picture of the widget makes it paint, which draws the document without waiting
        // for the screen.
        EXPECT_FALSE(view->grab().isNull()) << file;
        // Closes without the question about saving, so that the next file starts with no window
        // open.
        pDoc->OnCloseDocument();
        Settle();
    }
    EXPECT_GT(opened, 20) << "most of the corpus is bitmaps the viewer shows";
    EXPECT_GT(copies, 20) << "the variants of other programs open as converted copies";
}

// Windows made while others show (a second document, New Window) come up as large as the first,
// not squeezed to their title bars.
TEST_F(PixmoraTest, DocumentWindowsCascadeAtADefaultSizeFromTheClientArea) {
    ASSERT_TRUE(Start());
    Frame()->ShowWindow(SW_SHOWNORMAL);
    ASSERT_NE(Open(Bitmap("first.bmp", Depth(24))), nullptr);
    Settle();
    // A second window on the first document. With the second file there are three windows in all,
    // made in two different ways.
    Command(ID_WINDOW_NEW);
    ASSERT_NE(Open(Bitmap("second.bmp", Depth(8))), nullptr);
    Settle();
    // Creation order lets index i stand for the window opened as number i. The default order of
    // the list is not meant for that.
    const QList<QMdiSubWindow*> windows =
        QtFrameOf(Frame())->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 3);
    const QSize client = QtFrameOf(Frame())->MdiArea()->viewport()->size();
    // The step is measured and not assumed. The later checks need the same step throughout and the
    // first window at the corner.
    const QPoint step = windows[1]->pos() - windows[0]->pos();
    EXPECT_GT(step.x(), 0);
    EXPECT_EQ(step.x(), step.y());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // Three quarters of the client area in whole numbers: 800 by 600 would give 600 by 450.
        EXPECT_EQ(windows[i]->size(), QSize(client.width() * 3 / 4, client.height() * 3 / 4));
        // With a step of 20 the windows would stand at 0, 20 and 40 on both axes.
        EXPECT_EQ(windows[i]->pos(), step * static_cast<int>(i));
    }
}

TEST_F(PixmoraTest, HomeEndAndTheirCtrlFormsScrollTheView) {
    ASSERT_TRUE(Start());
    Frame()->ShowWindow(SW_SHOWNORMAL);
    // Made larger than the window in both directions, as a picture that fits would leave nothing
    // to scroll.
    CPixmoraDoc* pDoc = Open(Bitmap("large.bmp", Depth(24, 3000, 2000)));
    ASSERT_NE(pDoc, nullptr);
    Settle();
    CPixmoraView* pView = FirstView(pDoc);
    auto* widget = qobject_cast<QAbstractScrollArea*>(m_system->Widget(pView->m_hWnd));
    ASSERT_NE(widget, nullptr);
    // Sends the key to the view's own widget, so the result does not depend on which widget has
    // the focus.
    const auto press = [widget](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(widget, &event);
    };
    const auto position = [pView] { return pView->GetScrollPosition(); };
    // Starts away from every edge, so that movement along either axis can be seen. End and Home
    // alone must leave x at 100.
    pView->ScrollToPosition(POINT{100, 100});
    press(Qt::Key_End, Qt::NoModifier);
    const POINT end = position();
    EXPECT_EQ(end.x, 100);
    EXPECT_GT(end.y, 100);
    press(Qt::Key_Home, Qt::NoModifier);
    EXPECT_EQ(position().x, 100);
    EXPECT_EQ(position().y, 0);
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_GT(position().x, 100);
    // Ctrl+End must reach the same lowest position as End did, and go to the right edge as well.
    EXPECT_EQ(position().y, end.y);
    // The bottom-right corner shows: the position is the picture's size less the window's.
    EXPECT_EQ(position().x + widget->viewport()->width(), 3000);
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(position().x, 0);
    EXPECT_EQ(position().y, 0);
}

TEST_F(PixmoraTest, AShortFileWarnsAndThenShowsThePicture) {
    ASSERT_TRUE(Start());
    BmpBuilder bmp = Depth(24);
    // Only the tail is cut: a row has 40 * 3 = 120 bytes, so the missing 100 are less than one
    // row, and the headers stay whole.
    bmp.cutTo = bmp.Bytes().size() - 100;
    ModalAnswers answers(std::vector<int>{IDOK});
    CPixmoraDoc* pDoc = Open(Bitmap("cut.bmp", bmp));
    ASSERT_NE(pDoc, nullptr);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, "Can not read complete bitmap.\nBitmap will appear truncated");
    EXPECT_EQ(ChildWindows(), 1);
    // A picture that was read incompletely counts as loaded and not as changed, so closing it
    // would not ask about saving.
    EXPECT_FALSE(pDoc->IsModified());
    // A picture of 24 bits carries its colours in its pixels and has no palette.
    EXPECT_EQ(pDoc->GetPalette(), nullptr);
}

TEST_F(PixmoraTest, InfoShowsDepthColoursAndTheFullPathAfterConversionAndSaveAs) {
    ASSERT_TRUE(Start());
    // The three pictures differ in depth, width and height, so a box that showed another
    // document's values would be noticed.
    const std::string eight = Bitmap("eight.bmp", Depth(8, 5, 4));
    const std::string one = Bitmap("one.bmp", Depth(1, 6, 3));
    const std::string true24 = Bitmap("true.bmp", Depth(24, 7, 2));
    ASSERT_NE(Open(eight), nullptr);
    // Info is about the active document, and the file just opened is the active one. That is why
    // each file is checked right after it is opened.
    EXPECT_EQ(Info(), (std::vector<std::string>{eight, "8", "256", "5", "4"}));
    CPixmoraDoc* pOne = Open(one);
    ASSERT_NE(pOne, nullptr);
    EXPECT_NE(pOne->GetPalette(), nullptr);
    EXPECT_EQ(Info(), (std::vector<std::string>{one, "1", "2", "6", "3"}));
    CPixmoraDoc* pTrue = Open(true24);
    ASSERT_NE(pTrue, nullptr);
    EXPECT_EQ(pTrue->GetPalette(), nullptr);
    EXPECT_EQ(Info(), (std::vector<std::string>{true24, "24", "0", "7", "2"}));

    Command(ID_CONVERT_32BPP);
    // The conversion changes the depth but not the path, as nothing has been written yet.
    EXPECT_EQ(Info(), (std::vector<std::string>{true24, "32", "0", "7", "2"}));

    const std::string saved = m_folder.Path("saved.bmp");
    {
        // The function plays the file dialog: it fills in the name and confirms. The block ends it
        // before Info sets up answers of its own.
        ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
            *q.pFileName = saved;
            return IDOK;
        });
        Command(ID_FILE_SAVE_AS);
    }
    // After Save As the document goes by the new path and keeps the converted depth.
    EXPECT_EQ(Info(), (std::vector<std::string>{saved, "32", "0", "7", "2"}));
}

TEST_F(PixmoraTest, InfoOfAConvertedCopyNamesTheOriginalAndShowsTheCopysValues) {
    ASSERT_TRUE(Start());
    const std::string twoBits = Bitmap("two.bmp", Depth(2, 7, 3));
    {
        // Yes accepts the converted copy. The object ends with the block, before Info sets up its
        // own answers.
        ModalAnswers answers(std::vector<int>{IDYES});
        ASSERT_NE(Open(twoBits), nullptr);
    }
    // The decoder holds two bits in four.
    EXPECT_EQ(Info(), (std::vector<std::string>{twoBits + " (converted copy)", "4", "4", "7", "3"}));
    // The window title marks the copy too, so it can be told from the file itself without opening
    // the box.
    EXPECT_EQ(QtFrameOf(Frame())->MdiArea()->activeSubWindow()->windowTitle().toStdString(),
              "two.bmp (converted)");
}

TEST_F(PixmoraTest, ConversionsFollowTheEnableTableAndLeaveAPackedDibUnmodifiedInPlace) {
    ASSERT_TRUE(Start());
    const std::vector<UINT> ids = {ID_CONVERT_1BPP,  ID_CONVERT_4BPP,  ID_CONVERT_8BPP,
                                   ID_CONVERT_16BPP, ID_CONVERT_24BPP, ID_CONVERT_32BPP};
    struct Case {
        WORD depth;
        std::vector<bool> enabled; // 1, 4, 8, 16, 24, 32
    };
    // Read across: 1 bit goes to 4 or 8, 4 bits to 8, and 8 bits nowhere. 16, 24 and 32 bits go to
    // one another but not to their own depth.
    const std::vector<Case> cases = {
        {1, {false, true, true, false, false, false}},   {4, {false, false, true, false, false, false}},
        {8, {false, false, false, false, false, false}}, {16, {false, false, false, false, true, true}},
        {24, {false, false, false, true, false, true}},  {32, {false, false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        const std::string name = "d" + std::to_string(c.depth) + ".bmp";
        // The picture is larger than the window of 400 by 300 set below, so there is room to
        // scroll to 50, 40.
        CPixmoraDoc* pDoc = Open(Bitmap(name.c_str(), Depth(c.depth, 900, 700)));
        ASSERT_NE(pDoc, nullptr);
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(Enabled(ids[i]), c.enabled[i] ? TRUE : FALSE) << c.depth << " to " << ids[i];
        // Runs the first conversion the table allows and then leaves the loop, because the picture
        // then has another depth and its row no longer applies. At 8 bits no conversion runs.
        for (size_t i = 0; i < ids.size(); ++i) {
            if (!c.enabled[i])
                continue;
            CPixmoraView* pView = FirstView(pDoc);
            QtFrameOf(Frame())->MainWindow()->resize(400, 300);
            Settle();
            pView->ScrollToPosition(POINT{50, 40});
            Command(ids[i]);
            // A conversion leaves a packed DIB, whichever class held the picture that was loaded.
            EXPECT_TRUE(pDoc->GetDib()->IsKindOf(RUNTIME_CLASS(CPackedDib)));
            EXPECT_FALSE(pDoc->IsModified());
            // The picture keeps its size, so the view must stay where the user had scrolled to.
            EXPECT_EQ(pView->GetScrollPosition().x, 50);
            EXPECT_EQ(pView->GetScrollPosition().y, 40);
            break;
        }
        Command(ID_FILE_CLOSE);
        EXPECT_EQ(ChildWindows(), 0) << "closing after a conversion alone asks nothing";
    }
}

TEST_F(PixmoraTest, PasteBetweenDocumentsAndIntoItselfMarksModifiedAndResetsTheScrollSizes) {
    ASSERT_TRUE(Start());
    // The sizes, 20 by 10 and 300 by 200, show which picture a document holds after the paste.
    CPixmoraDoc* pSmall = Open(Bitmap("small.bmp", Depth(24, 20, 10)));
    CPixmoraDoc* pLarge = Open(Bitmap("large.bmp", Depth(8, 300, 200)));
    ASSERT_NE(pSmall, nullptr);
    ASSERT_NE(pLarge, nullptr);
    // The large document's window is the active one.
    Command(ID_EDIT_COPY);
    // Copying reads the picture and must not mark the document as changed.
    EXPECT_FALSE(pLarge->IsModified());
    ASSERT_TRUE(Enabled(ID_EDIT_PASTE));

    Frame()->MDIActivate(FirstView(pSmall)->GetParentFrame());
    // The activation has to be complete before the command is sent, since the paste goes to the
    // active document.
    Settle();
    Command(ID_EDIT_PASTE);
    EXPECT_TRUE(pSmall->IsModified());
    EXPECT_EQ(pSmall->GetDib()->GetWidth(), 300);
    // A pasted picture is held as a section DIB, unlike a converted one, which stays packed.
    EXPECT_TRUE(pSmall->GetDib()->IsKindOf(RUNTIME_CLASS(CSectionDib)));
    EXPECT_EQ(FirstView(pSmall)->GetTotalSize(), CSize(300, 200));

    // Into itself: the same picture again, modified.
    Frame()->MDIActivate(FirstView(pLarge)->GetParentFrame());
    Settle();
    Command(ID_EDIT_COPY);
    Command(ID_EDIT_PASTE);
    // The picture is the same as before, but a paste counts as a change all the same, so closing
    // would ask.
    EXPECT_TRUE(pLarge->IsModified());
    EXPECT_EQ(FirstView(pLarge)->GetTotalSize(), CSize(300, 200));
}

// AddressSanitizer reserves far more address space than the limit below would leave.
#ifndef PIXMORA_UNDER_ASAN
// A paste whose new picture memory cannot hold (in a child whose address space has room for little
// more than it has) is told, and the document keeps its picture, unmodified, for the next command.
TEST_F(PixmoraTest, APasteThatRunsOutOfMemoryLeavesThePicture) {
    ASSERT_TRUE(Start());
    CPixmoraDoc* pDoc = Open(Bitmap("small.bmp", Depth(24, 20, 10)));
    ASSERT_NE(pDoc, nullptr);
    {
        // The block frees this picture before the memory limit is set, and the clipboard is left
        // as the source for the paste. 4096 * 4096 * 3 bytes are 48 times 2 to the power 20.
        CPackedDib large; // 48 MB of pixels
        large.Create(4096, 4096, 24, 0);
        ASSERT_TRUE(large.CopyToClipboard());
    }
    ASSERT_TRUE(Enabled(ID_EDIT_PASTE));
    // The block runs in a child process, so neither the limit nor the exits reach the test
    // program. The child may map 16 << 20 bytes more than it has, about a third of what the
    // picture needs. Only the soft limit is lowered, so it can be raised again before the checks
    // and the last conversion, which need memory. The exit code tells which check failed, from 1
    // for a missing message to 5 for a failed conversion, and 0 means that all held.
    EXPECT_EXIT(
        {
            ModalAnswers answers(std::vector<int>{IDOK});
            struct rlimit old = {};
            getrlimit(RLIMIT_AS, &old);
            struct rlimit tight = old;
            tight.rlim_cur = static_cast<rlim_t>(MappedBytes() + (16 << 20));
            setrlimit(RLIMIT_AS, &tight);
            Command(ID_EDIT_PASTE);
            setrlimit(RLIMIT_AS, &old);
            CDib* pDib = pDoc->GetDib();
            if (answers.Asked().size() != 1)
                std::_Exit(1); // the failure was not told
            if (pDib == nullptr || !pDib->IsValid() || pDib->GetSize() != CSize(20, 10) ||
                !pDib->IsKindOf(RUNTIME_CLASS(CSectionDib)))
                std::_Exit(2); // the picture was lost
            if (pDoc->IsModified() || FirstView(pDoc)->GetTotalSize() != CSize(20, 10))
                std::_Exit(3);
            if (!Enabled(ID_CONVERT_32BPP) || !Enabled(ID_EDIT_COPY))
                std::_Exit(4);
            Command(ID_CONVERT_32BPP);
            std::_Exit(pDoc->GetDib()->GetBitCount() == 32 ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}
#endif

// A document left without a picture offers no command, and its handlers and Save refuse to run.
TEST_F(PixmoraTest, ADocumentWithoutAPictureOffersNoCommand) {
    ASSERT_TRUE(Start());
    const std::string path = Bitmap("a.bmp", Depth(8));
    CPixmoraDoc* pDoc = Open(path);
    ASSERT_NE(pDoc, nullptr);
    // Fills the clipboard, so that Paste is refused for want of a picture in the document and not
    // for want of something to paste.
    Command(ID_EDIT_COPY);
    ASSERT_TRUE(IsClipboardDibAvailable());
    // Empties the DIB but keeps the object. GetDib therefore still returns a pointer, and the
    // handlers have to ask IsValid and not just compare with null.
    pDoc->GetDib()->Destroy();
    const UINT commands[] = {ID_CONVERT_1BPP,  ID_CONVERT_4BPP,  ID_CONVERT_8BPP,
                             ID_CONVERT_16BPP, ID_CONVERT_24BPP, ID_CONVERT_32BPP,
                             ID_FILE_INFO,     ID_EDIT_COPY,     ID_EDIT_PASTE};
    // One answer for the whole test, meant for the message from the save at the end. The commands
    // in the loop must ask nothing.
    ModalAnswers answers(std::vector<int>{IDOK});
    for (UINT nID : commands) {
        EXPECT_FALSE(Enabled(nID)) << nID;
        // Straight to the handler, past its update handler.
        pDoc->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
        EXPECT_FALSE(pDoc->GetDib()->IsValid()) << nID;
    }
    EXPECT_FALSE(pDoc->IsModified());
    // Called directly, as the document is unmodified and nothing else would start a save here.
    EXPECT_FALSE(pDoc->OnSaveDocument(path.c_str()));
    // The total over the test: the nine handlers asked nothing, and the one message is the one
    // about saving.
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, "There is no picture to save");
    EXPECT_EQ(std::filesystem::file_size(path), Depth(8).Bytes().size()) << "the file was written";
}

// Rows without columns are storage that a section holds: such a picture opens, showing nothing. A
// depth it cannot hold, named on the command line, is told with its reason and ends the program.
TEST_F(PixmoraTest, ADepthTheDisplayCannotHoldEndsAStart) {
    const std::string twoBits = Bitmap("2bpp.bmp", Depth(2, 8, 8));

    // Set up before Start, because the question comes while the command line is handled, during
    // start-up.
    ModalAnswers answers(std::vector<int>{IDNO});
    // Declining the copy leaves no document from the command line, and start-up then reports that
    // the program should end.
    EXPECT_FALSE(Start({twoBits}));
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, WithCopyOffer(kTwoBitsMessage));
}

TEST_F(PixmoraTest, SaveWritesAndTheSavePromptComesOnlyAfterAChange) {
    ASSERT_TRUE(Start());
    const std::string path = Bitmap("s.bmp", Depth(4, 9, 9));
    CPixmoraDoc* pDoc = Open(path);
    ASSERT_NE(pDoc, nullptr);
    // With the file gone, its return proves that Save wrote it although the document was
    // unmodified.
    std::filesystem::remove(path);
    Command(ID_FILE_SAVE);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(pDoc->IsModified());

    // Pasting a document's own picture back is a short way to mark it modified while the picture
    // stays the same.
    Command(ID_EDIT_COPY);
    Command(ID_EDIT_PASTE);
    ASSERT_TRUE(pDoc->IsModified());
    {
        // Yes saves and then lets the document close, so no window is left afterwards.
        ModalAnswers answers(std::vector<int>{IDYES});
        Command(ID_FILE_CLOSE);
        ASSERT_EQ(answers.Asked().size(), 1u);
        EXPECT_EQ(answers.Asked()[0].text, "Save changes to s.bmp?");
    }
    EXPECT_EQ(ChildWindows(), 0);

    // A save that fails keeps the document open, modified and on its old path, with the message shown.
    pDoc = Open(path);
    ASSERT_NE(pDoc, nullptr);
    Command(ID_EDIT_COPY);
    Command(ID_EDIT_PASTE);
    int asked = 0;
    // Two questions are expected: the file dialog, which names a folder that does not exist, and
    // then the message that the save failed. Both get OK.
    ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
        ++asked;
        if (q.kind == pixmora::ModalKind::FileSaveAs) {
            *q.pFileName = m_folder.Path("missing/folder/x.bmp");
            return IDOK;
        }
        EXPECT_EQ(q.kind, pixmora::ModalKind::MessageBox);
        return IDOK;
    });
    Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(asked, 2);
    // The failed save must not clear the modified mark or take over the new path, or the change
    // could later be lost or written to the wrong place.
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(std::string(pDoc->GetPathName()), path);
    EXPECT_EQ(ChildWindows(), 1);
}

// Passes everything on to the window system's driver and notes which windows were invalidated whole.
class InvalidationRecorder : public pixmora::WindowDriver {
public:
    // Puts itself in front of the present driver for as long as it lives. Recorders must end in
    // the reverse order of their making, as each puts back the driver it found.
    InvalidationRecorder() : m_pNext(pixmora::GetWindowDriver()) { pixmora::SetWindowDriver(this); }
    ~InvalidationRecorder() override { pixmora::SetWindowDriver(m_pNext); }
    // A copy would also put the old driver back when it ended, while the first recorder was still
    // in use.
    InvalidationRecorder(const InvalidationRecorder&) = delete;
    InvalidationRecorder& operator=(const InvalidationRecorder&) = delete;

    void WindowCreated(HWND hWnd, const CREATESTRUCT& cs) override { m_pNext->WindowCreated(hWnd, cs); }
    void WindowDestroyed(HWND hWnd) override { m_pNext->WindowDestroyed(hWnd); }
    void ShowWindow(HWND hWnd, int nCmdShow) override { m_pNext->ShowWindow(hWnd, nCmdShow); }
    void WindowTextChanged(HWND hWnd, LPCTSTR lpszText) override {
        m_pNext->WindowTextChanged(hWnd, lpszText);
    }
    // A null rectangle means the whole window. Requests for a part are passed on but not noted, so
    // ordinary partial repaints do not count.
    void InvalidateRect(HWND hWnd, const RECT* lpRect, bool bErase) override {
        if (lpRect == nullptr)
            m_whole.push_back(hWnd);
        m_pNext->InvalidateRect(hWnd, lpRect, bErase);
    }
    void UpdateWindow(HWND hWnd) override { m_pNext->UpdateWindow(hWnd); }
    void MessagesPosted() override { m_pNext->MessagesPosted(); }

    bool Invalidated(HWND hWnd) const {
        return std::find(m_whole.begin(), m_whole.end(), hWnd) != m_whole.end();
    }
    // Counts requests and not windows: a window invalidated twice counts twice.
    size_t Count() const { return m_whole.size(); }

private:
    // Borrowed, not owned: it must outlive the recorder, which hands it back at the end.
    pixmora::WindowDriver* m_pNext;
    std::vector<HWND> m_whole;
};

TEST_F(PixmoraTest, PaletteMessagesRealizeTheActiveViewInTheForegroundOnThePaletteDisplay) {
    // Set before Start, so that the application runs on a palette display from its first window
    // on.
    pixmora::SetDisplayKind(pixmora::DisplayKind::Palette);
    ASSERT_TRUE(Start());
    BmpBuilder first = Depth(8, 10, 10);
    CPixmoraDoc* pFirst = Open(Bitmap("first.bmp", first));
    ASSERT_NE(pFirst, nullptr);
    // Gives the first document a second view, for the later check that every view repaints and not
    // just one per document.
    Command(ID_WINDOW_NEW);
    CPixmoraDoc* pTrue = Open(Bitmap("true.bmp", Depth(24, 10, 10)));
    ASSERT_NE(pTrue, nullptr);
    // A view without a palette answers at once.
    EXPECT_EQ(FirstView(pTrue)->SendMessage(WM_PALETTE_REALIZE,
                                            reinterpret_cast<WPARAM>(FirstView(pTrue)->m_hWnd), 0),
              0);

    // The active view's realization brings its document's colours into the system palette.
    Frame()->MDIActivate(FirstView(pFirst)->GetParentFrame());
    // Events caused by the activation run first, so the query below finds the new active view.
    Settle();
    EXPECT_EQ(Frame()->SendMessage(WM_QUERYNEWPALETTE), TRUE);
    HDC hdc = ::GetDC(Frame()->m_hWnd);
    std::vector<PALETTEENTRY> system(256);
    // Fatal unless all 256 entries were read, as the search below goes through the whole table.
    ASSERT_EQ(GetSystemPaletteEntries(hdc, 0, 256, system.data()), 256u);
    ::ReleaseDC(Frame()->m_hWnd, hdc);
    const std::vector<RGBQUAD> colours = first.Colors();
    // The loop looks at 20 colours and the last check at index 19, so the table must have at least
    // that many.
    ASSERT_GE(colours.size(), 20u);
    for (size_t i = 0; i < 20; ++i) {
        const RGBQUAD& colour = colours[i];
        bool found = false;
        // Compares red, green and blue by name, since the two structures store them in opposite
        // orders, and leaves the flags aside.
        for (const PALETTEENTRY& entry : system)
            found = found || (entry.peRed == colour.rgbRed && entry.peGreen == colour.rgbGreen &&
                              entry.peBlue == colour.rgbBlue);
        EXPECT_TRUE(found);
    }
    // The frame's own change stops at once.
    Frame()->SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(Frame()->m_hWnd));

    // Another program takes the system palette: with three views open (two of one document, one of
    // another), the active one realizes again in the foreground and takes its colours back.
    Frame()->MDIActivate(FirstView(pTrue)->GetParentFrame());
    // The window of the true-colour document must be the active one, because the next command
    // closes whichever is active.
    Settle();
    Command(ID_FILE_CLOSE);
    CPixmoraDoc* pOther = Open(Bitmap("other.bmp", Depth(4, 10, 10)));
    ASSERT_NE(pOther, nullptr);
    Frame()->MDIActivate(FirstView(pFirst)->GetParentFrame());
    Settle();
    std::vector<CView*> views;
    for (CDocument* pDoc : {static_cast<CDocument*>(pFirst), static_cast<CDocument*>(pOther)})
        for (POSITION pos = pDoc->GetFirstViewPosition(); pos != nullptr;)
            views.push_back(pDoc->GetNextView(pos));
    ASSERT_EQ(views.size(), 3u);

    // 236 colours that differ in red, enough to fill the entries that the system does not keep for
    // itself.
    std::vector<PALETTEENTRY> entries;
    for (int i = 0; i < 236; ++i)
        entries.push_back({static_cast<BYTE>(i), 7, 99, 0});
    HPALETTE hPal = MakePalette(entries);
    // Made after the windows are open and settled, so what it notes comes from the palette change
    // that follows.
    InvalidationRecorder recorder;
    HDC hOther = CreateCompatibleDC(nullptr); // a context of no window of ours: another program's
    HPALETTE hOld = SelectPalette(hOther, hPal, FALSE);
    // A result above 0 shows that the other program really changed entries. The views answer this
    // change while the call is still running or before the table is read again.
    EXPECT_GT(RealizePalette(hOther), 0u);
    SelectPalette(hOther, hOld, TRUE);
    DeleteDC(hOther);
    DeleteObject(hPal);
    // The table is read once more to see who holds the entries after both sides have realized.
    hdc = ::GetDC(Frame()->m_hWnd);
    ASSERT_EQ(GetSystemPaletteEntries(hdc, 0, 256, system.data()), 256u);
    ::ReleaseDC(Frame()->m_hWnd, hdc);
    bool found = false;
    // One colour of the active view is taken as a sign for the rest: it can be present again if
    // the view realized after the other program did.
    for (const PALETTEENTRY& entry : system)
        found = found || (entry.peRed == colours[19].rgbRed && entry.peGreen == colours[19].rgbGreen &&
                          entry.peBlue == colours[19].rgbBlue);
    EXPECT_TRUE(found) << "the active view took its colours back in the foreground";
    // Taking them back loaded entries anew, so every view of every document repaints.
    for (CView* pView : views)
        EXPECT_TRUE(recorder.Invalidated(pView->m_hWnd));
}

// Four documents whose 256 colours each cannot all have entries of their own: once each view has
// realized its palette, the views stay still (no view realizes and repaints the others without end).
TEST_F(PixmoraTest, ViewsCompetingForThePaletteDisplaySettle) {
    pixmora::SetDisplayKind(pixmora::DisplayKind::Palette);
    ASSERT_TRUE(Start());
    // A ramp, a colour cube, a grey scale and a few strong colours: together more than the 236
    // entries that are free.
    std::vector<std::vector<RGBQUAD>> tables(4);
    // Stored in the order blue, green, red. Green wraps around in a BYTE: at i 128 the sum 256
    // becomes 0.
    for (int i = 0; i < 200; ++i)
        tables[0].push_back(
            {static_cast<BYTE>(i), static_cast<BYTE>(128 + i), static_cast<BYTE>(255 - i), 0});
    // Six steps of 51 per channel, from 0 to 255, give 216 colours. The 36 greys that follow bring
    // this table to 252.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                tables[1].push_back(
                    {static_cast<BYTE>(51 * b), static_cast<BYTE>(51 * g), static_cast<BYTE>(51 * r), 0});
    for (int i = 0; i < 36; ++i)
        tables[1].push_back(
            {static_cast<BYTE>(8 + 6 * i), static_cast<BYTE>(8 + 6 * i), static_cast<BYTE>(8 + 6 * i), 0});
    for (int i = 0; i < 252; ++i)
        tables[2].push_back({static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0});
    // Twelve colours, few enough for a 4-bit picture, so one of the four documents has a small
    // palette.
    tables[3] = {{0, 0, 0, 0},    {0, 0, 255, 0},     {0, 128, 0, 0},   {0, 128, 255, 0},
                 {128, 0, 0, 0},  {128, 0, 255, 0},   {128, 128, 0, 0}, {128, 128, 255, 0},
                 {64, 64, 64, 0}, {192, 192, 192, 0}, {0, 255, 0, 0},   {255, 255, 255, 0}};
    std::vector<QWidget*> views;
    for (size_t n = 0; n < tables.size(); ++n) {
        BmpBuilder bmp = Depth(n == 3 ? 4 : 8, 16, 16);
        // The header states the length of the shortened table, so the reader knows where the
        // pixels begin.
        bmp.clrUsed = static_cast<DWORD>(tables[n].size());
        std::string bytes = bmp.Bytes();
        // The table starts at byte 54, after the file header of 14 bytes and the info header of
        // 40, and has 4 bytes per colour. Only the colours are replaced; the pixels stay as they
        // were built.
        std::memcpy(bytes.data() + 54, tables[n].data(), 4 * tables[n].size());
        const std::string path = m_folder.Path("competing" + std::to_string(n) + ".bmp");
        WriteBytes(path, bytes);
        CPixmoraDoc* pDoc = Open(path);
        ASSERT_NE(pDoc, nullptr);
        views.push_back(m_system->Widget(FirstView(pDoc)->m_hWnd));
        ASSERT_NE(views.back(), nullptr);
        views.back()->resize(32, 32);
    }
    // Each round paints every view, as the screen does after invalidations, in an order of its own.
    int round = 0;
    // The starting view moves on by one in each round: with four views, round 1 paints them in the
    // order 1, 2, 3, 0. Settling afterwards lets the repaints that one view causes in another take
    // place.
    auto paintAll = [&] {
        for (size_t i = 0; i < views.size(); ++i)
            views[(i + static_cast<size_t>(round)) % views.size()]->grab();
        Settle();
        ++round;
    };
    // Four rounds to warm up, so each view has been the first to paint once. Repaints are allowed
    // here while the palettes find their entries.
    for (int i = 0; i < 4; ++i)
        paintAll();
    // Made after the warm-up, so it sees what happens once the palettes should be at rest.
    InvalidationRecorder recorder;
    // Four more rounds cover each starting view again. One that still took entries from the others
    // would be noted.
    for (int i = 0; i < 4; ++i)
        paintAll();
    EXPECT_EQ(recorder.Count(), 0u) << "the views kept making one another repaint";
}

TEST_F(PixmoraTest, SeveralFilesOnTheCommandLineEachOpenAndTheFirstBadOneDoesNotEndTheProgram) {
    const std::string a = Bitmap("a.bmp", Depth(8));
    const std::string b = Bitmap("b.bmp", Depth(24));
    const std::string bad = m_folder.Path("bad.bmp");
    // Longer than the 14 bytes of a file header, so it is refused for its content and not for
    // being short.
    WriteBytes(bad, "not a bitmap at all, longer than fourteen bytes");
    ModalAnswers answers(std::vector<int>{IDOK});
    // The bad file comes first, so the two good ones open only if start-up goes on after a
    // failure.
    ASSERT_TRUE(Start({bad, a, b}));
    EXPECT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(ChildWindows(), 2);
    // The newest file stands at index 0, so the last one on the command line leads the list.
    EXPECT_EQ((*m_app->m_pRecentFileList)[0], CString(b.c_str()));
}

TEST_F(PixmoraTest, NineFilesOpenedLeaveTheLastEightListedAfterARestart) {
    ASSERT_TRUE(Start());
    std::vector<std::string> paths;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "f" + std::to_string(i) + ".bmp";
        paths.push_back(Bitmap(name.c_str(), Depth(24, 4, 4)));
        ASSERT_NE(Open(paths.back()), nullptr);
    }
    // Ending the application has to store the list, and the new one has to read it back, as the
    // two share no object.
    Quit();
    ASSERT_TRUE(Start());
    // Fatal, because the loop below reads eight entries.
    ASSERT_EQ(m_app->m_pRecentFileList->GetCount(), 8);
    // The newest comes first: index 0 is f8 and index 7 is f1. The oldest, f0, has dropped out.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ((*m_app->m_pRecentFileList)[i], CString(paths[static_cast<size_t>(8 - i)].c_str()));
}

// Only a path that names a regular file for good enters the recent files: a file reached through
// a descriptor of this process (standard input redirected from it: /dev/stdin, /dev/fd/N) is
// something else in the next run, as are pipes and devices.
TEST_F(PixmoraTest, OnlyRegularFilesNamedForGoodAreListedAsRecent) {
    const std::string path = Bitmap("a.bmp", Depth(8, 4, 4));
    // Stays open during the loop, since the two names below lead to the file for as long as this
    // descriptor exists.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(Start());
    // Two names for the same descriptor. Both must open the picture, and neither may be listed.
    for (const std::string& through :
         {"/proc/self/fd/" + std::to_string(fd), "/dev/fd/" + std::to_string(fd)}) {
        SCOPED_TRACE(through);
        CPixmoraDoc* pDoc = Open(through);
        ASSERT_NE(pDoc, nullptr);
        EXPECT_EQ(RecentCount(), 0);
        // Closed before the next name is tried, so that each one opens a document of its own.
        pDoc->OnCloseDocument();
    }
    close(fd);
    // The same file by its own path is listed, which shows that the name decides and not the
    // content.
    ASSERT_NE(Open(path), nullptr);
    EXPECT_EQ(RecentCount(), 1);
}

TEST_F(PixmoraTest, TheDoubleDashEndsTheOptionsSoAFileMayBeginWithADash) {
    Bitmap("-file.bmp", Depth(8));
    ModalAnswers answers(std::vector<int>{});
    // The current folder belongs to the whole process, so it is remembered and put back.
    const std::filesystem::path before = std::filesystem::current_path();
    // The file has to be named without a folder, or its name on the command line would not begin
    // with a dash.
    std::filesystem::current_path(m_folder.Path());
    // The result is kept and checked after the folder is back, so a failed start cannot leave
    // later tests in the scratch folder.
    const BOOL started = Start({"--", "-file.bmp"});
    std::filesystem::current_path(before);
    ASSERT_TRUE(started);
    EXPECT_TRUE(answers.Asked().empty());
    EXPECT_EQ(ChildWindows(), 1);
}

TEST_F(PixmoraTest, ABadFileAloneOnTheCommandLineEndsTheProgram) {
    const std::string bad = m_folder.Path("bad.bmp");
    WriteBytes(bad, "not a bitmap at all, longer than fourteen bytes");
    ModalAnswers answers(std::vector<int>{IDOK});
    // With no other file to show, the failed open ends the start. The message must still come
    // first, so the user learns why.
    EXPECT_FALSE(Start({bad}));
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, "File is not an .BMP bitmap");
}

} // namespace
