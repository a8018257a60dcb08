// Files that the reader refuses but the foreign-bitmap decoder takes, opened in the real application
// on the null peers: which refusals offer a converted copy, what the copy is (its picture, title,
// path, modified state, recent-file entry, saving) and the command-line print that takes it unasked.
#include "app/command_line_help.h"
#include "app/pixmora_app.h"
#include "app/pixmora_doc.h"
#include "decoder/bmp_decoder.h"
#include "dib/packed_dib.h"
#include "platform/afx/command_line_info.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/recent_file_list.h"
#include "platform/afx/standard_ids.h"
#include "platform/win32/dialog.h"
#include "platform/win32/window_driver.h"
#include "res/resources.h"
#include "support/bmp_builder.h"
#include "support/modal_answers.h"
#include "support/process_limits.h"
#include "support/scratch_folder.h"
#include "support/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kOffer =
    "Pixmora can open a converted copy of this file; the file itself stays as it is. Open the copy?";

// An RLE8 stream of rows given bottom-up, each in one absolute run (at least 3 pixels), then the
// end of the bitmap; without the end, the stream stops after `rowsWritten` rows.
std::string Rle8(const std::vector<std::string>& rows, size_t rowsWritten = SIZE_MAX) {
    std::string stream;
    for (size_t y = 0; y < rows.size() && y < rowsWritten; ++y) {
        stream += '\0';
        stream += static_cast<char>(rows[y].size());
        stream += rows[y];
        if (rows[y].size() % 2 != 0)
            stream += '\0';
        stream += std::string("\0\0", 2);
    }
    if (rowsWritten >= rows.size())
        stream += std::string("\0\1", 2);
    return stream;
}

BmpBuilder Header124(WORD bitCount, LONG width, LONG height) {
    return BmpBuilder{.headerSize = 124,
                      .width = width,
                      .height = height,
                      .bitCount = bitCount,
                      .afterHeader = std::string(124 - 40, '\0')};
}

BmpBuilder Rle8File(const std::vector<std::string>& rows, size_t rowsWritten = SIZE_MAX) {
    return BmpBuilder{.width = static_cast<LONG>(rows[0].size()),
                      .height = static_cast<LONG>(rows.size()),
                      .bitCount = 8,
                      .compression = 1,
                      .pixelData = Rle8(rows, rowsWritten)};
}

const std::vector<std::string> kRleRows = {"\x01\x02\x03\x04\x05", "\x10\x20\x30\x40\x50",
                                           "\xff\xfe\xfd\xfc\xfb"};

// 4 x 3 pixels at 8 bpp, the top row first.
BmpBuilder TopDown() {
    return BmpBuilder{.width = 4, .height = -3, .pixelBytes = 12};
}

// 5-6-5 colour masks after a 40-byte header.
BmpBuilder Masks565() {
    std::string masks;
    for (DWORD mask : {DWORD{0xF800}, DWORD{0x07E0}, DWORD{0x001F}})
        masks.append(reinterpret_cast<const char*>(&mask), sizeof mask);
    return BmpBuilder{.width = 5, .height = 3, .bitCount = 16, .compression = 3, .afterHeader = masks};
}

// The plain packed DIB that the decoder (and pixmora-cli normalize) makes of the bytes.
std::string Decoded(const std::string& file) {
    uint8_t* block = nullptr;
    const bmpdecode::Result result =
        bmpdecode::Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), [&block](size_t size) {
            block = static_cast<uint8_t*>(std::calloc(size, 1));
            return block;
        });
    std::string bytes = result.status == bmpdecode::Status::kDecoded
                            ? std::string(reinterpret_cast<const char*>(block), result.blockSize)
                            : std::string();
    std::free(block);
    return bytes;
}

// The whole block that a packed DIB holds.
std::string BlockOf(const CDib* pDib) {
    const auto* pPacked = dynamic_cast<const CPackedDib*>(pDib);
    if (pPacked == nullptr)
        return {};
    const HGLOBAL hMem = pPacked->GetHandle();
    const auto* block = static_cast<const char*>(GlobalLock(hMem));
    std::string bytes(block, GlobalSize(hMem));
    GlobalUnlock(hMem);
    return bytes;
}

class ConvertedCopyTest : public testing::Test {
protected:
    void TearDown() override { End(); }

    // The program's start with these arguments after its name, the application prepared first:
    // TRUE when the event loop would run.
    BOOL Start(std::vector<std::string> args = {}, const std::function<void(CPixmoraApp&)>& prepare = {}) {
        End();
        args.insert(args.begin(), "pixmora");
        m_args = std::move(args);
        m_argv.clear();
        for (std::string& arg : m_args)
            m_argv.push_back(arg.data());
        m_app = std::make_unique<CPixmoraApp>();
        if (prepare)
            prepare(*m_app);
        int argc = static_cast<int>(m_argv.size());
        int nExitCode = 0;
        return AfxWinStart(PixmoraResourceHandle(), argc, m_argv.data(), g_pixmoraCommandLineHelp, nullptr,
                           nExitCode);
    }
    void End() {
        if (m_app == nullptr)
            return;
        if (m_app->m_pMainWnd != nullptr) {
            ModalAnswers answers({IDNO, IDNO, IDNO, IDNO});
            m_app->m_pMainWnd->SendMessage(WM_CLOSE);
        }
        m_app->ExitInstance();
        pixmora::DispatchPostedMessages();
        m_app.reset();
    }

    CMDIFrameWnd* Frame() const { return dynamic_cast<CMDIFrameWnd*>(m_app->m_pMainWnd); }
    void Command(UINT nID) { Frame()->SendMessage(WM_COMMAND, nID, 0); }
    CPixmoraDoc* Open(const std::string& path) {
        return dynamic_cast<CPixmoraDoc*>(m_app->OpenDocumentFile(path.c_str()));
    }
    int OpenDocuments() const {
        int count = 0;
        for (POSITION pos = m_app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = m_app->GetNextDocTemplate(pos);
            for (POSITION doc = pTemplate->GetFirstDocPosition(); doc != nullptr; pTemplate->GetNextDoc(doc))
                ++count;
        }
        return count;
    }
    int RecentCount() const { return m_app->m_pRecentFileList->GetCount(); }
    const CString& Recent(int index) const { return (*m_app->m_pRecentFileList)[index]; }

    IsolatedUserFolders m_userFolders;
    ScratchFolder m_folder;
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
    std::unique_ptr<CPixmoraApp> m_app;
};

// Started without a file, ready for documents.
class ConvertedCopyOpenTest : public ConvertedCopyTest {
protected:
    void SetUp() override { ASSERT_TRUE(Start()); }
};

TEST_F(ConvertedCopyOpenTest, ARefusalOffersACopyExactlyWhereTheDecoderReadsTheFile) {
    const std::string kTwoBits =
        "Can not display a bitmap of 2 bits per pixel: only 1, 4, 8, 16, 24 and 32 bits per "
        "pixel are supported";
    struct Case {
        const char* name;
        std::string bytes;
        std::string refusal;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"v5.bmp", Header124(32, 4, 3).Bytes(), "Can not read CORE bitmaps", true},
        {"rle8.bmp", Rle8File(kRleRows).Bytes(), "Can not read compressed .BMPs", true},
        {"565.bmp", Masks565().Bytes(), "Can not read compressed .BMPs", true},
        {"top-down.bmp", TopDown().Bytes(), "Can not read top-down bitmaps (the height is -3 pixels)", true},
        {"2bpp.bmp", BmpBuilder{.width = 8, .height = 8, .bitCount = 2}.Bytes(), kTwoBits, true},
        {"64bpp.bmp", BmpBuilder{.width = 4, .height = 4, .bitCount = 64}.Bytes(),
         "Can not display a bitmap of 64 bits per pixel: only 1, 4, 8, 16, 24 and 32 bits per pixel are "
         "supported",
         true},
        // The decoder refuses these too: the reader's text alone, as ever.
        {"text.bmp", "This is a text file, not a bitmap.\n", "File is not an .BMP bitmap", false},
        {"short.bmp", "BM short", "Can not read image header", false},
        {"jpeg.bmp", BmpBuilder{.compression = 4}.Bytes(), "Can not read compressed .BMPs", false},
        {"no-rows.bmp", BmpBuilder{.width = 5, .height = 0, .bitCount = 24}.Bytes(),
         "Can not display a bitmap of 5 x 0 pixels: it has no pixels", false},
        {"30000bpp.bmp", BmpBuilder{.width = 1, .height = 1, .bitCount = 30000}.Bytes(),
         "Can not display a bitmap of 30000 bits per pixel: only 1, 4, 8, 16, 24 and 32 bits per pixel are "
         "supported",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder.Write(c.name, c.bytes);
        ModalAnswers answers(std::vector<int>{IDNO});
        EXPECT_EQ(Open(path), nullptr);
        ASSERT_EQ(answers.Asked().size(), 1u);
        const pixmora::ModalQuestion& q = answers.Asked()[0];
        EXPECT_EQ(q.caption, "Pixmora");
        if (c.offered) {
            EXPECT_EQ(q.text, c.refusal + "\n\n" + kOffer);
            EXPECT_EQ(q.style, MB_YESNO | MB_ICONQUESTION);
        } else {
            EXPECT_EQ(q.text, c.refusal);
            EXPECT_EQ(q.style & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        }
        // No is today's outcome: no document, no recent entry, the file untouched.
        EXPECT_EQ(OpenDocuments(), 0);
        EXPECT_EQ(RecentCount(), 0);
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
    // A file that is not there has nothing to convert.
    ModalAnswers answers(std::vector<int>{IDNO});
    EXPECT_EQ(Open(m_folder.Path("missing.bmp")), nullptr);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text.find(kOffer), std::string::npos);
}

TEST_F(ConvertedCopyOpenTest, YesOpensTheDecodedPictureUnmodifiedBoundToNoFileAndListsTheOriginal) {
    const std::vector<std::pair<const char*, std::string>> variants = {
        {"v5.bmp", Header124(24, 5, 3).Bytes()},
        {"alpha.bmp", Header124(32, 4, 2).Bytes()},
        {"rle8.bmp", Rle8File(kRleRows).Bytes()},
        {"565.bmp", Masks565().Bytes()},
        {"top-down.bmp", TopDown().Bytes()},
        {"2bpp.bmp", BmpBuilder{.width = 7, .height = 3, .bitCount = 2}.Bytes()},
    };
    for (const auto& [name, bytes] : variants) {
        SCOPED_TRACE(name);
        const std::string path = m_folder.Write(name, bytes);
        CPixmoraDoc* pDoc = nullptr;
        {
            ModalAnswers answers(std::vector<int>{IDYES});
            pDoc = Open(path);
            ASSERT_NE(pDoc, nullptr);
            EXPECT_EQ(answers.Asked().size(), 1u) << "no warning for a whole file";
        }
        EXPECT_EQ(BlockOf(pDoc->GetDib()), Decoded(bytes)) << "the plain form that normalize writes";
        EXPECT_EQ(pDoc->GetTitle(), CString((std::string(name) + " (converted)").c_str()));
        EXPECT_TRUE(pDoc->GetPathName().IsEmpty());
        EXPECT_EQ(pDoc->GetConvertedFrom(), CString(path.c_str()));
        EXPECT_FALSE(pDoc->IsModified());
        EXPECT_EQ(pDoc->GetPalette() != nullptr, pDoc->GetDib()->GetNumColors() != 0);
        EXPECT_EQ(Recent(0), CString(path.c_str()));
        EXPECT_EQ(ReadBytes(path), bytes);

        // The original is still there: closing asks nothing.
        ModalAnswers none(std::vector<int>{});
        Command(ID_FILE_CLOSE);
        EXPECT_TRUE(none.Asked().empty());
        EXPECT_EQ(OpenDocuments(), 0);
    }
    // The recent-file list reopens the original, which offers the copy again.
    {
        ModalAnswers answers(std::vector<int>{IDYES});
        Command(ID_FILE_MRU_FILE1);
        ASSERT_EQ(answers.Asked().size(), 1u);
        EXPECT_NE(answers.Asked()[0].text.find(kOffer), std::string::npos);
        EXPECT_EQ(OpenDocuments(), 1);
        Command(ID_FILE_CLOSE);
    }
    // The picture itself, as the file's pixels say: a 124-byte header changes nothing of them.
    const BmpBuilder v5 = Header124(24, 5, 3);
    ModalAnswers answers(std::vector<int>{IDYES});
    CPixmoraDoc* pDoc = Open(m_folder.Write("pixels.bmp", v5.Bytes()));
    ASSERT_NE(pDoc, nullptr);
    ASSERT_EQ(pDoc->GetDib()->GetBitCount(), 24);
    EXPECT_EQ(BlockOf(pDoc->GetDib()).substr(40), v5.Pixels());
}

TEST_F(ConvertedCopyOpenTest, SavingACopyAlwaysAsksForANameAndBindsItToTheNameChosen) {
    const std::string bytes = Rle8File(kRleRows).Bytes();
    const std::string path = m_folder.Write("rle.bmp", bytes);
    {
        ModalAnswers answers(std::vector<int>{IDYES});
        ASSERT_NE(Open(path), nullptr);
    }
    CPixmoraDoc* pDoc = dynamic_cast<CPixmoraDoc*>(Frame()->MDIGetActive()->GetActiveDocument());
    ASSERT_NE(pDoc, nullptr);
    const std::string decoded = Decoded(bytes);

    // Save and Save As both ask, proposing the copy's title rather than the original; Cancel writes
    // nothing and keeps the copy as it was.
    for (UINT command : {ID_FILE_SAVE, ID_FILE_SAVE_AS}) {
        std::string proposed;
        ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
            proposed = q.pFileName != nullptr ? *q.pFileName : "";
            return IDCANCEL;
        });
        Command(command);
        ASSERT_EQ(answers.Asked().size(), 1u);
        EXPECT_EQ(answers.Asked()[0].kind, pixmora::ModalKind::FileSaveAs);
        EXPECT_EQ(proposed, "rle.bmp (converted)");
        EXPECT_TRUE(pDoc->GetPathName().IsEmpty());
    }
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"rle.bmp"});

    // A paste marks the copy modified, as any document; closing then asks under the copy's title.
    Command(ID_EDIT_COPY);
    Command(ID_EDIT_PASTE);
    EXPECT_TRUE(pDoc->IsModified());
    {
        ModalAnswers answers(std::vector<int>{IDCANCEL});
        Command(ID_FILE_CLOSE);
        ASSERT_EQ(answers.Asked().size(), 1u);
        EXPECT_EQ(answers.Asked()[0].text, "Save changes to rle.bmp (converted)?");
    }

    // The name chosen gets the plain form, and the document is that file's from then on.
    const std::string saved = m_folder.Path("plain.bmp");
    {
        ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
            *q.pFileName = saved;
            return IDOK;
        });
        Command(ID_FILE_SAVE);
    }
    EXPECT_EQ(ReadBytes(path), bytes);
    CPackedDib reread;
    CString errorText;
    ASSERT_TRUE(reread.Read(saved.c_str(), errorText));
    EXPECT_TRUE(errorText.IsEmpty());
    EXPECT_EQ(BlockOf(&reread).substr(40), decoded.substr(40));
    EXPECT_EQ(pDoc->GetPathName(), CString(saved.c_str()));
    EXPECT_EQ(pDoc->GetTitle(), CString("plain.bmp"));
    EXPECT_TRUE(pDoc->GetConvertedFrom().IsEmpty());
    EXPECT_FALSE(pDoc->IsModified());

    // Writing over the original is the user's explicit choice of its name.
    {
        ModalAnswers answers([&](const pixmora::ModalQuestion& q) {
            *q.pFileName = path;
            return IDOK;
        });
        Command(ID_FILE_SAVE_AS);
    }
    ModalAnswers none(std::vector<int>{});
    CPackedDib original;
    ASSERT_TRUE(original.Read(path.c_str(), errorText));
    EXPECT_EQ(BlockOf(&original).substr(40), decoded.substr(40));
}

TEST_F(ConvertedCopyOpenTest, AVariantCutShortOpensWithTheTruncationWarning) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const BmpBuilder cut = Header124(24, 5, 3);
    const std::vector<Case> cases = {
        {"rle-cut.bmp", Rle8File(kRleRows, 1).Bytes()},
        {"v5-cut.bmp", cut.Bytes().substr(0, cut.Bytes().size() - 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalAnswers answers(std::vector<int>{IDYES, IDOK});
        CPixmoraDoc* pDoc = Open(m_folder.Write(c.name, c.bytes));
        ASSERT_NE(pDoc, nullptr);
        ASSERT_EQ(answers.Asked().size(), 2u);
        EXPECT_EQ(answers.Asked()[1].text, "Can not read complete bitmap.\nBitmap will appear truncated");
        EXPECT_EQ(answers.Asked()[1].style & MB_TYPEMASK, static_cast<UINT>(MB_OK));
        EXPECT_EQ(BlockOf(pDoc->GetDib()), Decoded(c.bytes));
        EXPECT_FALSE(pDoc->IsModified());
        Command(ID_FILE_CLOSE);
    }
}

// The whole picture costs one block: the file's bytes are gone once the copy shows.
#ifndef PIXMORA_UNDER_ASAN
TEST_F(ConvertedCopyOpenTest, ACopyCostsOneBlockOfItsPicture) {
    constexpr LONG kSide = 2048;
    const BmpBuilder big = Header124(32, kSide, kSide);
    const std::string path = m_folder.Write("big.bmp", big.Bytes());
    const long long picture = 4LL * kSide * kSide;
    ModalAnswers answers(std::vector<int>{IDYES});
    const long long before = ResidentBytes();
    CPixmoraDoc* pDoc = Open(path);
    const long long after = ResidentBytes();
    ASSERT_NE(pDoc, nullptr);
    const auto* pDib = dynamic_cast<CPackedDib*>(pDoc->GetDib());
    ASSERT_NE(pDib, nullptr);
    EXPECT_EQ(static_cast<long long>(GlobalSize(pDib->GetHandle())), 40 + picture);
    EXPECT_LT(after - before, picture * 3 / 2) << "a second full-size copy is alive";
}
#endif

// A file manager's several files: each variant is offered in turn, and the main window shows after.
TEST_F(ConvertedCopyTest, SeveralFilesOnTheCommandLineAreEachOfferedAndOpened) {
    const std::string v5 = m_folder.Write("v5.bmp", Header124(24, 5, 3).Bytes());
    const std::string plain = m_folder.Write("plain.bmp", BmpBuilder{}.Bytes());
    const std::string rle = m_folder.Write("rle.bmp", Rle8File(kRleRows).Bytes());
    ModalAnswers answers(std::vector<int>{IDYES, IDNO});
    ASSERT_TRUE(Start({v5, plain, rle}));
    EXPECT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(OpenDocuments(), 2);
    EXPECT_EQ(Recent(0), CString(plain.c_str()));
    EXPECT_EQ(Recent(1), CString(v5.c_str()));
}

// /p and /pt print such a file from its decoded picture without asking, and write nothing.
TEST_F(ConvertedCopyTest, PrintingFromTheCommandLineTakesTheCopyUnasked) {
    const std::string bytes = Rle8File(kRleRows).Bytes();
    const std::string path = m_folder.Write("print.bmp", bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/p", path},
          std::vector<std::string>{"/pt", path, "PDF", "PDF", "out.pdf"}}) {
        SCOPED_TRACE(args[0]);
        std::string printed;
        CString title;
        ModalAnswers answers(std::vector<int>{});
        // The handler must be in place before the start, which prints.
        EXPECT_FALSE(Start(args, [&](CPixmoraApp& app) {
            app.SetShellPrintHandler([&](CDocument* pDoc, const CCommandLineInfo&) {
                printed = BlockOf(static_cast<CPixmoraDoc*>(pDoc)->GetDib());
                title = pDoc->GetTitle();
                return TRUE;
            });
        })) << "the program ends after printing";
        EXPECT_TRUE(answers.Asked().empty());
        EXPECT_EQ(printed, Decoded(bytes));
        EXPECT_EQ(title, CString("print.bmp")) << "the job is named after the file";
        EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"print.bmp"});
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_EQ(m_app->m_pCmdInfo, nullptr);
    }
}

} // namespace
