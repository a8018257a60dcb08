// The print engine on Qt: system printers (CUPS through Qt's print support) and PDF files, the
// print and page-setup dialogs, and the print preview's window.
#include "platform/afx/print_driver.h"
#include "platform/afx/print_preview.h"
#include "platform/qt/peer_widgets.h"
#include "platform/qt/print_preview_window.h"
#include "platform/qt/qt_printing.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

struct Paper {
    const char* name;
    QPageSize::PageSizeId id;
};

constexpr std::array kPapers = {
    Paper{"A4", QPageSize::A4},
    Paper{"Letter", QPageSize::Letter},
    Paper{"Legal", QPageSize::Legal},
    Paper{"A3", QPageSize::A3},
    Paper{"A5", QPageSize::A5},
    Paper{"B5", QPageSize::B5},
    Paper{"Executive", QPageSize::Executive},
};

bool IsSystemPrinter(const std::string& name) {
    return QPrinterInfo::availablePrinterNames().contains(QString::fromStdString(name));
}

// A PDF page has no margins the printer cannot reach: it is drawn whole. A system printer's page
// starts at its printable area.
void Configure(QPrinter& printer, const PrinterSetup& setup) {
    if (setup.IsPdf() || setup.printer.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(setup.outputFile));
        printer.setFullPage(true);
    } else {
        printer.setPrinterName(QString::fromStdString(setup.printer));
    }
    for (const Paper& paper : kPapers) {
        if (setup.paper == paper.name)
            printer.setPageSize(QPageSize(paper.id));
    }
    printer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// What the dialog chose, in the terms of a setup.
void ReadBack(const QPrinter& printer, PrinterSetup& setup) {
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        setup.printer = kPdfPrinterName;
        setup.outputFile = printer.outputFileName().toStdString();
    } else {
        setup.printer = printer.printerName().toStdString();
        setup.outputFile.clear();
    }
    const QPageLayout layout = printer.pageLayout();
    setup.paper.clear();
    for (const Paper& paper : kPapers) {
        if (layout.pageSize().id() == paper.id)
            setup.paper = paper.name;
    }
    setup.landscape = layout.orientation() == QPageLayout::Landscape;
}

// The capabilities of a printer's page. Pixels are as wide as the vertical resolution is fine, so
// ASPECTX : ASPECTY is a pixel's width over its height.
class PrinterCaps {
public:
    explicit PrinterCaps(const QPrinter& printer)
        : m_width(printer.width()), m_height(printer.height()), m_widthMM(printer.widthMM()),
          m_heightMM(printer.heightMM()), m_dpiX(printer.logicalDpiX()), m_dpiY(printer.logicalDpiY()) {}

    int Get(int index) const {
        switch (index) {
        case HORZRES:
            return m_width;
        case VERTRES:
            return m_height;
        case HORZSIZE:
            return m_widthMM;
        case VERTSIZE:
            return m_heightMM;
        case LOGPIXELSX:
            return m_dpiX;
        case LOGPIXELSY:
            return m_dpiY;
        case ASPECTX:
            return m_dpiY;
        case ASPECTY:
            return m_dpiX;
        case ASPECTXY:
            return static_cast<int>(std::lround(std::hypot(m_dpiX, m_dpiY)));
        case BITSPIXEL:
            return 24;
        case PLANES:
            return 1;
        case NUMCOLORS:
            return -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
        case COLORRES:
            return 24;
        default:
            return 0;
        }
    }

private:
    int m_width;
    int m_height;
    int m_widthMM;
    int m_heightMM;
    int m_dpiX;
    int m_dpiY;
};

class PrinterInfo final : public GdiDevice {
public:
    explicit PrinterInfo(const QPrinter& printer) : m_caps(printer) {}
    int GetCaps(int index) const override { return m_caps.Get(index); }
    void DrawPicture(const RECT&, const RECT&, const Surface&) override {}

private:
    PrinterCaps m_caps;
};

class QtPrintJob final : public PrintJob {
public:
    // Configures the printer; Begin opens the document.
    explicit QtPrintJob(const PrinterSetup& setup) : m_printer(QPrinter::HighResolution) {
        Configure(m_printer, setup);
    }

    bool Begin(const std::string& title) {
        m_printer.setDocName(QString::fromStdString(title));
        m_caps = std::make_unique<PrinterCaps>(m_printer);
        if (!m_painter.begin(&m_printer))
            return false;
        // Pictures keep their own pixels: stored losslessly (not as JPEG), not smoothed.
        m_painter.setRenderHint(QPainter::LosslessImageRendering, true);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        return true;
    }

    int GetCaps(int index) const override { return m_caps->Get(index); }

    void DrawPicture(const RECT& rcDest, const RECT& rcClip, const Surface& picture) override {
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

    bool End(std::string& error) override {
        if (m_painter.isActive() && !m_painter.end()) {
            error = "Printing failed: the printer did not take the document.";
            return false;
        }
        return true;
    }

private:
    QPrinter m_printer;
    QPainter m_painter;
    std::unique_ptr<PrinterCaps> m_caps;
};

// A setup that names a printer this machine has, or PDF output into a file; otherwise the reason.
bool Check(const PrinterSetup& setup, bool needFile, std::string& error) {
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
    return true;
}

class QtPrintDriver final : public PrintDriver {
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

    bool ShowPrintDialog(HWND hOwner, PrinterSetup& setup) override {
        QPrinter printer(QPrinter::HighResolution);
        Configure(printer, setup);
        QPrintDialog dialog(&printer, PeerWidget(hOwner));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        ReadBack(printer, setup);
        return true;
    }

    bool ShowPrintSetupDialog(HWND hOwner, PrinterSetup& setup) override {
        QPrinter printer(QPrinter::HighResolution);
        Configure(printer, setup);
        QPageSetupDialog dialog(&printer, PeerWidget(hOwner));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        ReadBack(printer, setup);
        return true;
    }

    std::shared_ptr<PrintJob> StartJob(const PrinterSetup& setup, const std::string& title,
                                       std::string& error) override {
        if (!Check(setup, true, error))
            return nullptr;
        auto job = std::make_shared<QtPrintJob>(setup);
        if (!job->Begin(title)) {
            error = setup.IsPdf() ? "The PDF file \"" + setup.outputFile + "\" could not be written."
                                  : "The printer \"" + setup.printer + "\" could not be opened.";
            return nullptr;
        }
        return job;
    }

    std::shared_ptr<GdiDevice> OpenPrinterInfo(const PrinterSetup& setup, std::string& error) override {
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
