// The File Open and Save As dialogs: every file is shown (one all-files filter), a name is taken
// as typed (no extension is appended) and any extension is accepted. In tests the modal hook
// answers them (ModalKind::FileOpen, FileSaveAs); otherwise the window system's file dialog does,
// which it installs with its dialogs.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/window.h"

#include <string>

// rFileName holds the name proposed and receives the path chosen. FALSE when the user cancelled,
// and without a file dialog.
BOOL AfxPromptFileName(CString& rFileName, BOOL bOpenFileDialog);

namespace pixmora {

class FileDialogDriver {
public:
    virtual ~FileDialogDriver() = default;
    // rName holds the name proposed and receives the path chosen; false when cancelled.
    virtual bool ShowFileDialog(HWND hOwner, LPCTSTR lpszCaption, BOOL bOpenFileDialog,
                                std::string& rName) = 0;
};

} // namespace pixmora

// Not owned; NULL removes the driver.
void AfxSetFileDialogDriver(pixmora::FileDialogDriver* pDriver);
