// The File Open and Save As dialogs: every file is shown (one all-files filter), a name is taken
// as typed (no extension is appended) and any extension is accepted. In tests the modal hook
// answers them (ModalKind::FileOpen, FileSaveAs).
#pragma once

#include "platform/afx/cstring.h"

// rFileName holds the name proposed and receives the path chosen. FALSE when the user cancelled.
BOOL AfxPromptFileName(CString& rFileName, BOOL bOpenFileDialog);
