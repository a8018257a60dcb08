// The Qt form of a dialog: a QDialog with one widget per control of its template, placed in
// pixels converted from dialog units with the metrics of the dialog's font. A one-line static text
// that the font makes wider than its box is widened to show it whole. Buttons, Enter, Esc and
// the close box do not close the form themselves: they send their command (or WM_CLOSE) to the
// dialog's window, and the form closes when the dialog ends.
#pragma once

#include "platform/win32/dialog.h"

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QSize>

#include <vector>

// The font the template asks for: its face and point size, or a similar sans-serif face at that
// size where the face is missing.
QFont DialogFont(const pixmora::DialogTemplate& dialog);
// The dialog base units of a font, as the system computes them: the average width of the 52
// letters, rounded, and the character height.
QSize DialogBaseUnits(const QFont& font);
// A rectangle of dialog units in pixels.
QRect DialogUnitsToPixels(QSize baseUnits, int x, int y, int cx, int cy);

class DialogForm : public QDialog {
    Q_OBJECT
public:
    DialogForm(HWND hDlg, HINSTANCE hInstance, const pixmora::DialogTemplate& dialog, QWidget* pOwner);

    struct Control {
        int id;
        DWORD style;
        QWidget* widget;
    };
    // In template order.
    const std::vector<Control>& Controls() const { return m_controls; }
    // The first control with the id; NULL when there is none.
    QWidget* Item(int nID) const;

    // Shows the form modally until EndModal.
    void RunModal();
    void EndModal();

    // Esc: sends IDCANCEL; the dialog decides whether it ends.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void AddControl(HINSTANCE hInstance, const pixmora::DialogControl& control, QSize baseUnits,
                    int clientWidth);
    void SendCommand(int nID);

    HWND m_hDlg;
    std::vector<Control> m_controls;
};

// The form of a dialog window; NULL when it has none.
DialogForm* FindDialogForm(HWND hDlg);
