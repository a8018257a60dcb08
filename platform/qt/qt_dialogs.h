// Dialogs and message boxes on Qt: installs the dialog driver, the file dialog, and the print
// engine with its print and page-setup dialogs. Needs a QApplication.
#pragma once

void InstallQtDialogs();
// The File Open and Save As dialog; InstallQtDialogs installs it.
void InstallQtFileDialog();
