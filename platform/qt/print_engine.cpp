// The print engine on Qt: system printers (CUPS through Qt's print support) and PDF files, the
// print and print-setup dialogs, and the print preview's window. A job draws each blit's picture,
// which the GDI made no larger than its clipped destination (gdi_device.h), as it is, unsmoothed,
// so that a page costs what the page holds. Qt writes a PDF into a private folder, since its PDF
// engine reports no failed write; the file reaches its target through CReplaceFile once it is
// checked whole, so a failed print leaves the target as it was. What Qt does not tell of a queue
// (paused, rejecting jobs) comes from libcups (cups_queue.h).
#include "platform/afx/cfile.h"
#include "platform/afx/ending_signals.h"
#include "platform/afx/print_driver.h"
#include "platform/afx/print_preview.h"
#include "platform/afx/replace_file.h"
#include "platform/qt/cups_queue.h"
#include "platform/qt/paper_sizes.h"
#include "platform/qt/peer_widgets.h"
#include "platform/qt/print_preview_window.h"
#include "platform/qt/print_setup_dialog.h"
#include "platform/qt/qt_printing.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool IsSystemPrinter(const std::string& name) {
    return QPrinterInfo::availablePrinterNames().contains(QString::fromStdString(name));
}

// A PDF page has no margins the printer cannot reach: it is drawn whole. A system printer's page
// starts at its printable area.
void Configure(QPrinter& printer, const pixmora::PrinterSetup& setup) {
    if (setup.IsPdf() || setup.printer.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(setup.outputFile));
        printer.setFullPage(true);
    } else {
        printer.setPrinterName(QString::fromStdString(setup.printer));
    }
    if (const Paper* paper = FindPaper(setup.paper))
        printer.setPageSize(QPageSize(paper->id));
    printer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// What the dialog chose, in the terms of a setup.
void ReadBack(const QPrinter& printer, pixmora::PrinterSetup& setup) {
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        setup.printer = pixmora::kPdfPrinterName;
        setup.outputFile = printer.outputFileName().toStdString();
    } else {
        setup.printer = printer.printerName().toStdString();
        setup.outputFile.clear();
    }
    const QPageLayout layout = printer.pageLayout();
    const Paper* paper = FindPaper(layout.pageSize().id());
    setup.paper = paper != nullptr ? paper->name : "";
    setup.landscape = layout.orientation() == QPageLayout::Landscape;
}

pixmora::PrinterPage PageOf(const QPrinter& printer) {
    return {printer.width(),    printer.height(),      printer.widthMM(),
            printer.heightMM(), printer.logicalDpiX(), printer.logicalDpiY()};
}

class PrinterInfo final : public pixmora::GdiDevice {
public:
    explicit PrinterInfo(const QPrinter& printer) : m_page(PageOf(printer)) {}
    int GetCaps(int index) const override { return pixmora::GetPrinterCaps(index, m_page); }
    void DrawPicture(const RECT&, const RECT&, const pixmora::Surface&) override {}

private:
    pixmora::PrinterPage m_page;
};

// Qt's PDF engine reports no failed write: its end() succeeds whatever reached the file. A complete
// PDF ends with "startxref", the offset of its cross-reference table, and "%%EOF"; a table at that
// offset shows that nothing before it was lost either. Raises CFileException when the file cannot
// be read.
bool IsCompletePdf(CFile& pdf) {
    const ULONGLONG length = pdf.GetLength();
    std::array<char, 64> tail{};
    const UINT tailSize = static_cast<UINT>(std::min<ULONGLONG>(length, tail.size()));
    pdf.Seek(static_cast<LONGLONG>(length - tailSize), CFile::begin);
    if (pdf.Read(tail.data(), tailSize) != tailSize)
        return false;
    std::string_view end(tail.data(), tailSize);
    while (!end.empty() && std::isspace(static_cast<unsigned char>(end.back())) != 0)
        end.remove_suffix(1);
    constexpr std::string_view kEof = "%%EOF";
    constexpr std::string_view kStart = "startxref";
    if (!end.ends_with(kEof))
        return false;
    end.remove_suffix(kEof.size());
    const std::size_t start = end.rfind(kStart);
    if (start == std::string_view::npos)
        return false;
    ULONGLONG offset = 0;
    bool digits = false;
    for (const char c : end.substr(start + kStart.size())) {
        if (c >= '0' && c <= '9' && offset <= length) {
            offset = offset * 10 + static_cast<ULONGLONG>(c - '0');
            digits = true;
        } else if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    constexpr std::string_view kTable = "xref";
    if (!digits || offset + kTable.size() > length)
        return false;
    std::array<char, kTable.size()> table{};
    pdf.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    return pdf.Read(table.data(), static_cast<UINT>(table.size())) == table.size() &&
           std::string_view(table.data(), table.size()) == kTable;
}

// The private folder where Qt writes a PDF until it is put in place. An ending signal (Ctrl+C,
// SIGTERM, SIGHUP) removes it and the PDF in it before the program ends, as the job's end does.
class PdfFolder {
public:
    PdfFolder() {
        // The folder and its records come and go together.
        pixmora::BlockedEndingSignals held;
        m_folder.emplace();
        if (!m_folder->isValid())
            return;
        const std::string path = m_folder->path().toStdString();
        m_removeFolder.emplace(AT_FDCWD, path, true);
        m_removeFile.emplace(AT_FDCWD, path + "/" + kFileName);
    }
    PdfFolder(const PdfFolder&) = delete;
    PdfFolder& operator=(const PdfFolder&) = delete;

    static constexpr const char* kFileName = "print.pdf";
    QTemporaryDir& Folder() { return *m_folder; }

private:
    // Destroyed in the reverse order: the records go before the folder.
    std::optional<QTemporaryDir> m_folder;
    std::optional<pixmora::EndingSignalRemoval> m_removeFolder;
    std::optional<pixmora::EndingSignalRemoval> m_removeFile;
};

class QtPrintJob final : public pixmora::PrintJob {
public:
    // Configures the printer; Begin opens the document.
    explicit QtPrintJob(const pixmora::PrinterSetup& setup)
        : m_name(setup.printer), m_target(setup.IsPdf() ? setup.outputFile : std::string()),
          m_printer(QPrinter::HighResolution) {
        Configure(m_printer, setup);
    }

    bool Begin(const std::string& title, std::string& error) {
        if (!m_target.empty() && !PrepareFile(error))
            return false;
        m_printer.setDocName(QString::fromStdString(title));
        m_page = PageOf(m_printer);
        if (!m_painter.begin(&m_printer)) {
            error = m_target.empty() ? "The printer \"" + m_name + "\" could not be opened."
                                     : CouldNotWrite() + " No file could be made in the temporary folder \"" +
                                           m_folder->Folder().path().toStdString() + "\".";
            return false;
        }
        // Pictures keep their own pixels: stored losslessly (not as JPEG), not smoothed.
        m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        return true;
    }

    int GetCaps(int index) const override { return pixmora::GetPrinterCaps(index, m_page); }

    void DrawPicture(const RECT& rcDest, const RECT& rcClip, const pixmora::Surface& picture) override {
        if (picture.Width() <= 0 || picture.Height() <= 0)
            return;
        const QImage image(reinterpret_cast<const uchar*>(picture.Row(0)), picture.Width(), picture.Height(),
                           static_cast<qsizetype>(picture.Width()) * 4, QImage::Format_RGB32);
        m_painter.save();
        m_painter.setClipRect(
            QRect(QPoint(rcClip.left, rcClip.top), QPoint(rcClip.right - 1, rcClip.bottom - 1)));
        m_painter.drawImage(QRectF(rcDest.left, rcDest.top, static_cast<double>(rcDest.right) - rcDest.left,
                                   static_cast<double>(rcDest.bottom) - rcDest.top),
                            image);
        m_painter.restore();
    }

    bool NewPage() override { return m_printer.newPage(); }

    std::string Note() const override { return m_note; }

    bool End(std::string& error) override {
        if (m_painter.isActive() && !m_painter.end()) {
            error = "Printing failed: the printer did not take the document.";
            return false;
        }
        if (m_target.empty()) {
            // The queue may have stopped taking jobs since Check asked.
            const std::string failure = CupsLastFailure();
            if (failure.empty()) {
                // A paused queue takes the job and holds it, as lp does: nothing comes out until the
                // queue is resumed, which the user is told.
                if (CupsQueuePaused(m_name))
                    m_note = "The printer \"" + m_name +
                             "\" is paused: the document waits in its queue until the printer is resumed.";
                return true;
            }
            error = "The printer \"" + m_name + "\" did not take the document (" + failure +
                    "); nothing was printed.";
            return false;
        }
        const bool delivered = Deliver(error);
        m_folder.reset();
        return delivered;
    }

private:
    std::string CouldNotWrite() const { return "The PDF file \"" + m_target + "\" could not be written."; }

    // Qt writes the PDF into a private folder of its own; End puts it in place. A target that
    // could not be written at all is refused before any page is drawn.
    bool PrepareFile(std::string& error) {
        try {
            CReplaceFile::CheckWritable(m_target.c_str());
        } catch (CException* e) {
            error = CouldNotWrite() + " " + pixmora::TakeErrorText(e).GetString();
            return false;
        }
        m_folder = std::make_unique<PdfFolder>();
        if (!m_folder->Folder().isValid()) {
            error = CouldNotWrite() + " No temporary folder could be made in \"" +
                    QDir::tempPath().toStdString() + "\": " + m_folder->Folder().errorString().toStdString() +
                    ".";
            return false;
        }
        m_printer.setOutputFileName(m_folder->Folder().filePath(PdfFolder::kFileName));
        return true;
    }

    // Copies the finished PDF over the target, a piece at a time, through CReplaceFile: the old
    // file stays until the new one is complete; a pipe or a device is written as it is.
    bool Deliver(std::string& error) {
        try {
            const std::string path = m_printer.outputFileName().toStdString();
            CFile pdf(path.c_str(), CFile::modeRead);
            if (!IsCompletePdf(pdf)) {
                error = CouldNotWrite() + " The printed document was cut short in the temporary folder \"" +
                        QDir::tempPath().toStdString() + "\": is that folder full?";
                return false;
            }
            pdf.Seek(0, CFile::begin);
            std::vector<char> buffer(std::size_t{1} << 20);
            CReplaceFile out(m_target.c_str(), pdf.GetLength());
            for (;;) {
                const UINT n = pdf.Read(buffer.data(), static_cast<UINT>(buffer.size()));
                if (n == 0)
                    break;
                out.Write(buffer.data(), n);
            }
            out.Commit();
            return true;
        } catch (CException* e) {
            error = CouldNotWrite() + " " + pixmora::TakeErrorText(e).GetString();
        } catch (const std::bad_alloc&) {
            error = CouldNotWrite() + " Out of memory.";
        }
        return false;
    }

    std::string m_name;
    std::string m_target; // the PDF file to write; empty for a printer
    std::string m_note;
    // Where Qt writes the PDF until End; removed after the printer and painter have let go of it.
    std::unique_ptr<PdfFolder> m_folder;
    QPrinter m_printer;
    QPainter m_painter;
    pixmora::PrinterPage m_page{}; // measured when the document begins
};

// A setup that names a printer this machine has, or PDF output into a file; otherwise the reason.
bool Check(const pixmora::PrinterSetup& setup, bool needFile, std::string& error) {
    if (setup.IsPdf()) {
        if (needFile && setup.outputFile.empty()) {
            error = "Printing to PDF needs the name of the file to write.";
            return false;
        }
        return true;
    }
    if (setup.printer.empty() && !needFile)
        return true;
    if (setup.printer.empty()) {
        error = "No printer is installed. Choose PDF file output in the print dialog.";
        return false;
    }
    if (!IsSystemPrinter(setup.printer)) {
        error = "The printer \"" + setup.printer + "\" is not known on this system.";
        return false;
    }
    // A queue that rejects jobs refuses this one only once every page is drawn, and Qt does not
    // say so.
    if (needFile && !CupsQueueAcceptsJobs(setup.printer)) {
        error = "The printer \"" + setup.printer + "\" is not accepting jobs; nothing was printed.";
        return false;
    }
    return true;
}

class QtPrintDriver final : public pixmora::PrintDriver {
public:
    std::vector<std::string> PrinterNames() override {
        std::vector<std::string> names;
        const QString standard = QPrinterInfo::defaultPrinterName();
        if (!standard.isEmpty())
            names.push_back(standard.toStdString());
        for (const QString& name : QPrinterInfo::availablePrinterNames()) {
            if (name != standard)
                names.push_back(name.toStdString());
        }
        return names;
    }

    std::string DefaultPrinterName() override { return QPrinterInfo::defaultPrinterName().toStdString(); }

    bool ShowPrintDialog(HWND hOwner, pixmora::PrinterSetup& setup) override {
        QPrinter printer(QPrinter::HighResolution);
        Configure(printer, setup);
        // Starting from a system printer, the dialog's own choice of a PDF file is named from the
        // document's name.
        if (!setup.outputFile.empty())
            printer.setDocName(QFileInfo(QString::fromStdString(setup.outputFile)).fileName());
        QPrintDialog dialog(&printer, PeerWidget(hOwner));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        ReadBack(printer, setup);
        return true;
    }

    bool ShowPrintSetupDialog(HWND hOwner, pixmora::PrinterSetup& setup) override {
        return RunPrintSetupDialog(PeerWidget(hOwner), setup);
    }

    std::shared_ptr<pixmora::PrintJob> StartJob(const pixmora::PrinterSetup& setup, const std::string& title,
                                                std::string& error) override {
        if (!Check(setup, true, error))
            return nullptr;
        auto job = std::make_shared<QtPrintJob>(setup);
        if (!job->Begin(title, error))
            return nullptr;
        return job;
    }

    std::shared_ptr<pixmora::GdiDevice> OpenPrinterInfo(const pixmora::PrinterSetup& setup,
                                                        std::string& error) override {
        if (!Check(setup, false, error))
            return nullptr;
        QPrinter printer(QPrinter::HighResolution);
        Configure(printer, setup);
        return std::make_shared<PrinterInfo>(printer);
    }

    void RunPreview(CPreviewWnd& preview) override {
        if (QApplication::instance() == nullptr)
            return;
        QWidget* owner = PeerWidget(preview.GetOwnerWindow());
        PreviewWindow window(preview, owner != nullptr ? owner : QApplication::activeWindow());
        // Message boxes shown meanwhile (a failed print) belong to the preview.
        SetPeerWidget(preview.m_hWnd, &window);
        // The client (a view) must stay while its preview shows.
        window.setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        preview.m_onChange = [&] {
            if (preview.IsEnded())
                loop.quit();
            else
                window.Refresh();
        };
        window.show();
        if (!preview.IsEnded())
            loop.exec();
        preview.m_onChange = nullptr;
        SetPeerWidget(preview.m_hWnd, nullptr);
    }
};

} // namespace

void InstallQtPrinting() {
    static QtPrintDriver driver;
    AfxSetPrintDriver(&driver);
}
