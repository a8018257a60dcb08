// The program's document and view on the framework without a window system: the real application
// starts, opens files, and routes its commands through the null peers.
#include "app/pixmora_app.h"
#include "app/pixmora_doc.h"
#include "app/pixmora_view.h"
#include "dib/dib.h"
#include "platform/afx/cdc.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/standard_ids.h"
#include "platform/win32/dialog_ids.h"
#include "platform/win32/gdi_device.h"
#include "platform/win32/surface.h"
#include "platform/win32/window_dc.h"
#include "platform/win32/window_driver.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/bmp_builder.h"
#include "support/modal_answers.h"
#include "support/scratch_folder.h"
#include "support/user_folders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A printer page of the given capabilities that records where each picture lands.
class CPageDevice : public pixmora::GdiDevice {
public:
    // The aspect values default to 1 and 1, a page whose dots are as wide as they are high.
    CPageDevice(int horzRes, int vertRes, int aspectX = 1, int aspectY = 1)
        : m_horzRes(horzRes), m_vertRes(vertRes), m_aspectX(aspectX), m_aspectY(aspectY) {}
    // The page size and dot shape come from the constructor. Other capabilities are answered as a
    // screen of the same size would, so callers still get usable values.
    int GetCaps(int index) const override {
        switch (index) {
        case HORZRES:
            return m_horzRes;
        case VERTRES:
            return m_vertRes;
        case ASPECTX:
            return m_aspectX;
        case ASPECTY:
            return m_aspectY;
        default:
            return pixmora::GetScreenCaps(index, m_horzRes, m_vertRes);
        }
    }
    // Keeps the destination rectangle and ignores the source and the pixels, as the tests ask
    // where a picture lands and not how it looks.
    void DrawPicture(const RECT& rcDest, const RECT&, const pixmora::Surface&) override {
        m_drawn.push_back(rcDest);
    }

    std::vector<RECT> m_drawn;

private:
    int m_horzRes, m_vertRes, m_aspectX, m_aspectY;
};

// Runs the real application from InitInstance to ExitInstance around each test, with its files in
// a scratch folder.
class PixmoraCoreTest : public testing::Test {
protected:
    void SetUp() override {
        // The argument list is writable and ends in a null pointer, as main would receive it. It
        // points into m_program, which is a member and so outlives this function.
        char* argv[] = {m_program.data(), nullptr};
        ASSERT_TRUE(AfxWinInit(PixmoraResourceHandle(), 1, argv));
        ASSERT_TRUE(m_app.InitInstance());
        ASSERT_NE(Frame(), nullptr);
    }
    void TearDown() override {
        // There is no main window when start-up failed before making one, and then there is
        // nothing to close.
        if (m_app.m_pMainWnd != nullptr) {
            // A test may leave a modified document behind. Up to four save questions are answered
            // No, so the frame closes and nothing is written.
            ModalAnswers answers({IDNO, IDNO, IDNO, IDNO});
            m_app.m_pMainWnd->SendMessage(WM_CLOSE);
        }
        m_app.ExitInstance();
        // Messages still queued are delivered now, so that none waits for the next test's windows.
        pixmora::DispatchPostedMessages();
    }

    // Gives null when there is no main window, because a cast of null is null. Command does not
    // check for that, so it needs a started application.
    CMDIFrameWnd* Frame() const { return dynamic_cast<CMDIFrameWnd*>(m_app.m_pMainWnd); }
    void Command(UINT nID) { Frame()->SendMessage(WM_COMMAND, nID, 0); }
    // Writes the bitmap to the scratch folder and opens it by path, the way a user's file is
    // opened. The result is null if the application refuses the file.
    CPixmoraDoc* Open(const char* name, WORD bitCount, LONG width = 40, LONG height = 30) {
        BmpBuilder bmp;
        bmp.bitCount = bitCount;
        bmp.width = width;
        bmp.height = height;
        const std::string path = m_folder.Write(name, bmp.Bytes());
        return dynamic_cast<CPixmoraDoc*>(m_app.OpenDocumentFile(path.c_str()));
    }
    // A document without a view has a null first position and gives null here. GetNextView must
    // not be called with such a position.
    static CPixmoraView* FirstView(CDocument* pDoc) {
        POSITION pos = pDoc->GetFirstViewPosition();
        return pos != nullptr ? dynamic_cast<CPixmoraView*>(pDoc->GetNextView(pos)) : nullptr;
    }
    CPixmoraDoc* ActiveDoc() const {
        CMDIChildWnd* pChild = Frame()->MDIGetActive();
        return pChild != nullptr ? dynamic_cast<CPixmoraDoc*>(pChild->GetActiveDocument()) : nullptr;
    }

    // Declared before the application, so the isolated folders are in place when it is built and
    // remain until it is destroyed.
    IsolatedUserFolders m_userFolders;
    ScratchFolder m_folder;
    std::string m_program = "pixmora";
    CPixmoraApp m_app;
};

TEST_F(PixmoraCoreTest, AnOpenedFileIsTheActiveDocumentTitledByItsName) {
    CPixmoraDoc* pDoc = Open("first.bmp", 24);
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(ActiveDoc(), pDoc);
    // The title is the file name without its folder, although the document was opened by its full
    // path.
    EXPECT_EQ(pDoc->GetTitle(), CString("first.bmp"));
    ASSERT_NE(pDoc->GetDib(), nullptr);
    EXPECT_EQ(pDoc->GetDib()->GetWidth(), 40);
    EXPECT_FALSE(pDoc->IsModified());
    ASSERT_NE(FirstView(pDoc), nullptr);
    EXPECT_EQ(FirstView(pDoc)->GetTotalSize(), CSize(40, 30));
}

// The command goes to the frame and reaches the document by routing. The refused conversion comes
// first, so the picture must still have 24 bits when the allowed one runs.
TEST_F(PixmoraCoreTest, AConversionRoutedFromTheMainFrameRunsOnlyWhereItsUpdateHandlerAllows) {
    CPixmoraDoc* pDoc = Open("convert.bmp", 24);
    ASSERT_NE(pDoc, nullptr);
    // 24 bits to 8 is not offered.
    Command(ID_CONVERT_8BPP);
    EXPECT_EQ(pDoc->GetDib()->GetBitCount(), 24);
    Command(ID_CONVERT_16BPP);
    // The DIB is asked for again after each command, because a conversion may put another object
    // in its place.
    ASSERT_NE(pDoc->GetDib(), nullptr);
    EXPECT_EQ(pDoc->GetDib()->GetBitCount(), 16);
    EXPECT_EQ(pDoc->GetDib()->GetWidth(), 40);
}

TEST_F(PixmoraCoreTest, CopyInOneDocumentAndPasteInAnotherTakesThePicture) {
    // The source is 17 by 9 and the target 40 by 30, so the size alone tells which picture the
    // target holds after the paste.
    CPixmoraDoc* pSource = Open("source.bmp", 24, 17, 9);
    CPixmoraDoc* pTarget = Open("target.bmp", 8);
    ASSERT_NE(pSource, nullptr);
    ASSERT_NE(pTarget, nullptr);
    // Opening the target made it the active document. The copy must come from the source, so its
    // window is activated first.
    Frame()->MDIActivate(FirstView(pSource)->GetParentFrame());
    ASSERT_EQ(ActiveDoc(), pSource);
    Command(ID_EDIT_COPY);
    Frame()->MDIActivate(FirstView(pTarget)->GetParentFrame());
    ASSERT_EQ(ActiveDoc(), pTarget);
    Command(ID_EDIT_PASTE);
    ASSERT_NE(pTarget->GetDib(), nullptr);
    EXPECT_EQ(pTarget->GetDib()->GetWidth(), 17);
    EXPECT_EQ(pTarget->GetDib()->GetHeight(), 9);
    EXPECT_TRUE(pTarget->IsModified());
    EXPECT_EQ(FirstView(pTarget)->GetTotalSize(), CSize(17, 9));
}

TEST_F(PixmoraCoreTest, TheViewDrawsThePicturesPixelsIntoItsWindowsSurface) {
    BmpBuilder bmp;
    bmp.bitCount = 24;
    bmp.width = 5;
    bmp.height = 3;
    CPixmoraDoc* pDoc =
        dynamic_cast<CPixmoraDoc*>(m_app.OpenDocumentFile(m_folder.Write("draw.bmp", bmp.Bytes()).c_str()));
    ASSERT_NE(pDoc, nullptr);
    CPixmoraView* pView = FirstView(pDoc);
    // A colour of its own for the background, so a pixel that was never drawn can be told from the
    // picture.
    constexpr pixmora::Surface::Pixel kBackground = pixmora::Surface::FromRgb(1, 2, 3);
    // The surface is larger than the picture, 8 by 6 against 5 by 3, so the whole picture fits on
    // it.
    auto surface = std::make_shared<pixmora::Surface>(8, 6, kBackground);
    CDC dc;
    ASSERT_TRUE(
        dc.Attach(pixmora::CreateDeviceDC(std::make_shared<pixmora::WindowDevice>(pView->m_hWnd, surface))));
    dc.IntersectClipRect(0, 0, 8, 6);
    // The order matters: a scroll view sets the origin for its scroll position in OnPrepareDC, and
    // OnDraw then draws in those coordinates.
    pView->OnPrepareDC(&dc, nullptr);
    pView->OnDraw(&dc);
    // Rows are stored bottom-up, each pixel blue, green, red.
    const std::string pixels = bmp.Pixels();
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            // The stored row is counted from the bottom. For y 0 and x 1 in this picture of 3 rows
            // the offset is 2 times BytesPerLine() plus 3.
            const std::size_t at =
                static_cast<std::size_t>((bmp.height - 1 - y) * bmp.BytesPerLine() + x * 3);
            // Goes through BYTE because a plain char may be signed, and a value above 127 would
            // otherwise turn negative.
            const auto byte = [&](std::size_t i) { return static_cast<BYTE>(pixels[at + i]); };
            EXPECT_EQ(surface->Row(y)[x], pixmora::Surface::FromRgb(byte(2), byte(1), byte(0)))
                << x << ", " << y;
        }
    }
}

TEST_F(PixmoraCoreTest, APrintedPictureFillsThePageInItsPhysicalProportions) {
    struct Case {
        LONG width, height;
        int horzRes, vertRes, aspectX, aspectY;
        RECT expected;
    };
    // 640 by 480 fills the width of 480 and needs 480 * 480 / 640 = 360 rows. 100 by 200 at full
    // width would need 960 of 660 rows, so the height is filled and the width becomes 330.
    // Fractions are dropped: 500 * 3 / 7 gives 214. With dots twice as high as wide, a square
    // picture takes 500 columns but 250 rows.
    const std::vector<Case> cases = {
        {640, 480, 480, 660, 1, 1, {0, 0, 480, 360}},   {480, 640, 480, 660, 1, 1, {0, 0, 480, 640}},
        {100, 200, 480, 660, 1, 1, {0, 0, 330, 660}},   {3, 7, 500, 500, 1, 1, {0, 0, 214, 500}},
        {7, 3, 500, 500, 1, 1, {0, 0, 500, 214}},       {200, 100, 400, 200, 1, 1, {0, 0, 400, 200}},
        {100, 100, 500, 500, 10, 20, {0, 0, 500, 250}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "p" + std::to_string(n++) + ".bmp";
        // Both ways of drawing are covered: a file opened at 24 bits is drawn as it was loaded,
        // and for 16 bits it is converted first.
        for (WORD depth : {WORD{24}, WORD{16}}) {
            CPixmoraDoc* pDoc = Open(name.c_str(), 24, c.width, c.height);
            ASSERT_NE(pDoc, nullptr);
            if (depth == 16)
                Command(ID_CONVERT_16BPP); // a packed DIB, drawn through Draw
            auto device = std::make_shared<CPageDevice>(c.horzRes, c.vertRes, c.aspectX, c.aspectY);
            CDC dc;
            ASSERT_TRUE(dc.Attach(pixmora::CreateDeviceDC(device)));
            // Marks the context as a printer's. The view then fits the picture to the page and
            // does not draw it at its own size.
            dc.m_bPrinting = TRUE;
            FirstView(pDoc)->OnDraw(&dc);
            // One picture per page, and fatal because the next line reads the first entry.
            ASSERT_EQ(device->m_drawn.size(), 1u);
            const RECT& r = device->m_drawn[0];
            // RECT has no comparison of its own. As vectors, the four edges are compared and
            // printed together.
            EXPECT_EQ(
                (std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
                << c.width << " x " << c.height << " at " << depth;
            // The second depth uses the same file name. The document is closed first so that the
            // next Open reads the file anew and does not find it already open. No answer is
            // prepared, as closing is not expected to ask.
            Command(ID_FILE_CLOSE);
        }
    }
}

TEST_F(PixmoraCoreTest, ClosingTheMainFrameAsksAboutAModifiedDocument) {
    CPixmoraDoc* pDoc = Open("asked.bmp", 24);
    ASSERT_NE(pDoc, nullptr);
    pDoc->SetModifiedFlag(TRUE);
    // One answer, Cancel, which must stop the whole close and not just the saving. The object ends
    // with the test body, so TearDown can set up its own answers for the document that is still
    // modified.
    ModalAnswers answers({IDCANCEL});
    Frame()->SendMessage(WM_CLOSE);
    ASSERT_EQ(answers.Asked().size(), 1u);
    // The question must name the document, as several may be open. The search is for the name
    // alone and leaves the wording free.
    EXPECT_NE(answers.Asked()[0].text.find("asked.bmp"), std::string::npos);
    EXPECT_NE(m_app.m_pMainWnd, nullptr);
    EXPECT_EQ(ActiveDoc(), pDoc);
}

} // namespace
