// Printing and print preview in-process on Qt's offscreen platform: a test client draws a known
// picture fitted to the page, printed into PDF files that poppler turns back into pixels.
#include "app/page_fit.h"
#include "dib/packed_dib.h"
#include "dib/section_dc.h"
#include "dib/section_dib.h"
#include "platform/afx/cdc.h"
#include "platform/afx/document.h"
#include "platform/afx/print_driver.h"
#include "platform/afx/print_preview.h"
#include "platform/afx/printing.h"
#include "platform/afx/resource_handle.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/qt/print_preview_window.h"
#include "platform/win32/dialog_ids.h"
#include "res/resources.h"
#include "support/modal_answers.h"
#include "support/process_limits.h"
#include "support/scratch_folder.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr pixmora::Surface::Pixel kRed = pixmora::Surface::FromRgb(255, 0, 0);
constexpr pixmora::Surface::Pixel kGreen = pixmora::Surface::FromRgb(0, 255, 0);
constexpr pixmora::Surface::Pixel kBlue = pixmora::Surface::FromRgb(0, 0, 255);
constexpr pixmora::Surface::Pixel kYellow = pixmora::Surface::FromRgb(255, 255, 0);
constexpr pixmora::Surface::Pixel kWhite = pixmora::Surface::FromRgb(255, 255, 255);

enum class Storage { Packed, Section };

// A 40 x 20 picture in four quadrants: red and green on top, blue and yellow below. A packed DIB
// is drawn with Draw, a section through a CSectionDC and StretchBlt, as the program's view does.
class PictureClient : public CPrintClient {
public:
    explicit PictureClient(UINT nPages = 0, Storage storage = Storage::Packed)
        : m_nPages(nPages), m_storage(storage) {
        m_dib.Create(40, 20, 24, 0);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool top = y >= 10; // row 0 is the bottom line
                const pixmora::Surface::Pixel colour =
                    top ? (x < 20 ? kRed : kGreen) : (x < 20 ? kBlue : kYellow);
                BYTE* pixel = m_dib.m_rows[y] + 3 * x;
                pixel[0] = static_cast<BYTE>(colour);
                pixel[1] = static_cast<BYTE>(colour >> 8);
                pixel[2] = static_cast<BYTE>(colour >> 16);
            }
        }
        if (storage == Storage::Section)
            m_section.CopyFrom(m_dib);
    }

    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        m_calls.push_back(pInfo->m_bPreview ? "prepare preview" : "prepare");
        if (m_nPages != 0)
            pInfo->SetMaxPage(m_nPages);
        return AfxDoPreparePrinting(nullptr, pInfo);
    }
    void OnBeginPrinting(CDC* pDC, CPrintInfo*) override {
        m_calls.push_back("begin");
        m_caps = {pDC->GetDeviceCaps(HORZRES),    pDC->GetDeviceCaps(VERTRES),
                  pDC->GetDeviceCaps(ASPECTX),    pDC->GetDeviceCaps(ASPECTY),
                  pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY)};
        m_bPrintingDC = pDC->IsPrinting();
    }
    void OnPrepareDC(CDC*, CPrintInfo* pInfo) override {
        m_calls.push_back("dc " + std::to_string(pInfo->m_nCurPage));
    }
    // Fitted to the page as the program's view fits it.
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
        m_calls.push_back("print " + std::to_string(pInfo->m_nCurPage));
        pDC->SaveDC();
        const CRect dest = FitPictureToPage(
            m_dib.GetWidth(), m_dib.GetHeight(), GetDeviceCaps(pDC->m_hAttribDC, HORZRES),
            GetDeviceCaps(pDC->m_hAttribDC, VERTRES), GetDeviceCaps(pDC->m_hAttribDC, ASPECTX),
            GetDeviceCaps(pDC->m_hAttribDC, ASPECTY));
        m_dest = dest;
        if (m_storage == Storage::Section) {
            CSectionDC source;
            source.Open(&m_section);
            pDC->StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), &source, 0, 0,
                            m_section.GetWidth(), m_section.GetHeight(), SRCCOPY);
            source.Close();
        } else {
            m_dib.Draw(pDC, dest, m_dib.GetRect(), DIB_RGB_COLORS, SRCCOPY);
        }
        pDC->RestoreDC(-1);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { m_calls.push_back("end"); }

    struct Caps {
        int horz, vert, aspectX, aspectY, dpiX, dpiY;
    };
    std::vector<std::string> m_calls;
    Caps m_caps{};
    BOOL m_bPrintingDC = FALSE;
    CRect m_dest;

private:
    UINT m_nPages;
    Storage m_storage;
    CPackedDib m_dib;
    CSectionDib m_section;
};

using Calls = std::vector<std::string>;

// A view with the framework's print commands in its map, drawing the picture fitted to the page.
class CPictureView : public CView {
public:
    PictureClient m_picture;
    Calls m_calls;

    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        m_calls.push_back(pInfo->m_bPreview  ? "prepare preview"
                          : pInfo->m_bDirect ? "prepare direct"
                                             : "prepare");
        return DoPreparePrinting(pInfo);
    }

protected:
    void OnDraw(CDC* pDC) override {
        CPrintInfo info;
        m_picture.OnPrint(pDC, &info);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPictureView, CView)
ON_COMMAND(ID_FILE_PRINT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
END_MESSAGE_MAP()

// An application whose map sends Print Setup to the framework's handler.
class CSetupApp : public CWinApp {
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSetupApp, CWinApp)
ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

// Answers the print and print-setup dialogs with PDF output into `file`, on `paper`.
std::function<int(const pixmora::ModalQuestion&)>
PdfAnswer(const std::string& file, const std::string& paper = "A4", bool landscape = false) {
    return [=](const pixmora::ModalQuestion& q) {
        if ((q.kind == pixmora::ModalKind::Print || q.kind == pixmora::ModalKind::PrintSetup) &&
            q.printer != nullptr) {
            *q.printer = pixmora::PrinterSetup{pixmora::kPdfPrinterName, file, paper, landscape};
            return IDOK;
        }
        return IDCANCEL;
    };
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// Page `page` of the PDF at 72 pixels per inch, one pixel per point.
QImage PdfPage(const std::string& pdf, int page = 1) {
    const std::string prefix = pdf + ".page" + std::to_string(page);
    const std::string command = "pdftoppm -r 72 -png -singlefile -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " '" + pdf + "' '" + prefix + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return QImage(QString::fromStdString(prefix + ".png")).convertToFormat(QImage::Format_RGB32);
}

int PdfPages(const std::string& pdf) {
    const std::string info = Output("pdfinfo '" + pdf + "'");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The document title that the PDF's information holds.
std::string PdfTitle(const std::string& pdf) {
    const std::string info = Output("pdfinfo '" + pdf + "'");
    const auto at = info.find("Title:");
    if (at == std::string::npos)
        return {};
    const auto from = info.find_first_not_of(' ', at + 6);
    return info.substr(from, info.find('\n', from) - from);
}

pixmora::Surface::Pixel At(const QImage& image, double x, double y) {
    return image.pixel(static_cast<int>(x), static_cast<int>(y)) | 0xFF000000u;
}

// The quadrants of a picture drawn into dest (device units), seen on a page scaled by `scale`.
void ExpectPicture(const QImage& page, const CRect& dest, double scale) {
    const double l = dest.left * scale, t = dest.top * scale;
    const double w = dest.Width() * scale, h = dest.Height() * scale;
    EXPECT_EQ(At(page, l + w / 4, t + h / 4), kRed);
    EXPECT_EQ(At(page, l + 3 * w / 4, t + h / 4), kGreen);
    EXPECT_EQ(At(page, l + w / 4, t + 3 * h / 4), kBlue);
    EXPECT_EQ(At(page, l + 3 * w / 4, t + 3 * h / 4), kYellow);
    EXPECT_EQ(At(page, l + w / 2, t + h + 4), kWhite); // below the picture
}

// The page in device pixels, as a preview of the kept setup measures it.
CSize PreviewExtent() {
    CSize extent;
    ModalAnswers preview([&](const pixmora::ModalQuestion& q) {
        if (auto* wnd = dynamic_cast<CPreviewWnd*>(CWnd::FromHandlePermanent(q.hDlg)))
            extent = wnd->GetPageExtent();
        return AFX_ID_PREVIEW_CLOSE;
    });
    PictureClient previewed;
    EXPECT_TRUE(AfxRunPrintPreview(nullptr, &previewed));
    return extent;
}

class PrintTest : public ::testing::Test {
protected:
    PrintTest() {
        AfxSetResourceHandle(PixmoraResourceHandle());
        AfxSetPrinterSetup(pixmora::PrinterSetup{});
    }
    ~PrintTest() override {
        AfxSetPrinterSetup(pixmora::PrinterSetup{});
        AfxSetResourceHandle(nullptr);
    }
    ScratchFolder m_folder;
};

TEST_F(PrintTest, PrintsOnePageToPdfWithThePicturesOwnPixelsWhereOnPrintPutIt) {
    const std::string pdf = m_folder.Path("out.pdf");
    ModalAnswers answers(PdfAnswer(pdf));
    PictureClient client;
    CPrintInfo info;
    ASSERT_TRUE(client.OnPreparePrinting(&info));
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].kind, pixmora::ModalKind::Print);
    ASSERT_TRUE(AfxRunPrint(nullptr, &client, &info));
    // No page count set: one page.
    EXPECT_EQ(client.m_calls, (Calls{"prepare", "begin", "dc 1", "print 1", "end"}));
    EXPECT_TRUE(client.m_bPrintingDC);

    // A4 at the printer's resolution, square pixels.
    const auto& caps = client.m_caps;
    EXPECT_GE(caps.dpiX, 300);
    EXPECT_EQ(caps.dpiX, caps.dpiY);
    EXPECT_EQ(caps.aspectX, caps.aspectY);
    EXPECT_NEAR(caps.horz * 25.4 / caps.dpiX, 210.0, 1.0);
    EXPECT_NEAR(caps.vert * 25.4 / caps.dpiY, 297.0, 1.0);
    EXPECT_EQ(client.m_dest, CRect(0, 0, caps.horz, caps.horz / 2));

    EXPECT_EQ(PdfPages(pdf), 1);
    const QImage page = PdfPage(pdf);
    EXPECT_EQ(page.width(), 595);
    EXPECT_EQ(page.height(), 842);
    ExpectPicture(page, client.m_dest, 72.0 / caps.dpiX);
    // The page holds the 40 x 20 picture itself, not a copy at the printer's resolution.
    const std::string images = Output("pdfimages -list '" + pdf + "'");
    EXPECT_NE(images.find("   40    20 "), std::string::npos) << images;
}

TEST_F(PrintTest, PrintsEveryPageOfACountedDocumentAndNothingWhenTheDialogIsCancelled) {
    const std::string pdf = m_folder.Path("three.pdf");
    {
        ModalAnswers answers(PdfAnswer(pdf));
        PictureClient client(3);
        CPrintInfo info;
        ASSERT_TRUE(client.OnPreparePrinting(&info));
        ASSERT_TRUE(AfxRunPrint(nullptr, &client, &info));
        EXPECT_EQ(client.m_calls, (Calls{"prepare", "begin", "dc 1", "print 1", "dc 2", "print 2", "dc 3",
                                         "print 3", "end"}));
        EXPECT_EQ(PdfPages(pdf), 3);
        ExpectPicture(PdfPage(pdf, 3), client.m_dest, 72.0 / client.m_caps.dpiX);
    }
    ModalAnswers cancel(std::vector<int>{IDCANCEL});
    PictureClient client;
    CPrintInfo info;
    EXPECT_FALSE(client.OnPreparePrinting(&info));
    EXPECT_EQ(cancel.Asked().size(), 1u);
}

TEST_F(PrintTest, PrintSetupChoiceIsKeptForDirectPrintingAndPreview) {
    const std::string pdf = m_folder.Path("letter.pdf");
    {
        ModalAnswers answers(PdfAnswer(pdf, "Letter", true));
        ASSERT_TRUE(AfxPrintSetup(nullptr));
        ASSERT_EQ(answers.Asked().size(), 1u);
        EXPECT_EQ(answers.Asked()[0].kind, pixmora::ModalKind::PrintSetup);
    }
    {
        // Cancelling a later setup keeps the choice.
        ModalAnswers cancel(std::vector<int>{IDCANCEL});
        EXPECT_FALSE(AfxPrintSetup(nullptr));
    }
    EXPECT_EQ(AfxGetPrinterSetup().paper, "Letter");

    ModalAnswers none(std::vector<int>{});
    PictureClient client;
    CPrintInfo info;
    info.m_bDirect = TRUE;
    ASSERT_TRUE(client.OnPreparePrinting(&info));
    ASSERT_TRUE(AfxRunPrint(nullptr, &client, &info));
    EXPECT_TRUE(none.Asked().empty()); // direct printing shows no dialog
    // Letter, landscape: 11 x 8.5 inches.
    EXPECT_NEAR(client.m_caps.horz / double(client.m_caps.dpiX), 11.0, 0.05);
    EXPECT_NEAR(client.m_caps.vert / double(client.m_caps.dpiY), 8.5, 0.05);
    const QImage page = PdfPage(pdf);
    EXPECT_EQ(page.width(), 792);
    EXPECT_EQ(page.height(), 612);
    // The 2:1 picture is wider than the page in proportion: it fills the width.
    EXPECT_EQ(client.m_dest, CRect(0, 0, client.m_caps.horz, client.m_caps.horz / 2));
    ExpectPicture(page, client.m_dest, 72.0 / client.m_caps.dpiX);

    // The application's Print Setup command runs the same dialog.
    {
        ModalAnswers answers(PdfAnswer(pdf, "A5"));
        CSetupApp app;
        EXPECT_TRUE(app.OnCmdMsg(ID_FILE_PRINT_SETUP, CN_COMMAND, nullptr, nullptr));
        ASSERT_EQ(answers.Asked().size(), 1u);
        EXPECT_EQ(answers.Asked()[0].kind, pixmora::ModalKind::PrintSetup);
        EXPECT_EQ(AfxGetPrinterSetup().paper, "A5");
        AfxSetPrinterSetup(pixmora::PrinterSetup{pixmora::kPdfPrinterName, pdf, "Letter", true});
    }

    // The preview measures the same page.
    EXPECT_EQ(PreviewExtent(), CSize(client.m_caps.horz, client.m_caps.vert));
}

TEST_F(PrintTest, PreviewCommandsPagesAndItsDeviceContext) {
    struct Seen {
        UINT page = 0;
        BOOL next = TRUE, prev = TRUE, numPage = TRUE, zoomIn = FALSE, zoomOut = TRUE;
    };
    std::vector<Seen> seen;
    std::vector<int> commands = {AFX_ID_PREVIEW_NEXT, AFX_ID_PREVIEW_NEXT, AFX_ID_PREVIEW_ZOOMIN,
                                 AFX_ID_PREVIEW_CLOSE};
    RECT clip{};
    RECT restoredOrigin{};
    pixmora::Surface rendered(0, 0);
    ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
        auto* wnd = dynamic_cast<CPreviewWnd*>(CWnd::FromHandlePermanent(q.hDlg));
        if (q.kind != pixmora::ModalKind::PrintPreview || wnd == nullptr)
            return IDCANCEL;
        seen.push_back(
            {wnd->GetCurrentPage(), wnd->IsCommandEnabled(AFX_ID_PREVIEW_NEXT),
             wnd->IsCommandEnabled(AFX_ID_PREVIEW_PREV), wnd->IsCommandEnabled(AFX_ID_PREVIEW_NUMPAGE),
             wnd->IsCommandEnabled(AFX_ID_PREVIEW_ZOOMIN), wnd->IsCommandEnabled(AFX_ID_PREVIEW_ZOOMOUT)});
        if (seen.size() == 1) {
            auto page = std::make_shared<pixmora::Surface>(10, 10);
            std::unique_ptr<CPreviewDC> dc = wnd->MakeDC(page);
            EXPECT_TRUE(dc->IsPrinting());
            EXPECT_NE(dc->m_hAttribDC, dc->m_hDC);
            EXPECT_EQ(GetDeviceCaps(dc->m_hAttribDC, HORZRES), wnd->GetPageExtent().cx);
            dc->GetClipBox(&clip);
            // Saved and restored together: the origin comes back on both handles.
            const int nSaved = dc->SaveDC();
            dc->SetViewportOrg(5, 7);
            dc->RestoreDC(nSaved);
            POINT out{}, attrib{};
            GetViewportOrgEx(dc->m_hDC, &out);
            GetViewportOrgEx(dc->m_hAttribDC, &attrib);
            restoredOrigin = RECT{out.x, out.y, attrib.x, attrib.y};
            rendered = wnd->RenderPage(1, 100, 141);
        }
        const int next = commands.front();
        commands.erase(commands.begin());
        return next;
    });
    PictureClient client(2);
    ASSERT_TRUE(AfxRunPrintPreview(nullptr, &client));
    EXPECT_EQ(client.m_calls.front(), "prepare preview");
    EXPECT_EQ(client.m_calls.back(), "end");
    ASSERT_EQ(seen.size(), 4u);
    // Page 1 of 2: Next, not Prev; Next stops at the last page.
    EXPECT_EQ(seen[0].page, 1u);
    EXPECT_TRUE(seen[0].next);
    EXPECT_FALSE(seen[0].prev);
    EXPECT_TRUE(seen[0].numPage);
    EXPECT_TRUE(seen[0].zoomIn);
    EXPECT_FALSE(seen[0].zoomOut);
    EXPECT_EQ(seen[1].page, 2u);
    EXPECT_FALSE(seen[1].next);
    EXPECT_TRUE(seen[1].prev);
    EXPECT_EQ(seen[2].page, 2u);
    EXPECT_TRUE(seen[3].zoomOut);
    EXPECT_FALSE(seen[3].numPage); // no two pages while zoomed in

    const CSize extent(client.m_caps.horz, client.m_caps.vert);
    EXPECT_EQ(CRect(clip), CRect(0, 0, extent.cx, extent.cy));
    EXPECT_EQ(CRect(restoredOrigin), CRect(0, 0, 0, 0));
    // The page as OnPrint drew it, scaled to 100 pixels across.
    ASSERT_EQ(rendered.Width(), 100);
    const double scale = 100.0 / extent.cx;
    const CRect& d = client.m_dest;
    EXPECT_EQ(rendered.At(int(d.Width() * scale / 4), int(d.Height() * scale / 4)), kRed);
    EXPECT_EQ(rendered.At(int(d.Width() * scale * 3 / 4), int(d.Height() * scale * 3 / 4)), kYellow);
    EXPECT_EQ(rendered.At(50, 130), kWhite);
}

TEST_F(PrintTest, PreviewPrintCommandClosesItAndPrintsWithTheDialog) {
    const std::string pdf = m_folder.Path("from-preview.pdf");
    auto pdfAnswer = PdfAnswer(pdf);
    ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
        return q.kind == pixmora::ModalKind::PrintPreview ? AFX_ID_PREVIEW_PRINT : pdfAnswer(q);
    });
    PictureClient client;
    ASSERT_TRUE(AfxRunPrintPreview(nullptr, &client));
    ASSERT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(answers.Asked()[1].kind, pixmora::ModalKind::Print);
    EXPECT_EQ(PdfPages(pdf), 1);
}

// Previews a one-page picture on the screen and runs the check on its window once it shows; the
// check closes it. FALSE when no preview window showed.
template <typename Check>
bool CheckPreviewWindow(Check check) {
    bool checked = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* window = dynamic_cast<PreviewWindow*>(widget);
            if (window != nullptr && window->isVisible()) {
                checked = true;
                check(window);
            }
        }
    });
    PictureClient client;
    EXPECT_TRUE(AfxRunPrintPreview(nullptr, &client));
    return checked;
}

TEST_F(PrintTest, PreviewWindowOnScreenDisablesPageCommandsOfAOnePageDocumentAndCloses) {
    EXPECT_TRUE(CheckPreviewWindow([](PreviewWindow* window) {
        QAction* close = window->Action(AFX_ID_PREVIEW_CLOSE);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->statusTip(), "Close print preview mode");
        EXPECT_EQ(close->toolTip(), "Cancel Preview");
        EXPECT_FALSE(window->Action(AFX_ID_PREVIEW_NEXT)->isEnabled());
        EXPECT_FALSE(window->Action(AFX_ID_PREVIEW_PREV)->isEnabled());
        EXPECT_FALSE(window->Action(AFX_ID_PREVIEW_NUMPAGE)->isEnabled());
        EXPECT_TRUE(window->Action(AFX_ID_PREVIEW_ZOOMIN)->isEnabled());
        EXPECT_TRUE(window->Action(AFX_ID_PREVIEW_PRINT)->isEnabled());
        // At the first zoom the page fills the visible area in one direction (the desk
        // around it included), whatever size the area took when the window was laid out.
        const QSize desk = window->Pages()->pixmap().size();
        const QSize area = window->Pages()->parentWidget()->size();
        EXPECT_TRUE(desk.height() == area.height() || std::abs(desk.width() - area.width()) <= 1)
            << desk.width() << "x" << desk.height() << " in " << area.width() << "x" << area.height();
        window->Action(AFX_ID_PREVIEW_ZOOMIN)->trigger();
        EXPECT_TRUE(window->Action(AFX_ID_PREVIEW_ZOOMOUT)->isEnabled());
        close->trigger();
    }));
}

// Also run with QT_SCALE_FACTOR=2, where the commands do not fit in one row: the window stays
// within the screen's free area, alone or over a window that fills it, with every command shown.
TEST_F(PrintTest, PreviewWindowFitsTheScreenWithEveryCommandShown) {
    for (const bool withOwner : {false, true}) {
        SCOPED_TRACE(withOwner ? "over a window that fills the screen" : "alone");
        QWidget owner;
        if (withOwner) {
            owner.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
            owner.show();
            owner.activateWindow();
            QApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), &owner);
        }
        EXPECT_TRUE(CheckPreviewWindow([](PreviewWindow* window) {
            const QRect room = window->screen()->availableGeometry();
            EXPECT_TRUE(room.contains(window->frameGeometry()))
                << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
                << window->frameGeometry().width() << "x" << window->frameGeometry().height();
            const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
            EXPECT_EQ(buttons.size(), 7);
            for (const QPushButton* button : buttons) {
                const QRect where(button->mapTo(window, QPoint(0, 0)), button->size());
                EXPECT_TRUE(button->isVisible() && window->rect().contains(where))
                    << button->text().toStdString();
            }
            window->Action(AFX_ID_PREVIEW_CLOSE)->trigger();
        }));
    }
}

TEST_F(PrintTest, ViewPrintsWithAndWithoutTheDialogAndPreviews) {
    const std::string dialogPdf = m_folder.Path("dialog.pdf");
    const std::string directPdf = m_folder.Path("direct.pdf");
    ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
        return q.kind == pixmora::ModalKind::PrintPreview ? AFX_ID_PREVIEW_CLOSE : PdfAnswer(dialogPdf)(q);
    });
    CPictureView view;
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT, CN_COMMAND, nullptr, nullptr));
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].kind, pixmora::ModalKind::Print);
    // A4 across: the 2:1 picture fills the width of 595 points.
    ExpectPicture(PdfPage(dialogPdf), view.m_picture.m_dest, 595.0 / view.m_picture.m_dest.Width());

    AfxSetPrinterSetup(pixmora::PrinterSetup{pixmora::kPdfPrinterName, directPdf, "A4", false});
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT_DIRECT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(answers.Asked().size(), 1u); // no dialog
    EXPECT_EQ(PdfPages(directPdf), 1);

    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr));
    ASSERT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(answers.Asked()[1].kind, pixmora::ModalKind::PrintPreview);
    EXPECT_EQ(view.m_calls, (Calls{"prepare", "prepare direct", "prepare preview"}));
}

// The job's name is the PDF's title; the print dialog offers a PDF named after the document, in
// the folder of the last one chosen.
TEST_F(PrintTest, JobAndOfferedPdfFileAreNamedAfterTheDocument) {
    const std::string chosen = m_folder.Path("chosen.pdf");
    std::vector<std::string> offered;
    ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
        if (q.kind == pixmora::ModalKind::Print)
            offered.push_back(q.printer->outputFile);
        return PdfAnswer(chosen)(q);
    });
    CDocument doc;
    doc.SetTitle("holiday photo.bmp");
    CPictureView view;
    view.SetDocument(&doc);
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(PdfTitle(chosen), "Pixmora - holiday photo.bmp");
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT, CN_COMMAND, nullptr, nullptr));
    // Printing without the dialog names the PDF after its document as well: another document's PDF
    // chosen earlier stays as it was.
    CDocument other;
    other.SetTitle("garden.bmp");
    view.SetDocument(&other);
    ASSERT_TRUE(view.OnCmdMsg(ID_FILE_PRINT_DIRECT, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(PdfTitle(m_folder.Path("garden.pdf")), "Pixmora - garden.bmp");
    EXPECT_EQ(PdfTitle(chosen), "Pixmora - holiday photo.bmp");
    view.SetDocument(nullptr);
    EXPECT_EQ(offered,
              (std::vector<std::string>{(std::filesystem::current_path() / "holiday photo.pdf").string(),
                                        m_folder.Path("holiday photo.pdf")}));

    // A client without a document prints as the application.
    PictureClient client;
    CPrintInfo info;
    ASSERT_TRUE(client.OnPreparePrinting(&info));
    EXPECT_EQ(offered.back(), chosen);
    ASSERT_TRUE(AfxRunPrint(nullptr, &client, &info));
    EXPECT_EQ(PdfTitle(chosen), "Pixmora");
}

// Runs act on the modal dialog once it shows.
void WhenModal(const std::function<void(QDialog&)>& act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        }
    });
    poll->start(10);
}

// Print Setup is a dialog of its own: printer, paper and orientation, each taking effect on the
// printed page and the preview; nothing else (no margins) is offered.
TEST_F(PrintTest, PrintSetupDialogChoosesPrinterPaperAndOrientationForPrintAndPreview) {
    const std::string pdf = m_folder.Path("setup.pdf");
    AfxSetPrinterSetup(pixmora::PrinterSetup{pixmora::kPdfPrinterName, pdf, "A4", false});
    QStringList printers, papers;
    int editors = -1;
    WhenModal([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Print Setup");
        auto* printer = dialog.findChild<QComboBox*>("printer");
        auto* paper = dialog.findChild<QComboBox*>("paper");
        auto* landscape = dialog.findChild<QRadioButton*>("landscape");
        ASSERT_TRUE(printer != nullptr && paper != nullptr && landscape != nullptr);
        for (int i = 0; i < printer->count(); ++i)
            printers << printer->itemText(i);
        for (int i = 0; i < paper->count(); ++i)
            papers << paper->itemText(i);
        EXPECT_EQ(printer->currentData().toString(), "PDF");
        EXPECT_EQ(paper->currentText(), "A4");
        editors = static_cast<int>(dialog.findChildren<QAbstractSpinBox*>().size() +
                                   dialog.findChildren<QLineEdit*>().size());
        paper->setCurrentIndex(paper->findText("A5"));
        landscape->click();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_TRUE(AfxPrintSetup(nullptr));
    EXPECT_EQ(printers.back(), "Print to File (PDF)");
    EXPECT_EQ(static_cast<std::size_t>(printers.size()), AfxGetPrintDriver()->PrinterNames().size() + 1);
    EXPECT_TRUE(papers.contains("Letter") && papers.contains("A3")) << papers.join(",").toStdString();
    EXPECT_EQ(editors, 0);
    const pixmora::PrinterSetup kept = AfxGetPrinterSetup();
    EXPECT_EQ(kept.printer, pixmora::kPdfPrinterName);
    EXPECT_EQ(kept.outputFile, pdf);
    EXPECT_EQ(kept.paper, "A5");
    EXPECT_TRUE(kept.landscape);

    // Cancelled, it keeps the choice.
    WhenModal([](QDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(AfxPrintSetup(nullptr));
    EXPECT_EQ(AfxGetPrinterSetup().paper, "A5");

    // A5 across: 210 x 148 mm on the page and in the preview.
    PictureClient client;
    CPrintInfo info;
    info.m_bDirect = TRUE;
    ASSERT_TRUE(client.OnPreparePrinting(&info));
    ASSERT_TRUE(AfxRunPrint(nullptr, &client, &info));
    EXPECT_NEAR(client.m_caps.horz * 25.4 / client.m_caps.dpiX, 210.0, 1.0);
    EXPECT_NEAR(client.m_caps.vert * 25.4 / client.m_caps.dpiY, 148.0, 1.0);
    const QImage page = PdfPage(pdf);
    EXPECT_EQ(page.width(), 595);
    EXPECT_EQ(page.height(), 420);
    EXPECT_EQ(PreviewExtent(), CSize(client.m_caps.horz, client.m_caps.vert));
}

TEST_F(PrintTest, CommandLinePrintsToPdfAndRefusesUnknownPrinters) {
    const std::string pdf = m_folder.Path("command line.pdf");
    ModalAnswers answers(std::vector<int>{IDOK, IDOK, IDOK});
    {
        PictureClient client(0, Storage::Section);
        ASSERT_TRUE(AfxPrintFromCommandLine(&client, "PDF", "PDF", pdf.c_str()));
        EXPECT_TRUE(answers.Asked().empty());
        ExpectPicture(PdfPage(pdf), client.m_dest, 72.0 / client.m_caps.dpiX);
    }
    struct Refused {
        const char* printer;
        const char* port;
        const char* says;
    };
    const std::string unwritable = m_folder.Path("no such folder/out.pdf");
    for (const Refused& row : {Refused{"NoSuchPrinter", "/tmp/x.pdf", "\"NoSuchPrinter\" is not known"},
                               Refused{"PDF", "", "needs the name of the file"},
                               Refused{"PDF", unwritable.c_str(), "could not be written"}}) {
        PictureClient client;
        const std::size_t before = answers.Asked().size();
        EXPECT_FALSE(AfxPrintFromCommandLine(&client, row.printer, "DRIVER", row.port)) << row.printer;
        ASSERT_EQ(answers.Asked().size(), before + 1);
        EXPECT_EQ(answers.Asked().back().kind, pixmora::ModalKind::MessageBox);
        EXPECT_NE(answers.Asked().back().text.find(row.says), std::string::npos)
            << answers.Asked().back().text;
        // Nothing was printed.
        EXPECT_EQ(std::count(client.m_calls.begin(), client.m_calls.end(), "begin"), 0);
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/x.pdf"));
    if (AfxGetPrintDriver()->PrinterNames().empty()) {
        // /p on a machine without printers.
        PictureClient client;
        EXPECT_FALSE(AfxPrintFromCommandLine(&client, nullptr, nullptr, nullptr));
        EXPECT_NE(answers.Asked().back().text.find("No printer is installed"), std::string::npos);
    }
}

// The system's temporary folder for Qt while it lives: a scratch folder whose leftovers a test sees.
class TemporaryFolder {
public:
    TemporaryFolder() {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        setenv("TMPDIR", m_folder.Path().c_str(), 1);
    }
    ~TemporaryFolder() {
        if (m_old)
            setenv("TMPDIR", m_old->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    std::vector<std::string> Names() const { return m_folder.Names(); }

private:
    ScratchFolder m_folder;
    std::optional<std::string> m_old;
};

// Qt's PDF engine says it succeeded whatever reached the file: a PDF that could not be written whole
// is a failed print with the reason, the old file stays as it was, and nothing is left behind.
TEST_F(PrintTest, PdfThatCannotBeWrittenWholeFailsWithTheReasonAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        std::string target;
        rlim_t fileSizeLimit; // 0 for none
        const char* says;
    };
    const std::string old = m_folder.Write("old.pdf", "the old file");
    const ScratchFolder pipes;
    const std::string pipe = pipes.Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const Case cases[] = {
        {"a device that takes nothing", "/dev/full", 0, "The disk is full"},
        {"cut short while it is made", old, 1000, "cut short"},
        {"a pipe that no program reads", pipe, 0, "Nothing reads from"},
    };
    alarm(60); // should the pipe be waited for, the test ends here
    ModalAnswers answers(std::vector<int>{IDOK, IDOK, IDOK});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder temporary;
        PictureClient client;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileSizeLimit != 0)
                limit.emplace(c.fileSizeLimit);
            EXPECT_FALSE(AfxPrintFromCommandLine(&client, "PDF", "PDF", c.target.c_str()));
        }
        ASSERT_FALSE(answers.Asked().empty());
        const std::string& text = answers.Asked().back().text;
        EXPECT_NE(text.find("\"" + c.target + "\" could not be written"), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_TRUE(temporary.Names().empty());
    }
    alarm(0);
    EXPECT_EQ(answers.Asked().size(), 3u);
    EXPECT_EQ(ReadBytes(old), "the old file");
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"old.pdf"});

    // With room, the new PDF takes the old one's place.
    TemporaryFolder temporary;
    PictureClient client;
    ASSERT_TRUE(AfxPrintFromCommandLine(&client, "PDF", "PDF", old.c_str()));
    EXPECT_EQ(PdfPages(old), 1);
    EXPECT_TRUE(temporary.Names().empty());
    EXPECT_EQ(answers.Asked().size(), 3u);
}

TEST_F(PrintTest, PdfIntoAPipeReachesItsReader) {
    const std::string pipe = m_folder.Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A reader from the start: the thread below may reach its open after the print looks for one.
    const int waiting = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(waiting, 0);
    std::string received;
    std::thread reader([&] {
        const int fd = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<std::size_t>(n));
        close(fd);
    });
    ModalAnswers answers(std::vector<int>{IDOK});
    PictureClient client;
    EXPECT_TRUE(AfxPrintFromCommandLine(&client, "PDF", "PDF", pipe.c_str()));
    close(waiting);
    // A print that never opened the pipe leaves the reader waiting for a writer.
    const int unblock = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (unblock >= 0)
        close(unblock);
    reader.join();
    EXPECT_TRUE(answers.Asked().empty());
    struct stat st = {};
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    const std::string copy = m_folder.Write("received.pdf", received);
    EXPECT_EQ(PdfPages(copy), 1);
}

TEST_F(PrintTest, PreviewButtonsHaveMnemonicsAndATabOrderLeftToRight) {
    EXPECT_TRUE(CheckPreviewWindow([](PreviewWindow* window) {
        const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
        QStringList texts;
        QStringList keys;
        for (QPushButton* button : buttons) {
            texts << button->text();
            keys << button->shortcut().toString();
            EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << button->text().toStdString();
        }
        EXPECT_EQ(texts, QStringList({"&Print...", "&Next Page", "Pre&v Page", "&Two Page", "Zoom &In",
                                      "Zoom &Out", "&Close"}));
        EXPECT_EQ(keys, QStringList({"Alt+P", "Alt+N", "Alt+V", "Alt+T", "Alt+I", "Alt+O", "Alt+C"}));
        // Tab reaches the buttons in their order.
        QList<QPushButton*> chain;
        for (QWidget* w = buttons.value(0); w != nullptr && chain.size() < buttons.size();
             w = w->nextInFocusChain()) {
            if (auto* button = qobject_cast<QPushButton*>(w))
                chain << button;
        }
        EXPECT_EQ(chain, buttons);
        // A button follows its command: disabled with it, and it runs it.
        EXPECT_FALSE(buttons[1]->isEnabled());
        EXPECT_TRUE(buttons[4]->isEnabled());
        buttons[4]->click();
        EXPECT_TRUE(buttons[5]->isEnabled());
        buttons[6]->click();
    }));
}

} // namespace
