// Documents, templates, views and the application's documents, recent files and command line,
// in-process on Qt's offscreen platform with the size-file program of doc_program.h.
#include "doc_program.h"

#include "platform/afx/command_line_info.h"
#include "platform/afx/print_driver.h"
#include "platform/afx/profile_file.h"
#include "platform/afx/recent_file_list.h"
#include "platform/afx/standard_ids.h"
#include "platform/qt/qt_frame_peer.h"
#include "platform/qt/window_system.h"
#include "platform/win32/dialog.h"
#include "platform/win32/gdi_device.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/app_run.h"
#include "support/modal_answers.h"
#include "support/process_limits.h"
#include "support/scratch_folder.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A file that doesn't exist reads as empty text, so a search for something that must not be there
// also passes when the file was never written.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. Binary mode keeps the bytes as given, and the temporary stream
// closes at the end of the statement, so the file is complete when the next line reads it.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the size-file program once or several times within a test. The window system has to be
// there before the program starts and has to stay until it has ended; Start and Quit may alternate
// in between.
class DocTest : public testing::Test {
protected:
    void SetUp() override { m_system = std::make_unique<WindowSystem>(); }
    void TearDown() override {
        // The program's windows have to go while the window system still exists, so this order
        // can't be swapped.
        Quit();
        m_system.reset();
    }

    // Starts the program with these arguments after the program name.
    BOOL Start(std::vector<std::string> args = {}, CWinApp::ShellPrintHandler print = {}) {
        m_app = std::make_unique<CSizeApp>();
        // Set before the run starts, because a print switch is acted on during the start itself.
        m_app->SetShellPrintHandler(std::move(print));
        // The program name takes the first place, as in argv, so Start({a}) runs the program with
        // "doc_test" and a.
        args.insert(args.begin(), "doc_test");
        const BOOL bOk = m_run.Start(*m_app, std::move(args));
        if (bOk) {
            // Done for a successful start alone, since a program that ended during its start has
            // no frame to rely on. The fixed size keeps the window smaller than the 1000 by 800
            // picture of the scrolling test.
            QtFrameOf(m_app->m_pFrame)->MainWindow()->resize(400, 300);
        }
        return bOk;
    }
    // Closes the main window (as the close box would) and ends the program.
    void Quit() {
        // After a first call there is no program left and just the pending events are run, so a
        // test may quit by itself and TearDown can still call this again.
        if (m_app != nullptr) {
            AppRun::End(*m_app);
            m_app.reset();
        }
        Settle();
    }
    static void Settle() { AppRun::Settle(); }
    // What the event loop does when it runs out of work and every window is on the screen.
    void Idle() {
        // The second stage runs only if the first one asks for more time.
        if (m_app->OnIdle(0))
            m_app->OnIdle(1);
    }

    // Sent, not posted, so the command has been carried out when the next line checks its effect.
    void Command(UINT nID) { m_app->m_pFrame->SendMessage(WM_COMMAND, nID, 0); }
    // The same name gives the same path and overwrites the file, which lets a loop start each
    // round with fresh contents.
    std::string File(const char* name, const std::string& text) {
        std::string path = m_folder.Path(name);
        WriteText(path, text);
        return path;
    }
    // Gives null when the open failed, and when the document is of another class.
    CSizeDoc* Open(const std::string& path) {
        return dynamic_cast<CSizeDoc*>(m_app->OpenDocumentFile(path.c_str()));
    }
    static CSizeView* FirstView(CDocument* pDoc) {
        POSITION pos = pDoc->GetFirstViewPosition();
        return pos != nullptr ? dynamic_cast<CSizeView*>(pDoc->GetNextView(pos)) : nullptr;
    }
    // Counts the documents of the first template, which is where the program's documents are
    // expected.
    int Documents() const {
        POSITION pos = m_app->GetFirstDocTemplatePosition();
        CDocTemplate* pTemplate = m_app->GetNextDocTemplate(pos);
        int count = 0;
        // GetNextDoc moves doc on as a side effect and sets it to null after the last one; its
        // return value isn't needed for counting.
        for (POSITION doc = pTemplate->GetFirstDocPosition(); doc != nullptr; pTemplate->GetNextDoc(doc)) {
            ++count;
        }
        return count;
    }
    int ChildWindows() const {
        // Pending events are run first, so that the count reflects a close or an open that has
        // only just been asked for.
        Settle();
        return static_cast<int>(QtFrameOf(m_app->m_pFrame)->MdiArea()->subWindowList().size());
    }
    static CString Title(CWnd* pWnd) {
        CString text;
        pWnd->GetWindowText(text);
        return text;
    }
    static QAbstractScrollArea* Widget(CView* pView) {
        return qobject_cast<QAbstractScrollArea*>(WindowSystem::Instance()->Widget(pView->m_hWnd));
    }
    // Relies on the File menu being the first one in the menu bar.
    QMenu* FileMenu() const {
        return QtFrameOf(m_app->m_pFrame)->MainWindow()->menuBar()->actions().front()->menu();
    }

    // Declared first and therefore destroyed last, so the files outlive the program and the window
    // system that use them.
    ScratchFolder m_folder;
    std::unique_ptr<WindowSystem> m_system;
    std::unique_ptr<CSizeApp> m_app;
    AppRun m_run;
};

TEST_F(DocTest, OpenShowsTheDocumentSaveAndSaveAsWriteAndAFailedSaveKeepsItModified) {
    ASSERT_TRUE(Start());
    const std::string a = File("a.size", "30 20\n");
    CSizeDoc* pDoc = Open(a);
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(std::string(pDoc->GetTitle()), "a.size");
    EXPECT_EQ(std::string(pDoc->GetPathName()), a);
    EXPECT_FALSE(pDoc->IsModified());
    CSizeView* pView = FirstView(pDoc);
    ASSERT_NE(pView, nullptr);
    // One initial update for one view; a second would mean the frame was set up twice.
    EXPECT_EQ(pView->m_nInitialUpdates, 1);
    EXPECT_EQ(pView->GetTotalSize(), CSize(30, 20));
    EXPECT_EQ(ChildWindows(), 1);
    EXPECT_TRUE(QtFrameOf(m_app->m_pFrame->MDIGetActive())->SubWindow()->isVisible());
    EXPECT_EQ(std::string(Title(m_app->m_pFrame->MDIGetActive())), "a.size");
    EXPECT_EQ(std::string((*m_app->m_pRecentFileList)[0]), a);
    // Opening it again activates the open document.
    EXPECT_EQ(Open(a), pDoc);
    EXPECT_EQ(ChildWindows(), 1);

    pDoc->m_size = CSize(40, 30);
    pDoc->SetModifiedFlag();
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ReadText(a), "40 30\n");
    EXPECT_FALSE(pDoc->IsModified());

    const std::string b = m_folder.Path("b");
    std::vector<std::string> proposed;
    // Plays the user. The first Save As gets the path b and the second a path in a folder that was
    // not made, so that write fails. Other questions, such as the error message, are answered with
    // OK.
    ModalAnswers saveAs([&](const pixmora::ModalQuestion& q) {
        if (q.kind != pixmora::ModalKind::FileSaveAs) {
            return IDOK;
        }
        // pFileName carries the proposed name in and the chosen name out, so the proposal has to
        // be read before it is overwritten.
        proposed.push_back(*q.pFileName);
        *q.pFileName = proposed.size() == 1 ? b : m_folder.Path("missing/c.size");
        return IDOK;
    });
    pDoc->m_size = CSize(5, 6);
    pDoc->SetModifiedFlag();
    Command(ID_FILE_SAVE_AS);
    // The name is taken as typed: no extension appended.
    EXPECT_EQ(ReadText(b), "5 6\n");
    EXPECT_EQ(std::string(pDoc->GetTitle()), "b");
    EXPECT_EQ(std::string((*m_app->m_pRecentFileList)[0]), b);
    // The dialog starts from the document's current path, which was still a at that time.
    EXPECT_EQ(proposed.front(), a);

    pDoc->SetModifiedFlag();
    Command(ID_FILE_SAVE_AS);
    // The three questions are the two Save As dialogs and the message about the failed write.
    ASSERT_EQ(saveAs.Asked().size(), 3u);
    EXPECT_EQ(saveAs.Asked()[2].kind, pixmora::ModalKind::MessageBox);
    // The failed save must change nothing: the document keeps its modified mark and still belongs
    // to b, not to the path that could not be written.
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(std::string(pDoc->GetPathName()), b);
    EXPECT_EQ(Documents(), 1);
}

TEST_F(DocTest, ClosingAModifiedDocumentAsksAndEachAnswerDoesWhatItSays) {
    struct Case {
        int answer;
        bool staysOpen;
        std::string fileAfter;
    };
    // The file starts as "30 20" and the document is changed to 7 by 8. Just the Yes case may
    // reach the disk, and just Cancel may leave the document open.
    for (const Case& c :
         {Case{IDCANCEL, true, "30 20\n"}, Case{IDNO, false, "30 20\n"}, Case{IDYES, false, "7 8\n"}}) {
        // Names the answer in a failure message, since the checks below are the same for all three
        // cases.
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(Start());
        const std::string a = File("a.size", "30 20\n");
        CSizeDoc* pDoc = Open(a);
        ASSERT_NE(pDoc, nullptr);
        pDoc->m_size = CSize(7, 8);
        pDoc->SetModifiedFlag();
        ModalAnswers answers({c.answer});
        Command(ID_FILE_CLOSE);
        ASSERT_EQ(answers.Asked().size(), 1u);
        EXPECT_EQ(answers.Asked()[0].text, "Save changes to a.size?");
        // The low four bits of a message box style hold the set of buttons; the mask leaves out
        // the icon and other flags.
        EXPECT_EQ(answers.Asked()[0].style & 0xF, MB_YESNOCANCEL);
        EXPECT_EQ(answers.Asked()[0].caption, "Pixmora");
        EXPECT_EQ(Documents(), c.staysOpen ? 1 : 0);
        EXPECT_EQ(ChildWindows(), c.staysOpen ? 1 : 0);
        EXPECT_EQ(ReadText(a), c.fileAfter);
        Quit();
    }
}

TEST_F(DocTest, ExitAsksForEachModifiedDocumentAndCancelKeepsTheProgram) {
    ASSERT_TRUE(Start());
    CSizeDoc* pA = Open(File("a.size", "1 1\n"));
    CSizeDoc* pB = Open(File("b.size", "2 2\n"));
    ASSERT_TRUE(pA != nullptr && pB != nullptr);
    pA->SetModifiedFlag();
    pB->SetModifiedFlag();
    {
        // Kept in a block of its own so that these answers are gone before the second set below is
        // installed.
        ModalAnswers answers({IDNO, IDCANCEL});
        m_app->m_pFrame->SendMessage(WM_CLOSE);
        EXPECT_EQ(answers.Asked().size(), 2u);
        EXPECT_NE(m_app->m_pMainWnd, nullptr);
        // Cancelling at the second question also keeps the first document, although No was already
        // answered for it.
        EXPECT_EQ(Documents(), 2);
    }
    ModalAnswers answers({IDNO, IDNO});
    m_app->m_pFrame->SendMessage(WM_CLOSE);
    // Both are asked about again: the earlier No did not clear the modified mark.
    EXPECT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(m_app->m_pMainWnd, nullptr);
}

TEST_F(DocTest, AFailedOpenOrARefusedNewLeavesNoDocumentAndNoWindow) {
    ASSERT_TRUE(Start());
    // The flag is static and shared by all tests in the process, so an earlier test may have set
    // it.
    CSizeDoc::s_bShownWhileOpening = false;
    EXPECT_EQ(ChildWindows(), 0); // started without a file: File New, refused, silently
    ModalAnswers answers({IDOK});
    const std::string bad = File("bad.size", "not a size");
    EXPECT_EQ(Open(bad), nullptr);
    ASSERT_EQ(answers.Asked().size(), 1u);
    // The message names the file with its whole path, and it is the only one: the framework must
    // not add a second message of its own.
    EXPECT_EQ(answers.Asked()[0].text, "Not a size file: " + bad);
    EXPECT_EQ(Documents(), 0);
    EXPECT_EQ(ChildWindows(), 0);
    EXPECT_EQ(m_app->m_pRecentFileList->GetCount(), 0);
    // With no child window left, the frame has to show its own menu and not that of a document.
    EXPECT_EQ(QtFrameOf(m_app->m_pFrame)->ShownMenu(), static_cast<UINT>(IDR_MAINFRAME));
    // The frame may appear only after the file was read, otherwise a failed open would flash a
    // window on the screen.
    EXPECT_FALSE(CSizeDoc::s_bShownWhileOpening);
    Command(ID_FILE_NEW);
    // The count is still 1 from the failed open, so the refused File New asked nothing.
    EXPECT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(ChildWindows(), 0);

    // Switched on for this one command only, because the static would otherwise carry over into
    // later tests.
    CSizeDoc::s_bAllowNew = true;
    Command(ID_FILE_NEW);
    CSizeDoc::s_bAllowNew = false;
    EXPECT_EQ(Documents(), 1);
    // File New was refused twice before this, at the start and by the command above, and the title
    // still ends in 1: a refusal uses up no number.
    EXPECT_EQ(std::string(Title(m_app->m_pFrame->MDIGetActive())), "Bitmap1");
}

TEST_F(DocTest, NewWindowNumbersTheTitlesAndHintsReachTheOtherViews) {
    ASSERT_TRUE(Start());
    CSizeDoc* pDoc = Open(File("a.size", "30 20\n"));
    ASSERT_NE(pDoc, nullptr);
    CMDIChildWnd* pFirst = m_app->m_pFrame->MDIGetActive();
    // The first child opened is the active one from the start, and its view is told so.
    auto* pFirstView = dynamic_cast<CSizeView*>(pFirst->GetActiveView());
    ASSERT_NE(pFirstView, nullptr);
    ASSERT_FALSE(pFirstView->m_activations.empty());
    EXPECT_EQ(pFirstView->m_activations.back(), TRUE);
    Command(ID_WINDOW_NEW);
    CMDIChildWnd* pSecond = m_app->m_pFrame->MDIGetActive();
    ASSERT_NE(pSecond, pFirst);
    // The numbers appear once a document has a second window, and the first window's title has to
    // be changed too.
    EXPECT_EQ(std::string(Title(pFirst)), "a.size:1");
    EXPECT_EQ(std::string(Title(pSecond)), "a.size:2");
    auto* pView1 = dynamic_cast<CSizeView*>(pFirst->GetActiveView());
    auto* pView2 = dynamic_cast<CSizeView*>(pSecond->GetActiveView());
    ASSERT_TRUE(pView1 != nullptr && pView2 != nullptr);
    EXPECT_EQ(pView2->GetDocument(), pDoc);
    EXPECT_EQ(pView2->m_nInitialUpdates, 1);
    // Activation follows the active child.
    EXPECT_EQ(pView1->m_activations.back(), FALSE);
    EXPECT_EQ(pView2->m_activations.back(), TRUE);

    // Drops the hints that came in while the windows were opening, so that just the two calls
    // below are counted.
    pView1->m_hints.clear();
    pView2->m_hints.clear();
    pDoc->m_size = CSize(300, 200);
    pDoc->UpdateAllViews(nullptr, 1);
    // The view passed as sender is left out, so pView1 sees only the hint 1 while pView2 sees 1
    // and then 0.
    pDoc->UpdateAllViews(pView1, 0);
    EXPECT_EQ(pView1->m_hints, std::vector<LPARAM>({1}));
    EXPECT_EQ(pView2->m_hints, std::vector<LPARAM>({1, 0}));
    // pView1 received nothing but hint 1, so that is the hint which makes a view take over the
    // document's new size.
    EXPECT_EQ(pView1->GetTotalSize(), CSize(300, 200));

    // Closing one window leaves the document open under its plain name.
    pSecond->SendMessage(WM_CLOSE);
    // The title goes back to the plain name once the second window is really gone, which needs the
    // pending events to run.
    Settle();
    EXPECT_EQ(Documents(), 1);
    EXPECT_EQ(std::string(Title(pFirst)), "a.size");
}

TEST_F(DocTest, ScrollingMovesTheOriginAndARepaintDrawsOnlyItsClipBox) {
    ASSERT_TRUE(Start());
    CSizeDoc* pDoc = Open(File("big.size", "1000 800\n"));
    ASSERT_NE(pDoc, nullptr);
    m_app->m_pFrame->MDIGetActive()->ShowWindow(SW_SHOWMAXIMIZED);
    m_app->m_pFrame->ShowWindow(SW_SHOWNORMAL);
    Settle();
    CSizeView* pView = FirstView(pDoc);
    QAbstractScrollArea* widget = Widget(pView);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(widget->verticalScrollBar()->isVisible());
    const double ratio = widget->viewport()->devicePixelRatioF();
    // Qt measures widgets in logical pixels and the picture in device pixels, so the width is
    // scaled first. At a ratio of 2, a viewport 200 wide shows 400 picture pixels.
    const int clientWidth = static_cast<int>(widget->viewport()->width() * ratio);
    // The bar ends where the last column touches the right edge: a client area 380 wide would
    // leave 620 to scroll.
    EXPECT_EQ(widget->horizontalScrollBar()->maximum(), 1000 - clientWidth);

    pView->ScrollToPosition(POINT{100, 50});
    EXPECT_EQ(pView->GetScrollPosition().x, 100);
    EXPECT_EQ(pView->GetScrollPosition().y, 50);
    // Lets the repaint caused by the scrolling finish, so that it can't be mistaken for the one
    // measured next.
    Settle();
    const RECT part{10, 20, 110, 70};
    ::InvalidateRect(pView->m_hWnd, &part, TRUE);
    // Read after the invalidation and before the update, so the check proves that UpdateWindow
    // draws at once, without the event loop.
    const int draws = pView->m_nDraws;
    ::UpdateWindow(pView->m_hWnd);
    EXPECT_EQ(pView->m_nDraws, draws + 1);
    // Scrolling right and down moves the origin the other way, hence the negative values.
    EXPECT_EQ(pView->m_lastOrigin.x, -100);
    EXPECT_EQ(pView->m_lastOrigin.y, -50);
    // The clip box is in picture coordinates, which is the client rectangle plus the scroll
    // position: 10 + 100, 20 + 50, 110 + 100 and 70 + 50.
    EXPECT_EQ(pView->m_lastClip, CRect(110, 70, 210, 120));
    // The paint context names the view, a client context its window, for the palette display.
    EXPECT_EQ(pView->m_hLastPaintWindow, pView->m_hWnd);
    {
        CClientDC dc(m_app->m_pFrame);
        EXPECT_EQ(::WindowFromDC(dc.m_hDC), m_app->m_pFrame->m_hWnd);
    }

    // Keys scroll too.
    const int before = widget->verticalScrollBar()->value();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    // Sent straight to the widget, so the result doesn't depend on which window has the keyboard
    // focus.
    QCoreApplication::sendEvent(widget, &down);
    EXPECT_GT(widget->verticalScrollBar()->value(), before);
    // And so does the wheel.
    pView->ScrollToPosition(POINT{0, 0});
    const int beforeWheel = widget->verticalScrollBar()->value();
    // An angle of -120 is one notch of a common wheel turned towards the user, which scrolls down.
    // The pixel delta is left empty, as with a plain mouse.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget->viewport(), &wheel);
    EXPECT_GT(widget->verticalScrollBar()->value(), beforeWheel);
    // Shift turns it sideways by lines (not a page down, as Qt's bars would); Ctrl does nothing.
    const struct {
        Qt::KeyboardModifiers modifiers;
        QPoint angle;
        bool bMovesRight;
    } wheels[] = {
        {Qt::ShiftModifier, QPoint(0, -120), true},
        {Qt::ShiftModifier, QPoint(-120, 0), true},
        {Qt::ControlModifier, QPoint(0, -120), false},
        {Qt::ControlModifier | Qt::ShiftModifier, QPoint(0, -120), false},
    };
    for (const auto& w : wheels) {
        // Each row starts from the corner, so that the value of a bar is the distance moved.
        pView->ScrollToPosition(POINT{0, 0});
        QWheelEvent turned(QPointF(5, 5), QPointF(5, 5), QPoint(), w.angle, Qt::NoButton, w.modifiers,
                           Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(widget->viewport(), &turned);
        const QScrollBar* horizontal = widget->horizontalScrollBar();
        const int lines = QApplication::wheelScrollLines() * horizontal->singleStep();
        // Makes sure the two can be told apart: if a few lines were as far as a page, the check
        // below could not show which one was used.
        ASSERT_LT(lines, horizontal->pageStep());
        // A bar stops at its maximum, so the expected distance is capped in the same way.
        EXPECT_EQ(horizontal->value(), w.bMovesRight ? std::min(lines, horizontal->maximum()) : 0)
            << w.modifiers.toInt();
        // The vertical bar stays put in each row, including those with Shift, where the turn must
        // go to the horizontal bar instead.
        EXPECT_EQ(widget->verticalScrollBar()->value(), 0) << w.modifiers.toInt();
    }

    // A scroll by a line moves what is shown and draws only the line it uncovers (where device
    // and logical pixels are one; elsewhere the whole window is drawn again).
    pView->ScrollToPosition(POINT{0, 0});
    // Draws what the jump back to the corner left to do, so that the count below starts from a
    // settled picture.
    Settle();
    QKeyEvent lineDown(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &lineDown);
    // The scrolling started at 0, so the bar's value is the height of one line.
    const int line = widget->verticalScrollBar()->value();
    ASSERT_GT(line, 0);
    // The key has moved the bar but the drawing is still waiting, so the count is taken here and
    // Settle below has to add exactly one.
    const int drawsBefore = pView->m_nDraws;
    Settle();
    const int clientHeight = static_cast<int>(widget->viewport()->height() * ratio);
    EXPECT_EQ(pView->m_nDraws, drawsBefore + 1);
    // With a client height of 200 and a line of 10, the uncovered strip runs from 200 to 210 in
    // picture coordinates, whereas a full redraw covers 10 to 210.
    EXPECT_EQ(pView->m_lastClip, ratio == 1.0 ? CRect(0, clientHeight, clientWidth, clientHeight + line)
                                              : CRect(0, line, clientWidth, clientHeight + line));

    // A picture smaller than the window: no bars, and the origin stays.
    pDoc->m_size = CSize(50, 40);
    // Hint 1 makes the view read the new size, after which the bars and the position are worked
    // out again.
    pDoc->UpdateAllViews(nullptr, 1);
    Settle();
    EXPECT_FALSE(widget->verticalScrollBar()->isVisible());
    // The view was still one line down; a picture that fits has to bring it back to 0.
    EXPECT_EQ(pView->GetScrollPosition().y, 0);
}

// Also run with QT_SCALE_FACTOR=2: one picture pixel is one device pixel.
TEST_F(DocTest, PicturePixelsAreDevicePixelsAndTheRestIsErased) {
    ASSERT_TRUE(Start());
    CSizeDoc* pDoc = Open(File("small.size", "50 40\n"));
    ASSERT_NE(pDoc, nullptr);
    m_app->m_pFrame->MDIGetActive()->ShowWindow(SW_SHOWMAXIMIZED);
    m_app->m_pFrame->ShowWindow(SW_SHOWNORMAL);
    Settle();
    QWidget* viewport = Widget(FirstView(pDoc))->viewport();
    // The factor is compared only if the variable is set, so the test also runs unscaled.
    if (const char* scale = std::getenv("QT_SCALE_FACTOR")) {
        EXPECT_EQ(viewport->devicePixelRatioF(), std::atof(scale));
    }
    const QImage image = viewport->grab().toImage();
    // The points probed below lie just outside the picture, so the image has to reach beyond it.
    ASSERT_GT(image.width(), 60);
    ASSERT_GT(image.height(), 50);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    // The picture covers columns 0 to 49 and rows 0 to 39, so this is its last red pixel. The next
    // two checks look one step to the right and one step below, where the background begins.
    EXPECT_EQ(image.pixel(49, 39), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(50, 39), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(49, 40), qRgb(255, 255, 255));
}

// AddressSanitizer reserves far more address space than the limit below would leave.
#ifndef PIXMORA_UNDER_ASAN
// A paint whose surface cannot be had (in a child whose address space has room for little more than
// it has) leaves the program running, says "Out of memory." once for any number of such paints, and
// the next paint with memory shows the picture again.
TEST_F(DocTest, APaintWithoutMemoryIsToldOnceAndTheProgramGoesOn) {
    ASSERT_TRUE(Start());
    CSizeDoc* pDoc = Open(File("small.size", "50 40\n"));
    ASSERT_NE(pDoc, nullptr);
    // At four bytes a pixel, a surface of 1600 by 1200 takes about 7.7 million bytes, far more
    // than the 1 << 20 that the limit below leaves.
    QtFrameOf(m_app->m_pFrame)->MainWindow()->resize(1600, 1200);
    m_app->m_pFrame->MDIGetActive()->ShowWindow(SW_SHOWMAXIMIZED);
    Settle();
    QWidget* viewport = Widget(FirstView(pDoc))->viewport();
    // The statement runs in a child process, so neither the tight limit nor the exit touches the
    // other tests. Exit code 1 means the message was missing, different or repeated, and 2 means
    // the picture did not come back.
    EXPECT_EXIT(
        {
            ModalAnswers answers(std::vector<int>{IDOK});
            // The surface of the last paint is let go a moment later.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            Settle();
            struct rlimit old = {};
            getrlimit(RLIMIT_AS, &old);
            struct rlimit tight = old;
            tight.rlim_cur = static_cast<rlim_t>(MappedBytes() + (1 << 20));
            setrlimit(RLIMIT_AS, &tight);
            viewport->repaint();
            Settle();
            viewport->repaint();
            Settle();
            setrlimit(RLIMIT_AS, &old);
            if (answers.Asked().size() != 1 || answers.Asked()[0].text != "Out of memory.")
                std::_Exit(1);
            const QImage image = viewport->grab().toImage();
            std::_Exit(image.pixel(0, 0) == qRgb(255, 0, 0) ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}
#endif

TEST_F(DocTest, RecentFilesAreKeptAcrossARestartShownInTheMenuAndAMissingOneIsRemoved) {
    ASSERT_TRUE(Start());
    const std::string a = File("a.size", "1 1\n");
    // The & is there for the menu, where a single one would mark a shortcut letter instead of
    // being shown.
    const std::string b = File("b&c.size", "2 2\n");
    ASSERT_NE(Open(a), nullptr);
    ASSERT_NE(Open(b), nullptr);
    const std::string profile = pixmora::DefaultProfilePath("Pixmora");
    // Written when the program is next idle, not while a file opens.
    EXPECT_EQ(ReadText(profile).find("File1="), std::string::npos);
    Idle();
    // The newest file is written as File1, so b, which was opened last, comes before a.
    EXPECT_NE(ReadText(profile).find("File1=" + b), std::string::npos);
    // Exit writes the list once more.
    std::remove(profile.c_str());
    Quit();
    EXPECT_NE(ReadText(profile).find("File2=" + a), std::string::npos);

    ASSERT_TRUE(Start());
    ASSERT_EQ(m_app->m_pRecentFileList->GetCount(), 2);
    EXPECT_EQ(std::string((*m_app->m_pRecentFileList)[0]), b);
    EXPECT_EQ(std::string((*m_app->m_pRecentFileList)[1]), a);
    QMenu* menu = FileMenu();
    // Emitted by hand because the entries are filled in when the menu is about to open, and the
    // test never opens it.
    emit menu->aboutToShow();
    QStringList entries;
    QStringList tips;
    QAction* placeholder = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->property("pixmoraRecentFile").toBool()) {
            entries << action->text();
            tips << action->toolTip();
            EXPECT_TRUE(action->isEnabled());
        } else if (action->property("pixmoraCommand").toUInt() == ID_FILE_MRU_FILE1) {
            // The menu's own item for the first recent file, told apart from the generated entries
            // by its command number and the absence of the recent-file property.
            placeholder = action;
        }
    }
    // Shortened as the menu shows them, the whole paths in the tooltips.
    const auto shown = [](const std::string& path) {
        // Builds the expected text with the same shortening to 30 characters, then doubles each &
        // as the menu has to.
        return QString::fromUtf8(static_cast<LPCTSTR>(pixmora::AbbreviatePathName(path.c_str(), 30)))
            .replace(QLatin1Char('&'), QLatin1String("&&"));
    };
    EXPECT_EQ(entries, QStringList({"&1 " + shown(b), "&2 " + shown(a)}));
    EXPECT_EQ(tips, QStringList({QString::fromStdString(b), QString::fromStdString(a)}));
    EXPECT_TRUE(menu->toolTipsVisible());
    ASSERT_NE(placeholder, nullptr);
    // The placeholder gives way to the real entries and comes back when the list is empty, as the
    // end of this test checks.
    EXPECT_FALSE(placeholder->isVisible());

    // Choosing an entry opens it; one whose file went shows the document's message and goes.
    Command(ID_FILE_MRU_FILE1 + 1);
    EXPECT_EQ(Documents(), 1);
    EXPECT_EQ(std::string((*m_app->m_pRecentFileList)[0]), a);
    std::remove(b.c_str());
    ModalAnswers answers({IDOK});
    Command(ID_FILE_MRU_FILE1 + 1);
    EXPECT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(m_app->m_pRecentFileList->GetCount(), 1);
    // The shorter list is written during idle time too, so the profile can't be checked before
    // this.
    Idle();
    EXPECT_EQ(ReadText(profile).find("b&c"), std::string::npos);
    Quit();

    // A damaged profile starts an empty list, without a message.
    WriteText(profile, std::string("\x01\x02[garbage\n\0\xFF", 12));
    // No question is expected, and one that came up would be found in Asked at the end.
    ModalAnswers none(std::vector<int>{});
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_app->m_pRecentFileList->GetCount(), 0);
    emit FileMenu()->aboutToShow();
    for (QAction* action : FileMenu()->actions()) {
        if (action->property("pixmoraCommand").toUInt() == ID_FILE_MRU_FILE1) {
            // With an empty list the placeholder stays in the menu, but greyed out.
            EXPECT_TRUE(action->isVisible());
            EXPECT_FALSE(action->isEnabled());
        }
    }
    EXPECT_TRUE(none.Asked().empty());
}

TEST_F(DocTest, TheCommandLineOpensItsFileOrEndsTheProgramWhenItCannot) {
    const std::string a = File("a.size", "3 4\n");
    ASSERT_TRUE(Start({a}));
    EXPECT_EQ(Documents(), 1);
    Quit();

    // Shared by the runs below, so the count of questions adds up: the first answer is for the bad
    // file, and the second is needed only on a machine without printers.
    ModalAnswers answers({IDOK, IDOK});
    // A file named on the command line that can't be opened makes the start itself fail, after one
    // message.
    EXPECT_FALSE(Start({File("bad.size", "x")}));
    EXPECT_EQ(answers.Asked().size(), 1u);
    Quit();
    // The framework prints the document's view: /pt to PDF writes the file and ends with 0; /p on
    // a machine without printers says so and ends with 1.
    const std::string pdf = m_folder.Path("a.pdf");
    // After /pt come the file, the printer, the driver and the port; for PDF the port is the path
    // to write to.
    EXPECT_FALSE(Start({"/pt", a, "PDF", "PDF", pdf}));
    // The program object is kept after a start that returned FALSE, so its exit code can still be
    // asked for until Quit.
    EXPECT_EQ(m_app->ExitInstance(), 0);
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    // Still the one message from the bad file: printing to PDF asks nothing.
    EXPECT_EQ(answers.Asked().size(), 1u);
    Quit();
    // On a machine that has a printer, /p would really print, so this part is left out there.
    if (AfxGetPrintDriver() != nullptr && AfxGetPrintDriver()->PrinterNames().empty()) {
        EXPECT_FALSE(Start({"/p", a}));
        EXPECT_EQ(answers.Asked().size(), 2u);
        EXPECT_EQ(m_app->ExitInstance(), 1);
        Quit();
    }
    // With it, the document is handed over with the printer named and the program ends.
    CDocument* pPrinted = nullptr;
    std::string printer;
    EXPECT_FALSE(
        Start({"/pt", a, "Office", "drv", "lp0"}, [&](CDocument* pDoc, const CCommandLineInfo& info) {
            // The checks are made after Start has returned, so the handler only notes what it was
            // given. Returning TRUE reports the printing as done, which gives the exit code 0
            // below.
            pPrinted = pDoc;
            printer = info.m_strPrinterName;
            return TRUE;
        }));
    ASSERT_NE(pPrinted, nullptr);
    EXPECT_EQ(std::string(pPrinted->GetTitle()), "a.size");
    EXPECT_EQ(printer, "Office");
    // A run that only prints must not bring its window onto the screen.
    EXPECT_EQ(m_app->m_nCmdShow, SW_HIDE);
    EXPECT_EQ(m_app->ExitInstance(), 0);
}

TEST(CommandLineInfoTest, SwitchesAndParametersFillTheShellCommand) {
    struct Case {
        std::vector<const char*> args;
        CCommandLineInfo::ShellCommand command;
        const char* file;
        const char* printer;
        const char* driver;
        const char* port;
    };
    // The cases cover no arguments, a path that begins with a slash like a switch, a switch in
    // capitals with a dash, and /pt with and without its last two parameters, which then stay
    // empty.
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, "", "", "", ""},
        {{"/home/u/a.bmp"}, CCommandLineInfo::FileOpen, "/home/u/a.bmp", "", "", ""},
        {{"/p", "a.bmp"}, CCommandLineInfo::FilePrint, "a.bmp", "", "", ""},
        {{"-P", "a.bmp"}, CCommandLineInfo::FilePrint, "a.bmp", "", "", ""},
        {{"/pt", "a.bmp", "Office", "drv", "lp0"},
         CCommandLineInfo::FilePrintTo,
         "a.bmp",
         "Office",
         "drv",
         "lp0"},
        {{"/pt", "a.bmp", "Office"}, CCommandLineInfo::FilePrintTo, "a.bmp", "Office", "", ""},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        for (size_t i = 0; i < c.args.size(); ++i) {
            // Must tell "/p" from "/home/u/a.bmp": both begin with a slash, but the second is a
            // file to open.
            const BOOL bFlag = CCommandLineInfo::IsSwitch(c.args[i]);
            // A switch is passed without its first character, so "/pt" arrives as "pt". The last
            // argument tells the parser that nothing more follows; with no arguments the loop
            // never runs and the info keeps its initial FileNew.
            info.ParseParam(bFlag ? c.args[i] + 1 : c.args[i], bFlag, i + 1 == c.args.size());
        }
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(std::string(info.m_strFileName), c.file);
        EXPECT_EQ(std::string(info.m_strPrinterName), c.printer);
        EXPECT_EQ(std::string(info.m_strDriverName), c.driver);
        EXPECT_EQ(std::string(info.m_strPortName), c.port);
    }
}

} // namespace
