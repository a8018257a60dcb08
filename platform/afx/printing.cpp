#include "platform/afx/printing.h"

#include "platform/afx/cdc.h"
#include "platform/afx/message_box.h"
#include "platform/afx/print_driver.h"
#include "platform/afx/print_page.h"
#include "platform/afx/resource_handle.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/win32/dialog_ids.h"
#include "platform/win32/modal_hook.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

struct PrintState {
    pixmora::PrintDriver* driver = nullptr;
    std::optional<pixmora::PrinterSetup> kept;
};

PrintState& State() {
    // Built on first use, so a driver can be set whatever the order in which static objects are
    // initialised.
    static PrintState state;
    return state;
}

HWND OwnerWindow(CWnd* pOwner) {
    if (pOwner == nullptr)
        pOwner = AfxGetModalOwner();
    return pOwner != nullptr ? pOwner->m_hWnd : nullptr;
}

std::string AppTitle() {
    std::array<char, 256> title{};
    if (LoadString(AfxGetResourceHandle(), AFX_IDS_APP_TITLE, title.data(), static_cast<int>(title.size())) >
        0)
        return title.data();
    return "Document";
}

// A job is named after its document, as the system's print queue and the PDF's title show it.
std::string JobTitle(const CPrintInfo& info) {
    return info.m_strDocTitle.empty() ? AppTitle() : AppTitle() + " - " + info.m_strDocTitle;
}

// The PDF file the print dialog offers for a document: the document's name with ".pdf" in place of
// its extension, in the folder of the PDF file chosen last, else in the current folder.
std::string DefaultPdfFile(const std::string& lastFile, const std::string& docTitle) {
    namespace fs = std::filesystem;
    // Without a usable document name the last file is offered unchanged, even when it is empty.
    if (docTitle.empty())
        return lastFile;
    // A title is a file's name; anything before a slash is not taken as a folder.
    fs::path name = fs::path(docTitle).filename();
    if (name.empty() || name == "." || name == "..")
        return lastFile;
    // Replaces only the last extension. "plan.v2.txt" with a last file of "/out/old.pdf" becomes
    // "/out/plan.v2.pdf".
    name.replace_extension(".pdf");
    fs::path folder = fs::path(lastFile).parent_path();
    if (lastFile.empty()) {
        std::error_code error;
        // The error_code form does not throw when the current folder cannot be read; the folder is
        // then empty and the bare file name is offered.
        folder = fs::current_path(error);
    }
    return (folder / name).string();
}

constexpr const char* kNoEngine = "Printing is not available: the window system has no print engine.";

// The print or print-setup dialog: the test hook while one is set, else the driver's dialog.
bool AskPrinter(pixmora::ModalKind kind, CWnd* pOwner, pixmora::PrinterSetup& setup) {
    const HWND hOwner = OwnerWindow(pOwner);
    pixmora::PrinterSetup choice = setup;
    pixmora::ModalQuestion question{};
    question.kind = kind;
    question.hOwner = hOwner;
    question.caption = kind == pixmora::ModalKind::Print ? "Print" : "Print Setup";
    question.printer = &choice;
    int answer = IDCANCEL;
    bool chosen = false;
    if (pixmora::AskModalHook(question, &answer))
        chosen = answer == IDOK;
    else if (pixmora::PrintDriver* driver = State().driver)
        chosen = kind == pixmora::ModalKind::Print ? driver->ShowPrintDialog(hOwner, choice)
                                                   : driver->ShowPrintSetupDialog(hOwner, choice);
    else
        AfxReportPrintFault(kNoEngine);
    if (chosen)
        setup = choice;
    return chosen;
}

constexpr const char* kNoPrinter =
    "No printer is installed. Choose a printer or PDF file output in the print "
    "dialog, or print with /pt FILE PDF PDF OUTPUT.pdf.";

} // namespace

void AfxSetPrintDriver(pixmora::PrintDriver* pDriver) {
    State().driver = pDriver;
}

pixmora::PrintDriver* AfxGetPrintDriver() {
    return State().driver;
}

pixmora::PrinterSetup AfxGetPrinterSetup() {
    PrintState& state = State();
    if (state.kept)
        return *state.kept;
    pixmora::PrinterSetup setup;
    if (state.driver != nullptr) {
        const std::vector<std::string> names = state.driver->PrinterNames();
        if (!names.empty())
            setup.printer = names.front();
    }
    return setup;
}

void AfxSetPrinterSetup(const pixmora::PrinterSetup& setup) {
    State().kept = setup;
}

BOOL AfxPrintSetup(CWnd* pOwner) {
    pixmora::PrinterSetup setup = AfxGetPrinterSetup();
    if (!AskPrinter(pixmora::ModalKind::PrintSetup, pOwner, setup))
        return FALSE;
    AfxSetPrinterSetup(setup);
    return TRUE;
}

BOOL AfxDoPreparePrinting(CWnd* pOwner, CPrintInfo* pInfo) {
    if (pInfo == nullptr)
        return FALSE;
    const bool kept = pInfo->m_printer.printer.empty();
    if (kept)
        pInfo->m_printer = AfxGetPrinterSetup();
    if (pInfo->m_bPreview)
        return TRUE;
    if (pInfo->m_bDirect) {
        if (pInfo->m_printer.printer.empty()) {
            AfxReportPrintFault(kNoPrinter);
            return FALSE;
        }
        // The PDF file chosen for one document is not the next one's: it is named after its
        // document, as the print dialog would offer it. A file the caller named is kept.
        if (kept && pInfo->m_printer.IsPdf())
            pInfo->m_printer.outputFile = DefaultPdfFile(pInfo->m_printer.outputFile, pInfo->m_strDocTitle);
        return TRUE;
    }
    pixmora::PrinterSetup choice = pInfo->m_printer;
    choice.outputFile = DefaultPdfFile(choice.outputFile, pInfo->m_strDocTitle);
    if (!AskPrinter(pixmora::ModalKind::Print, pOwner, choice))
        return FALSE;
    pInfo->m_printer = choice;
    AfxSetPrinterSetup(pInfo->m_printer);
    return TRUE;
}

namespace {

// The print loop of AfxRunPrint; a job that went through with something to tell leaves it in note.
BOOL RunPrint(CPrintClient* pClient, CPrintInfo* pInfo, std::string& note) {
    pixmora::PrintDriver* driver = State().driver;
    if (driver == nullptr) {
        AfxReportPrintFault(kNoEngine);
        return FALSE;
    }
    std::string error;
    const std::shared_ptr<pixmora::PrintJob> job =
        driver->StartJob(pInfo->m_printer, JobTitle(*pInfo), error);
    if (!job) {
        AfxReportPrintFault(error);
        return FALSE;
    }
    CDC dc;
    if (!dc.Attach(pixmora::CreateDeviceDC(job))) {
        AfxReportPrintFault("Printing failed: no device context could be made for the printer.");
        return FALSE;
    }
    dc.m_bPrinting = TRUE;
    const CRect page(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));

    pInfo->m_bPreview = FALSE;
    pInfo->m_bContinuePrinting = TRUE;
    pClient->OnBeginPrinting(&dc, pInfo);
    bool ok = true;
    const UINT first = std::max<UINT>(pInfo->GetMinPage(), 1);
    for (UINT nPage = first; nPage <= pInfo->GetMaxPage(); ++nPage) {
        const auto startPage = [&] {
            if (nPage == first || job->NewPage())
                return true;
            ok = false;
            error = "Printing failed: the printer refused a new page.";
            return false;
        };
        if (!AfxPrintPage(&dc, pClient, pInfo, nPage, page, startPage))
            break;
        if (nPage == pInfo->GetMaxPage()) // the last page number may have no successor
            break;
    }
    pClient->OnEndPrinting(&dc, pInfo);
    dc.DeleteDC();
    if (ok && !job->End(error))
        ok = false;
    if (!ok) {
        AfxReportPrintFault(error);
        return FALSE;
    }
    note = job->Note();
    return TRUE;
}

} // namespace

BOOL AfxRunPrint(CWnd* /*pOwner*/, CPrintClient* pClient, CPrintInfo* pInfo) {
    if (pClient == nullptr || pInfo == nullptr)
        return FALSE;
    std::string note;
    const BOOL bPrinted = RunPrint(pClient, pInfo, note);
    if (!note.empty())
        AfxMessageBox(note.c_str(), MB_OK | MB_ICONINFORMATION);
    return bPrinted;
}

BOOL AfxPrintFromCommandLine(CPrintClient* pClient, LPCTSTR lpszPrinter, LPCTSTR /*lpszDriver*/,
                             LPCTSTR lpszPort) {
    if (pClient == nullptr)
        return FALSE;
    pixmora::PrintDriver* driver = State().driver;
    const std::vector<std::string> names =
        driver != nullptr ? driver->PrinterNames() : std::vector<std::string>{};
    const std::string name = lpszPrinter != nullptr ? lpszPrinter : "";
    pixmora::PrinterSetup setup = AfxGetPrinterSetup();
    setup.outputFile.clear();
    if (name.empty()) {
        if (names.empty()) {
            AfxReportPrintFault(kNoPrinter);
            return FALSE;
        }
        // Where no default is set, the first of several queues is no better a guess than the others.
        setup.printer = driver->DefaultPrinterName();
        if (setup.printer.empty()) {
            AfxReportPrintFault(
                "No default printer is set. Name the printer with /pt FILE PRINTER DRIVER PORT, "
                "or set a default printer (lpoptions -d PRINTER).");
            return FALSE;
        }
    } else if (name == pixmora::kPdfPrinterName) {
        if (lpszPort == nullptr || *lpszPort == '\0') {
            AfxReportPrintFault(
                "Printing to PDF needs the name of the file to write: /pt FILE PDF PDF OUTPUT.pdf.");
            return FALSE;
        }
        setup.printer = name;
        setup.outputFile = lpszPort;
    } else {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            AfxReportPrintFault(
                "The printer \"" + name +
                "\" is not known on this system. Name an installed printer, or PDF to write a PDF file.");
            return FALSE;
        }
        setup.printer = name;
    }
    CPrintInfo info;
    info.m_bDirect = TRUE;
    info.m_printer = setup;
    if (!pClient->OnPreparePrinting(&info))
        return FALSE;
    // Nobody waits at the screen for a print from the command line: a note is one line on standard
    // error, and the print has still succeeded.
    std::string note;
    const BOOL bPrinted = RunPrint(pClient, &info, note);
    if (!note.empty()) {
        const CWinApp* pApp = AfxGetApp();
        const char* program = pApp != nullptr && pApp->m_argc > 0 ? pApp->m_argv[0] : AfxGetAppName();
        std::fprintf(stderr, "%s: %s\n", program, note.c_str());
    }
    return bPrinted;
}
