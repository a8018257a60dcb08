/*
 * Puts Win32-style dialogs and message boxes on screen with Qt widgets. The driver builds a
 * DialogForm from a template, keeps it in one map keyed by the dialog's window handle and
 * registers it as that window's peer widget. What the user does travels the other way: clicks, Esc
 * and the close box become messages to the dialog's window, whose code decides when EndModal is
 * called. CreateForm therefore comes before RunModal or the item texts, and DestroyForm deletes
 * the form. InstallQtDialogs hands the driver over and must run before a dialog is asked for.
 */
#include "platform/qt/dialog_form.h"
#include "platform/qt/icon_image.h"
#include "platform/qt/peer_widgets.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_printing.h"
#include "platform/win32/dialog_driver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// Rounds to nearest, halves away from zero, for a positive denominator: 10 * 7 / 4 is 17.5, and
// (70 + 2) / 4 gives 18; with -10 it gives -18. The product is 64 bits wide, so it cannot overflow
// before the division.
int MulDiv(int number, int numerator, int denominator) {
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Static text shows '&' as the mark of a mnemonic ("&&" for an ampersand) unless SS_NOPREFIX.
QString StaticText(const char* text, DWORD style) {
    QString raw = QString::fromUtf8(text != nullptr ? text : "");
    if ((style & SS_NOPREFIX) != 0) {
        return raw;
    }
    QString shown;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // The mark is skipped and the character after it is taken unseen, so "&&" leaves one '&'
        // and "Save &As" becomes "Save As". An '&' at the very end has nothing to mark and is
        // kept.
        if (raw[i] == u'&' && i + 1 < raw.size()) {
            ++i;
        }
        shown += raw[i];
    }
    return shown;
}

// Controls with a tab stop take the focus by Tab and by click; edit boxes without one still take
// it by click, so that their text can be selected and copied.
Qt::FocusPolicy FocusPolicy(pixmora::ControlClass kind, DWORD style) {
    if ((style & WS_TABSTOP) != 0) {
        return Qt::StrongFocus;
    }
    return kind == pixmora::ControlClass::Static ? Qt::NoFocus : Qt::ClickFocus;
}

// Owns the forms: erasing an entry deletes its form and with it the form's widgets.
std::unordered_map<HWND, std::unique_ptr<DialogForm>>& Forms() {
    static std::unordered_map<HWND, std::unique_ptr<DialogForm>> forms;
    return forms;
}

// Pairs a Qt button with the Win32 id returned for it. The order within a list matters: the first
// entry becomes the default button, the last one the answer to Esc.
struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int id;
};

class QtDialogDriver : public pixmora::DialogDriver {
public:
    bool CreateForm(HWND hDlg, HINSTANCE hInstance, const pixmora::DialogTemplate& dialog,
                    HWND hWndOwner) override {
        // Qt cannot create a widget without an application object, so the caller is told that
        // there is no form.
        if (QApplication::instance() == nullptr) {
            return false;
        }
        // The form is complete before it enters the map, so FindDialogForm does not find it while
        // its constructor runs. An older form under the same handle is deleted by the assignment.
        Forms()[hDlg] = std::make_unique<DialogForm>(hDlg, hInstance, dialog, PeerWidget(hWndOwner));
        SetPeerWidget(hDlg, Forms()[hDlg].get());
        return true;
    }

    void DestroyForm(HWND hDlg) override {
        // The peer entry goes first, so that it does not point to a deleted widget.
        SetPeerWidget(hDlg, nullptr);
        Forms().erase(hDlg);
    }

    void RunModal(HWND hDlg) override {
        if (DialogForm* form = FindDialogForm(hDlg)) {
            form->RunModal();
        }
    }

    void EndModal(HWND hDlg) override {
        if (DialogForm* form = FindDialogForm(hDlg)) {
            form->EndModal();
        }
    }

    bool GetItemText(HWND hDlg, int nID, std::string& text) override {
        DialogForm* form = FindDialogForm(hDlg);
        QWidget* item = form != nullptr ? form->Item(nID) : nullptr;
        // qobject_cast gives null for a null widget, so a missing form, a missing control and an
        // unhandled widget type all end in the last branch, with the caller's text untouched.
        if (auto* edit = qobject_cast<QLineEdit*>(item)) {
            text = edit->text().toStdString();
        } else if (auto* button = qobject_cast<QPushButton*>(item)) {
            text = button->text().toStdString();
        } else if (auto* label = qobject_cast<QLabel*>(item)) {
            text = label->text().toStdString();
        } else {
            return false;
        }
        return true;
    }

    bool SetItemText(HWND hDlg, int nID, std::string_view text) override {
        DialogForm* form = FindDialogForm(hDlg);
        QWidget* item = form != nullptr ? form->Item(nID) : nullptr;
        // The length is passed along because a string_view need not end in a null character.
        const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (auto* edit = qobject_cast<QLineEdit*>(item)) {
            edit->setText(value);
            // The start of a long text shows, as the caret stands at its beginning.
            edit->setCursorPosition(0);
        } else if (auto* button = qobject_cast<QPushButton*>(item)) {
            button->setText(value);
        } else if (auto* label = qobject_cast<QLabel*>(item)) {
            label->setText(value);
        } else {
            return false;
        }
        return true;
    }

    int MessageBox(HWND hWndOwner, std::string_view text, std::string_view caption, UINT uType) override {
        if (QApplication::instance() == nullptr) {
            return 0;
        }
        static const std::vector<ButtonAnswer> kOk = {{QMessageBox::Ok, IDOK}};
        static const std::vector<ButtonAnswer> kYesNoCancel = {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        static const std::vector<ButtonAnswer> kYesNo = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        const UINT buttonType = uType & MB_TYPEMASK;
        // Types other than the two Yes/No ones get the single OK button.
        const std::vector<ButtonAnswer>& answers = buttonType == MB_YESNOCANCEL ? kYesNoCancel
                                                   : buttonType == MB_YESNO     ? kYesNo
                                                                                : kOk;

        QMessageBox box(PeerWidget(hWndOwner));
        box.setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
        // Without this Qt may take a text with tags in it for rich text and swallow them.
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        switch (uType & MB_ICONMASK) {
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        // Remembers which button object stands for which id, since exec() is followed by a
        // comparison of pointers.
        std::vector<std::pair<QAbstractButton*, int>> buttons;
        for (const ButtonAnswer& answer : answers) {
            QPushButton* button = box.addButton(answer.button);
            // Alt+Y and Alt+N, whatever texts the platform's theme gives the buttons.
            if (answer.id == IDYES) {
                button->setText(QStringLiteral("&Yes"));
            } else if (answer.id == IDNO) {
                button->setText(QStringLiteral("&No"));
            }
            buttons.emplace_back(button, answer.id);
        }
        // Yes or OK: no list is empty, so front() and back() are valid.
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front().first));
        // Esc chooses the last button: Cancel, No on a Yes/No box, or OK where it is the only one.
        box.setEscapeButton(buttons.back().first);
        box.exec();
        for (const auto& [button, id] : buttons) {
            if (box.clickedButton() == button) {
                return id;
            }
        }
        // The box ended without one of its buttons being chosen.
        return 0;
    }
};

} // namespace

QFont DialogFont(const pixmora::DialogTemplate& dialog) {
    // The face name counts only where the style says that the template carries a font; otherwise
    // the application's font serves.
    if ((dialog.style & DS_SETFONT) == 0 || dialog.faceName == nullptr) {
        return QApplication::font();
    }
    QFont font(QString::fromUtf8(dialog.faceName));
    font.setStyleHint(QFont::SansSerif);
    // Qt accepts only point sizes above zero, so a missing size becomes 8.
    font.setPointSize(dialog.pointSize > 0 ? dialog.pointSize : 8);
    return font;
}

QSize DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, and adding one before halving rounds it: 52
    // letters 338 pixels wide give 13, then 14 / 2 = 7 for an average of 6.5.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// With base units of 7 × 16, a box of 50 × 14 units becomes 88 × 28 pixels.
QRect DialogUnitsToPixels(QSize baseUnits, int x, int y, int cx, int cy) {
    return {MulDiv(x, baseUnits.width(), 4), MulDiv(y, baseUnits.height(), 8),
            MulDiv(cx, baseUnits.width(), 4), MulDiv(cy, baseUnits.height(), 8)};
}

DialogForm::DialogForm(HWND hDlg, HINSTANCE hInstance, const pixmora::DialogTemplate& dialog, QWidget* pOwner)
    : QDialog(pOwner), m_hDlg(hDlg) {
    // CustomizeWindowHint drops Qt's default title bar hints, so that the title and the close box
    // appear only as the styles below ask for them.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint;
    // WS_CAPTION consists of two bits, one of which is WS_BORDER, so a test for non-zero would
    // take a mere border for a caption.
    if ((dialog.style & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if ((dialog.style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    setWindowFlags(flags);
    setWindowTitle(QString::fromUtf8(dialog.caption != nullptr ? dialog.caption : ""));
    // Must precede the base units and the controls: both the conversion to pixels and the
    // measuring of static texts use the form's font.
    setFont(DialogFont(dialog));
    const QSize baseUnits = DialogBaseUnits(font());
    // A modal frame: the size of the template, not to be changed.
    const QSize client = DialogUnitsToPixels(baseUnits, 0, 0, dialog.cx, dialog.cy).size();
    setFixedSize(client);

    for (const pixmora::DialogControl& control : dialog.Controls()) {
        AddControl(hInstance, control, baseUnits, client.width());
    }
    // Tab goes through the controls in template order.
    QWidget* previous = nullptr;
    for (const Control& control : m_controls) {
        if (control.widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous != nullptr) {
            // Links neighbours pairwise, so the loop has to run in template order, after the
            // widgets exist.
            setTabOrder(previous, control.widget);
        }
        previous = control.widget;
    }
    // The first control with a tab stop has the focus when the dialog opens.
    for (const Control& control : m_controls) {
        if ((control.style & WS_TABSTOP) != 0) {
            control.widget->setFocus();
            break;
        }
    }
}

void DialogForm::AddControl(HINSTANCE hInstance, const pixmora::DialogControl& control, QSize baseUnits,
                            int clientWidth) {
    QWidget* widget = nullptr;
    QRect geometry = DialogUnitsToPixels(baseUnits, control.x, control.y, control.cx, control.cy);
    switch (control.kind) {
    case pixmora::ControlClass::Button: {
        auto* button = new QPushButton(QString::fromUtf8(control.text != nullptr ? control.text : ""), this);
        // A button with the focus takes Enter itself; otherwise Enter goes to the one marked as
        // default below.
        button->setAutoDefault(true);
        button->setDefault((control.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        // Copied, because the click comes long after the reference to the template's control has
        // gone.
        const int id = control.id;
        connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id); });
        widget = button;
        break;
    }
    case pixmora::ControlClass::Edit: {
        auto* edit = new QLineEdit(QString::fromUtf8(control.text != nullptr ? control.text : ""), this);
        edit->setReadOnly((control.style & ES_READONLY) != 0);
        edit->setFrame((control.style & WS_BORDER) != 0);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        widget = edit;
        break;
    }
    case pixmora::ControlClass::Static: {
        auto* label = new QLabel(this);
        if ((control.style & SS_TYPEMASK) == SS_ICON) {
            const QImage icon = LoadIconImage(hInstance, control.imageId, 32);
            label->setPixmap(QPixmap::fromImage(icon));
            // An icon control takes the size of its icon.
            if (!icon.isNull()) {
                // Without an icon the box keeps the template's size.
                geometry.setSize(icon.size());
            }
        } else {
            const QString text = StaticText(control.text, control.style);
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            const QFontMetrics metrics(font());
            // A box at least two lines high, or a text with its own line breaks, is meant for
            // several lines and wraps within its width.
            if (text.contains(u'\n') || geometry.height() >= 2 * metrics.height()) {
                label->setWordWrap(true);
            } else {
                // A line that the substitute face makes wider than its box is shown whole, as far as
                // the dialog reaches, rather than wrapped out of sight or cut.
                const int needed = std::max(geometry.width(), metrics.horizontalAdvance(text));
                // With x = 10, a box 100 wide and a client width of 200, a text of 120 pixels gets
                // 120 and one of 250 gets 190. The outer max keeps a box that already reaches past
                // the client area from shrinking.
                geometry.setWidth(std::max(geometry.width(), std::min(needed, clientWidth - geometry.x())));
            }
        }
        widget = label;
        break;
    }
    }
    widget->setGeometry(geometry);
    widget->setFocusPolicy(FocusPolicy(control.kind, control.style));
    // Qt shows child widgets together with their parent unless they were hidden explicitly.
    if ((control.style & WS_VISIBLE) == 0) {
        widget->setVisible(false);
    }
    m_controls.push_back({control.id, control.style, widget});
}

QWidget* DialogForm::Item(int nID) const {
    for (const Control& control : m_controls) {
        if (control.id == nID) {
            return control.widget;
        }
    }
    return nullptr;
}

// Blocks in Qt's nested event loop until EndModal. The result code is dropped here, so the value
// that EndModal passes carries no meaning to the caller.
void DialogForm::RunModal() {
    exec();
}

void DialogForm::EndModal() {
    QDialog::done(QDialog::Accepted);
}

// Packs the id into the low word and BN_CLICKED into the high one. Clicks and Esc both come
// through here, so the dialog sees Esc as a click on a button with the id IDCANCEL.
void DialogForm::SendCommand(int nID) {
    ::SendMessage(m_hDlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), BN_CLICKED), 0);
}

// QDialog calls this for Esc. The base version is left out on purpose of the protocol: it would
// hide the form before the dialog has agreed to end.
void DialogForm::reject() {
    SendCommand(IDCANCEL);
}

void DialogForm::closeEvent(QCloseEvent* event) {
    // An ignored event leaves the window open; it goes away once the dialog answers WM_CLOSE by
    // ending.
    event->ignore();
    ::SendMessage(m_hDlg, WM_CLOSE, 0, 0);
}

DialogForm* FindDialogForm(HWND hDlg) {
    // Uses find rather than the index operator, which would add an empty entry for each unknown
    // handle.
    auto it = Forms().find(hDlg);
    return it != Forms().end() ? it->second.get() : nullptr;
}

void InstallQtDialogs() {
    // Static, because the address handed over has to stay valid after this function returns.
    static QtDialogDriver driver;
    pixmora::SetDialogDriver(&driver);
    InstallQtFileDialog();
    InstallQtPrinting();
}
