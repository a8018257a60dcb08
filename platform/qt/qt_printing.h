// Printing on Qt: installs the print engine (system printers, PDF files, the print and print-setup
// dialogs and the preview window). InstallQtDialogs installs it too.
#pragma once

void InstallQtPrinting();
