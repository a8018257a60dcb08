/*
 * Saves files through CReplaceFile in scratch folders and checks what is left on disk after a
 * commit, a dropped save or a refusal. Most saves go through WriteReplacing; the tests then read
 * the bytes back and compare the folder's listing, where a leftover temporary file would show up
 * as an extra name. Failures arrive as CFileException pointers, which the catcher reads first and
 * then deletes. Steps that need an ordinary user's rights under root, or a smaller address space,
 * run in a child process through EXPECT_EXIT, and the parent examines the files afterwards.
 */
#include "platform/afx/replace_file.h"

#include "support/process_limits.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The file object is destroyed when the function ends, so with commit false the save is dropped at
// that point. An exception from the constructor, Write or Commit passes on to the caller, which
// therefore cannot tell the three apart.
void WriteReplacing(const std::string& path, const std::string& bytes, bool commit) {
    CReplaceFile file(path.c_str());
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    if (commit)
        file.Commit();
}

// The result includes the file type bits: callers mask with 07777 to get the permissions or use
// S_ISFIFO for the type. stat follows links, and a failed call is recorded as a test failure and
// gives 0.
mode_t ModeOf(const std::string& path) {
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode;
}

} // namespace

TEST(CReplaceFile, CommitReplacesTheOldFile) {
    ScratchFolder folder;
    const std::string path = folder.Write("picture.bmp", "old picture");
    WriteReplacing(path, "new", true);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});

    // There is no old file here whose permissions could be taken over, so the process's file mask
    // decides them.
    WriteReplacing(folder.Path("fresh.bmp"), "fresh", true);
    EXPECT_EQ(ReadBytes(folder.Path("fresh.bmp")), "fresh");
    // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of
    // 022 makes the expected mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(ModeOf(folder.Path("fresh.bmp")) & 07777, 0666 & ~mask) << "as a newly created file";
}

TEST(CReplaceFile, WithoutCommitTheOldFileStaysAndNothingIsLeftBehind) {
    ScratchFolder folder;
    const std::string path = folder.Write("picture.bmp", "old picture");
    WriteReplacing(path, "half a new pic", false);
    EXPECT_EQ(ReadBytes(path), "old picture");
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});

    // With no old file to keep, a dropped save must leave no file of that name at all.
    WriteReplacing(folder.Path("never.bmp"), "never", false);
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}

TEST(CReplaceFile, KeepsThePermissionsOfTheOldFile) {
    ScratchFolder folder;
    // None of these equals 0644, the mode a new file gets under the common mask of 022, so a
    // replacement that forgot to copy the old mode would be noticed.
    for (mode_t mode : {mode_t{0640}, mode_t{0600}, mode_t{0755}}) {
        SCOPED_TRACE(mode);
        const std::string path = folder.Write("picture.bmp", "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        WriteReplacing(path, "new", true);
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(ModeOf(path) & 07777, mode);
    }
}

// Permissions do not bind the superuser, so as root the check runs in a child as an ordinary user.
TEST(CReplaceFile, RefusesAFileThatMayNotBeWritten) {
    ScratchFolder folder;
    const std::string path = folder.Write("picture.bmp", "old");
    // The folder stays writable, and renaming over a file needs only the folder's permission. The
    // refusal must therefore come from looking at the old file's own mode.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // True only for accessDenied; a save that succeeds or fails for another cause gives false. The
    // cause is copied out before Delete destroys the exception.
    const auto refused = [&path] {
        try {
            WriteReplacing(path, "new", true);
        } catch (CFileException* e) {
            const bool denied = e->m_cause == CFileException::accessDenied;
            e->Delete();
            return denied;
        }
        return false;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(refused());
    } else {
        constexpr uid_t kNobody = 65534;
        // The child must own both the folder and the file, so that the file's read-only mode is
        // the only thing in its way.
        ASSERT_EQ(chown(folder.Path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        // The group is given up before the user, because after setuid the process may no longer
        // change its group. Exit code 2 means the rights could not be dropped and 1 that the write
        // was not refused. std::_Exit runs no destructors, so the scratch folder is left to the
        // parent.
        EXPECT_EXIT(
            {
                if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                    std::_Exit(2);
                std::_Exit(refused() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}

// The check made before a long job (a print) refuses what the constructor would refuse and touches
// nothing: no file is made, no pipe opened.
TEST(CReplaceFile, CheckWritableRefusesWhatCouldNeverBeWrittenAndTouchesNothing) {
    ScratchFolder folder;
    const std::string file = folder.Write("picture.bmp", "old");
    ASSERT_EQ(mkdir(folder.Path("sub").c_str(), 0755), 0);
    // Opening a pipe for writing normally waits for a reader, and this one has none, so a check
    // that opened it would hang here.
    ASSERT_EQ(mkfifo(folder.Path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("loop", folder.Path("loop").c_str()), 0);
    // Gives the cause as a number, with none when nothing was thrown. The exception must also
    // carry the path just as the caller gave it.
    const auto causeOf = [](const std::string& path) {
        try {
            CReplaceFile::CheckWritable(path.c_str());
        } catch (CFileException* e) {
            const int cause = e->m_cause;
            EXPECT_STREQ(e->m_strFileName, path.c_str());
            e->Delete();
            return cause;
        }
        return static_cast<int>(CFileException::none);
    };
    struct Case {
        const char* name;
        std::string path;
        int cause;
    };
    const Case cases[] = {
        {"a file", file, CFileException::none},
        {"a new file", folder.Path("new.bmp"), CFileException::none},
        {"a pipe without a reader", folder.Path("pipe"), CFileException::none},
        {"a folder", folder.Path("sub"), CFileException::invalidFile},
        {"in a folder that is not there", folder.Path("missing/new.bmp"), CFileException::badPath},
        {"a loop of links", folder.Path("loop"), CFileException::badPath},
    };
    for (const Case& c : cases)
        EXPECT_EQ(causeOf(c.path), c.cause) << c.name;
    EXPECT_EQ(ReadBytes(file), "old");
    // The list lacks new.bmp: a check that tried out the name by creating the file would leave it
    // here.
    EXPECT_EQ(folder.Names(), (Names{"loop", "picture.bmp", "pipe", "sub"}));

    // Permissions, which do not bind the superuser: as root the check runs as an ordinary user.
    const std::string locked = folder.Path("locked");
    // The order matters: the folder is made writable, gets its file, and only then is closed with
    // 0555, as an ordinary user could not add the file afterwards.
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    const std::string inLocked = folder.Write("locked/picture.bmp", "old");
    // When the test runs as root the file belongs to root, so the ordinary user in the child needs
    // the write bit for others.
    ASSERT_EQ(chmod(inLocked.c_str(), 0666), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    // The folder's mode forbids creating a file beside the old one, which refuses a new name but
    // not an existing file that may itself be written.
    const auto permissionsHold = [&] {
        return causeOf(file) == CFileException::accessDenied &&
               causeOf(locked + "/new.bmp") == CFileException::accessDenied &&
               causeOf(inLocked) == CFileException::none; // written in place
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(permissionsHold());
    } else {
        constexpr uid_t kNobody = 65534;
        // Only the outer folder changes hands, so that the child can reach what is in it; the
        // locked folder stays root's and 0555 still binds the child.
        ASSERT_EQ(chown(folder.Path().c_str(), kNobody, kNobody), 0);
        EXPECT_EXIT(
            {
                if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                    std::_Exit(2);
                std::_Exit(permissionsHold() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // Gives an ordinary user back the right to remove the file inside.
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
}

TEST(CReplaceFile, RefusesALoopOfLinks) {
    ScratchFolder folder;
    ASSERT_EQ(symlink("b", folder.Path("a").c_str()), 0);
    ASSERT_EQ(symlink("a", folder.Path("b").c_str()), 0);
    bool raised = false;
    try {
        WriteReplacing(folder.Path("a"), "new", true);
    } catch (CFileException* e) {
        raised = true;
        EXPECT_EQ(e->m_cause, CFileException::badPath);
        e->Delete();
    }
    EXPECT_TRUE(raised);
    struct stat st = {};
    // lstat looks at the link itself, where stat would fail on the loop. Both links must survive
    // the refused save.
    ASSERT_EQ(lstat(folder.Path("a").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(folder.Names(), (Names{"a", "b"}));
}

// A saved file keeps its owner: replaced where the new file can take the old one's owner and group,
// written in place where it cannot.
TEST(CReplaceFile, KeepsTheOwnerOfTheFile) {
    if (geteuid() != 0)
        GTEST_SKIP() << "files of other users are made by the superuser";
    constexpr uid_t kOwner = 4242;
    constexpr uid_t kNobody = 65534;
    ScratchFolder folder;
    // With the folder open to all, the child may create and rename files in it. What it cannot do
    // is give a new file to user 4242, so ownership alone forces the write in place.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    const std::string path = folder.Write("picture.bmp", "old");
    ASSERT_EQ(chown(path.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);

    WriteReplacing(path, "by root", true);
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_EQ(st.st_gid, kOwner);
    EXPECT_EQ(ReadBytes(path), "by root");

    // Kept before the next stat overwrites st. A file renamed into place would bring another inode
    // number, so an equal number shows that the old file itself was written.
    const ino_t inode = st.st_ino;
    EXPECT_EXIT(
        {
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                std::_Exit(2);
            WriteReplacing(path, "by another user", true);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_EQ(st.st_ino, inode) << "written in place";
    EXPECT_EQ(ReadBytes(path), "by another user");
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}

TEST(CReplaceFile, FollowsASymbolicLinkAndKeepsIt) {
    ScratchFolder folder;
    ASSERT_EQ(mkdir(folder.Path("real").c_str(), 0755), 0);
    const std::string target = folder.Write("real/picture.bmp", "old");
    const std::string link = folder.Path("picture.bmp");
    // The link's text is relative, so it is resolved from the folder that holds the link and not
    // from the current directory.
    ASSERT_EQ(symlink("real/picture.bmp", link.c_str()), 0);

    WriteReplacing(link, "new through the link", true);
    struct stat st = {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(ReadBytes(target), "new through the link");
    EXPECT_EQ(folder.Names(), (Names{"picture.bmp", "real"}));
}

TEST(CReplaceFile, WritesANonRegularFileInPlace) {
    // A pipe of our own rather than a device: should the file be renamed over, only the scratch
    // folder suffers. The reader is opened first, so the writer never waits.
    ScratchFolder folder;
    const std::string path = folder.Path("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Without O_NONBLOCK this open would itself wait for a writer, which comes only later in the
    // same thread.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    WriteReplacing(path, "through the pipe", true);
    EXPECT_TRUE(S_ISFIFO(ModeOf(path))) << "the pipe is still there";
    char buffer[64] = {};
    // The 16 bytes stay in the pipe after the writer has closed it, because this reader is still
    // open. A failed read gives -1, which must not be turned into a length.
    const ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
    EXPECT_EQ(folder.Names(), Names{"pipe"});
}

// AddressSanitizer reserves far more address space than the limit below would leave.
#ifndef PIXMORA_UNDER_ASAN
TEST(CReplaceFileDeathTest, CommitCompletesWhenNoHelperThreadCanStart) {
    ScratchFolder folder;
    const std::string path = folder.Write("picture.bmp", "old");
    // A child whose address space has no room for another thread's stack.
    EXPECT_EXIT(
        {
            struct rlimit limit = {};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = static_cast<rlim_t>(MappedBytes()) + (1 << 20);
            setrlimit(RLIMIT_AS, &limit);
            WriteReplacing(path, "new", true);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The address space limit applied to the child alone, about 1 MiB above what it had mapped,
    // but the file it saved outlives it and is checked here.
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}
#endif

TEST(CReplaceFile, FailedWriteLeavesTheOldFileByteForByte) {
    ScratchFolder folder;
    // The pattern runs through all 256 byte values before it repeats, so a cut, zeroed or partly
    // overwritten file would differ from it.
    std::string old(4096, '\0');
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = static_cast<char>(i * 7);
    const std::string path = folder.Write("picture.bmp", old);

    bool raised = false;
    {
        // The limit comes after the old file is written, since its 4096 bytes are already more
        // than 1000. The 5000 new bytes then cross it.
        FileSizeLimit limit(1000);
        try {
            WriteReplacing(path, std::string(5000, 'n'), true);
        } catch (CFileException* e) {
            raised = true;
            EXPECT_EQ(e->m_cause, CFileException::diskFull);
            // The error must name the file the caller asked for, not some other file used on the
            // way.
            EXPECT_STREQ(e->m_strFileName, path.c_str());
            e->Delete();
        }
    }
    EXPECT_TRUE(raised);
    // EXPECT_TRUE keeps a failure from printing two strings of 4096 binary bytes.
    EXPECT_TRUE(ReadBytes(path) == old);
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}
