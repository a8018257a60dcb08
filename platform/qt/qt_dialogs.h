// Dialogs and message boxes on Qt: installs the dialog driver. Needs a QApplication.
#pragma once

void InstallQtDialogs();
