// The print loop, its failures and the print preview's page drawing, on a print driver that keeps
// what it is given; no window system.
#include "platform/afx/cdc.h"
#include "platform/afx/print_driver.h"
#include "platform/afx/print_preview.h"
#include "platform/afx/printing.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/wnd.h"
#include "platform/win32/dialog_ids.h"
#include "platform/win32/modal_hook.h"
#include "support/process_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kPageW = 400;
constexpr int kPageH = 600;

// Equal values for ASPECTX and ASPECTY describe square pixels. Every index not listed answers 0.
int PageCaps(int index) {
    switch (index) {
    case HORZRES:
        return kPageW;
    case VERTRES:
        return kPageH;
    case ASPECTX:
    case ASPECTY:
        return 100;
    default:
        return 0;
    }
}

// Stands in for the printer's side of a job. It keeps the target rectangles and counts the page
// breaks, and a test sets endError or note to choose how the job turns out.
struct FakeJob : pixmora::PrintJob {
    int GetCaps(int index) const override { return PageCaps(index); }
    void DrawPicture(const RECT& rcDest, const RECT&, const pixmora::Surface&) override {
        drawn.push_back(rcDest);
    }
    bool NewPage() override {
        ++newPages;
        return true;
    }
    // The error text decides the result: with an empty endError the job succeeds, otherwise it
    // fails with that text.
    bool End(std::string& error) override {
        error = endError;
        return endError.empty();
    }
    std::string Note() const override { return note; }
    std::vector<RECT> drawn;
    int newPages = 0;
    std::string endError;
    std::string note;
};

// Registers itself as the print driver for as long as it lives. Its one job serves both for
// printing and as the device that is asked for measures, so what the job records adds up over
// several runs within a test.
struct FakeDriver : pixmora::PrintDriver {
    FakeDriver() { AfxSetPrintDriver(this); }
    ~FakeDriver() override { AfxSetPrintDriver(nullptr); }
    std::vector<std::string> PrinterNames() override { return {"Office", "Lab"}; }
    std::string DefaultPrinterName() override { return defaultName; }
    bool ShowPrintDialog(HWND, pixmora::PrinterSetup&) override { return false; }
    bool ShowPrintSetupDialog(HWND, pixmora::PrinterSetup&) override { return false; }
    // The printer is noted before the error is looked at, so a refused start is listed in started
    // too.
    std::shared_ptr<pixmora::PrintJob> StartJob(const pixmora::PrinterSetup& setup, const std::string&,
                                                std::string& error) override {
        started.push_back(setup.printer);
        if (!startError.empty()) {
            error = startError;
            return nullptr;
        }
        return job;
    }
    std::shared_ptr<pixmora::GdiDevice> OpenPrinterInfo(const pixmora::PrinterSetup&, std::string&) override {
        return job;
    }
    // The modal hook is expected to answer the preview before a driver is asked to show it, so a
    // call here fails the test.
    void RunPreview(CPreviewWnd&) override { ADD_FAILURE() << "the hook answers the preview"; }

    std::shared_ptr<FakeJob> job = std::make_shared<FakeJob>();
    std::vector<std::string> started;
    std::string startError;
    std::string defaultName = "Office";
};

// Red and green side by side over the left half of the page; pages after nStopAt are refused.
class Client : public CPrintClient {
public:
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override {
        pInfo->SetMaxPage(3);
        return AfxDoPreparePrinting(nullptr, pInfo);
    }
    void OnBeginPrinting(CDC*, CPrintInfo*) override { calls.push_back("begin"); }
    // Clearing the flag is how a client ends printing before its last page. With nStopAt at 2,
    // pages 1 and 2 pass and page 3 is refused before OnPrint is called for it.
    void OnPrepareDC(CDC*, CPrintInfo* pInfo) override {
        if (pInfo->m_nCurPage > nStopAt)
            pInfo->m_bContinuePrinting = FALSE;
    }
    // Draws in page pixels whatever the context stands for, so the same code serves the printer
    // and the scaled preview.
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override {
        calls.push_back("print " + std::to_string(pInfo->m_nCurPage));
        rectDraw = pInfo->m_rectDraw;
        BITMAPINFO info{};
        info.bmiHeader = {40, 2, 1, 1, 24, 0, 0, 0, 0, 0, 0};
        // Two pixels of three bytes are 6 bytes, and a row of a bitmap is padded to a multiple of
        // four, hence 8.
        const BYTE bits[8] = {0, 0, 255, 0, 255, 0, 0, 0}; // blue, green, red per pixel
        // Stretching two pixels over 200 page pixels makes x 0 to 99 red and x 100 to 199 green,
        // over the full height of 600.
        StretchDIBits(pDC->m_hDC, 0, 0, kPageW / 2, kPageH, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { calls.push_back("end"); }

    // Equal to the last page set in OnPreparePrinting, so by default nothing is cut short.
    UINT nStopAt = 3;
    std::vector<std::string> calls;
    CRect rectDraw;
};

// The driver is a member and so is registered before the constructor's body runs. Message boxes
// and the preview are answered by the hook, which keeps their texts for the test to look at.
class PrintingTest : public ::testing::Test {
protected:
    PrintingTest() {
        AfxSetPrinterSetup(pixmora::PrinterSetup{"Office", "", "", false});
        pixmora::SetModalHook([this](const pixmora::ModalQuestion& q) {
            messages.push_back(q.text);
            // The preview is told to close, and any other question is answered with OK.
            return q.kind == pixmora::ModalKind::PrintPreview ? AFX_ID_PREVIEW_CLOSE : IDOK;
        });
    }
    ~PrintingTest() override {
        // The hook captures this, so it has to be gone before the members it writes to are
        // destroyed.
        pixmora::SetModalHook({});
        AfxSetPrinterSetup(pixmora::PrinterSetup{});
    }
    FakeDriver driver;
    std::vector<std::string> messages;
};

TEST_F(PrintingTest, OnPrepareDCEndsPrintingEarlyAndEveryPageAfterTheFirstIsANewOne) {
    Client client;
    client.nStopAt = 2;
    CPrintInfo info;
    info.m_bDirect = TRUE;
    ASSERT_TRUE(client.OnPreparePrinting(&info));
    ASSERT_TRUE(AfxRunPrint(nullptr, &client, &info));
    EXPECT_EQ(client.calls, (std::vector<std::string>{"begin", "print 1", "print 2", "end"}));
    // Two pages were printed with one page break: the first page comes with the job, and the
    // refused third page starts no new one.
    EXPECT_EQ(driver.job->newPages, 1);
    EXPECT_EQ(driver.started, std::vector<std::string>{"Office"});
    EXPECT_EQ(client.rectDraw, CRect(0, 0, kPageW, kPageH));
    ASSERT_EQ(driver.job->drawn.size(), 2u);
    // The rectangle arrives in page pixels, the left 200 of 400 across the whole height.
    EXPECT_EQ(CRect(driver.job->drawn[0]), CRect(0, 0, kPageW / 2, kPageH));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintingTest, PrinterThatCannotStartOrFinishIsReported) {
    Client client;
    CPrintInfo info;
    info.m_bDirect = TRUE;
    driver.startError = "The printer \"Office\" could not be opened.";
    EXPECT_FALSE(AfxRunPrint(nullptr, &client, &info));
    // The job is started before the client hears anything, so a printer that cannot be opened
    // leaves it without a begin or an end.
    EXPECT_TRUE(client.calls.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], driver.startError);

    driver.startError.clear();
    driver.job->endError = "Printing failed: the printer did not take the document.";
    EXPECT_FALSE(AfxRunPrint(nullptr, &client, &info));
    // The failure shows up only when the job is ended, yet the client still gets its OnEndPrinting
    // to match the begin.
    EXPECT_EQ(client.calls.back(), "end");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], driver.job->endError);
}

// /p goes to the default printer only: with several and none the default, it names none of them.
TEST_F(PrintingTest, CommandLinePrintWithoutNamedPrinterNeedsADefault) {
    Client client;
    EXPECT_TRUE(AfxPrintFromCommandLine(&client, nullptr, nullptr, nullptr));
    EXPECT_EQ(driver.started, std::vector<std::string>{"Office"});

    driver.defaultName.clear();
    EXPECT_FALSE(AfxPrintFromCommandLine(&client, nullptr, nullptr, nullptr));
    // Still the one job from before: without a default printer none is started.
    EXPECT_EQ(driver.started.size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].find('\n'), std::string::npos);
    EXPECT_NE(messages[0].find("No default printer"), std::string::npos) << messages[0];
    // A printer named is printed on all the same.
    EXPECT_TRUE(AfxPrintFromCommandLine(&client, "Lab", nullptr, nullptr));
    EXPECT_EQ(driver.started.back(), "Lab");
}

// A job the printer holds has printed: the viewer says so in a box, the command line in one line on
// standard error.
TEST_F(PrintingTest, NoteOfAJobThatWentThroughIsToldOnce) {
    Client client;
    driver.job->note = "The printer \"Office\" is paused.";
    CPrintInfo info;
    info.m_bDirect = TRUE;
    ASSERT_TRUE(client.OnPreparePrinting(&info));
    EXPECT_TRUE(AfxRunPrint(nullptr, &client, &info));
    EXPECT_EQ(messages, std::vector<std::string>{driver.job->note});

    messages.clear();
    // Standard error is captured after the box texts were cleared, so the two ways of telling the
    // note are checked apart.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(AfxPrintFromCommandLine(&client, nullptr, nullptr, nullptr));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(messages.empty());
    // Some prefix and a colon come before the note. Together with the count of one line break this
    // shows that it is told in a single line.
    EXPECT_TRUE(err.ends_with(": " + driver.job->note + "\n")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(PrintingTest, PreviewPageShowsThePictureScaledAndClipped) {
    Client client;
    CPrintInfo info;
    ASSERT_TRUE(client.OnPreparePrinting(&info));
    CPreviewWnd preview(&client, &info, driver.job);
    // A page of 400 by 600 shown in 40 by 60 is scaled by a tenth: red covers x 0 to 9, green x 10
    // to 19, and the rest stays white paper.
    const pixmora::Surface page = preview.RenderPage(1, 40, 60);
    EXPECT_EQ(page.At(5, 30), pixmora::Surface::FromRgb(255, 0, 0));
    EXPECT_EQ(page.At(15, 30), pixmora::Surface::FromRgb(0, 255, 0));
    EXPECT_EQ(page.At(25, 30), pixmora::Surface::FromRgb(255, 255, 255));

    // Clipping on the preview's context cuts the drawing and its clip box alike.
    auto surface = std::make_shared<pixmora::Surface>(40, 60, pixmora::Surface::FromRgb(255, 255, 255));
    std::unique_ptr<CPreviewDC> dc = preview.MakeDC(surface);
    ASSERT_NE(dc, nullptr);
    // The clip is given in page pixels. From y 300 of 600 it leaves the lower half, which starts
    // at row 30 of the 60 in the surface, so row 10 stays white and row 40 turns red.
    dc->IntersectClipRect(0, 300, kPageW, kPageH);
    RECT box;
    EXPECT_EQ(dc->GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(CRect(box), CRect(0, 300, kPageW, kPageH));
    client.OnPrint(dc.get(), &info);
    EXPECT_EQ(surface->At(5, 10), pixmora::Surface::FromRgb(255, 255, 255));
    EXPECT_EQ(surface->At(5, 40), pixmora::Surface::FromRgb(255, 0, 0));
    // The right edge of a rectangle is exclusive, so x 400 already lies outside a page 400 wide
    // and nothing is left of the clip.
    dc->IntersectClipRect(kPageW, 0, kPageW + 10, 10); // beyond the page
    EXPECT_EQ(dc->GetClipBox(&box), NULLREGION);
}

// AddressSanitizer ends the process for an allocation that large rather than refuse it.
#ifndef PIXMORA_UNDER_ASAN
TEST_F(PrintingTest, PreviewPageWhoseMemoryCannotBeHadIsEmpty) {
    Client client;
    CPrintInfo info;
    info.m_bPreview = TRUE;
    ASSERT_TRUE(client.OnPreparePrinting(&info));
    CPreviewWnd preview(&client, &info, driver.job);
    // 2 to the power of 60 pixels cannot be allocated. The result is a surface of size 0 by 0,
    // without a message box.
    const pixmora::Surface none = preview.RenderPage(1, 1 << 30, 1 << 30);
    EXPECT_EQ(none.Width(), 0);
    EXPECT_EQ(none.Height(), 0);
    EXPECT_TRUE(messages.empty());
    // The failure leaves the preview usable, so a page of ordinary size is still drawn afterwards.
    EXPECT_EQ(preview.RenderPage(1, 40, 60).At(5, 30), pixmora::Surface::FromRgb(255, 0, 0));
}
#endif

// A view takes part in printing as a window that is also the print client.
class OnePageView : public CWnd, public Client {
public:
    // Passes itself as the window, where Client passes null, and leaves out Client's limit of
    // three pages.
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override { return AfxDoPreparePrinting(this, pInfo); }
};

TEST_F(PrintingTest, PreviewOfAOnePageViewCloses) {
    OnePageView view;
    // The same object is given twice, once as the window and once as the print client.
    EXPECT_TRUE(AfxRunPrintPreview(&view, &view));
    // The hook closes the preview before a page is drawn, so there is no "print" between the begin
    // and the end.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "end"}));
    ASSERT_EQ(messages.size(), 1u); // the preview's one question
}

} // namespace
