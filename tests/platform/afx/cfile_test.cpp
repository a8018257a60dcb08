/*
 * Runs CFile and CFileException against real files, folders and a pipe in a scratch folder, and
 * against exceptions built by hand. CFile throws its exceptions as pointers, so a test that
 * catches one also has to call Delete on it; OpenError passes that duty on to its caller. Message
 * texts go through MessageOf, which checks the buffer limit on the way, and IsWholeUtf8 then tells
 * whether shortening a text split a character. Descriptors are counted through /proc, which ties
 * these tests to Linux.
 */
#include "platform/afx/cfile.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Descriptors of this process open on the file.
int OpenDescriptors(const std::string& path) {
    int count = 0;
    // Entries here are links to what the descriptors have open. The kernel reports resolved names,
    // so the path given must be absolute and free of links to match.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, an entry that can't be read yields an empty path, which matches
        // nothing, instead of throwing out of the count.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            ++count;
    }
    return count;
}

// The exception that opening the file raises, or nullptr.
CFileException* OpenError(const std::string& path, UINT flags) {
    try {
        // When the open succeeds, the file is closed again at the end of this block, so only the
        // failure leaves anything behind.
        CFile file(path.c_str(), flags);
    } catch (CFileException* e) {
        // The caller now owns the exception and must call Delete on it.
        return e;
    }
    return nullptr;
}

std::string MessageOf(const CFileException& e, UINT bufferSize = 256) {
    // The 16 bytes past the stated size and the '#' filling expose a missing terminator. With a
    // size of 8, eight bytes written without one let strlen run on to 24, and the size check below
    // fails.
    std::string buffer(bufferSize + 16, '#');
    EXPECT_TRUE(e.GetErrorMessage(buffer.data(), bufferSize));
    buffer.resize(std::strlen(buffer.c_str())); // the text ends at the terminator the call wrote
    EXPECT_LT(buffer.size(), bufferSize);
    return buffer;
}

bool IsWholeUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length: 0xC3 >> 5 is 6, so "ö" takes 2 bytes, and 0xE2 >> 4 is
        // 14, so "€" takes 3. A continuation byte in this place fits no pattern and gives 0.
        const size_t length = lead < 0x80         ? 1
                              : (lead >> 5) == 6  ? 2
                              : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30 ? 4
                                                  : 0;
        // The second half catches a cut at the end: "€" with its last byte missing has i + 3 one
        // past the size. An empty string never gets here and counts as whole.
        if (length == 0 || i + length > s.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

TEST(CFile, ReadReturnsTheCountReadAndFewerAtTheEnd) {
    ScratchFolder folder;
    const std::string path = folder.Write("ten.bin", "0123456789");
    CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    EXPECT_EQ(file.GetLength(), 10u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Ten bytes are asked for with six left: a short count is the normal answer at the end of the
    // file, not an exception.
    EXPECT_EQ(file.Read(buffer, 10), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file.Read(buffer, 10), 0u);
}

// Large reads have their destination's pages made first, as far as the file goes: an unaligned
// block larger than what is left of the file gets the file's bytes and keeps the rest as it was.
TEST(CFile, ALargeReadFillsAsMuchAsTheFileHoldsAndTouchesNothingPast) {
    ScratchFolder folder;
    std::string bytes(2 * 1024 * 1024 + 3, '\0');
    // i * 7 alone repeats every 256 bytes and so would look alike on every 4096-byte page. Adding
    // i / 4096 shifts each page by one: byte 0 is 0, byte 4096 is 1. A page read into the wrong
    // place therefore shows.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    const std::string path = folder.Write("large.bin", bytes);
    CFile file(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    file.Seek(5, CFile::begin);
    std::string block(3 * 1024 * 1024 + 16, 'x');
    // The file holds 2097155 bytes, so 2097150 are left after position 5, fewer than the 3145728
    // asked for. The offsets 5 and 7 keep source and destination off page boundaries.
    EXPECT_EQ(file.Read(block.data() + 7, 3 * 1024 * 1024), bytes.size() - 5);
    EXPECT_EQ(block.substr(0, 7), std::string(7, 'x'));
    EXPECT_EQ(block.substr(7, bytes.size() - 5), bytes.substr(5));
    // The 1048587 bytes behind the data must still be 'x', including those inside the range that
    // was asked for.
    EXPECT_EQ(block.substr(7 + bytes.size() - 5), std::string(block.size() - 7 - (bytes.size() - 5), 'x'));
}

TEST(CFile, SeekReturnsThePositionFromTheStart) {
    ScratchFolder folder;
    const std::string path = folder.Write("ten.bin", "0123456789");
    CFile file(path.c_str(), CFile::modeRead);
    EXPECT_EQ(file.Seek(7, CFile::begin), 7u);
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, '7');
    EXPECT_EQ(file.GetPosition(), 8u);
    // Past the end is a position like any other; reading there finds nothing.
    EXPECT_EQ(file.Seek(1000, CFile::begin), 1000u);
    EXPECT_EQ(file.Read(&c, 1), 0u);

    // The exception is caught by hand because it has to be inspected and deleted; EXPECT_THROW
    // would leave the pointer undeleted.
    bool raised = false;
    try {
        file.Seek(-1, CFile::begin);
    } catch (CFileException* e) {
        raised = true;
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
    EXPECT_TRUE(raised);
}

TEST(CFile, CreateTruncatesAndWriteWritesEverything) {
    ScratchFolder folder;
    const std::string path = folder.Write("out.bin", std::string(100, 'o'));
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // The 100 old bytes are gone as soon as the file is open, before anything is written.
        EXPECT_EQ(file.GetLength(), 0u);
        file.Write("abc", 3);
        file.Write("defg", 4);
        EXPECT_EQ(file.GetLength(), 7u);
    }
    // Read back only after the block has ended, when the destructor has closed the file.
    EXPECT_EQ(ReadBytes(path), "abcdefg");
}

TEST(CFile, DestructorCloses) {
    ScratchFolder folder;
    const std::string path = folder.Write("a.bin", "a");
    {
        CFile file(path.c_str(), CFile::modeRead);
        EXPECT_EQ(OpenDescriptors(path), 1);
    }
    EXPECT_EQ(OpenDescriptors(path), 0);
    // Also when the file is closed early.
    {
        CFile file(path.c_str(), CFile::modeRead);
        file.Close();
        // Counted while the object still exists, so it is Close that released the descriptor; the
        // count after the block shows that the destructor copes with a closed file.
        EXPECT_EQ(OpenDescriptors(path), 0);
    }
    EXPECT_EQ(OpenDescriptors(path), 0);
}

TEST(CFile, FailuresRaiseFileExceptionsWithCauseAndName) {
    ScratchFolder folder;
    const std::string readOnly = folder.Write("r.bin", "r");
    const std::string pipe = folder.Path("pipe"); // without a reader
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string path;
        UINT flags;
        int cause;
        LONG osError;
    };
    // A missing file and a missing parent folder share ENOENT. Linux itself opens a folder for
    // reading without an error, so EISDIR depends on CFile refusing it. ENXIO is what a
    // non-blocking open for writing gives on a pipe nobody reads; a blocking one would wait for a
    // reader.
    const Case cases[] = {
        {folder.Path("missing.bmp"), CFile::modeRead, CFileException::fileNotFound, ENOENT},
        {folder.Path("no-folder/new.bmp"), CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound,
         ENOENT},
        {folder.Path("r.bin/inside.bmp"), CFile::modeRead, CFileException::badPath, ENOTDIR},
        {folder.Path(), CFile::modeRead, CFileException::invalidFile, EISDIR},
        {pipe, CFile::modeWrite, CFileException::invalidFile, ENXIO},
    };
    alarm(20); // should the pipe be waited for, the test ends here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CFileException* e = OpenError(c.path, c.flags);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
        EXPECT_EQ(e->m_cause, c.cause);
        EXPECT_EQ(e->m_lOsError, c.osError);
        EXPECT_STREQ(e->m_strFileName, c.path.c_str());
        EXPECT_NE(MessageOf(*e).find(c.path), std::string::npos);
        e->Delete();
    }
    // Cancels the pending alarm, which would otherwise end the process in the middle of a later
    // test.
    alarm(0);

    // The open itself must succeed here, so that the failure comes from Write and not from the
    // constructor.
    CFile file(readOnly.c_str(), CFile::modeRead);
    bool raised = false;
    try {
        file.Write("x", 1);
    } catch (CFileException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised) << "a write to a file opened for reading";
}

TEST(CFileException, GetErrorMessageNamesTheCauseAndTheFile) {
    struct Case {
        int cause;
        LONG osError;
        const char* fragment;
    };
    const Case cases[] = {
        {CFileException::fileNotFound, ENOENT, "not found"},
        {CFileException::accessDenied, EACCES, "denied"},
        {CFileException::diskFull, ENOSPC, "full"},
        {CFileException::hardIO, EIO, "device error"},
        {CFileException::genericException, 0, "error"},
        {CFileException::invalidFile, ENXIO,
         "Nothing reads from \"/home/ann/pictures/cat.bmp\": no program has the pipe open"},
    };
    for (const Case& c : cases) {
        // This exception lives on the stack, unlike the thrown ones, and so gets no Delete.
        CFileException e(c.cause, c.osError, "/home/ann/pictures/cat.bmp");
        const std::string text = MessageOf(e);
        SCOPED_TRACE(text);
        EXPECT_NE(text.find(c.fragment), std::string::npos);
        EXPECT_NE(text.find("/home/ann/pictures/cat.bmp"), std::string::npos);
        // Without a system error there is no system text to look for: strerror(0) would describe a
        // success.
        if (c.osError != 0) {
            EXPECT_NE(text.find(std::strerror(c.osError)), std::string::npos);
        }
    }
}

TEST(CFileException, AFailureAfterTheOldContentChangedSaysTheFileMayBeDamaged) {
    const std::string tail = " The old file may be damaged.";
    // The second name alone is longer than the 256 bytes MessageOf offers. The warning and the end
    // of the name must both survive, so the shortening has to happen earlier in the name.
    for (const std::string& name :
         {std::string("/home/ann/cat.bmp"), "/tmp/" + std::string(400, 'n') + "/cat.bmp"}) {
        CFileException e(CFileException::hardIO, EIO, name.c_str());
        EXPECT_EQ(MessageOf(e).find("damaged"), std::string::npos);
        // Same exception, same cause: the flag alone brings the warning in.
        e.m_bMayBeDamaged = TRUE;
        const std::string text = MessageOf(e);
        EXPECT_TRUE(text.ends_with(tail)) << text;
        EXPECT_NE(text.find("cat.bmp\""), std::string::npos) << text;
    }
}

TEST(CFileException, GetErrorMessageKeepsWithinTheBufferAndSplitsNoCharacter) {
    // A name far longer than the buffer, of two- and three-byte characters, as the system reports it.
    std::string name = "/tmp/";
    // Each round adds 17 bytes, 2040 in all. The whole is a single path component far above the
    // 255 bytes Linux allows, so the open fails on the name itself.
    for (int i = 0; i < 120; ++i)
        name += "bild-größe-€-";
    name += "end.bmp";
    CFileException* e = OpenError(name, CFile::modeRead);
    ASSERT_NE(e, nullptr);
    // The sizes put the cut at different bytes of the repeated pattern. A size of 1 leaves room
    // for the terminator alone, so the text must be empty.
    for (UINT bufferSize : {256u, 100u, 41u, 8u, 1u}) {
        SCOPED_TRACE(bufferSize);
        const std::string text = MessageOf(*e, bufferSize);
        EXPECT_TRUE(IsWholeUtf8(text)) << text;
        if (bufferSize == 256) {
            // Guards against shortening more than needed, which the other checks would let pass.
            EXPECT_GT(text.size(), 200u) << "the room is used";
            EXPECT_NE(text.find("not valid"), std::string::npos) << text;
            EXPECT_NE(text.find("end.bmp"), std::string::npos)
                << "the end of the name names the file: " << text;
        }
    }
    e->Delete();
}
