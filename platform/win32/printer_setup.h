// The printer and page that printing uses: what the print and print-setup dialogs choose, and what
// the command line names. A machine without printers prints into PDF files: the printer name
// kPdfPrinterName stands for PDF output into outputFile.
#pragma once

#include <string>

namespace pixmora {

inline constexpr const char* kPdfPrinterName = "PDF";

struct PrinterSetup {
    // A system printer's name, kPdfPrinterName for a PDF file, or empty for the default printer.
    std::string printer;
    // The PDF file written; used with kPdfPrinterName only.
    std::string outputFile;
    // The paper by name ("A4", "Letter", "Legal", "A3", "A5"); empty for the printer's default.
    std::string paper;
    bool landscape = false;

    bool IsPdf() const { return printer == kPdfPrinterName; }
};

} // namespace pixmora
