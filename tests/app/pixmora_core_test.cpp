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
#include "platform/win32/window_driver.h"
#include "res/resource.h"
#include "res/resources.h"
#include "support/bmp_builder.h"
#include "support/modal_answers.h"
#include "support/page_device.h"
#include "support/scratch_folder.h"
#include "support/user_folders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class PixmoraCoreTest : public testing::Test {
protected:
    void SetUp() override {
        char* argv[] = {m_program.data(), nullptr};
        ASSERT_TRUE(AfxWinInit(PixmoraResourceHandle(), 1, argv));
        ASSERT_TRUE(m_app.InitInstance());
        ASSERT_NE(Frame(), nullptr);
    }
    void TearDown() override {
        if (m_app.m_pMainWnd != nullptr) {
            ModalAnswers answers({IDNO, IDNO, IDNO, IDNO});
            m_app.m_pMainWnd->SendMessage(WM_CLOSE);
        }
        m_app.ExitInstance();
        DispatchPostedMessages();
    }

    CMDIFrameWnd* Frame() const { return dynamic_cast<CMDIFrameWnd*>(m_app.m_pMainWnd); }
    void Command(UINT nID) { Frame()->SendMessage(WM_COMMAND, nID, 0); }
    CPixmoraDoc* Open(const char* name, WORD bitCount, LONG width = 40, LONG height = 30) {
        BmpBuilder bmp;
        bmp.bitCount = bitCount;
        bmp.width = width;
        bmp.height = height;
        const std::string path = m_folder.Write(name, bmp.Bytes());
        return dynamic_cast<CPixmoraDoc*>(m_app.OpenDocumentFile(path.c_str()));
    }
    static CPixmoraView* FirstView(CDocument* pDoc) {
        POSITION pos = pDoc->GetFirstViewPosition();
        return pos != nullptr ? dynamic_cast<CPixmoraView*>(pDoc->GetNextView(pos)) : nullptr;
    }
    CPixmoraDoc* ActiveDoc() const {
        CMDIChildWnd* pChild = Frame()->MDIGetActive();
        return pChild != nullptr ? dynamic_cast<CPixmoraDoc*>(pChild->GetActiveDocument()) : nullptr;
    }

    IsolatedUserFolders m_userFolders;
    ScratchFolder m_folder;
    std::string m_program = "pixmora";
    CPixmoraApp m_app;
};

TEST_F(PixmoraCoreTest, AnOpenedFileIsTheActiveDocumentTitledByItsName) {
    CPixmoraDoc* pDoc = Open("first.bmp", 24);
    ASSERT_NE(pDoc, nullptr);
    EXPECT_EQ(ActiveDoc(), pDoc);
    EXPECT_EQ(pDoc->GetTitle(), CString("first.bmp"));
    ASSERT_NE(pDoc->GetDib(), nullptr);
    EXPECT_EQ(pDoc->GetDib()->GetWidth(), 40);
    EXPECT_FALSE(pDoc->IsModified());
    ASSERT_NE(FirstView(pDoc), nullptr);
    EXPECT_EQ(FirstView(pDoc)->GetTotalSize(), CSize(40, 30));
}

TEST_F(PixmoraCoreTest, AConversionRoutedFromTheMainFrameRunsOnlyWhereItsUpdateHandlerAllows) {
    CPixmoraDoc* pDoc = Open("convert.bmp", 24);
    ASSERT_NE(pDoc, nullptr);
    // 24 bits to 8 is not offered.
    Command(ID_CONVERT_8BPP);
    EXPECT_EQ(pDoc->GetDib()->GetBitCount(), 24);
    Command(ID_CONVERT_16BPP);
    ASSERT_NE(pDoc->GetDib(), nullptr);
    EXPECT_EQ(pDoc->GetDib()->GetBitCount(), 16);
    EXPECT_EQ(pDoc->GetDib()->GetWidth(), 40);
}

TEST_F(PixmoraCoreTest, CopyInOneDocumentAndPasteInAnotherTakesThePicture) {
    CPixmoraDoc* pSource = Open("source.bmp", 24, 17, 9);
    CPixmoraDoc* pTarget = Open("target.bmp", 8);
    ASSERT_NE(pSource, nullptr);
    ASSERT_NE(pTarget, nullptr);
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

// The picture fills the page's width or height, keeping its proportions.
TEST_F(PixmoraCoreTest, APrintedPictureFillsThePageInItsProportions) {
    struct Case {
        LONG width, height;
        int horzRes, vertRes;
        RECT expected;
    };
    const std::vector<Case> cases = {
        {640, 480, 480, 660, {0, 0, 480, 360}},
        {100, 200, 480, 660, {0, 0, 330, 660}},
    };
    for (const Case& c : cases) {
        CPixmoraDoc* pDoc = Open("page.bmp", 24, c.width, c.height);
        ASSERT_NE(pDoc, nullptr);
        auto device = std::make_shared<CPageDevice>(c.horzRes, c.vertRes);
        CDC dc;
        ASSERT_TRUE(dc.Attach(CreateDeviceDC(device)));
        dc.m_bPrinting = TRUE;
        FirstView(pDoc)->OnDraw(&dc);
        ASSERT_EQ(device->m_drawn.size(), 1u);
        const RECT& r = device->m_drawn[0];
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.width << " x " << c.height;
        Command(ID_FILE_CLOSE);
    }
}

TEST_F(PixmoraCoreTest, ClosingTheMainFrameAsksAboutAModifiedDocument) {
    CPixmoraDoc* pDoc = Open("asked.bmp", 24);
    ASSERT_NE(pDoc, nullptr);
    pDoc->SetModifiedFlag(TRUE);
    ModalAnswers answers({IDCANCEL});
    Frame()->SendMessage(WM_CLOSE);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_NE(answers.Asked()[0].text.find("asked.bmp"), std::string::npos);
    EXPECT_NE(m_app.m_pMainWnd, nullptr);
    EXPECT_EQ(ActiveDoc(), pDoc);
}

} // namespace
