// The seam between the framework's printing and the window system's print engine. The window
// system installs one driver at start-up (the Qt layer does so with its dialogs); printing.h and
// print_preview.h call it. Without a driver nothing can be printed: every print reports so.
#pragma once

#include "platform/win32/gdi_device.h"
#include "platform/win32/printer_setup.h"
#include "platform/win32/window.h"

#include <memory>
#include <string>
#include <vector>

class CPreviewWnd;

namespace pixmora {

// One document being printed. Its device takes each blit's pixels at their own resolution, or at
// the page's where that is coarser; the first page is open when the job starts.
class PrintJob : public GdiDevice {
public:
    // Ends the page and opens the next one.
    virtual bool NewPage() = 0;
    // Finishes the document; false, with the reason, when it could not be written.
    virtual bool End(std::string& error) = 0;
    // After an End that succeeded: what the user should know of the job that did not stop it (a
    // paused queue holds it), or empty.
    virtual std::string Note() const { return {}; }
};

class PrintDriver {
public:
    virtual ~PrintDriver() = default;

    // The system's printers, the default one first; empty on a machine without printers.
    virtual std::vector<std::string> PrinterNames() = 0;
    // The system's default printer; empty where none is set, even with printers installed.
    virtual std::string DefaultPrinterName() = 0;
    // The print and print-setup dialogs on the screen, starting from setup; false when cancelled.
    virtual bool ShowPrintDialog(HWND hOwner, PrinterSetup& setup) = 0;
    virtual bool ShowPrintSetupDialog(HWND hOwner, PrinterSetup& setup) = 0;
    // Starts a document on the printer of setup (a known printer, or PDF output); NULL, with the
    // reason, when it cannot.
    virtual std::shared_ptr<PrintJob> StartJob(const PrinterSetup& setup, const std::string& title,
                                               std::string& error) = 0;
    // A device that answers GetDeviceCaps for the printer and page of setup and draws nothing: the
    // print preview's attribute handle. NULL, with the reason, when the printer is not known.
    virtual std::shared_ptr<GdiDevice> OpenPrinterInfo(const PrinterSetup& setup, std::string& error) = 0;
    // Shows the preview window on the screen until its Close command ends it.
    virtual void RunPreview(CPreviewWnd& preview) = 0;
};

} // namespace pixmora

// Not owned; NULL removes the driver.
void AfxSetPrintDriver(pixmora::PrintDriver* pDriver);
pixmora::PrintDriver* AfxGetPrintDriver();
