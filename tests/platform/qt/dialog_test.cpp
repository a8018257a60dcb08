// Template-built dialogs and message boxes on Qt's offscreen platform: the layout in pixels, data
// exchange through DoModal, Enter, Esc and the close box, and message boxes through the modal
// hook and on the screen.
#include "platform/afx/dialog.h"
#include "platform/afx/message_box.h"
#include "platform/afx/resource_handle.h"
#include "platform/afx/standard_ids.h"
#include "platform/qt/dialog_form.h"
#include "platform/qt/peer_widgets.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/modal_answers.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Templates are looked up in the module behind the resource handle, so it is set before a test
// body can build a dialog. GoogleTest makes a new fixture for every TEST_F, and the destructor
// resets both process-wide settings so that neither carries over into the next test.
class DialogTest : public ::testing::Test {
protected:
    DialogTest() { AfxSetResourceHandle(PixmoraResourceHandle()); }
    ~DialogTest() override {
        AfxSetResourceHandle(nullptr);
        AfxSetModalOwnerSource(nullptr);
    }
};

// The dialog on IDD_DIB_INFO with the fields the information box exchanges, one of each kind.
class CInfoDialog : public CDialog {
public:
    // Built without a parent, so DoModal takes the owner from the modal owner source, when a test
    // has set one.
    CInfoDialog() : CDialog(IDD_DIB_INFO, nullptr) {}
    int m_nWidth = 0;
    CString m_strFileName;
    // Counts exchanges in both directions: one fills the controls when the dialog opens, another
    // reads them back on OK. A dialog ended by OK thus gives 2, a cancelled one 1.
    int m_nExchanges = 0;

protected:
    // The name is exchanged before the width, so a width that does not parse is met only after the
    // name has had its turn.
    void DoDataExchange(CDataExchange* pDX) override {
        ++m_nExchanges;
        DDX_Text(pDX, IDC_FILE_NAME, m_strFileName);
        DDX_Text(pDX, IDC_WIDTH, m_nWidth);
    }
};

// A framework window with a widget, standing in for the main window.
class MainWindow {
public:
    // The window is created first because SetPeerWidget needs its handle. The owner source
    // captures nothing and reads s_pMain when it is called, so the pointer is set before the
    // source is installed.
    MainWindow() {
        m_wnd.CreateEx(0, "main", WS_POPUP, 0, 0, 100, 100, nullptr, 0);
        SetPeerWidget(m_wnd.m_hWnd, &m_widget);
        s_pMain = &m_wnd;
        AfxSetModalOwnerSource([] { return s_pMain; });
    }
    // Both links are cut before the members go. Otherwise the next dialog could ask for an owner
    // that no longer exists, or the handle could lead to a destroyed widget.
    ~MainWindow() {
        AfxSetModalOwnerSource(nullptr);
        SetPeerWidget(m_wnd.m_hWnd, nullptr);
    }
    CWnd& Wnd() { return m_wnd; }
    QWidget& Widget() { return m_widget; }

private:
    // One slot for the whole process, so only one MainWindow may live at a time; a second would
    // replace the first as owner.
    static inline CWnd* s_pMain = nullptr;
    CWnd m_wnd;
    QWidget m_widget;
};

// A failed read is recorded without stopping the test, and whatever text holds, empty at the
// start, is returned. A caller that expects "" therefore still fails when the control is missing.
std::string ItemText(HWND hDlg, int nID) {
    std::string text;
    EXPECT_TRUE(GetDlgItemText(hDlg, nID, text)) << "control " << nID;
    return text;
}

// Runs `act` on the form of the dialog that DoModal shows, once its loop runs. A form that `act`
// leaves open (a failed assertion) is ended, so that a failing test does not hang.
void WhenShown(const std::function<void(DialogForm*)>& act) {
    // The zero timer fires only when an event loop runs, which here is the loop inside DoModal, so
    // WhenShown must be called before DoModal. `act` is copied into the closure because the
    // caller's temporary is gone by then; whatever `act` itself captures by reference must live
    // until DoModal returns.
    QTimer::singleShot(0, [act] {
        // The cast also gives null when the active modal widget is something other than a dialog
        // form, such as a message box.
        auto* form = qobject_cast<DialogForm*>(QApplication::activeModalWidget());
        if (form == nullptr) {
            ADD_FAILURE() << "no dialog is shown";
            return;
        }
        // An ASSERT inside `act` returns from `act` only, so control comes back here and the form
        // can still be ended.
        act(form);
        if (form->isVisible()) {
            form->EndModal();
        }
    });
}

enum class Kind { Button, Edit, Label, Icon };

// One row per control, in the order of the template: ExpectLayout pairs rows with the form's
// controls by index. For an icon only the position counts, as its size is fixed in pixels.
struct ExpectedControl {
    Kind kind;
    int id;
    const char* text;
    int x, y, cx, cy; // dialog units
    bool tabStop;
    bool flag; // button: default; edit: read-only with a border; label: unused
};

// Pixels from dialog units with the font's base units, worked out here as the system does.
QRect Pixels(const QFont& font, int x, int y, int cx, int cy) {
    const QFontMetrics metrics(font);
    // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
    // rounds to nearest. An advance of 338 gives 13, then 14 / 2 = 7; an advance of 312 gives 12,
    // then 13 / 2 = 6.
    const int average =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int height = metrics.height();
    // Adding half the divisor rounds to nearest for values of zero and up. With an average width
    // of 6, 11 units across give (66 + 2) / 4 = 17 pixels; with a height of 13, 17 units down give
    // (221 + 4) / 8 = 28.
    auto scale = [](int units, int base, int divisor) { return (units * base + divisor / 2) / divisor; };
    // Position and size are rounded separately, so a right edge can differ by a pixel from the
    // scaled sum. At width 6, x = 1 and cx = 1 give 2 + 2 = 4 pixels, while 2 units scaled at once
    // give 3.
    return {scale(x, average, 4), scale(y, height, 8), scale(cx, average, 4), scale(cy, height, 8)};
}

void ExpectLayout(UINT templateId, const char* caption, int cx, int cy,
                  const std::vector<ExpectedControl>& expected) {
    // A plain CDialog exchanges no fields, so the edit boxes show the template's own text.
    CDialog dialog(templateId);
    bool shown = false;
    // Capturing locals by reference works because DoModal blocks until the form has closed. The
    // checks run inside its loop, while the widgets exist, and `shown` proves that they ran at
    // all.
    WhenShown([&](DialogForm* form) {
        shown = true;
        EXPECT_EQ(form->windowTitle().toStdString(), caption);
        const QFont font = form->font();
        EXPECT_EQ(QFontInfo(font).pointSize(), 8);
        EXPECT_EQ(QFontInfo(font).styleHint(), QFont::SansSerif);
        // Qt's size() leaves out the window frame, so the template's extent is the client area.
        // With base units of 6 by 13, 226 by 63 units become 339 by 102 pixels.
        EXPECT_EQ(form->size(), Pixels(font, 0, 0, cx, cy).size());
        EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "a modal frame is not resized";
        EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
        const auto& controls = form->Controls();
        // Must stop here on a mismatch, since the loop indexes `expected` by the position in
        // `controls`.
        ASSERT_EQ(controls.size(), expected.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            SCOPED_TRACE("control " + std::to_string(i + 1));
            const ExpectedControl& e = expected[i];
            QWidget* widget = controls[i].widget;
            EXPECT_EQ(controls[i].id, e.id);
            EXPECT_TRUE(widget->isVisible());
            if (e.kind == Kind::Icon) {
                auto* label = qobject_cast<QLabel*>(widget);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->pixmap().size(), QSize(32, 32));
                // The picture keeps 32 by 32 pixels whatever the font. Scaling the 21 by 20 units
                // of the about box would give 32 by 33 with base units of 6 by 13.
                EXPECT_EQ(widget->geometry(), QRect(Pixels(font, e.x, e.y, 0, 0).topLeft(), QSize(32, 32)));
                EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
                continue;
            }
            const QRect box = Pixels(font, e.x, e.y, e.cx, e.cy);
            // Labels are left out because they may be wider than their box; their own branch
            // checks position, height and width limits.
            if (e.kind != Kind::Label) {
                EXPECT_EQ(widget->geometry(), box);
            }
            if (e.kind == Kind::Button) {
                auto* button = qobject_cast<QPushButton*>(widget);
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text().toStdString(), e.text);
                EXPECT_EQ(button->isDefault(), e.flag);
            } else if (e.kind == Kind::Edit) {
                auto* edit = qobject_cast<QLineEdit*>(widget);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->text().toStdString(), e.text);
                EXPECT_TRUE(edit->isReadOnly());
                EXPECT_TRUE(edit->hasFrame());
                // Not reached by Tab, but a click selects, so that the text can be copied.
                EXPECT_EQ(widget->focusPolicy(), Qt::ClickFocus);
            } else {
                auto* label = qobject_cast<QLabel*>(widget);
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->text().toStdString(), e.text);
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
                // Shown whole: a line wider than its box in this face widens the box, never
                // beyond the dialog.
                EXPECT_EQ(widget->pos(), box.topLeft());
                EXPECT_EQ(widget->height(), box.height());
                EXPECT_GE(widget->width(), box.width());
                // QRect::right() is the last column inside the rectangle, x + width - 1, hence the
                // comparison with the form's width less 1.
                EXPECT_LE(widget->geometry().right(), form->width() - 1);
                // A text with a line break wraps inside its exact box, so the height has to
                // suffice. A single line does not wrap, so the width has to.
                const bool lines = std::string(e.text).find('\n') != std::string::npos;
                EXPECT_EQ(label->wordWrap(), lines);
                if (lines) {
                    EXPECT_EQ(widget->width(), box.width());
                    EXPECT_LE(label->heightForWidth(box.width()), box.height());
                } else {
                    EXPECT_LE(QFontMetrics(font).horizontalAdvance(label->text()), widget->width());
                }
                EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
            }
            // StrongFocus means reachable by both Tab and click. Edit boxes were already checked
            // for click focus only, and icons have left through `continue`.
            if (e.kind != Kind::Edit) {
                EXPECT_EQ(widget->focusPolicy() == Qt::StrongFocus, e.tabStop);
            }
        }
        // Closes the form as a cancel, which gives the IDCANCEL expected from DoModal below.
        form->reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(shown);
}

TEST_F(DialogTest, AboutBoxLayoutFromDialogUnits) {
    // The static controls share the id IDC_STATIC, so only their place in the list tells them
    // apart. The two-line text comes after the OK button for that reason.
    ExpectLayout(IDD_ABOUT, "About Pixmora", 226, 63,
                 {
                     {Kind::Icon, IDC_STATIC, "", 11, 17, 21, 20, false, false},
                     {Kind::Label, IDC_STATIC, "Pixmora Version 1.0", 40, 10, 119, 8, false, false},
                     {Kind::Label, IDC_STATIC, "Copyright (C) 2026 Pixmora", 40, 46, 119, 8, false, false},
                     {Kind::Button, IDOK, "OK", 187, 7, 32, 14, true, true},
                     {Kind::Label, IDC_STATIC,
                      "Simple MFC application which demonstrates\nuse of CDib and derived classes", 40, 23,
                      144, 18, false, false},
                 });
}

TEST_F(DialogTest, InfoBoxLayoutFromDialogUnits) {
    // OK is the only tab stop. The edit boxes are expected empty because no dialog class with
    // fields takes part.
    ExpectLayout(IDD_DIB_INFO, "Info about bitmap", 252, 94,
                 {
                     {Kind::Button, IDOK, "OK", 195, 7, 50, 14, true, true},
                     {Kind::Label, IDC_STATIC, "File name", 7, 9, 31, 8, false, false},
                     {Kind::Edit, IDC_FILE_NAME, "", 59, 7, 125, 14, false, true},
                     {Kind::Label, IDC_STATIC, "Bits per pixel", 7, 24, 40, 8, false, false},
                     {Kind::Edit, IDC_BITS_PER_PIXEL, "", 59, 22, 125, 14, false, true},
                     {Kind::Label, IDC_STATIC, "Color table size", 7, 41, 48, 8, false, false},
                     {Kind::Edit, IDC_COLOR_TABLE_SIZE, "", 59, 39, 125, 14, false, true},
                     {Kind::Label, IDC_STATIC, "Width", 7, 57, 20, 8, false, false},
                     {Kind::Edit, IDC_WIDTH, "", 59, 55, 125, 14, false, true},
                     {Kind::Label, IDC_STATIC, "Height", 7, 74, 22, 8, false, false},
                     {Kind::Edit, IDC_HEIGHT, "", 59, 72, 125, 14, false, true},
                 });
}

// Follows the values both ways: fields to controls before the handler is asked, and controls to
// fields after it answers IDOK.
TEST_F(DialogTest, ExchangeFillsControlsAndReadsThemBackOnOk) {
    MainWindow main;
    CInfoDialog dialog;
    dialog.m_nWidth = -47;
    dialog.m_strFileName = "/tmp/a very long folder name/picture.bmp";
    ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
        EXPECT_EQ(q.kind, pixmora::ModalKind::Dialog);
        EXPECT_EQ(q.templateId, static_cast<UINT>(IDD_DIB_INFO));
        EXPECT_EQ(q.caption, "Info about bitmap");
        EXPECT_EQ(q.hOwner, main.Wnd().m_hWnd) << "without a parent the main window owns the dialog";
        EXPECT_EQ(FindDialogForm(q.hDlg)->parentWidget(), &main.Widget());
        EXPECT_EQ(ItemText(q.hDlg, IDC_WIDTH), "-47");
        EXPECT_EQ(ItemText(q.hDlg, IDC_FILE_NAME), "/tmp/a very long folder name/picture.bmp");
        EXPECT_EQ(ItemText(q.hDlg, IDC_HEIGHT), "") << "a control without a field stays empty";
        // The largest int with blanks around it: the blanks are accepted and the number at the
        // limit is not rejected.
        EXPECT_TRUE(SetDlgItemText(q.hDlg, IDC_WIDTH, " 2147483647 "));
        EXPECT_TRUE(SetDlgItemText(q.hDlg, IDC_FILE_NAME, "other.bmp"));
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nWidth, 2147483647);
    EXPECT_EQ(dialog.m_strFileName, "other.bmp");
    // One exchange to fill the controls and one to read them back.
    EXPECT_EQ(dialog.m_nExchanges, 2);
    EXPECT_EQ(dialog.m_hWnd, nullptr) << "the window is gone after DoModal";
}

// The "6" typed into the control never reaches the field, because Cancel skips the second
// exchange.
TEST_F(DialogTest, CancelLeavesTheFields) {
    CInfoDialog dialog;
    dialog.m_nWidth = 5;
    ModalAnswers answers([](const pixmora::ModalQuestion& q) {
        SetDlgItemText(q.hDlg, IDC_WIDTH, "6");
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_nWidth, 5);
    EXPECT_EQ(dialog.m_nExchanges, 1);
}

TEST_F(DialogTest, TextThatIsNoWholeNumberKeepsTheDialogOpen) {
    // No digits, trailing letters, a value of 2^32 that would turn into 0 if cut to 32 bits, one
    // below the smallest int, and a fraction.
    for (const char* bad : {"", "12a", "4294967296", "-2147483649", "1.5"}) {
        SCOPED_TRACE(bad);
        CInfoDialog dialog;
        dialog.m_nWidth = 9;
        // The handler refers to `answers` while that object is still being built. That works
        // because it is first called from DoModal, when construction is finished.
        ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
            if (q.kind == pixmora::ModalKind::Dialog) {
                SetDlgItemText(q.hDlg, IDC_WIDTH, bad);
            }
            // The current question is already in Asked() when the handler runs. The dialog's first
            // question sees size 1 and answers OK, the message box is the second, and the dialog
            // asked again sees size 3 and answers Cancel, which ends the loop.
            return q.kind == pixmora::ModalKind::MessageBox ? IDOK
                                                            : (answers.Asked().size() == 1 ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // A text that fails to parse leaves the field at its earlier value.
        EXPECT_EQ(dialog.m_nWidth, 9);
        ASSERT_EQ(answers.Asked().size(), 3u) << "OK, the message, then Cancel on the dialog still open";
        EXPECT_EQ(answers.Asked()[1].kind, pixmora::ModalKind::MessageBox);
        EXPECT_EQ(answers.Asked()[1].text, "Please enter a whole number.");
        EXPECT_EQ(answers.Asked()[2].kind, pixmora::ModalKind::Dialog);
    }
}

// Works on the real form without a modal hook, so keys and clicks travel through Qt's event
// handling. The exchange count tells an OK, with its read-back, from a cancel.
TEST_F(DialogTest, EnterEscAndTheCloseBoxOnTheForm) {
    struct Case {
        const char* name;
        std::function<void(DialogForm*)> act;
        int result;
        int exchanges;
    };
    const Case cases[] = {
        {"Enter", [](DialogForm* form) { QTest::keyClick(form, Qt::Key_Return); }, IDOK, 2},
        {"Enter in a box",
         [](DialogForm* form) {
             // The key goes to the edit box, not the form, so it has to pass on to the default
             // button for DoModal to return IDOK.
             form->Item(IDC_FILE_NAME)->setFocus();
             QTest::keyClick(form->Item(IDC_FILE_NAME), Qt::Key_Return);
         },
         IDOK, 2},
        {"Esc", [](DialogForm* form) { QTest::keyClick(form, Qt::Key_Escape); }, IDCANCEL, 1},
        {"close box", [](DialogForm* form) { form->close(); }, IDCANCEL, 1},
        {"OK clicked", [](DialogForm* form) { QTest::mouseClick(form->Item(IDOK), Qt::LeftButton); }, IDOK,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInfoDialog dialog;
        dialog.m_strFileName = "picture.bmp";
        WhenShown(c.act);
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.m_nExchanges, c.exchanges);
        // Holds for both outcomes: OK reads the unchanged text back, Cancel leaves the field
        // alone.
        EXPECT_EQ(dialog.m_strFileName, "picture.bmp");
    }
}

TEST_F(DialogTest, TabStaysOnOkAndTheBoxesTakeNoTyping) {
    CInfoDialog dialog;
    dialog.m_nWidth = 31;
    WhenShown([](DialogForm* form) {
        QWidget* ok = form->Item(IDOK);
        form->activateWindow();
        // QApplication::focusWidget() is null until the window is active, so the focus checks have
        // to wait for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        EXPECT_EQ(QApplication::focusWidget(), ok);
        // With a single tab stop, Tab wraps round to the button it started from.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), ok);
        auto* width = qobject_cast<QLineEdit*>(form->Item(IDC_WIDTH));
        // setFocus() works although Tab skips the box. The keys then do reach it, and it is the
        // read-only state that keeps "31" in place.
        width->setFocus();
        QTest::keyClicks(width, "99");
        EXPECT_EQ(width->text(), "31");
        width->selectAll();
        EXPECT_EQ(width->selectedText(), "31");
        form->reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, AMissingTemplateMakesNoDialog) {
    // No template has this id, so DoModal gives up with -1 before it asks anything. The answer
    // list is empty because no question is expected.
    CDialog dialog(4242);
    ModalAnswers answers(std::vector<int>{});
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(answers.Asked().empty());
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

// `type` is what the caller passes and `asked` what the hook sees. Without an icon, MB_OK gains
// the exclamation mark and MB_YESNOCANCEL the question mark; an icon given by the caller is kept,
// as the third case shows.
TEST_F(DialogTest, MessageBoxAsksWithTheApplicationTitle) {
    MainWindow main;
    struct Case {
        UINT type;
        UINT asked;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, MB_OK | MB_ICONEXCLAMATION, IDOK},
        {MB_YESNOCANCEL, MB_YESNOCANCEL | MB_ICONQUESTION, IDNO},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, MB_YESNOCANCEL | MB_ICONEXCLAMATION, IDCANCEL},
    };
    for (const Case& c : cases) {
        ModalAnswers answers(std::vector<int>{c.answer});
        EXPECT_EQ(AfxMessageBox("Can not read file\nsecond line", c.type, 0), c.answer);
        // One question for each call; the ASSERT protects the index on the next line.
        ASSERT_EQ(answers.Asked().size(), 1u);
        const pixmora::ModalQuestion& q = answers.Asked()[0];
        EXPECT_EQ(q.kind, pixmora::ModalKind::MessageBox);
        EXPECT_EQ(q.caption, "Pixmora");
        EXPECT_EQ(q.text, "Can not read file\nsecond line");
        EXPECT_EQ(q.style, c.asked);
        EXPECT_EQ(q.hOwner, main.Wnd().m_hWnd);
    }
}

// Alt and a letter as a user types them into the active box: its buttons' mnemonics are shortcuts
// of the active window.
void PressAlt(QMessageBox* box, Qt::Key key) {
    QApplication::setActiveWindow(box);
    QTest::keyClick(box, key, Qt::AltModifier);
    // A mnemonic clicks its button as a short animation.
    EXPECT_TRUE(QTest::qWaitFor([box] { return !box->isVisible(); }));
}

// No ModalAnswers here, so a real QMessageBox opens. Enter picks OK or Yes. Esc gives Cancel where
// there is such a button, IDNO on a Yes/No box, and IDOK on a box with OK alone.
TEST_F(DialogTest, AMessageBoxShowsOnTheScreenWithoutTheHook) {
    MainWindow main;
    struct Case {
        UINT type;
        std::function<void(QMessageBox*)> act;
        int result;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {MB_OK, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, IDOK, QMessageBox::Warning},
        {MB_OK, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, IDOK, QMessageBox::Warning},
        {MB_YESNOCANCEL, [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }, IDNO,
         QMessageBox::Question},
        {MB_YESNOCANCEL, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, IDCANCEL,
         QMessageBox::Question},
        {MB_YESNOCANCEL, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, IDYES,
         QMessageBox::Question},
        {MB_YESNO | MB_ICONQUESTION, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, IDYES,
         QMessageBox::Question},
        {MB_YESNO | MB_ICONQUESTION, [](QMessageBox* box) { PressAlt(box, Qt::Key_N); }, IDNO,
         QMessageBox::Question},
        {MB_YESNO | MB_ICONQUESTION, [](QMessageBox* box) { PressAlt(box, Qt::Key_Y); }, IDYES,
         QMessageBox::Question},
        {MB_YESNO | MB_ICONQUESTION, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, IDNO,
         QMessageBox::Question},
    };
    for (const Case& c : cases) {
        bool shown = false;
        // Queued before AfxMessageBox, whose own loop runs it. The references stay valid because
        // that call returns only after the box has closed.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                ADD_FAILURE() << "no message box is shown";
                return;
            }
            shown = true;
            EXPECT_EQ(box->windowTitle(), "Pixmora");
            EXPECT_EQ(box->text(), "Line one\nLine two");
            // As plain text, characters such as < in a message are shown as they are, and the line
            // break is kept.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->parentWidget(), &main.Widget());
            c.act(box);
            // Closes a box that `act` failed to dismiss, so that AfxMessageBox returns and the
            // test fails without hanging.
            if (box->isVisible()) {
                ADD_FAILURE() << "the box is still open";
                box->done(0);
            }
        });
        EXPECT_EQ(AfxMessageBox("Line one\nLine two", c.type, 0), c.result);
        EXPECT_TRUE(shown);
    }
}

// Whatever a test saves for the user (the recent-file profile) lands in a folder of its own, empty
// when the test starts; run twice, the second run must not see the first one's file.
void ExpectOwnConfigFolder() {
    // Remembers folders only within one process. When the tests run in separate processes, the
    // file left at the end is what exposes a reused folder, through the is_empty check.
    static std::vector<std::string> seen;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Has to come first: a null pointer can be neither turned into a path nor compared as a string
    // below.
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(config));
    // Checks that Qt resolves its configuration location to the same folder, so settings saved
    // through it land there too.
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation).toStdString(), config);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), config), 0);
    seen.emplace_back(config);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // test ends.
    std::ofstream(std::string(config) + "/pixmora.ini") << "[Recent File List]\n";
}

// Two tests with the same body are needed, since one alone cannot show that the folder changes
// between tests. Either may run first.
TEST(UserFolders, FirstTestHasItsOwnConfigFolder) {
    ExpectOwnConfigFolder();
}

TEST(UserFolders, SecondTestHasItsOwnConfigFolder) {
    ExpectOwnConfigFolder();
}

} // namespace
