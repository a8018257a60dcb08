/*
 * Asks for a printer, a paper and an orientation in a modal dialog and hands them back through the
 * caller's setup only when OK is pressed. The printer box drives the paper box: at the start and
 * at each change of printer, the papers that printer takes are looked up and the list is refilled.
 * Both boxes keep the name to be stored as item data beside the visible text, and the code reads
 * that data, not the text.
 */
#include "platform/qt/print_setup_dialog.h"

#include "platform/qt/paper_sizes.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// The papers the printer takes, and the one it starts with.
struct PaperChoice {
    // Pointers into kPapers, which lives as long as the program, so nothing here owns or copies a
    // paper.
    std::vector<const Paper*> papers;
    const Paper* standard = nullptr;
};

// Leaves papers non-empty and standard non-null, which FillPapers relies on when it reads the name
// of standard.
PaperChoice PapersOf(const std::string& printer) {
    PaperChoice choice;
    if (printer == pixmora::kPdfPrinterName) {
        for (const Paper& paper : kPapers)
            choice.papers.push_back(&paper);
        // A PDF page starts at the size that Qt takes from the locale.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        choice.standard = FindPaper(pdf.pageLayout().pageSize().id());
    } else {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
        // The printer's own order is kept, and sizes that kPapers lacks are dropped. A name Qt
        // doesn't know gives an empty list and so ends in the fallback below.
        for (const QPageSize& size : info.supportedPageSizes()) {
            if (const Paper* paper = FindPaper(size.id()))
                choice.papers.push_back(paper);
        }
        // A printer that lists none of them is offered them all, as PDF output is.
        if (choice.papers.empty()) {
            for (const Paper& paper : kPapers)
                choice.papers.push_back(&paper);
        }
        choice.standard = FindPaper(info.defaultPageSize().id());
    }
    // The default may be a size outside kPapers. The first paper then stands in; front() is valid
    // because both branches have filled the list.
    if (choice.standard == nullptr)
        choice.standard = choice.papers.front();
    return choice;
}

class PrintSetupDialog : public QDialog {
public:
    PrintSetupDialog(QWidget* owner, const pixmora::PrinterSetup& setup) : QDialog(owner), m_setup(setup) {
        // A modal frame of fixed size with a close box, as the program's other dialogs have.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                       Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        setWindowTitle("Print Setup");

        auto* printerBox = new QGroupBox("Printer", this);
        m_printer = new QComboBox(printerBox);
        m_printer->setObjectName("printer");
        const QString standard = QPrinterInfo::defaultPrinterName();
        // The default printer goes first, since index 0 is the fallback below, and the loop skips
        // it so that it isn't listed twice.
        if (!standard.isEmpty())
            m_printer->addItem(standard, standard);
        for (const QString& name : QPrinterInfo::availablePrinterNames()) {
            if (name != standard)
                m_printer->addItem(name, name);
        }
        m_printer->addItem("Print to File (PDF)", QString(pixmora::kPdfPrinterName));
        // findData gives -1 also for a printer that has since been removed, which then falls back
        // to the first entry.
        const int current = m_printer->findData(QString::fromStdString(setup.printer));
        // No printer chosen yet: the system's default, else PDF output.
        m_printer->setCurrentIndex(current >= 0 ? current : 0);
        auto* printerForm = new QFormLayout(printerBox);
        printerForm->addRow("&Name:", m_printer);

        auto* paperBox = new QGroupBox("Paper", this);
        m_paper = new QComboBox(paperBox);
        m_paper->setObjectName("paper");
        auto* paperForm = new QFormLayout(paperBox);
        paperForm->addRow("Si&ze:", m_paper);

        auto* orientationBox = new QGroupBox("Orientation", this);
        // Sharing one parent makes the two buttons exclusive, so Choice needs to read only the
        // landscape one.
        m_portrait = new QRadioButton("Po&rtrait", orientationBox);
        m_portrait->setObjectName("portrait");
        m_landscape = new QRadioButton("L&andscape", orientationBox);
        m_landscape->setObjectName("landscape");
        (setup.landscape ? m_landscape : m_portrait)->setChecked(true);
        auto* orientationLayout = new QVBoxLayout(orientationBox);
        orientationLayout->addWidget(m_portrait);
        orientationLayout->addWidget(m_landscape);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* pageRow = new QHBoxLayout;
        pageRow->addWidget(paperBox, 1);
        pageRow->addWidget(orientationBox);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(printerBox);
        layout->addLayout(pageRow);
        layout->addWidget(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);

        FillPapers(setup.paper);
        // Connected last, so that choosing the initial printer above doesn't call FillPapers
        // before m_paper exists. SelectedPaper returns a copy, taken before FillPapers clears the
        // list.
        connect(m_printer, &QComboBox::currentIndexChanged, this, [this] { FillPapers(SelectedPaper()); });
    }

    pixmora::PrinterSetup Choice() const {
        // Starting from the setup passed in carries over what the dialog doesn't show, such as
        // outputFile.
        pixmora::PrinterSetup choice = m_setup;
        choice.printer = m_printer->currentData().toString().toStdString();
        choice.paper = SelectedPaper();
        choice.landscape = m_landscape->isChecked();
        return choice;
    }

private:
    std::string SelectedPaper() const { return m_paper->currentData().toString().toStdString(); }

    // The papers of the printer chosen; the paper chosen before stays where the printer takes it.
    void FillPapers(const std::string& wanted) {
        const PaperChoice choice = PapersOf(m_printer->currentData().toString().toStdString());
        m_paper->clear();
        for (const Paper* paper : choice.papers)
            m_paper->addItem(paper->name, QString(paper->name));
        // For example, with A3 chosen, a change to a printer that lists A4 and Letter and starts
        // with Letter finds no A3 (-1) and selects Letter.
        const int kept = m_paper->findData(QString::fromStdString(wanted));
        m_paper->setCurrentIndex(kept >= 0 ? kept : m_paper->findData(QString(choice.standard->name)));
    }

    pixmora::PrinterSetup m_setup;
    // These widgets belong to their Qt parents and go with the dialog.
    QComboBox* m_printer;
    QComboBox* m_paper;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
};

} // namespace

// Cancel, Escape and the close box all return false and leave setup untouched.
bool RunPrintSetupDialog(QWidget* owner, pixmora::PrinterSetup& setup) {
    PrintSetupDialog dialog(owner, setup);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    setup = dialog.Choice();
    return true;
}
