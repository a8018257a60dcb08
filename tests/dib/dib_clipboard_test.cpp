/*
 * Exercises copying a dib to the clipboard and pasting it back, for both kinds of storage and with
 * another window playing the part of a second program. The tests share a main window and that
 * other window, both made anew for each test, and scripted answers stand in for the message boxes.
 * Blocks reach the clipboard through the dib's own copy, through a hand-made block or through a
 * substitute driver. The failure tests check that the clipboard ends up closed and that the
 * target, where there is one, keeps its picture.
 */
#include "dib/dib_clipboard.h"

#include "dib/packed_dib.h"
#include "dib/section_dib.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/win_app.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/clipboard_driver.h"
#include "platform/win32/dialog.h"
#include "platform/win32/dialog_ids.h"
#include "support/modal_answers.h"
#include "support/packed_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

LRESULT PlainProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// The application and its main window, which owns the clipboard while a copy or paste has it open.
CWinApp g_app;
// The object lasts for the whole program, but its window is created and destroyed around each
// test.
CWnd g_mainWnd;

enum class Storage { Packed, Section };

// The result is still empty; it holds a picture only after Create or a paste.
std::unique_ptr<CDib> MakeDib(Storage storage) {
    if (storage == Storage::Packed)
        return std::make_unique<CPackedDib>();
    return std::make_unique<CSectionDib>();
}

const char* Name(Storage storage) {
    return storage == Storage::Packed ? "packed" : "section";
}

// An odd-width picture whose every pixel byte and colour entry differ, so that a shifted or short
// copy shows.
void MakePicture(CDib& dib, int bitCount, int width = 7, int height = 3) {
    dib.Create(width, height, bitCount, 0);
    const int size = static_cast<int>(dib.m_pHeader->biSizeImage);
    // The factor 13 is odd, so values repeat only after 256 bytes; the default 7 by 3 picture has
    // at most 84. Adding the depth makes pictures of different depths start differently.
    for (int i = 0; i < size; ++i)
        dib.m_pBits[i] = static_cast<BYTE>(i * 13 + bitCount);
    CRgbQuadArray colors;
    const int n = dib.GetNumColors();
    colors.SetSize(n);
    // The components run at different rates, so swapped channels show: entry 100 is 100, 155 and
    // 300 - 256 = 44. True-colour pictures have no entries here and skip the loop.
    for (int i = 0; i < n; ++i)
        colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), 0};
    dib.SetColorTable(0, n, colors);
}

std::vector<RGBQUAD> Colors(const CDib& dib) {
    CRgbQuadArray colors;
    dib.GetColorTable(0, dib.GetNumColors(), colors);
    return std::vector<RGBQUAD>(colors.GetData(), colors.GetData() + colors.GetSize());
}

// Tables of different length compare unequal, because std::equal is given both ends. Entries are
// compared as raw bytes, the reserved one included.
bool SameColors(const CDib& a, const CDib& b) {
    const std::vector<RGBQUAD> ca = Colors(a);
    const std::vector<RGBQUAD> cb = Colors(b);
    return std::equal(ca.begin(), ca.end(), cb.begin(), cb.end(),
                      [](const RGBQUAD& x, const RGBQUAD& y) { return std::memcmp(&x, &y, sizeof x) == 0; });
}

bool SamePixels(const CDib& a, const CDib& b) {
    // The size test must come first, as it keeps memcmp inside both pictures. Width and height are
    // not compared, so callers that care check them separately.
    return a.m_pHeader->biSizeImage == b.m_pHeader->biSizeImage &&
           std::memcmp(a.m_pBits, b.m_pBits, a.m_pHeader->biSizeImage) == 0;
}

// Offers another program's bitmap, or fails to deliver the one it offers.
class ForeignClipboard : public pixmora::ClipboardDriver {
public:
    HGLOBAL offered = NULL;
    // Set to true while offered stays NULL, this plays a program that announces a bitmap and then
    // delivers none; refusal adds a reason in words.
    bool available = false;
    std::string refusal;

    void Publish(HGLOBAL) override {}
    bool ForeignDibAvailable() override { return available; }
    HGLOBAL ReadForeignDib() override { return offered; }
    std::string ForeignRefusal() const override { return refusal; }
};

// A picture that no storage can copy: more rows than a DIB may have.
class CHugeDib : public CDib {
public:
    CHugeDib() {
        // One pixel wide and 16,777,217 rows high. Only the header exists, with no pixels behind
        // it, so the copy has to fail before it reads any.
        m_header = MakeHeader(1, (1 << 24) + 1, 1);
        m_pHeader = &m_header;
    }
    // The header is a member and is gone before the base destructor runs, so the base must not be
    // left pointing at it.
    ~CHugeDib() override { m_pHeader = nullptr; }
    void Create(int, int, int, int) override {}
    void Destroy() override {}
    // Claims to be valid so that the copy gets as far as asking for storage.
    BOOL IsValid() const override { return TRUE; }
    int GetColorTable(int, int, CRgbQuadArray&) const override { return 0; }
    int SetColorTable(int, int, const CRgbQuadArray&) override { return 0; }

private:
    BITMAPINFOHEADER m_header;
};

// A target whose storage cannot be had.
class CFullDib : public CPackedDib {
public:
    void Create(int, int, int, int) override { AfxThrowMemoryException(); }
};

// Holds two windows, because a clipboard that one window has open refuses the other. The main one
// belongs to the application, and m_other acts as the foreign program and probes whether the
// clipboard was closed.
class DibClipboardTest : public testing::Test {
public:
    void SetUp() override {
        // A failure here keeps the test body from running, though TearDown still runs.
        ASSERT_TRUE(g_mainWnd.CreateEx(0, "main", 0, 0, 0, 10, 10, NULL, 0));
        g_app.m_pMainWnd = &g_mainWnd;
        m_other = CreateWindowEx(0, PlainProc, "other", 0, 0, 0, 10, 10, NULL, 0, nullptr);
    }
    void TearDown() override {
        // Runs after tests that stopped early too, so it assumes nothing: the driver goes first,
        // then a clipboard still open is closed, and only then can m_other open and empty it for
        // the next test.
        pixmora::SetClipboardDriver(nullptr);
        CloseClipboard();
        if (OpenClipboard(m_other)) {
            EmptyClipboard();
            CloseClipboard();
        }
        DestroyWindow(m_other);
        g_app.m_pMainWnd = nullptr;
        g_mainWnd.DestroyWindow();
    }

    // Another program can open the clipboard: no path of ours left it open.
    bool ClipboardClosed() {
        if (!OpenClipboard(m_other))
            return false;
        CloseClipboard();
        return true;
    }

    // Puts a block on the clipboard as another program would.
    void Put(HGLOBAL hMem) {
        // The assertions leave only this helper, not the calling test. Once SetClipboardData
        // succeeds the clipboard owns the block, and the caller may look at it but must not free
        // it.
        ASSERT_TRUE(OpenClipboard(m_other));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_EQ(SetClipboardData(CF_DIB, hMem), hMem);
        ASSERT_TRUE(CloseClipboard());
    }

    // The header of the block on the clipboard.
    BITMAPINFOHEADER ClipboardHeader() {
        // Starts zeroed, so with no block to lock the caller compares against zeros and fails
        // cleanly.
        BITMAPINFOHEADER header{};
        EXPECT_TRUE(OpenClipboard(m_other));
        auto hMem = static_cast<HGLOBAL>(GetClipboardData(CF_DIB));
        if (const void* p = GlobalLock(hMem); p != nullptr) {
            std::memcpy(&header, p, sizeof header);
            GlobalUnlock(hMem);
        }
        CloseClipboard();
        return header;
    }

    HWND m_other = NULL;
};

std::vector<std::string> Texts(const ModalAnswers& answers) {
    std::vector<std::string> texts;
    for (const pixmora::ModalQuestion& q : answers.Asked())
        texts.push_back(q.text);
    return texts;
}

TEST_F(DibClipboardTest, CopyThenPasteRoundTripsEveryDepthAndKeepsTheTargetsStorage) {
    const Storage storages[] = {Storage::Packed, Storage::Section};
    for (int bitCount : {1, 4, 8, 16, 24, 32}) {
        for (Storage from : storages) {
            for (Storage to : storages) {
                SCOPED_TRACE(testing::Message() << bitCount << " bpp, " << Name(from) << " to " << Name(to));
                // No answers are scripted, as a successful copy and paste must not ask anything;
                // the empty list of questions is checked at the end.
                ModalAnswers answers(std::vector<int>{});
                std::unique_ptr<CDib> source = MakeDib(from);
                MakePicture(*source, bitCount);
                std::unique_ptr<CDib> target = MakeDib(to);
                // The target begins with another depth and another shape, 3 by 11, so a paste that
                // kept any of the old picture would be noticed.
                MakePicture(*target, bitCount == 24 ? 8 : 24, 3, 11);

                ASSERT_TRUE(source->CopyToClipboard());
                // Checked between the two steps as well, so that a copy which forgot to close is
                // not blamed on the paste.
                EXPECT_TRUE(ClipboardClosed());
                EXPECT_TRUE(IsClipboardDibAvailable());
                ASSERT_TRUE(target->PasteFromClipboard());
                EXPECT_TRUE(ClipboardClosed());

                // Pasting replaces the picture but not the kind of object that holds it.
                EXPECT_EQ(target->IsKindOf(RUNTIME_CLASS(CSectionDib)), to == Storage::Section);
                EXPECT_EQ(target->GetSize(), source->GetSize());
                EXPECT_EQ(target->GetBitCount(), bitCount);
                EXPECT_TRUE(SameColors(*target, *source));
                EXPECT_TRUE(SamePixels(*target, *source));
                EXPECT_TRUE(answers.Asked().empty());
            }
        }
    }
}

TEST_F(DibClipboardTest, TheCopyCarriesTheHeaderThatCreateWritesAndOutlivesItsSource) {
    auto source = std::make_unique<CPackedDib>();
    MakePicture(*source, 8, 5, 2);
    // These edits follow Create, so they exist only in the source's header. The copy must show
    // Create's values instead: no resolution, and 256 colours written out where the source states
    // 0.
    source->m_pHeader->biXPelsPerMeter = 2835;
    source->m_pHeader->biYPelsPerMeter = 2835;
    source->m_pHeader->biClrUsed = 0; // as a file may state it
    ASSERT_TRUE(source->CopyToClipboard());
    // With the source gone, the block can be read only if the clipboard has its own copy.
    source.reset();

    const BITMAPINFOHEADER header = ClipboardHeader();
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 5);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biBitCount, 8);
    EXPECT_EQ(header.biCompression, BI_RGB);
    // Five 8-bit pixels are padded to 8 bytes a row, and two rows make 16.
    EXPECT_EQ(header.biSizeImage, 16u);
    EXPECT_EQ(header.biXPelsPerMeter, 0);
    EXPECT_EQ(header.biYPelsPerMeter, 0);
    EXPECT_EQ(header.biClrUsed, 256u);
    EXPECT_EQ(header.biClrImportant, 256u);

    CPackedDib target;
    MakePicture(target, 1);
    EXPECT_TRUE(target.PasteFromClipboard());
    EXPECT_EQ(target.GetSize(), CSize(5, 2));
}

TEST_F(DibClipboardTest, PastingIntoTheDibThatWasCopiedKeepsThePicture) {
    CSectionDib dib;
    MakePicture(dib, 4);
    // An independent copy, needed because the paste replaces the contents of the very dib it is
    // compared with.
    CPackedDib before;
    before.CopyFrom(dib);
    ASSERT_TRUE(dib.CopyToClipboard());
    ASSERT_TRUE(dib.PasteFromClipboard());
    EXPECT_TRUE(SamePixels(dib, before));
    EXPECT_TRUE(SameColors(dib, before));
}

TEST_F(DibClipboardTest, FailuresAreToldWithTheClipboardClosedAndTheDibUnchanged) {
    CPackedDib source;
    MakePicture(source, 24);

    struct Case {
        const char* name;
        // Brings about the obstacle just before the call under test; the fixture and the driver
        // are passed in so that a case can use either.
        std::function<void(DibClipboardTest&, ForeignClipboard&)> arrange;
        bool copy;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"copy while another window has the clipboard open",
         [](DibClipboardTest& t, ForeignClipboard&) { ASSERT_TRUE(OpenClipboard(t.m_other)); }, true,
         "Error: can not open clipboard"},
        {"paste from an empty clipboard", [](DibClipboardTest&, ForeignClipboard&) {}, false,
         "Error: no bitmap is stored in the clipboard"},
        {"paste while another window has the clipboard open",
         [&source](DibClipboardTest& t, ForeignClipboard&) {
             // A bitmap is really there, which leaves the refused opening as the only reason for
             // the paste to fail.
             ASSERT_TRUE(source.CopyToClipboard());
             ASSERT_TRUE(OpenClipboard(t.m_other));
         },
         false, "Error: can not open clipboard"},
        {"paste of a bitmap that another program offers but does not deliver",
         [](DibClipboardTest&, ForeignClipboard& foreign) {
             // The refusal text stays empty, which selects the general message; the next case
             // fills it in and expects it on a second line.
             foreign.available = true;
             pixmora::SetClipboardDriver(&foreign);
         },
         false, "Error: can not access clipboard contents"},
        {"paste of a bitmap that another program offers and the bridge refuses",
         [](DibClipboardTest&, ForeignClipboard& foreign) {
             foreign.available = true;
             foreign.refusal = "The picture has no pixels: width 10, height 0";
             pixmora::SetClipboardDriver(&foreign);
         },
         false,
         "Error: the bitmap in the clipboard can not be pasted.\nThe picture has no pixels: width 10, height "
         "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case may leave a bitmap behind, so each one starts from an emptied clipboard.
        ASSERT_TRUE(OpenClipboard(m_other));
        EmptyClipboard();
        CloseClipboard();
        ForeignClipboard foreign;
        c.arrange(*this, foreign);
        CPackedDib target;
        MakePicture(target, 8, 3, 3);
        CPackedDib before;
        before.CopyFrom(target);
        ModalAnswers answers({IDOK});

        EXPECT_FALSE(c.copy ? source.CopyToClipboard() : target.PasteFromClipboard());
        EXPECT_EQ(Texts(answers), std::vector<std::string>{c.message});
        ASSERT_EQ(answers.Asked().size(), 1u);
        // Only the button part of the style is compared, so the icon may change without breaking
        // the test.
        EXPECT_EQ(answers.Asked()[0].style & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        EXPECT_TRUE(SamePixels(target, before));
        EXPECT_TRUE(SameColors(target, before));

        CloseClipboard(); // the other window's, where the case held it open
        // Has to happen before the end of the loop body, where the driver object is destroyed.
        pixmora::SetClipboardDriver(nullptr);
        EXPECT_TRUE(ClipboardClosed());
    }
}

TEST_F(DibClipboardTest, BlocksThatTheModelCannotHoldAreRefusedUnreadWithAMessageOfOurOwn) {
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        LONGLONG sizeChange; // bytes added to or taken from the size the header implies
        const char* message;
    };
    auto compressed = MakeHeader(4, 4, 8);
    compressed.biCompression = 1; // run-length encoded
    auto masks = MakeHeader(4, 4, 16);
    masks.biCompression = 3; // colour masks
    const char* damaged =
        "Error: the bitmap in the clipboard is damaged, stored top-down or shorter than its "
        "header says, and can not be pasted";
    // The size changes are relative to what the header implies: 5 by 3 pixels at 24 bpp need 40 +
    // 3 * 16 = 88 bytes, so -1 leaves 87, and the second case leaves just 20, half a header. The
    // colour masks get 12 bytes more, room for three 4-byte masks, so that the compression alone
    // is at fault.
    const std::vector<Case> cases = {
        {"one byte short of its pixels", MakeHeader(5, 3, 24), -1, damaged},
        {"shorter than a header", MakeHeader(5, 3, 24, 0, 40), -(PackedSize(MakeHeader(5, 3, 24)) - 20),
         damaged},
        {"a header size below 40", MakeHeader(5, 3, 24, 0, 12), 0, damaged},
        {"top-down rows", MakeHeader(5, -3, 24), 0, damaged},
        {"a colour table beyond the block", MakeHeader(2, 2, 8, 0x1000000), -4, damaged},
        {"run-length compressed", compressed, 0,
         "Error: the bitmap in the clipboard is compressed (compression 1); only uncompressed bitmaps can be "
         "pasted"},
        {"colour masks", masks, 12,
         "Error: the bitmap in the clipboard is compressed (compression 3); only uncompressed bitmaps can be "
         "pasted"},
        {"2 bits per pixel", MakeHeader(5, 3, 2), 0,
         "Error: the bitmap in the clipboard has 2 bits per pixel; only 1, 4, 8, 16, 24 and 32 can be "
         "pasted"},
        {"no columns", MakeHeader(0, 3, 24), 0,
         "Error: the bitmap in the clipboard has no pixels and can not be pasted"},
        {"no rows", MakeHeader(5, 0, 8), 0,
         "Error: the bitmap in the clipboard has no pixels and can not be pasted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LONGLONG size = PackedSize(c.header) + c.sizeChange;
        // A negative height would spoil the size calculation. Sizing the block for 3 upright rows
        // makes it complete, so only the row order is left to refuse.
        if (c.header.biHeight < 0) {
            BITMAPINFOHEADER upright = c.header;
            upright.biHeight = -upright.biHeight;
            size = PackedSize(upright);
        }
        HGLOBAL hMem = MakeBlock(c.header, static_cast<SIZE_T>(size));
        Put(hMem);
        CSectionDib target;
        // A picture in the target beforehand is what makes the later check of unchanged pixels
        // mean something.
        MakePicture(target, 4);
        CPackedDib before;
        before.CopyFrom(target);
        ModalAnswers answers({IDOK});

        EXPECT_FALSE(target.PasteFromClipboard());
        EXPECT_EQ(Texts(answers), std::vector<std::string>{c.message});
        EXPECT_TRUE(SamePixels(target, before));
        EXPECT_TRUE(ClipboardClosed());
        // The block stays the clipboard's: neither freed nor left locked.
        EXPECT_EQ(GlobalSize(hMem), static_cast<SIZE_T>(size));
        EXPECT_TRUE(IsUnlocked(hMem));
    }
}

TEST_F(DibClipboardTest, AFailedAllocationRaisesWithTheClipboardClosedAndItsBlockKept) {
    ModalAnswers answers(std::vector<int>{});
    CHugeDib huge;
    // The exception travels as a pointer. The inner handler deletes the object and rethrows the
    // pointer, and EXPECT_THROW then looks only at its type.
    EXPECT_THROW(
        {
            try {
                huge.CopyToClipboard();
            } catch (CMemoryException* e) {
                e->Delete();
                throw;
            }
        },
        CMemoryException*);
    EXPECT_TRUE(ClipboardClosed());
    // A copy that failed must not leave a half-made bitmap on offer.
    EXPECT_FALSE(IsClipboardDibAvailable());

    CPackedDib source;
    MakePicture(source, 8);
    ASSERT_TRUE(source.CopyToClipboard());
    // The clipboard block is good this time; the failure comes from the target's Create, in the
    // middle of the paste.
    CFullDib full;
    EXPECT_THROW(
        {
            try {
                full.PasteFromClipboard();
            } catch (CMemoryException* e) {
                e->Delete();
                throw;
            }
        },
        CMemoryException*);
    EXPECT_TRUE(ClipboardClosed());
    EXPECT_FALSE(full.IsValid());

    // The clipboard's block was neither freed nor left locked: it pastes as before.
    CPackedDib target;
    ASSERT_TRUE(target.PasteFromClipboard());
    EXPECT_TRUE(SamePixels(target, source));
    EXPECT_TRUE(answers.Asked().empty());
}

} // namespace
