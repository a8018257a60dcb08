// The framework on the window system, in-process on Qt's offscreen platform: command routing,
// disabled commands, menus and their switching, the Window list, toolbar and status bar.
#include "frame_program.h"

#include "platform/afx/standard_ids.h"
#include "platform/afx/wait_cursor.h"
#include "platform/qt/mdi_layout.h"
#include "platform/qt/qt_bar_peer.h"
#include "platform/qt/qt_frame_peer.h"
#include "platform/qt/window_system.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_device.h"
#include "platform/win32/key_state.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/test_palette.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

namespace {

// Drives the framework in one process with Qt events, menu actions and window messages, then
// checks the command log, the status panes, the titles and the geometry. FrameTest makes a new
// main frame for each of its tests, and its helpers find the Qt objects behind the framework's
// own. Buttons, panes and titles catch up at idle time, so tests call OnIdle by hand or run a
// short event loop before they look. The MdiLayoutTest cases need no window: they give plain sizes
// to the placement functions and compare the rectangles and points that come back.
QStringList Titles(const QList<QAction*>& actions) {
    QStringList titles;
    for (QAction* action : actions) {
        titles << action->text();
    }
    return titles;
}

// The application and the document are members, so they exist before SetUp makes the window system
// and are still there after TearDown. Views keep a plain pointer to m_doc, which must therefore
// outlive the windows. m_system is a pointer so that TearDown can choose the moment it ends.
class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        // Comes first, because the frame below needs a window system to make its window on.
        m_system = std::make_unique<WindowSystem>();
        ASSERT_TRUE(AfxWinInit(PixmoraResourceHandle(), 0, nullptr));
        // The log is shared by the whole process, so what an earlier test recorded has to go.
        CommandLog().clear();
        m_pFrame = new CTestMainFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_app.m_pMainWnd = m_pFrame;
        m_pFrame->ShowWindow(SW_SHOWNORMAL);
        m_hFrame = m_pFrame->m_hWnd;
    }
    void TearDown() override {
        // Asks the handle and not m_pFrame, since a test may have closed the frame already and the
        // object goes with its window.
        if (::IsWindow(m_hFrame)) {
            ::DestroyWindow(m_hFrame);
        }
        // Widgets given to deleteLater wait for an event loop, and none runs here. The null
        // receiver delivers the waiting deletions of every object, while the window system still
        // exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_system.reset();
    }

    QMainWindow* Main() const { return QtFrameOf(m_pFrame)->MainWindow(); }
    // The title is compared with its mnemonic, as in "&File". The lookup starts from the menu bar
    // each time, because the popups change with the active child; null means the present bar has
    // no such popup.
    QMenu* Popup(const QString& title) const {
        for (QAction* action : Main()->menuBar()->actions()) {
            if (action->text() == title) {
                return action->menu();
            }
        }
        return nullptr;
    }
    // Opens the popup as a user would, which runs its update handlers.
    QAction* Item(const QString& popup, UINT nID) const {
        QMenu* menu = Popup(popup);
        if (menu == nullptr) {
            return nullptr;
        }
        // Must come before the search: entries may be made afresh here, as the Window list is, so
        // an action from an earlier call can be out of date.
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            // An action without this property reads as 0, a number no test asks for.
            if (action->property("pixmoraCommand").toUInt() == nID) {
                return action;
            }
        }
        return nullptr;
    }
    // ids and actions run in parallel, so the index of the command number is also that of its
    // button. Null when the toolbar lacks the command.
    QAction* Button(UINT nID) const {
        QtBar* bar = QtBarOf(&m_pFrame->m_wndToolBar);
        for (std::size_t i = 0; i < bar->ids.size(); ++i) {
            if (bar->ids[i] == nID) {
                return bar->actions[i];
            }
        }
        return nullptr;
    }
    // The events go to the native window behind the main widget, not to a widget, so that they
    // take the way of a key from the platform. sendEvent returns after handling, so results can be
    // checked at once. The window handle exists because SetUp has shown the frame.
    void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(Main()->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(Main()->windowHandle(), &release);
    }
    // Pane 0 holds the messages; 1, 2 and 3 show CAP, NUM and SCRL.
    CString Pane(int nIndex) const { return m_pFrame->m_wndStatusBar.GetPaneText(nIndex); }
    CTestChild* OpenChild(const char* title) { return CTestChild::Open(m_pFrame, &m_doc, title); }
    // A child made hidden and shown by its first update, as a document template does.
    CTestChild* OpenPlaced(const char* title) {
        auto* pChild = new CTestChild;
        // Has to be set before LoadFrame, which runs OnCreate, where the view is made for this
        // document.
        pChild->m_pDoc = &m_doc;
        if (!pChild->LoadFrame(IDR_DIBTYPE, WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, m_pFrame)) {
            return nullptr;
        }
        pChild->SetWindowText(title);
        // The style above lacks WS_VISIBLE, so this call is what shows the child; it already has
        // its title by then.
        pChild->InitialUpdateFrame(nullptr, TRUE);
        return pChild;
    }
    static QMdiSubWindow* Sub(CTestChild* pChild) { return QtFrameOf(pChild)->SubWindow(); }
    // Read afresh at each call, since the viewport can change size while windows are being
    // arranged.
    QSize Client() const { return QtFrameOf(m_pFrame)->MdiArea()->viewport()->size(); }

    CTestApp m_app;
    CTestDoc m_doc;
    std::unique_ptr<WindowSystem> m_system;
    CTestMainFrame* m_pFrame = nullptr;
    HWND m_hFrame = nullptr;
};

TEST_F(FrameTest, MainFrameComesUpWithTitleMenuBarsAndReady) {
    EXPECT_EQ(Main()->windowTitle(), "Pixmora");
    EXPECT_STREQ(AfxGetAppName(), "Pixmora");
    EXPECT_EQ(Titles(Main()->menuBar()->actions()), QStringList({"&File", "&View", "&Help"}));
    EXPECT_EQ(m_pFrame->m_wndToolBar.GetBarStyle(),
              CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    EXPECT_EQ(Main()->toolBarArea(QtBarOf(&m_pFrame->m_wndToolBar)->toolBar), Qt::TopToolBarArea);
    // QMainWindow::statusBar makes an empty bar if none was set, so comparing the pointers shows
    // that the framework's own bar is installed.
    EXPECT_EQ(Main()->statusBar(), QtBarOf(&m_pFrame->m_wndStatusBar)->statusBar);
    EXPECT_TRUE(m_pFrame->m_wndToolBar.IsVisible());
    EXPECT_EQ(m_pFrame->m_wndStatusBar.GetCount(), 4);
    EXPECT_EQ(Pane(0), "Ready");
    EXPECT_FALSE(Main()->windowIcon().isNull());
    EXPECT_EQ(m_pFrame->MDIGetActive(), nullptr);
    // Mnemonics and key texts as the menu resource gives them.
    QAction* open = Item("&File", ID_FILE_OPEN);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "&Open...\tCtrl+O");
}

TEST_F(FrameTest, CommandsRouteViewDocumentChildMainApplication) {
    ASSERT_NE(OpenChild("a.bmp"), nullptr);
    // Each command is paired with the innermost level that handles it, given an open child.
    const struct {
        UINT nID;
        const char* level;
    } cases[] = {{ID_FILE_PRINT, "view"},
                 {ID_EDIT_COPY, "doc"},
                 {ID_FILE_CLOSE, "child"},
                 {ID_FILE_SAVE_AS, "main"},
                 {ID_APP_ABOUT, "app"}};
    for (const auto& c : cases) {
        CommandLog().clear();
        // The high word 0 marks a menu command, and the zero lParam says that no control sent it.
        m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c.nID), 0), 0);
        // Exactly one entry: the first level that handles a command ends its routing. Print shows
        // this best, as the main frame handles it too: the log reads "view" here and "main" once
        // the child is gone.
        EXPECT_EQ(CommandLog(), std::vector<std::string>{c.level}) << c.nID;
    }
    // Without a child window the main frame comes first.
    CommandLog().clear();
    ::DestroyWindow(m_pFrame->MDIGetActive()->m_hWnd);
    m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT, 0), 0);
    EXPECT_EQ(CommandLog(), std::vector<std::string>{"main"});
}

TEST_F(FrameTest, DisabledCommandsRunFromNoMenuAcceleratorOrButton) {
    ASSERT_NE(OpenChild("a.bmp"), nullptr);
    // Buttons take their state from the update handlers at idle time; a menu item does so when its
    // popup opens.
    m_app.OnIdle(0);
    QAction* paste = Item("&Edit", ID_EDIT_PASTE);
    ASSERT_NE(paste, nullptr);
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_FALSE(Button(ID_EDIT_PASTE)->isEnabled());
    // Even a widget that still looks enabled does not run it.
    paste->setEnabled(true);
    // The command is asked about again when it is run, so forcing the widget's state is not enough
    // to get it through.
    paste->trigger();
    Button(ID_EDIT_PASTE)->setEnabled(true);
    Button(ID_EDIT_PASTE)->trigger();
    PressKey(Qt::Key_V, Qt::ControlModifier);
    PressKey(Qt::Key_Insert, Qt::ShiftModifier);
    // Four tries, by menu, button and two accelerators, and not one reached a handler.
    EXPECT_TRUE(CommandLog().empty());

    m_doc.m_bCanPaste = TRUE;
    // Without this the button would keep its disabled state, although the document now allows
    // Paste.
    m_app.OnIdle(0);
    EXPECT_TRUE(Button(ID_EDIT_PASTE)->isEnabled());
    Button(ID_EDIT_PASTE)->trigger();
    PressKey(Qt::Key_V, Qt::ControlModifier);
    Item("&Edit", ID_EDIT_PASTE)->trigger();
    // One entry each for the button, Ctrl+V and the menu item.
    EXPECT_EQ(CommandLog(), std::vector<std::string>({"doc", "doc", "doc"}));
}

TEST_F(FrameTest, UnhandledCommandsShowDisabledAndTheirKeysDoNothing) {
    m_app.OnIdle(0);
    // No document: only the document handles Save, Paste and Info; nobody Cut.
    for (UINT nID : {ID_FILE_SAVE, ID_EDIT_CUT, ID_EDIT_PASTE, ID_FILE_INFO}) {
        // The main frame is alone here, so commands known only to a document find no handler and
        // their buttons are turned off without any update handler of their own.
        EXPECT_FALSE(Button(nID)->isEnabled()) << nID;
    }
    EXPECT_TRUE(Button(ID_APP_ABOUT)->isEnabled());
    ASSERT_NE(OpenChild("a.bmp"), nullptr);
    EXPECT_FALSE(Item("&Edit", ID_EDIT_UNDO)->isEnabled());
    EXPECT_FALSE(Item("&Edit", ID_EDIT_CUT)->isEnabled());
    EXPECT_TRUE(Item("&Edit", ID_EDIT_COPY)->isEnabled());
    EXPECT_FALSE(Item("&File", ID_FILE_MRU_FILE1)->isEnabled());
    // Keys whose commands nobody handles, pressed with a child open so that the routing runs
    // through all its levels.
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    PressKey(Qt::Key_Backspace, Qt::AltModifier);
    PressKey(Qt::Key_Delete, Qt::ShiftModifier);
    PressKey(Qt::Key_F6);
    EXPECT_TRUE(CommandLog().empty());
    // Accelerators run as commands, through the same routing.
    PressKey(Qt::Key_C, Qt::ControlModifier);
    PressKey(Qt::Key_Insert, Qt::ControlModifier);
    PressKey(Qt::Key_P, Qt::ControlModifier);
    // Ctrl+C and Ctrl+Insert both mean Copy, which the document takes; Ctrl+P means Print, which
    // the view takes.
    EXPECT_EQ(CommandLog(), std::vector<std::string>({"doc", "doc", "view"}));
}

TEST_F(FrameTest, MenuBarFollowsTheActiveChildAndComesBack) {
    QMenuBar* bar = Main()->menuBar();
    CTestChild* pFirst = OpenChild("a.bmp");
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(Titles(bar->actions()),
              QStringList({"&File", "&Edit", "&Convert to", "&View", "&Window", "&Help"}));
    // The bar's contents are exchanged, not the bar itself, so a pointer to the QMenuBar stays
    // good while children come and go.
    EXPECT_EQ(Main()->menuBar(), bar);
    EXPECT_EQ(m_pFrame->MDIGetActive(), pFirst);
    EXPECT_EQ(pFirst->GetActiveView(), pFirst->m_pView);
    EXPECT_EQ(m_pFrame->GetActiveFrame(), pFirst);
    // At least one and not exactly one, since opening a child may activate its view more than
    // once.
    EXPECT_GE(pFirst->m_pView->m_nActivations, 1);
    m_app.OnIdle(0);
    EXPECT_EQ(Main()->windowTitle(), "Pixmora - a.bmp");

    CTestChild* pSecond = OpenChild("b.bmp");
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(m_pFrame->MDIGetActive(), pSecond);
    // Does at once what the idle call above did for the first child's title.
    m_pFrame->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(Main()->windowTitle(), "Pixmora - b.bmp");
    ::DestroyWindow(pSecond->m_hWnd);
    EXPECT_EQ(m_pFrame->MDIGetActive(), pFirst);
    // Closing one of two children keeps the six popups of a child; the main frame's own three
    // return after the last child has closed.
    EXPECT_EQ(Titles(bar->actions()).size(), 6);
    pFirst->SendMessage(WM_CLOSE);
    EXPECT_EQ(m_pFrame->MDIGetActive(), nullptr);
    EXPECT_EQ(Titles(bar->actions()), QStringList({"&File", "&View", "&Help"}));
    // No idle call before this check: the title must lose the document name as the last child
    // closes.
    EXPECT_EQ(Main()->windowTitle(), "Pixmora");
}

TEST_F(FrameTest, WindowPopupListsTheChildrenWithTheActiveOneChecked) {
    CTestChild* pFirst = OpenChild("a.bmp");
    CTestChild* pSecond = OpenChild("b&c.bmp");
    ASSERT_TRUE(pFirst != nullptr && pSecond != nullptr);
    // Opens the popup, which rebuilds the list, and keeps the text and check mark of the window
    // entries. The property tells them from the popup's fixed commands; the separator carries it
    // too and is left out.
    auto list = [this] {
        QMenu* menu = Popup("&Window");
        emit menu->aboutToShow();
        std::vector<std::pair<QString, bool>> items;
        for (QAction* action : menu->actions()) {
            if (action->property("pixmoraWindowList").toBool() && !action->isSeparator()) {
                items.emplace_back(action->text(), action->isChecked());
            }
        }
        return items;
    };
    using Items = std::vector<std::pair<QString, bool>>;
    // The number is the mnemonic. The ampersand in "b&c.bmp" is doubled, or Qt would drop it and
    // underline the c.
    EXPECT_EQ(list(), Items({{"&1 a.bmp", false}, {"&2 b&&c.bmp", true}}));
    EXPECT_TRUE(Item("&Window", ID_WINDOW_CASCADE)->isEnabled());
    // Picking an entry activates that child; the list is built afresh each time.
    for (QAction* action : Popup("&Window")->actions()) {
        if (action->text() == "&1 a.bmp") {
            action->trigger();
        }
    }
    EXPECT_EQ(m_pFrame->MDIGetActive(), pFirst);
    // The entries keep the order in which the windows were opened; activation moves the check mark
    // and nothing else.
    EXPECT_EQ(list(), Items({{"&1 a.bmp", true}, {"&2 b&&c.bmp", false}}));
    m_pFrame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
    m_pFrame->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE, 0);
    ::DestroyWindow(pSecond->m_hWnd);
    EXPECT_EQ(list(), Items({{"&1 a.bmp", true}}));
}

TEST_F(FrameTest, WindowPopupListsNineWindowsThenMoreWindowsWhoseDialogTakesKeysAndDoubleClicks) {
    // 236 letters and ".bmp" make 240 characters, far more than a menu entry should show.
    const std::string longName = std::string(236, 'n') + ".bmp";
    std::vector<CTestChild*> children;
    for (int i = 1; i <= 11; ++i) {
        // The temporary string lives until the end of the full expression, so its pointer is good
        // for the whole call to OpenChild.
        children.push_back(OpenChild(i == 2 ? longName.c_str() : ("w" + std::to_string(i) + ".bmp").c_str()));
        ASSERT_NE(children.back(), nullptr);
    }
    QMenu* menu = Popup("&Window");
    emit menu->aboutToShow();
    QList<QAction*> listed;
    for (QAction* action : menu->actions()) {
        if (action->property("pixmoraWindowList").toBool() && !action->isSeparator()) {
            listed << action;
        }
    }
    // Nine windows and the More Windows entry; the tenth and eleventh windows can be reached only
    // through the dialog.
    ASSERT_EQ(listed.size(), 10);
    EXPECT_EQ(listed[0]->text(), "&1 w1.bmp");
    EXPECT_EQ(listed[8]->text(), "&9 w9.bmp");
    EXPECT_EQ(listed[9]->text(), "&More Windows...");
    EXPECT_FALSE(listed[9]->isCheckable());
    // The long name is shortened so that the menu stays narrow; its tooltip has it whole.
    EXPECT_LE(listed[1]->text().size(), 40);
    EXPECT_EQ(listed[1]->toolTip().toStdString(), longName);
    EXPECT_TRUE(menu->toolTipsVisible());
    EXPECT_LT(menu->sizeHint().width(), 500);
    for (QAction* action : listed) {
        EXPECT_TRUE(action->isEnabled());
        EXPECT_FALSE(action->isChecked()) << "the active window is the eleventh";
    }
    listed[9]->hover();
    // The cast gives the character pointer that EXPECT_STREQ needs, as Pane returns a CString.
    EXPECT_STREQ(static_cast<LPCTSTR>(Pane(0)), "Activate this window");

    // More Windows lists all eleven with the active one marked; Up and Enter, or a double click,
    // choose a window; Esc none. A modal dialog left open is closed at last, so a fault cannot hang.
    QObject guard;
    QTimer::singleShot(5000, &guard, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
    });
    // Opens the dialog, lets act work on it, and returns the marked row and the number of rows as
    // they were before act. The pair stays at -1, -1 if no dialog with a list came up.
    const auto choose = [this](const std::function<void(QDialog*, QListWidget*)>& act) {
        std::pair<int, int> markedAndCount{-1, -1};
        // Queued before the dialog opens: trigger does not return until the dialog has closed, so
        // the lambda runs inside the dialog's own event loop. For the same reason the locals it
        // refers to are still alive.
        QTimer::singleShot(0, [&markedAndCount, &act] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QListWidget* list = dialog != nullptr ? dialog->findChild<QListWidget*>() : nullptr;
            if (list != nullptr) {
                EXPECT_EQ(dialog->windowTitle(), "Select Window");
                markedAndCount = {list->currentRow(), list->count()};
                act(dialog, list);
            }
        });
        // The list is made afresh each time the popup opens.
        Item("&Window", AFX_IDM_WINDOW_MORE)->trigger();
        return markedAndCount;
    };
    const auto key = [](QWidget* widget, int nKey) {
        QKeyEvent press(QEvent::KeyPress, nKey, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
    };
    // Rows count from 0, so the eleventh window is marked as row 10. Up goes to row 9 and Enter
    // takes it, which is children[9].
    EXPECT_EQ(choose([&key](QDialog*, QListWidget* list) {
                  key(list, Qt::Key_Up);
                  key(list, Qt::Key_Return);
              }),
              std::make_pair(10, 11));
    EXPECT_EQ(m_pFrame->MDIGetActive(), children[9]);
    // The mark has moved to row 9 with the activation. Item 1 is children[1], the window with the
    // long name.
    EXPECT_EQ(choose([](QDialog*, QListWidget* list) {
                  const QPoint at = list->visualItemRect(list->item(1)).center();
                  // Qt delivers a double click as press, release, double click, release, and the
                  // same four are sent here. They go to the viewport, because an item view
                  // receives its mouse events there.
                  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                      QMouseEvent click(
                          type, QPointF(at), QPointF(list->viewport()->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                      QCoreApplication::sendEvent(list->viewport(), &click);
                  }
              }),
              std::make_pair(9, 11));
    EXPECT_EQ(m_pFrame->MDIGetActive(), children[1]);
    // Down moves the selection from row 1 to row 2, but Esc drops the choice, so the active window
    // stays children[1].
    EXPECT_EQ(choose([&key](QDialog* dialog, QListWidget* list) {
                  key(list, Qt::Key_Down);
                  key(dialog, Qt::Key_Escape);
              }),
              std::make_pair(1, 11));
    EXPECT_EQ(m_pFrame->MDIGetActive(), children[1]);
}

TEST_F(FrameTest, ToolbarHasTheResourceButtonsTooltipsAndPrompts) {
    CToolBar& toolBar = m_pFrame->m_wndToolBar;
    ASSERT_EQ(toolBar.GetCount(), 12);
    // A zero stands for a separator, which takes up an index like a button does.
    const UINT expected[] = {ID_FILE_NEW,   ID_FILE_OPEN,
                             ID_FILE_SAVE,  0,
                             ID_EDIT_CUT,   ID_EDIT_COPY,
                             ID_EDIT_PASTE, 0,
                             ID_FILE_INFO,  0,
                             ID_FILE_PRINT, ID_APP_ABOUT};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(toolBar.GetItemID(i), expected[i]) << i;
        EXPECT_EQ(QtBarOf(&toolBar)->actions[static_cast<std::size_t>(i)]->isSeparator(), expected[i] == 0)
            << i;
    }
    EXPECT_EQ(Button(ID_FILE_INFO)->toolTip(), "Info about bitmap");
    EXPECT_EQ(Button(ID_APP_ABOUT)->toolTip(), "About");
    // The glyph's light grey is the button face.
    const QImage glyph = Button(ID_FILE_NEW)->icon().pixmap(16, 15).toImage();
    // So those pixels are made transparent and the real button face shows through; the corner
    // pixel is one of them.
    EXPECT_EQ(qAlpha(glyph.pixel(0, 0)), 0);

    // The pointer is not moved in this test, so the enter and leave events are sent straight to
    // the button that the toolbar made for the action.
    QWidget* info = QtBarOf(&toolBar)->toolBar->widgetForAction(Button(ID_FILE_INFO));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(info, &enter);
    EXPECT_EQ(Pane(0), "Info about current bitmap");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(info, &leave);
    EXPECT_EQ(Pane(0), "Ready");
}

TEST_F(FrameTest, HighlightedMenuItemsPutTheirPromptInTheMessagePane) {
    ASSERT_NE(OpenChild("a.bmp"), nullptr);
    QMenu* file = Popup("&File");
    emit file->hovered(Item("&File", ID_FILE_INFO));
    EXPECT_EQ(Pane(0), "Info about current bitmap");
    QMenu* convert = Popup("&Convert to");
    emit convert->hovered(Item("&Convert to", ID_CONVERT_1BPP));
    // This command has no prompt, so the pane is emptied and does not keep the text of the item
    // highlighted before.
    EXPECT_EQ(Pane(0), "");
    // Closing the popup is what brings the idle message back.
    emit convert->aboutToHide();
    EXPECT_EQ(Pane(0), "Ready");
}

TEST_F(FrameTest, LockPanesShowTheirTextOnlyWhileTheLockIsOn) {
    m_app.OnIdle(0);
    EXPECT_EQ(Pane(1), "");
    EXPECT_EQ(Pane(2), "");
    EXPECT_EQ(Pane(3), "");
    PressKey(Qt::Key_CapsLock);
    PressKey(Qt::Key_ScrollLock);
    // The low bit of GetKeyState is the toggle state, the high bit whether the key is down.
    // PressKey has released the key, so the toggle is what counts.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    // The panes follow when the event loop goes idle.
    QEventLoop loop;
    // Gives the event loop 20 milliseconds to run out of events and do its idle work by itself,
    // without OnIdle being called by the test.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(Pane(1), "CAP");
    EXPECT_EQ(Pane(2), "");
    EXPECT_EQ(Pane(3), "SCRL");
    PressKey(Qt::Key_CapsLock);
    PressKey(Qt::Key_ScrollLock);
    PressKey(Qt::Key_NumLock);
    // Caps Lock and Scroll Lock have now been pressed twice and are off; Num Lock has been pressed
    // once and is on.
    m_app.OnIdle(0);
    EXPECT_EQ(Pane(1), "");
    EXPECT_EQ(Pane(2), "NUM");
    EXPECT_EQ(Pane(3), "");
    // The second press turns Num Lock off again, so the test ends with the three locks as it found
    // them.
    PressKey(Qt::Key_NumLock);
}

TEST_F(FrameTest, ViewMenuHidesAndShowsTheBarsInPlace) {
    QToolBar* toolBar = QtBarOf(&m_pFrame->m_wndToolBar)->toolBar;
    // Moved away from the top first: a bar that was merely added again on showing would come back
    // at the top and be noticed.
    Main()->addToolBar(Qt::LeftToolBarArea, toolBar);
    QAction* item = Item("&View", ID_VIEW_TOOLBAR);
    EXPECT_TRUE(item->isChecked());
    item->trigger();
    EXPECT_FALSE(m_pFrame->m_wndToolBar.IsVisible());
    // Looking the item up again opens the popup, which refreshes its check mark.
    EXPECT_FALSE(Item("&View", ID_VIEW_TOOLBAR)->isChecked());
    Item("&View", ID_VIEW_TOOLBAR)->trigger();
    EXPECT_TRUE(m_pFrame->m_wndToolBar.IsVisible());
    EXPECT_EQ(Main()->toolBarArea(toolBar), Qt::LeftToolBarArea);

    Item("&View", ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_FALSE(m_pFrame->m_wndStatusBar.IsVisible());
    EXPECT_FALSE(Item("&View", ID_VIEW_STATUS_BAR)->isChecked());
    // The child frame, which has no bars, leaves the commands to the main frame.
    ASSERT_NE(OpenChild("a.bmp"), nullptr);
    // With a child active the command passes the child frame first, so this shows that it gets
    // through to the frame that owns the bar.
    Item("&View", ID_VIEW_STATUS_BAR)->trigger();
    EXPECT_TRUE(m_pFrame->m_wndStatusBar.IsVisible());
    EXPECT_TRUE(Item("&View", ID_VIEW_STATUS_BAR)->isChecked());
}

TEST_F(FrameTest, ToolbarDocksAtEveryEdgeAndFloats) {
    QToolBar* toolBar = QtBarOf(&m_pFrame->m_wndToolBar)->toolBar;
    EXPECT_EQ(toolBar->allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_TRUE(toolBar->isMovable());
    EXPECT_TRUE(toolBar->isFloatable());
}

TEST_F(FrameTest, PaletteMessagesReachTheMainFrame) {
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(Main(), &activate);
    // The count starts at 0, so this also says that showing the frame in SetUp had not yet asked.
    EXPECT_EQ(m_pFrame->m_nQueries, 1);

    // Another program's realization changes the system palette: the main frame hears of it.
    const pixmora::DisplayKind before = pixmora::GetDisplayKind();
    // The display kind is shared by the process, hence the saved value. It is put back before the
    // last check, and the check in between is an EXPECT, which does not leave the test early.
    pixmora::SetDisplayKind(pixmora::DisplayKind::Palette);
    std::vector<PALETTEENTRY> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back({static_cast<BYTE>(10 + i), 20, 30, 0});
    HPALETTE hPal = MakePalette(entries);
    HDC hdc = CreateCompatibleDC(nullptr);
    HPALETTE hOld = SelectPalette(hdc, hPal, FALSE);
    EXPECT_GT(RealizePalette(hdc), 0u);
    // The palette is taken out of the device context before it is deleted, since a GDI object must
    // not be deleted while selected.
    SelectPalette(hdc, hOld, TRUE);
    DeleteDC(hdc);
    DeleteObject(hPal);
    pixmora::SetDisplayKind(before);
    // One change, with a null window: the palette was realized on a memory device context, which
    // belongs to no window.
    EXPECT_EQ(m_pFrame->m_paletteChanges, std::vector<HWND>{nullptr});
}

TEST_F(FrameTest, WaitCursorShowsTheBusyCursorUntilTheOutermostEnd) {
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    BeginWaitCursor();
    BeginWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
    // Two begins make a depth of two; the first end lowers it to one and the cursor must stay.
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    EndWaitCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A frame that refuses its creation, before its window is made or in OnCreate.
class CRefusingFrame : public CMDIFrameWnd {
public:
    // pDeleted points to a counter of the caller, which must outlive the frame; the destructor
    // adds one, so a test can see the frame go without touching it.
    explicit CRefusingFrame(bool inPreCreate, int* pDeleted)
        : m_inPreCreate(inPreCreate), m_pDeleted(pDeleted) {}
    ~CRefusingFrame() override { ++*m_pDeleted; }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        // When it refuses here the base class is not called at all, so nothing has been prepared
        // for the window yet.
        return !m_inPreCreate && CMDIFrameWnd::PreCreateWindow(cs);
    }
    // A result of -1 from WM_CREATE makes the creation fail after the window exists, so the window
    // has to be taken down again.
    afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()

private:
    bool m_inPreCreate;
    int* m_pDeleted;
};

// OnCreate is not virtual. Without this entry it would never be called, and the second case would
// get its window.
BEGIN_MESSAGE_MAP(CRefusingFrame, CMDIFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(FrameTest, AFrameRefusedOnCreationIsDeletedAndLeavesNoWidgetBehind) {
    for (bool inPreCreate : {true, false}) {
        // Taken before the attempt, as the fixture's own frame is among the top-level widgets.
        const qsizetype windows = QApplication::topLevelWidgets().size();
        int deleted = 0;
        // The pointer is not kept: when LoadFrame fails the frame deletes itself, and a second
        // delete would be wrong.
        EXPECT_FALSE((new CRefusingFrame(inPreCreate, &deleted))->LoadFrame(IDR_MAINFRAME));
        EXPECT_EQ(deleted, 1);
        // Widgets waiting for deferred deletion still count as top-level, so they have to go
        // before the numbers are compared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), windows) << inPreCreate;
    }
}

// A view whose class refuses its window once the framework's part has run.
class CRefusingView : public CTestView {
public:
    CRefusingView() : CTestView(nullptr) {}
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        // The result is ignored on purpose: the call is there for what the framework prepares in
        // it, which the refusal below must then leave without a window.
        CTestView::PreCreateWindow(cs);
        return FALSE;
    }
};

TEST_F(FrameTest, AViewRefusedBeforeItsWindowLeavesItsWidgetToNoOtherWindow) {
    CTestChild* pChild = OpenPlaced("a.bmp");
    ASSERT_NE(pChild, nullptr);
    EXPECT_FALSE((new CRefusingView)->CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, pChild->m_hWnd, 0));
    // A plain window made next under the same parent would pick up a view widget left waiting by
    // the refused one.
    const HWND hWnd =
        ::CreateWindowEx(0, &::DefWindowProc, "", WS_CHILD, 0, 0, 0, 0, pChild->m_hWnd, 0, nullptr);
    ASSERT_NE(hWnd, nullptr);
    // A view's widget is a scroll area, so a null cast means that this window got a widget of
    // another kind.
    EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(m_system->Widget(hWnd)), nullptr);
    ::DestroyWindow(hWnd);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QAbstractScrollArea*> views =
        QtFrameOf(pChild)->Client()->findChildren<QAbstractScrollArea*>();
    EXPECT_EQ(views.size(), 1); // the child's own view
}

TEST_F(FrameTest, ClosingTheMainWindowEndsTheProgram) {
    // The frame object is gone after this call, so the checks use the saved handle and the
    // application's pointer.
    m_pFrame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_FALSE(::IsWindow(m_hFrame));
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
}

TEST(MdiLayoutTest, NewChildrenStepDownTheCascadeAndWrapToTheCornerButNeverOntoAnother) {
    const QSize client(400, 300);
    // Three quarters of the client area each way: 400 gives 300 and 300 gives 225.
    const QSize size = DefaultChildSize(client);
    EXPECT_EQ(size, QSize(300, 225));
    // previous is the place last given out and taken the places in use. With a window of 300 by
    // 225 there is room for 100 across and 75 down, so steps of 20 reach (60, 60); at (80, 80) the
    // bottom edge would be at 305, below the 300 of the area.
    const struct {
        std::optional<QPoint> previous;
        std::vector<QPoint> taken;
        QPoint expected;
    } cases[] = {
        {std::nullopt, {}, QPoint(0, 0)},
        {QPoint(0, 0), {QPoint(0, 0)}, QPoint(20, 20)},
        {QPoint(40, 40), {}, QPoint(60, 60)},
        // The next step would leave the client area: back to the corner.
        {QPoint(60, 60), {}, QPoint(0, 0)},
        // The corner is taken: one step on.
        {QPoint(60, 60), {QPoint(0, 0)}, QPoint(20, 20)},
        // Every place of the cascade is taken: the next round starts a little to the right.
        {QPoint(60, 60), {QPoint(0, 0), QPoint(20, 20), QPoint(40, 40), QPoint(60, 60)}, QPoint(5, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CascadePosition(client, size, 20, c.previous, c.taken), c.expected)
            << (c.previous ? c.previous->x() : -1);
    }
}

TEST(MdiLayoutTest, CascadeGivesTheWindowsTheNewChildrensPlacesOneAfterAnother) {
    const QSize client(400, 300);
    const QSize size(300, 225);
    // The first round holds four windows, from (0, 0) to (60, 60). The fifth starts the second
    // round 5 to the right, and the sixth is one step on from there, at (25, 20).
    const struct {
        int count;
        std::vector<QPoint> places;
    } cases[] = {
        {0, {}},
        {1, {QPoint(0, 0)}},
        {3, {QPoint(0, 0), QPoint(20, 20), QPoint(40, 40)}},
        // Past the bottom right the cascade starts again at the top, a little to the right.
        {6, {QPoint(0, 0), QPoint(20, 20), QPoint(40, 40), QPoint(60, 60), QPoint(5, 0), QPoint(25, 20)}},
    };
    for (const auto& c : cases) {
        std::vector<QRect> expected;
        for (const QPoint& place : c.places) {
            expected.emplace_back(place, size);
        }
        EXPECT_EQ(CascadeWindows(client, 20, c.count), expected) << c.count;
    }
}

TEST(MdiLayoutTest, HundredsOfWindowsStayInsideTheClientAreaAndApart) {
    const QSize client(400, 300);
    // 600 windows need many rounds, so this tests how the starting points of the rounds are chosen
    // and not just the steps.
    const std::vector<QRect> rects = CascadeWindows(client, 20, 600);
    std::vector<QPoint> places;
    for (const QRect& rect : rects) {
        EXPECT_TRUE(QRect(QPoint(0, 0), client).contains(rect)) << rect.x() << "," << rect.y();
        places.push_back(rect.topLeft());
    }
    // QPoint has no order of its own. Sorting by x and then y brings equal places next to each
    // other, so that adjacent_find sees any pair of windows in the same place.
    std::sort(places.begin(), places.end(),
              [](QPoint a, QPoint b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
    EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
}

TEST(MdiLayoutTest, HorizontalTilesStackAcrossTheWholeWidth) {
    const QSize client(600, 400);
    EXPECT_EQ(TileHorizontally(client, 1), std::vector<QRect>({QRect(0, 0, 600, 400)}));
    EXPECT_EQ(TileHorizontally(client, 2),
              std::vector<QRect>({QRect(0, 0, 600, 200), QRect(0, 200, 600, 200)}));
    // 400 does not divide by three: two tiles get 133 and the last gets the 134 that remain, so no
    // strip is left at the bottom.
    EXPECT_EQ(TileHorizontally(client, 3),
              std::vector<QRect>({QRect(0, 0, 600, 133), QRect(0, 133, 600, 133), QRect(0, 266, 600, 134)}));
    // Five: two columns, the second holding the extra one.
    EXPECT_EQ(TileHorizontally(client, 5),
              std::vector<QRect>({QRect(0, 0, 300, 200), QRect(0, 200, 300, 200), QRect(300, 0, 300, 133),
                                  QRect(300, 133, 300, 133), QRect(300, 266, 300, 134)}));
    // No windows give no tiles, and no division by zero on the way.
    EXPECT_TRUE(TileHorizontally(client, 0).empty());
}

TEST(MdiLayoutTest, VerticalTilesStandSideBySideAcrossTheWholeHeight) {
    const QSize client(600, 400);
    // Side by side the same rule holds with the axes exchanged: the split is across the width and
    // each tile keeps the full height.
    EXPECT_EQ(TileVertically(client, 2),
              std::vector<QRect>({QRect(0, 0, 300, 400), QRect(300, 0, 300, 400)}));
    // Five: two rows, the lower one holding the extra one.
    EXPECT_EQ(TileVertically(client, 5),
              std::vector<QRect>({QRect(0, 0, 300, 200), QRect(300, 0, 300, 200), QRect(0, 200, 200, 200),
                                  QRect(200, 200, 200, 200), QRect(400, 200, 200, 200)}));
}

TEST(MdiLayoutTest, IconsFillRowsFromTheBottomLeftCornerUpwards) {
    const QSize icon(160, 24);
    const std::vector<QSize> icons(5, icon);
    // The lowest row starts at 400 - 24 = 376. Three icons take 480 of the 500 across and a fourth
    // would need 640, so it opens the next row at 376 - 24 = 352.
    EXPECT_EQ(IconPositions(QSize(500, 400), icons),
              std::vector<QPoint>(
                  {QPoint(0, 376), QPoint(160, 376), QPoint(320, 376), QPoint(0, 352), QPoint(160, 352)}));
    // An area narrower than an icon still takes one a row.
    EXPECT_EQ(IconPositions(QSize(100, 400), std::vector<QSize>(2, icon)),
              std::vector<QPoint>({QPoint(0, 376), QPoint(0, 352)}));
}

TEST_F(FrameTest, NewDocumentWindowsCascadeAtTheDefaultSizeAndNoneLandsOnAnother) {
    std::vector<CTestChild*> children;
    for (int i = 0; i < 12; ++i) {
        children.push_back(OpenPlaced(("w" + std::to_string(i) + ".bmp").c_str()));
        ASSERT_NE(children.back(), nullptr);
    }
    const QSize size = DefaultChildSize(Client());
    // The step depends on the style's title bar and frame, so it is measured from the first two
    // windows and only required to be equal both ways and more than 10.
    const QPoint step = Sub(children[1])->pos() - Sub(children[0])->pos();
    EXPECT_EQ(Sub(children[0])->pos(), QPoint(0, 0));
    EXPECT_GT(step.x(), 10);
    EXPECT_EQ(step.x(), step.y());
    std::vector<QPoint> places;
    for (CTestChild* pChild : children) {
        EXPECT_EQ(Sub(pChild)->size(), size);
        EXPECT_TRUE(QRect(QPoint(0, 0), Client()).contains(Sub(pChild)->geometry()));
        // places holds the windows seen so far, so a count above zero would mean that this one
        // covers an earlier one exactly.
        EXPECT_EQ(std::count(places.begin(), places.end(), Sub(pChild)->pos()), 0)
            << QtFrameOf(pChild)->SubWindow()->windowTitle().toStdString();
        places.push_back(Sub(pChild)->pos());
    }
}

TEST_F(FrameTest, TileStacksTheWindowsOneAboveAnotherAcrossTheWidth) {
    CTestChild* pFirst = OpenPlaced("a.bmp");
    CTestChild* pSecond = OpenPlaced("b.bmp");
    ASSERT_TRUE(pFirst != nullptr && pSecond != nullptr);
    // Maximised so that Tile has to restore the window before it can give it a tile.
    Sub(pSecond)->showMaximized();
    m_pFrame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ, 0);
    const QSize client = Client();
    // The active (topmost) window comes first.
    EXPECT_FALSE(Sub(pSecond)->isMaximized());
    // The halves are written so that an odd height works out: 401 would give 200 to the upper tile
    // and 201 to the lower.
    EXPECT_EQ(Sub(pSecond)->geometry(), QRect(0, 0, client.width(), client.height() / 2));
    EXPECT_EQ(Sub(pFirst)->geometry(),
              QRect(0, client.height() / 2, client.width(), client.height() - client.height() / 2));
}

// The room above the icons, which Tile lines up first.
TEST_F(FrameTest, TileInBothDirectionsLeavesTheRowOfIconsUncovered) {
    std::vector<CTestChild*> children;
    for (const char* title : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
        children.push_back(OpenPlaced(title));
        ASSERT_NE(children.back(), nullptr);
    }
    Sub(children[0])->showMinimized();
    Sub(children[1])->showMinimized();
    // An icon put elsewhere goes back into the row.
    Sub(children[1])->move(100, 50);
    const QSize client = Client();
    const int iconHeight = Sub(children[0])->height();
    // What the tiles may use: the client height less one row of icons. It is also the y of that
    // row, which stands at the bottom.
    const int room = client.height() - iconHeight;
    // d.bmp was opened last and is active, so it gets the first tile and c.bmp the second; a.bmp
    // and b.bmp are the icons.
    const struct {
        UINT nID;
        std::vector<QRect> tiles; // the active window's first
    } cases[] = {
        {ID_WINDOW_TILE_HORZ,
         {QRect(0, 0, client.width(), room / 2), QRect(0, room / 2, client.width(), room - room / 2)}},
        {ID_WINDOW_TILE_VERT,
         {QRect(0, 0, client.width() / 2, room),
          QRect(client.width() / 2, 0, client.width() - client.width() / 2, room)}},
    };
    for (const auto& c : cases) {
        m_pFrame->SendMessage(WM_COMMAND, c.nID, 0);
        EXPECT_EQ(Sub(children[0])->pos(), QPoint(0, room)) << c.nID;
        EXPECT_EQ(Sub(children[1])->pos(), QPoint(Sub(children[0])->width(), room)) << c.nID;
        EXPECT_EQ(Sub(children[3])->geometry(), c.tiles[0]) << c.nID;
        EXPECT_EQ(Sub(children[2])->geometry(), c.tiles[1]) << c.nID;
        // Pulls the icon out of its row again, so the second command too has to put it back.
        Sub(children[1])->move(100, 50);
    }
}

TEST_F(FrameTest, MinimisedIconsMoveWithTheMouseAndArrangeIconsLinesThemUp) {
    CTestChild* pFirst = OpenPlaced("a.bmp");
    CTestChild* pSecond = OpenPlaced("b.bmp");
    CTestChild* pThird = OpenPlaced("c.bmp");
    ASSERT_TRUE(pFirst != nullptr && pSecond != nullptr && pThird != nullptr);
    QMdiSubWindow* icon = Sub(pFirst);
    icon->showMinimized();
    Sub(pSecond)->showMinimized();
    // Where the area itself put the first icon; Arrange Icons must bring it back here after the
    // dragging.
    const QPoint lined = icon->pos();
    // A drag by the title or by one of the buttons (restore, maximise, close) moves the icon and
    // clicks nothing.
    const auto drag = [icon](QPoint grab, QPoint by) {
        const QPoint start = icon->mapToGlobal(grab);
        // A move with no button held comes before the press, as a real pointer must first arrive
        // over the title or button it presses.
        QMouseEvent hover(QEvent::MouseMove, QPointF(grab), QPointF(start), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(icon, &hover);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab), QPointF(start), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(icon, &press);
        for (int step = 1; step <= 4; ++step) {
            // Quarter steps: for a drag by (4, -12) the pointer passes (1, -3), (2, -6) and (3,
            // -9) on its way.
            const QPoint at = start + by * step / 4;
            QMouseEvent move(QEvent::MouseMove, QPointF(icon->mapFromGlobal(at)), QPointF(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(icon, &move);
        }
        const QPoint end = start + by;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(icon->mapFromGlobal(end)), QPointF(end),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(icon, &release);
    };
    // Starts at the middle and goes right in steps of 8, so the grab points pass over the title
    // and then the buttons. An icon 160 wide would be dragged ten times, from 80 down to 8 pixels
    // off its right edge.
    for (int fromRight = icon->width() / 2; fromRight > 4; fromRight -= 8) {
        const QPoint before = icon->pos();
        drag(QPoint(icon->width() - fromRight, icon->height() / 2), QPoint(4, -12));
        EXPECT_EQ(icon->pos(), before + QPoint(4, -12)) << fromRight;
        EXPECT_TRUE(icon->isMinimized()) << fromRight;
        EXPECT_TRUE(icon->isVisible()) << fromRight;
        // An assertion, since the loop cannot go on with an icon whose window a stray click has
        // closed.
        ASSERT_TRUE(::IsWindow(pFirst->m_hWnd));
    }
    const QPoint placed = icon->pos();
    // It stays where it was put when the area lines up its icons by itself.
    Sub(pThird)->showMinimized();
    // Minimising the third window lines up icons that were never moved, but not the one dragged by
    // hand.
    EXPECT_EQ(icon->pos(), placed);
    // Not past the area's edge.
    drag(QPoint(icon->width() / 2, icon->height() / 2), QPoint(-5000, -5000));
    // The drag aims 5000 beyond the corner each way, and the icon stops at the corner.
    EXPECT_EQ(icon->pos(), QPoint(0, 0));

    m_pFrame->SendMessage(WM_COMMAND, ID_WINDOW_ARRANGE, 0);
    EXPECT_EQ(icon->pos(), lined);
    // The icons stand in a row in the order a, b, so the second begins where the first ends.
    EXPECT_EQ(Sub(pSecond)->pos(), lined + QPoint(icon->width(), 0));
}

TEST_F(FrameTest, CascadeArrangesTheShownWindowsAsNewOnesWouldGoWithTheActiveOneOnTop) {
    CTestChild* pFirst = OpenPlaced("a.bmp");
    CTestChild* pSecond = OpenPlaced("b.bmp");
    CTestChild* pThird = OpenPlaced("c.bmp");
    CTestChild* pMinimised = OpenPlaced("d.bmp");
    ASSERT_TRUE(pFirst != nullptr && pSecond != nullptr && pThird != nullptr && pMinimised != nullptr);
    Sub(pMinimised)->showMinimized();
    const QRect minimised = Sub(pMinimised)->geometry();
    // A size and place that no cascade would give, so the check further down shows that both were
    // set anew.
    Sub(pThird)->setGeometry(70, 10, 50, 40);
    Sub(pSecond)->showMaximized();
    // Maximising b raised it above c, and this raises a above both. From the bottom the order is
    // now c, b, a, which is the order of the places below.
    m_pFrame->MDIActivate(pFirst);
    m_pFrame->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE, 0);

    const QMdiSubWindow* sub = Sub(pFirst);
    // One step is the height of a title bar and the width of a frame, enough for the title of the
    // window beneath to stay in view.
    const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) +
                     sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
    const std::vector<QRect> places =
        CascadeWindows(QtFrameOf(m_pFrame)->MdiArea()->contentsRect().size(), step, 3);
    // Bottom first as they were stacked, the active one last and on top.
    EXPECT_FALSE(Sub(pSecond)->isMaximized());
    EXPECT_EQ(Sub(pThird)->geometry(), places[0]);
    EXPECT_EQ(Sub(pSecond)->geometry(), places[1]);
    EXPECT_EQ(Sub(pFirst)->geometry(), places[2]);
    // ShownChildren gives the topmost window first.
    EXPECT_EQ(QtFrameOf(m_pFrame)->ShownChildren().constFirst(), Sub(pFirst));
    EXPECT_EQ(m_pFrame->MDIGetActive(), pFirst);
    EXPECT_TRUE(Sub(pMinimised)->isMinimized());
    EXPECT_EQ(Sub(pMinimised)->geometry(), minimised);
    // The next new window goes on from the cascade's last place.
    CTestChild* pNew = OpenPlaced("e.bmp");
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(Sub(pNew)->pos(), places[2].topLeft() + QPoint(step, step));
}

TEST_F(FrameTest, AltMinusOpensTheActiveChildsSystemMenu) {
    // A second, inactive child, so that the key has to choose between two system menus.
    OpenPlaced("a.bmp");
    CTestChild* pActive = OpenPlaced("b.bmp");
    ASSERT_NE(pActive, nullptr);
    QMenu* menu = Sub(pActive)->systemMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isVisible());
    PressKey(Qt::Key_Minus, Qt::AltModifier);
    EXPECT_TRUE(menu->isVisible());
    // An open popup takes the keyboard and mouse for itself, so it is not left open.
    menu->hide();
}

TEST_F(FrameTest, AMaximisedChildsNameStandsInBracketsAfterTheTitle) {
    CTestChild* pChild = OpenPlaced("a.bmp");
    ASSERT_NE(pChild, nullptr);
    // The child's name and brackets come into the title at idle time, hence the call after each
    // change of state.
    m_app.OnIdle(0);
    EXPECT_EQ(Main()->windowTitle(), "Pixmora - a.bmp");
    Sub(pChild)->showMaximized();
    m_app.OnIdle(0);
    EXPECT_EQ(Main()->windowTitle(), "Pixmora - [a.bmp]");
    CString text;
    m_pFrame->GetWindowText(text);
    // The framework's own window text has to agree with the title that Qt shows.
    EXPECT_EQ(text, "Pixmora - [a.bmp]");
    Sub(pChild)->showNormal();
    m_app.OnIdle(0);
    EXPECT_EQ(Main()->windowTitle(), "Pixmora - a.bmp");
}

// As in the classic MDI programs, a maximised child hands its state on: to the next window when it
// is closed, whichever way, and to a window opened while it is maximised.
TEST_F(FrameTest, AMaximisedChildHandsOnItsStateWhenClosedAndToNewWindows) {
    enum class Way { Keyboard, CloseButton, Destroy };
    const std::pair<Way, const char*> ways[] = {
        {Way::Keyboard, "Ctrl+F4"}, {Way::CloseButton, "its close button"}, {Way::Destroy, "File Close"}};
    for (const auto& [way, how] : ways) {
        SCOPED_TRACE(how);
        CTestChild* pFirst = OpenPlaced("w1.bmp");
        CTestChild* pSecond = OpenPlaced("w2.bmp");
        ASSERT_TRUE(pFirst != nullptr && pSecond != nullptr);
        Sub(pSecond)->showMaximized();
        // The handle is saved because pSecond may not be used once its window is closed.
        const HWND hSecond = pSecond->m_hWnd;
        if (way == Way::Keyboard) {
            PressKey(Qt::Key_F4, Qt::ControlModifier);
        } else if (way == Way::CloseButton) {
            Sub(pSecond)->close();
        } else {
            ::DestroyWindow(hSecond);
        }
        ASSERT_FALSE(::IsWindow(hSecond));
        BOOL bMaximized = FALSE;
        // MDIGetActive also fills in whether the active child is maximised; the state has to have
        // passed to the first window by now.
        EXPECT_EQ(m_pFrame->MDIGetActive(&bMaximized), pFirst);
        EXPECT_TRUE(bMaximized);
        EXPECT_TRUE(Sub(pFirst)->isMaximized());
        m_app.OnIdle(0);
        EXPECT_EQ(Main()->windowTitle(), "Pixmora - [w1.bmp]");

        CTestChild* pNew = OpenPlaced("w3.bmp");
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(m_pFrame->MDIGetActive(&bMaximized), pNew);
        EXPECT_TRUE(bMaximized);
        m_app.OnIdle(0);
        EXPECT_EQ(Main()->windowTitle(), "Pixmora - [w3.bmp]");
        // A restored window hands on nothing.
        Sub(pNew)->showNormal();
        ::DestroyWindow(pNew->m_hWnd);
        EXPECT_EQ(m_pFrame->MDIGetActive(&bMaximized), pFirst);
        // The new window was restored before it was destroyed, so the first window comes back at
        // its normal size.
        EXPECT_FALSE(Sub(pFirst)->isMaximized());
        ::DestroyWindow(pFirst->m_hWnd);
        // The three ways share one frame, so the closed windows' widgets must be gone before the
        // next round starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrameTest, TheChildsSystemMenuIsTheClassicOneWithItsPrompts) {
    CTestChild* pFirst = OpenPlaced("a.bmp");
    CTestChild* pSecond = OpenPlaced("b.bmp");
    ASSERT_TRUE(pFirst != nullptr && pSecond != nullptr);
    QMenu* menu = Sub(pSecond)->systemMenu();
    ASSERT_NE(menu, nullptr);
    // The empty strings are separators. They count as actions, so Close is number 6 and Next
    // number 8.
    EXPECT_EQ(Titles(menu->actions()), QStringList({"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize",
                                                    "", "&Close\tCtrl+F4", "", "Nex&t\tCtrl+F6"}));
    // In step with the actions above, with null for the separators, which have no prompt.
    const char* prompts[] = {"Restore the window to normal size",
                             "Change the window position",
                             "Change the window size",
                             "Reduce the window to an icon",
                             "Enlarge the window to full size",
                             nullptr,
                             "Close the active window and prompts to save the documents",
                             nullptr,
                             "Switch to the next document window"};
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (prompts[i] != nullptr) {
            emit menu->hovered(actions[i]);
            EXPECT_EQ(Pane(0), prompts[i]) << i;
        }
    }
    emit menu->aboutToHide();
    EXPECT_EQ(Pane(0), "Ready");
    for (QAction* action : actions) {
        // The keys stand in the texts only. They are handled elsewhere, and a Qt shortcut as well
        // would give each key two owners.
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
    // Next goes to the other window; Close closes the one whose menu it is.
    actions[8]->trigger();
    EXPECT_EQ(m_pFrame->MDIGetActive(), pFirst);
    const HWND hSecond = pSecond->m_hWnd;
    actions[6]->trigger();
    EXPECT_FALSE(::IsWindow(hSecond));
    EXPECT_EQ(m_pFrame->MDIGetActive(), pFirst);
}

TEST_F(FrameTest, CtrlF4ClosesCtrlF6GoesOnAndF10OpensTheMenuBar) {
    CTestChild* pFirst = OpenPlaced("a.bmp");
    CTestChild* pSecond = OpenPlaced("b.bmp");
    CTestChild* pThird = OpenPlaced("c.bmp");
    ASSERT_TRUE(pFirst != nullptr && pSecond != nullptr && pThird != nullptr);
    PressKey(Qt::Key_F6, Qt::ControlModifier);
    // Which of the other two comes next is left open; the check is that Shift with the same keys
    // leads back.
    EXPECT_NE(m_pFrame->MDIGetActive(), pThird);
    PressKey(Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_pFrame->MDIGetActive(), pThird);
    const HWND hThird = pThird->m_hWnd;
    PressKey(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(::IsWindow(hThird));
    // The closed window must be out of the area's list at once, without waiting for deferred
    // deletion.
    EXPECT_EQ(static_cast<int>(QtFrameOf(m_pFrame)->MdiArea()->subWindowList().size()), 2);
    // Neither key is a command of the accelerator table.
    EXPECT_TRUE(CommandLog().empty());

    QMenuBar* bar = Main()->menuBar();
    EXPECT_EQ(bar->activeAction(), nullptr);
    PressKey(Qt::Key_F10);
    ASSERT_NE(bar->activeAction(), nullptr);
    EXPECT_EQ(bar->activeAction()->text(), "&File");
    // F10 has opened the File popup too, and it is closed before the fixture takes the frame down.
    bar->activeAction()->menu()->hide();
}

TEST_F(FrameTest, AcceleratorsWorkFromAFloatingToolbarWhichHandsTheActivationBack) {
    ASSERT_NE(OpenChild("a.bmp"), nullptr);
    QToolBar* toolBar = QtBarOf(&m_pFrame->m_wndToolBar)->toolBar;
    // Floating as a dragged-off bar does: a tool window of its own, still the main window's.
    toolBar->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // setWindowFlags hides a widget, so it has to be shown again; that also makes the native
    // window the key is sent to.
    toolBar->show();
    ASSERT_TRUE(toolBar->isFloating());
    ASSERT_NE(toolBar->windowHandle(), nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    // PressKey would send to the main window; this key arrives at the toolbar's own window and
    // must still reach the command routing.
    QCoreApplication::sendEvent(toolBar->windowHandle(), &press);
    EXPECT_EQ(CommandLog(), std::vector<std::string>{"view"});

    Main()->activateWindow();
    toolBar->activateWindow();
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(toolBar, &activate);
    QEventLoop loop;
    // Handing the activation back may wait for the event loop, so it gets 20 milliseconds to run.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(QApplication::activeWindow(), Main());
}

TEST_F(FrameTest, TheFileDialogLeavesNoSettingsOfQtsOwnBehind) {
    {
        // Inside a block of its own, so that the dialog is destroyed, and has had its chance to
        // save settings, before the file is looked for.
        QFileDialog dialog(Main(), "Open", QDir::tempPath());
        // Only Qt's own dialog keeps these settings, so the platform's must not take its place.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Queued first, since exec blocks; it fires inside the dialog's loop and closes it without
        // a choice.
        QTimer::singleShot(0, &dialog, &QDialog::reject);
        dialog.exec();
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // The test needs this variable set: without it there is no folder to look in, and a path
    // cannot be made from null.
    ASSERT_NE(config, nullptr);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(config) / "QtProject.conf"));
}

} // namespace
