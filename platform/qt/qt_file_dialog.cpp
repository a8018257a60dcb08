#include "platform/qt/qt_dialogs.h"

#include "platform/afx/file_dialog.h"
#include "platform/qt/peer_widgets.h"

#include <QFileDialog>
#include <QScreen>

namespace {

// One filter for every file; no default suffix, so a name is taken as typed. On a scaled screen
// the dialog's own size may exceed the screen: it starts within the available room.
class QtFileDialogDriver final : public pixmora::FileDialogDriver {
public:
    bool ShowFileDialog(HWND hOwner, LPCTSTR lpszCaption, BOOL bOpenFileDialog, std::string& rName) override {
        QFileDialog dialog(PeerWidget(hOwner), QString::fromUtf8(lpszCaption), QString::fromStdString(rName),
                           QStringLiteral("All Files (*)"));
        dialog.setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (const QScreen* screen = dialog.screen()) {
            dialog.resize(dialog.sizeHint().boundedTo(screen->availableGeometry().size() * 9 / 10));
        }
        const QString chosen =
            dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
        if (chosen.isEmpty()) {
            return false;
        }
        rName = chosen.toStdString();
        return true;
    }
};

} // namespace

void InstallQtFileDialog() {
    static QtFileDialogDriver driver;
    AfxSetFileDialogDriver(&driver);
}
