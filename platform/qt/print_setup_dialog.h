// The Print Setup dialog: which printer (a system printer, or PDF files), which paper and which
// orientation printing and the print preview use.
#pragma once

#include "platform/win32/printer_setup.h"

class QWidget;

// Shows the dialog, owned by owner, starting from setup; on OK setup holds the choice and the result
// is true. The paper offered is what the chosen printer takes.
bool RunPrintSetupDialog(QWidget* owner, pixmora::PrinterSetup& setup);
