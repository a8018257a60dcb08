/*
 * Checks the process's own clipboard: which window may open it, when a block passes from the
 * caller to the clipboard, and how data goes to and from a driver in place of the system
 * clipboard. A copy has to open, empty, set and close in that order, and the tests leave out or
 * repeat steps to see which calls are refused. Whether a block has been freed is read from its
 * global handle. Two windows compete for the opening, and the fixture leaves the clipboard empty
 * for the test that follows.
 */
#include "platform/win32/clipboard.h"
#include "platform/win32/clipboard_driver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LRESULT PlainProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, message, wParam, lParam);
}

HGLOBAL NewBlock(SIZE_T size = 64) {
    // GHND gives movable, zero-filled memory. The size must not be 0, because IsLive tells a live
    // block by its size.
    return GlobalAlloc(GHND, size);
}

bool IsLive(HGLOBAL hMem) {
    // GlobalSize returns 0 for a handle that names no block, so a freed block reads as dead.
    return GlobalSize(hMem) != 0;
}

// Stands in for the system clipboard: records what is published and offers a foreign bitmap.
class FakeSystemClipboard : public pixmora::ClipboardDriver {
public:
    std::vector<HGLOBAL> published;
    bool foreignOffered = false;
    int reads = 0;
    HGLOBAL lastRead = NULL;

    // Only the handle is kept; the fake neither copies nor frees the block. A null entry stands
    // for a clipboard that was emptied and closed.
    void Publish(HGLOBAL hDib) override { published.push_back(hDib); }
    bool ForeignDibAvailable() override { return foreignOffered; }
    HGLOBAL ReadForeignDib() override {
        // Each call with an offer makes a new block, which the clipboard has to free. The count
        // therefore shows whether a second request was served from the first block or read again.
        ++reads;
        lastRead = foreignOffered ? NewBlock(48) : NULL;
        return lastRead;
    }
};

class ClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        m_first = CreateWindowEx(0, PlainProc, "first", 0, 0, 0, 10, 10, NULL, 0, nullptr);
        m_second = CreateWindowEx(0, PlainProc, "second", 0, 0, 0, 10, 10, NULL, 0, nullptr);
    }
    void TearDown() override {
        // Leave the process's clipboard empty and closed for the next test.
        CloseClipboard();
        pixmora::SetClipboardDriver(nullptr);
        // Emptying works only inside an opening, so the clipboard is opened again here.
        ASSERT_TRUE(OpenClipboard(NULL));
        EmptyClipboard();
        CloseClipboard();
        DestroyWindow(m_first);
        DestroyWindow(m_second);
    }

    // Opens, empties, sets the block and closes, as a copy does.
    void Put(HGLOBAL hMem) {
        // The opening is over when Put returns, so a test that wants to read must open for itself.
        // After success the block is the clipboard's and the caller must not free it.
        ASSERT_TRUE(OpenClipboard(m_first));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_EQ(SetClipboardData(CF_DIB, hMem), hMem);
        ASSERT_TRUE(CloseClipboard());
    }

    HWND m_first = NULL;
    HWND m_second = NULL;
};

TEST_F(ClipboardTest, OneWindowAtATimeHasItOpen) {
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
    ASSERT_TRUE(OpenClipboard(m_first));
    EXPECT_FALSE(OpenClipboard(m_second));
    // NULL counts as another opener, so it is refused like the second window.
    EXPECT_FALSE(OpenClipboard(NULL));
    EXPECT_TRUE(OpenClipboard(m_first)) << "the window that has it open may ask again";
    EXPECT_TRUE(CloseClipboard());
    // The repeated open did not nest: one close ended it, this one fails, and the second window
    // can open.
    EXPECT_FALSE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(m_second));
    EXPECT_TRUE(CloseClipboard());

    HWND gone = CreateWindowEx(0, PlainProc, "gone", 0, 0, 0, 10, 10, NULL, 0, nullptr);
    DestroyWindow(gone);
    // Nobody has the clipboard open here, so the refusal comes from the dead window alone.
    EXPECT_FALSE(OpenClipboard(gone));
}

TEST_F(ClipboardTest, SetDataNeedsAnOpenEmptiedClipboardAndALiveBlockOfCfDib) {
    HGLOBAL hMem = NewBlock();
    EXPECT_EQ(SetClipboardData(CF_DIB, hMem), nullptr) << "not open";
    ASSERT_TRUE(OpenClipboard(m_first));
    EXPECT_EQ(SetClipboardData(CF_DIB, hMem), nullptr) << "not emptied by this opening";
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(2, hMem), nullptr) << "a format other than CF_DIB";
    HGLOBAL freed = NewBlock();
    GlobalFree(freed);
    EXPECT_EQ(SetClipboardData(CF_DIB, freed), nullptr);
    EXPECT_EQ(SetClipboardData(CF_DIB, NULL), nullptr);
    EXPECT_TRUE(IsLive(hMem)) << "refused blocks stay the caller's";
    // The block refused three times above is accepted now, and from here on the clipboard owns it.
    EXPECT_EQ(SetClipboardData(CF_DIB, hMem), hMem);
    CloseClipboard();
    EXPECT_TRUE(IsLive(hMem));
}

TEST_F(ClipboardTest, TheSystemFreesTheBlockWhenReplacedOrEmptied) {
    HGLOBAL first = NewBlock();
    HGLOBAL second = NewBlock();
    ASSERT_TRUE(OpenClipboard(m_first));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_EQ(SetClipboardData(CF_DIB, first), first);
    // A set frees the block it replaces, so the same handle needs a case of its own: freeing it
    // would leave the clipboard holding a dead block.
    ASSERT_EQ(SetClipboardData(CF_DIB, first), first) << "setting the same block again keeps it";
    EXPECT_TRUE(IsLive(first));
    // A second set in the same opening needs no new emptying, and the replaced block goes at once,
    // not at close.
    ASSERT_EQ(SetClipboardData(CF_DIB, second), second);
    EXPECT_FALSE(IsLive(first));
    CloseClipboard();
    EXPECT_TRUE(IsLive(second)) << "closing keeps the data";

    ASSERT_TRUE(OpenClipboard(m_second));
    // The second window empties what the first one set: the block belongs to the clipboard, not to
    // the window that put it there.
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsLive(second));
    CloseClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
}

TEST_F(ClipboardTest, GetDataLendsTheBlockWhileOpen) {
    HGLOBAL hMem = NewBlock();
    Put(hMem);
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr) << "not open";
    ASSERT_TRUE(OpenClipboard(m_second));
    // The handle that was set comes back, not a copy, so the reader must not free it.
    EXPECT_EQ(GetClipboardData(CF_DIB), hMem);
    EXPECT_EQ(GetClipboardData(2), nullptr);
    CloseClipboard();
    EXPECT_TRUE(IsLive(hMem)) << "reading leaves the block the clipboard's";

    ASSERT_TRUE(OpenClipboard(m_second));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
    CloseClipboard();
}

TEST_F(ClipboardTest, AvailabilityIsKnownWithoutOpening) {
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    Put(NewBlock());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(2));
    // Another window holding it open does not hide the data from the question.
    ASSERT_TRUE(OpenClipboard(m_second));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EmptyClipboard();
    // Emptying shows at once, before the close.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    CloseClipboard();
}

TEST_F(ClipboardTest, TheSystemClipboardGetsOurDataAtCloseAndOtherProgramsDataOnRequest) {
    FakeSystemClipboard system;
    pixmora::SetClipboardDriver(&system);
    HGLOBAL ours = NewBlock();
    Put(ours);
    // One entry for the whole copy: the emptying did not publish a null ahead of the block.
    ASSERT_EQ(system.published, std::vector<HGLOBAL>{ours});

    // Opening and reading without emptying publishes nothing.
    ASSERT_TRUE(OpenClipboard(m_first));
    EXPECT_EQ(GetClipboardData(CF_DIB), ours);
    CloseClipboard();
    EXPECT_EQ(system.published.size(), 1u);
    EXPECT_EQ(system.reads, 0) << "our own data is read in-process";

    // Another program takes the clipboard: our block is freed and theirs is read, once per opening,
    // and freed at close.
    system.foreignOffered = true;
    // The clipboard is closed at this moment, so our block can be freed at once. The next test
    // takes the same step while it is open, where the block has to last until the close.
    pixmora::ClipboardTakenElsewhere();
    EXPECT_FALSE(IsLive(ours));
    // With our block gone, the answer comes from what the driver offers.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(m_first));
    HANDLE foreign = GetClipboardData(CF_DIB);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(GetClipboardData(CF_DIB), foreign);
    EXPECT_EQ(system.reads, 1);
    CloseClipboard();
    EXPECT_FALSE(IsLive(static_cast<HGLOBAL>(foreign)));

    // Emptying publishes an empty clipboard.
    ASSERT_TRUE(OpenClipboard(m_first));
    EmptyClipboard();
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << "emptied by us, whatever others offered";
    CloseClipboard();
    EXPECT_EQ(system.published.back(), nullptr);
}

TEST_F(ClipboardTest, ABlockLentOutStaysValidWhenTakenElsewhereWhileOpen) {
    FakeSystemClipboard system;
    pixmora::SetClipboardDriver(&system);
    HGLOBAL ours = NewBlock();
    Put(ours);
    ASSERT_TRUE(OpenClipboard(m_first));
    ASSERT_EQ(GetClipboardData(CF_DIB), ours);
    pixmora::ClipboardTakenElsewhere();
    EXPECT_TRUE(IsLive(ours));
    CloseClipboard();
    EXPECT_FALSE(IsLive(ours));
    // The fake offers nothing in this test, so no data is left once our block is freed.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));

    // Taken while a new copy is being made: the new data is published over the other's.
    HGLOBAL fresh = NewBlock();
    ASSERT_TRUE(OpenClipboard(m_first));
    EmptyClipboard();
    SetClipboardData(CF_DIB, fresh);
    pixmora::ClipboardTakenElsewhere();
    // A block set in this opening outlives the notice, unlike the older one above, which was only
    // being read.
    EXPECT_EQ(GetClipboardData(CF_DIB), fresh);
    CloseClipboard();
    EXPECT_TRUE(IsLive(fresh));
    EXPECT_EQ(system.published.back(), fresh);
}

} // namespace
