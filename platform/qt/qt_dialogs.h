// Dialogs and message boxes on Qt: installs the dialog driver, and the print engine with its print
// and page-setup dialogs. Needs a QApplication.
#pragma once

void InstallQtDialogs();
