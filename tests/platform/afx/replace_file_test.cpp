#include "platform/afx/replace_file.h"

#include "support/process_limits.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

void WriteReplacing(const std::string& path, const std::string& bytes, bool commit) {
    CReplaceFile file(path.c_str(), bytes.size());
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    if (commit)
        file.Commit();
}

mode_t ModeOf(const std::string& path) {
    struct stat st = {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode;
}

constexpr uid_t kNobody = 65534;

// Whether the check holds for an ordinary user. Permissions do not bind the superuser, who runs it
// in a child as nobody; the child's failures show as a false result.
bool AsOrdinaryUser(const std::function<bool()>& check) {
    if (geteuid() != 0)
        return check();
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            std::_Exit(2);
        std::_Exit(check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The exception that saving the bytes raises, or nullptr.
CFileException* SaveError(const std::string& path, const std::string& bytes, ULONGLONG declared) {
    try {
        CReplaceFile file(path.c_str(), declared);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Commit();
    } catch (CFileException* e) {
        return e;
    }
    return nullptr;
}

// Bytes that differ from one position to the next, so that a file partly overwritten shows.
std::string Pattern(size_t size, int step) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * static_cast<size_t>(step) / 3);
    return bytes;
}

// Makes a system call fail with EOPNOTSUPP in this process, as on a file system that lacks what it
// does: every call, or those whose flags (argument `flagsIndex`) have one of `bits`.
bool RefuseSystemCall(int number, int flagsIndex = 0, unsigned bits = 0) {
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0,
                 static_cast<unsigned char>(bits != 0 ? 3 : 1)),
    };
    if (bits != 0) {
        // The low half of the flags, on this little-endian machine.
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                                  static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * flagsIndex)));
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program = {static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool RefuseUnnamedFiles() {
    return RefuseSystemCall(__NR_openat, 2, O_TMPFILE & ~O_DIRECTORY);
}

// Whether this system lets a process refuse itself system calls (tried in a child).
bool CanRefuseSystemCalls() {
    const pid_t child = fork();
    if (child == 0)
        std::_Exit(RefuseUnnamedFiles() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file that anyone may write, in a folder where an ordinary user may make no file: saving it as
// that user writes it in place.
class LockedFile {
public:
    explicit LockedFile(const std::string& bytes)
        : m_locked(m_folder.Path("locked")), m_path(m_folder.Path("locked/picture.bmp")) {
        EXPECT_EQ(chmod(m_folder.Path().c_str(), 0755), 0);
        EXPECT_EQ(mkdir(m_locked.c_str(), 0755), 0);
        m_folder.Write("locked/picture.bmp", bytes);
        EXPECT_EQ(chmod(m_path.c_str(), 0666), 0);
        EXPECT_EQ(chmod(m_locked.c_str(), 0555), 0);
    }
    // Opened up again, so that the scratch folder can be removed.
    ~LockedFile() { chmod(m_locked.c_str(), 0755); }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    const std::string& Path() const { return m_path; }
    Names NamesBeside() const {
        Names names;
        for (const auto& entry : std::filesystem::directory_iterator(m_locked))
            names.push_back(entry.path().filename());
        return names;
    }

private:
    ScratchFolder m_folder;
    std::string m_locked;
    std::string m_path;
};

// Ends the test process should a pipe that the code under test opens keep it waiting.
class HangGuard {
public:
    HangGuard() { alarm(20); }
    ~HangGuard() { alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace

TEST(CReplaceFile, CommitReplacesTheOldFile) {
    ScratchFolder folder;
    const std::string path = folder.Write("picture.bmp", "old picture");
    WriteReplacing(path, "new", true);
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});

    WriteReplacing(folder.Path("fresh.bmp"), "fresh", true);
    EXPECT_EQ(ReadBytes(folder.Path("fresh.bmp")), "fresh");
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

    WriteReplacing(folder.Path("never.bmp"), "never", false);
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}

TEST(CReplaceFile, KeepsThePermissionsOfTheOldFile) {
    ScratchFolder folder;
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
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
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
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.Path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
    EXPECT_TRUE(AsOrdinaryUser(refused));
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}

// The check made before a long job (a print) refuses what the constructor would refuse and touches
// nothing: no file is made, no pipe opened.
TEST(CReplaceFile, CheckWritableRefusesWhatCouldNeverBeWrittenAndTouchesNothing) {
    ScratchFolder folder;
    const std::string file = folder.Write("picture.bmp", "old");
    ASSERT_EQ(mkdir(folder.Path("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(folder.Path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("loop", folder.Path("loop").c_str()), 0);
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
    EXPECT_EQ(folder.Names(), (Names{"loop", "picture.bmp", "pipe", "sub"}));

    // Permissions, which do not bind the superuser: as root the check runs as an ordinary user.
    const std::string locked = folder.Path("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    const std::string inLocked = folder.Write("locked/picture.bmp", "old");
    ASSERT_EQ(chmod(inLocked.c_str(), 0666), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const auto permissionsHold = [&] {
        return causeOf(file) == CFileException::accessDenied &&
               causeOf(locked + "/new.bmp") == CFileException::accessDenied &&
               causeOf(inLocked) == CFileException::none; // written in place
    };
    if (geteuid() == 0) {
        ASSERT_EQ(chown(folder.Path().c_str(), kNobody, kNobody), 0);
    }
    EXPECT_TRUE(AsOrdinaryUser(permissionsHold));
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
    ScratchFolder folder;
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

    const ino_t inode = st.st_ino;
    EXPECT_TRUE(AsOrdinaryUser([&] { return SaveError(path, "by another user", 15) == nullptr; }));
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
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    WriteReplacing(path, "through the pipe", true);
    EXPECT_TRUE(S_ISFIFO(ModeOf(path))) << "the pipe is still there";
    char buffer[64] = {};
    const ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
    EXPECT_EQ(folder.Names(), Names{"pipe"});
}

// /dev/stdout and /proc/self/fd/N are links whose text names a pipe or a socket as "pipe:[N]" or
// "socket:[N]", no path at all: the save goes through the link to the stream itself (a socket,
// which no path opens, through its descriptor).
TEST(CReplaceFile, SavesThroughTheLinkOfADescriptorToAStream) {
    struct Case {
        const char* kind;
        int (*make)(int (&ends)[2]);
        const char* prefix;
    };
    const Case cases[] = {
        {"pipe", [](int(&ends)[2]) { return pipe(ends); }, "/proc/self/fd/"},
        {"socket", [](int(&ends)[2]) { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); },
         "/proc/self/fd/"},
        {"socket through /dev/fd",
         [](int(&ends)[2]) { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }, "/dev/fd/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HangGuard guard;
        int ends[2];
        ASSERT_EQ(c.make(ends), 0);
        WriteReplacing(c.prefix + std::to_string(ends[1]), "through the link", true);
        close(ends[1]);
        char buffer[64] = {};
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        close(ends[0]);
        EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "through the link");
    }
}

// A descriptor of a regular file: the file itself gets the new content, whether the link's text
// names it (it is replaced where it is) or names it no more (removed meanwhile: written in place).
TEST(CReplaceFile, SavesThroughTheLinkOfADescriptorToAFile) {
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "in its folder");
        ScratchFolder folder;
        const std::string path = folder.Write("picture.bmp", "the old picture, longer than the new");
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (removed) {
            ASSERT_EQ(unlink(path.c_str()), 0);
        }
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        WriteReplacing(link, "the new picture", true);
        if (removed) {
            EXPECT_EQ(ReadBytes(link), "the new picture");
            EXPECT_EQ(folder.Names(), Names{});
        } else {
            EXPECT_EQ(ReadBytes(path), "the new picture");
            EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
        }
        close(fd);
    }
}

// Writing through the path would open the file or pipe anew, for writing, behind the back of a
// descriptor that was opened only to read it (`normalize IN /dev/stdout < file`).
TEST(CReplaceFile, ADescriptorNotOpenForWritingIsRefused) {
    ScratchFolder folder;
    const std::string path = folder.Write("picture.bmp", "the old picture");
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    for (const int fd : {file, ends[0]}) {
        SCOPED_TRACE(fd == file ? "a file" : "a pipe's reading end");
        HangGuard guard;
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        CFileException* e = SaveError(link, "the new picture", 15);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->m_lOsError, EBADF);
        char text[256] = {};
        e->GetErrorMessage(text, sizeof text);
        EXPECT_NE(std::string(text).find("is not open for writing"), std::string::npos) << text;
        e->Delete();
    }
    for (const int fd : {file, ends[0], ends[1]})
        close(fd);
    EXPECT_EQ(ReadBytes(path), "the old picture");
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}

// Every name of a file with several shows the saved picture: it is written in place, and keeps
// its mode, also when reached through a symbolic link.
TEST(CReplaceFile, AFileWithOtherNamesIsSavedInPlaceSoEveryNameShowsIt) {
    ScratchFolder folder;
    const std::string path = folder.Write("picture.bmp", Pattern(3000, 1));
    const std::string other = folder.Path("other name.bmp");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(symlink("picture.bmp", folder.Path("link.bmp").c_str()), 0);
    struct stat before = {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    for (const auto& [through, size] :
         {std::pair{path, size_t{5000}}, std::pair{folder.Path("link.bmp"), size_t{700}}}) {
        SCOPED_TRACE(through);
        const std::string bytes = Pattern(size, 3);
        WriteReplacing(through, bytes, true);
        EXPECT_TRUE(ReadBytes(path) == bytes);
        EXPECT_TRUE(ReadBytes(other) == bytes);
        struct stat after = {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 2u);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(folder.Names(), (Names{"link.bmp", "other name.bmp", "picture.bmp"}));
}

// As the kernel's protection of sticky folders that everyone may write (/tmp) has it: a link
// there is followed only when it belongs to the one saving or to the folder's owner. Otherwise
// another user could make the superuser replace or create any file.
TEST(CReplaceFile, ALinkInASharedFolderIsFollowedOnlyWhenOursOrTheFolderOwners) {
    if (geteuid() != 0)
        GTEST_SKIP() << "links of other users are made by the superuser";
    struct Case {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link, sticky folder", 01777, 0, kNobody, false},
        {"our own link, sticky folder", 01777, 0, 0, true},
        {"the folder owner's link", 01777, kNobody, kNobody, true},
        {"another user's link, folder not sticky", 0777, 0, kNobody, true},
    };
    for (const Case& c : cases) {
        for (const bool exists : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (exists ? ", to a file" : ", to no file yet"));
            ScratchFolder folder;
            ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
            const std::string shared = folder.Path("shared");
            ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
            ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
            ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
            const std::string target = folder.Path("victim.bmp");
            if (exists)
                folder.Write("victim.bmp", "the victim");
            const std::string planted = shared + "/picture.bmp";
            ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
            ASSERT_EQ(lchown(planted.c_str(), c.linkOwner, c.linkOwner), 0);
            for (const bool check : {true, false}) {
                CFileException* e = nullptr;
                if (check) {
                    try {
                        CReplaceFile::CheckWritable(planted.c_str());
                    } catch (CFileException* raised) {
                        e = raised;
                    }
                } else {
                    e = SaveError(planted, "saved", 5);
                }
                EXPECT_EQ(e == nullptr, c.followed) << (check ? "CheckWritable" : "saving");
                if (e != nullptr) {
                    EXPECT_EQ(e->m_cause, CFileException::untrustedLink);
                    char text[256] = {};
                    e->GetErrorMessage(text, sizeof text);
                    EXPECT_NE(std::string(text).find("a link that another user made"), std::string::npos)
                        << text;
                    e->Delete();
                }
            }
            EXPECT_EQ(ReadBytes(target), c.followed ? "saved" : exists ? "the victim" : "");
            EXPECT_EQ(std::filesystem::exists(target), exists || c.followed);
        }
    }
}

// A document opened by a relative path keeps an absolute one, which may pass the system's limit
// of 4095 bytes: the save reaches it from the current folder, as the opening did.
TEST(CReplaceFile, APathPastTheSystemsLimitSavesFromTheCurrentFolder) {
    ScratchFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string step(200, 'd');
    std::string relative;
    int depth = 0;
    // Removed from the inside out, and from the current folder: the scratch folder's own removal
    // goes by whole paths, which these exceed.
    const std::unique_ptr<void, std::function<void(void*)>> cleanUp(&depth, [&](void*) {
        unlink((relative + "picture.bmp").c_str());
        while (!relative.empty()) {
            relative.pop_back();
            rmdir(relative.c_str());
            relative.erase(relative.rfind('/') + 1);
        }
        for (; depth > 0; --depth)
            (void)!(chdir("..") == 0 && rmdir(step.c_str()) == 0);
        std::filesystem::current_path(before);
    });
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    // The current folder about 1200 bytes deep, then about 3000 more to the file.
    for (; depth < 6; ++depth)
        ASSERT_TRUE(mkdir(step.c_str(), 0755) == 0 && chdir(step.c_str()) == 0);
    for (int i = 0; i < 15; ++i) {
        relative += step + "/";
        ASSERT_EQ(mkdir(relative.c_str(), 0755), 0);
    }
    const std::string absolute = std::filesystem::current_path().string() + "/" + relative + "picture.bmp";
    ASSERT_GT(absolute.size(), 4096u);
    WriteReplacing(absolute, "fresh", true);
    WriteReplacing(absolute, "replaced", true);
    EXPECT_EQ(ReadBytes(relative + "picture.bmp"), "replaced");
    EXPECT_NO_THROW(CReplaceFile::CheckWritable(absolute.c_str()));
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
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}
#endif

TEST(CReplaceFile, FailedWriteLeavesTheOldFileByteForByte) {
    ScratchFolder folder;
    std::string old(4096, '\0');
    for (size_t i = 0; i < old.size(); ++i)
        old[i] = static_cast<char>(i * 7);
    const std::string path = folder.Write("picture.bmp", old);

    bool raised = false;
    {
        FileSizeLimit limit(1000);
        try {
            WriteReplacing(path, std::string(5000, 'n'), true);
        } catch (CFileException* e) {
            raised = true;
            EXPECT_EQ(e->m_cause, CFileException::diskFull);
            EXPECT_STREQ(e->m_strFileName, path.c_str());
            char text[256] = {};
            e->GetErrorMessage(text, sizeof text);
            EXPECT_NE(std::string(text).find("the file would exceed the size limit"), std::string::npos)
                << text;
            e->Delete();
        }
    }
    EXPECT_TRUE(raised);
    EXPECT_TRUE(ReadBytes(path) == old);
    EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
}

// Where no file can be made beside it, the old file is overwritten: a shorter new content ends the
// file, and a save left before its first write keeps the old file as it was.
TEST(CReplaceFile, WrittenInPlaceTheFileEndsWithTheNewContent) {
    const LockedFile file(Pattern(5000, 1));
    const std::string& path = file.Path();
    struct stat before = {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const auto saves = [&] {
        { CReplaceFile abandoned(path.c_str(), 9000); }
        if (ReadBytes(path) != Pattern(5000, 1))
            return false;
        for (size_t size : {size_t{9000}, size_t{1200}, size_t{0}}) {
            const std::string bytes = Pattern(size, 5);
            if (SaveError(path, bytes, size) != nullptr || ReadBytes(path) != bytes)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(AsOrdinaryUser(saves));
    // On a file system that cannot allocate ahead, the growth is taken before the first write.
    ASSERT_TRUE(AsOrdinaryUser([&] { return SaveError(path, Pattern(5000, 1), 5000) == nullptr; }));
    if (CanRefuseSystemCalls()) {
        EXPECT_EXIT(std::_Exit(RefuseSystemCall(__NR_fallocate) && AsOrdinaryUser(saves) ? 0 : 1),
                    testing::ExitedWithCode(0), "");
    }
    struct stat after = {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(file.NamesBeside(), Names{"picture.bmp"});
}

// A limit on file sizes stands in for the disk: a length that cannot be had refuses the save before
// the old file changes; a write that still fails after it began says the old file may be damaged.
TEST(CReplaceFile, InPlaceTheNewLengthIsSecuredBeforeTheOldContentChanges) {
    const std::string old = Pattern(3000, 1);
    const LockedFile file(old);
    const std::string& path = file.Path();
    const auto messageOf = [](CFileException* e) {
        char text[256] = {};
        e->GetErrorMessage(text, sizeof text);
        return std::string(text);
    };
    EXPECT_TRUE(AsOrdinaryUser([&] {
        FileSizeLimit limit(4000);
        CFileException* refused = SaveError(path, Pattern(5000, 3), 5000);
        const bool refusedWhole =
            refused != nullptr && refused->m_cause == CFileException::diskFull && !refused->m_bMayBeDamaged &&
            messageOf(refused).find("damaged") == std::string::npos &&
            messageOf(refused).find("the file would exceed the size limit") != std::string::npos &&
            messageOf(refused).find("The disk is full") == std::string::npos && ReadBytes(path) == old;
        if (refused != nullptr)
            refused->Delete();
        // A writer that writes past what it declared is not covered.
        CFileException* failed = SaveError(path, Pattern(5000, 3), 3500);
        const bool toldDamaged = failed != nullptr && failed->m_bMayBeDamaged &&
                                 messageOf(failed).find("The old file may be damaged.") != std::string::npos;
        if (failed != nullptr)
            failed->Delete();
        return refusedWhole && toldDamaged;
    }));
    EXPECT_EQ(file.NamesBeside(), Names{"picture.bmp"});
}

// A real full disk: a small file system of its own, in a mount namespace of the test's child.
TEST(CReplaceFile, InPlaceOnAFullDiskTheOldFileStaysWhole) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a file system of its own is mounted by the superuser";
    ScratchFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    const std::string disk = folder.Path("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    const pid_t child = fork();
    if (child == 0) {
        alarm(30);
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            std::_Exit(3);
        // The old picture and a filler that leaves far less room than the new one needs more.
        const std::string old = Pattern(270056, 1);
        const std::string path = folder.Write("disk/picture.bmp", old);
        if (chown(path.c_str(), kNobody, kNobody) != 0)
            std::_Exit(4);
        struct statvfs fs = {};
        statvfs(disk.c_str(), &fs);
        const size_t room = static_cast<size_t>(fs.f_bavail) * fs.f_frsize;
        const std::string filler = folder.Write("disk/filler", std::string(room - 100000, 'f'));
        const std::string picture = Pattern(529254, 7); // 420 x 420 at 24 bpp
        const bool refused = AsOrdinaryUser([&] {
            CFileException* e = SaveError(path, picture, picture.size());
            const bool full = e != nullptr && e->m_cause == CFileException::diskFull && !e->m_bMayBeDamaged;
            if (e != nullptr)
                e->Delete();
            return full;
        });
        if (!refused || ReadBytes(path) != old)
            std::_Exit(5);
        unlink(filler.c_str());
        const bool saved =
            AsOrdinaryUser([&] { return SaveError(path, picture, picture.size()) == nullptr; });
        std::_Exit(saved && ReadBytes(path) == picture ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no mount namespace could be had";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3 no disk, 5 the old file changed or no refusal, 6 no save";
}

// Paths near the system's limit of 4095 bytes save: nothing longer than the target's own path is
// needed on the way, also for a short name in a deep folder.
TEST(CReplaceFile, TargetsNearTheLimitOnPathsSave) {
    ScratchFolder folder;
    for (size_t length : {size_t{4086}, size_t{4090}, size_t{4095}}) {
        SCOPED_TRACE(length);
        const std::string name = "p.bmp";
        const size_t folderLength = length - 1 - name.size();
        std::string deep = folder.Path(std::to_string(length));
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
        while (deep.size() < folderLength) {
            // Each step takes a slash and at least one letter, so none may leave one byte over.
            const size_t left = folderLength - deep.size();
            const size_t letters = std::min<size_t>(200, left - 1) - (left == 202 ? 1 : 0);
            deep += "/" + std::string(letters, 'd');
            ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
        }
        const std::string path = deep + "/" + name;
        ASSERT_EQ(path.size(), length);
        WriteReplacing(path, "fresh", true);
        WriteReplacing(path, "replaced", true);
        EXPECT_EQ(ReadBytes(path), "replaced");
        EXPECT_EQ(unlink(path.c_str()), 0);
        EXPECT_TRUE(std::filesystem::is_empty(deep));
    }
}

TEST(CReplaceFile, APipeWithoutAReaderIsRefusedNotWaitedFor) {
    ScratchFolder folder;
    const std::string pipe = folder.Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    HangGuard guard;
    CFileException* e = SaveError(pipe, "nobody reads this", 17);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_lOsError, ENXIO);
    EXPECT_FALSE(e->m_bMayBeDamaged);
    e->Delete();
    EXPECT_TRUE(S_ISFIFO(ModeOf(pipe)));
    EXPECT_EQ(folder.Names(), Names{"pipe"});
}

// The viewer keeps running, and says why, when the program reading a pipe that it saves to goes
// away: the write fails with EPIPE, and no SIGPIPE is left to end it later.
TEST(CReplaceFile, APipeWhoseReaderLeavesFailsTheWriteAlone) {
    ScratchFolder folder;
    const std::string pipe = folder.Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    HangGuard guard;
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    CReplaceFile file(pipe.c_str(), 17);
    close(reader);
    const std::string bytes = "nobody reads this";
    LONG error = 0;
    try {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    } catch (CFileException* e) {
        error = e->m_lOsError;
        e->Delete();
    }
    EXPECT_EQ(error, EPIPE);
    sigset_t pending;
    ASSERT_EQ(sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    sigset_t mask;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
    EXPECT_EQ(sigismember(&mask, SIGPIPE), 0) << "SIGPIPE is held back only while writing";
}

namespace {

enum class NewFiles { unnamed, named };

// Starts a save in a child, which tells when it has written and then waits in the middle of it;
// the signal ends it there. The files of the folder while the save runs, and the child's end.
struct Interrupted {
    Names during;
    int signal = 0;
};

Interrupted InterruptSave(const ScratchFolder& folder, const std::string& path, NewFiles kind, int signal) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        alarm(20);
        close(ready[0]);
        if (kind == NewFiles::named && !RefuseUnnamedFiles())
            std::_Exit(3);
        CReplaceFile file(path.c_str(), 1 << 22);
        const std::string chunk(1 << 20, 'n');
        file.Write(chunk.data(), static_cast<UINT>(chunk.size()));
        (void)!write(ready[1], "w", 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    Interrupted result;
    char c = 0;
    if (read(ready[0], &c, 1) == 1)
        result.during = folder.Names();
    close(ready[0]);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : -WEXITSTATUS(status);
    return result;
}

} // namespace

TEST(CReplaceFile, ASignalDuringASaveLeavesNothingBehind) {
    struct Case {
        NewFiles kind;
        int signal;
        size_t filesDuring; // a named new file shows while it is written
    };
    const Case cases[] = {
        {NewFiles::unnamed, SIGKILL, 1}, {NewFiles::unnamed, SIGTERM, 1}, {NewFiles::named, SIGTERM, 2},
        {NewFiles::named, SIGINT, 2},    {NewFiles::named, SIGHUP, 2},
    };
    const bool canRefuse = CanRefuseSystemCalls();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == NewFiles::named ? "named, " : "unnamed, ") << c.signal);
        if (c.kind == NewFiles::named && !canRefuse)
            continue; // no file system without unnamed files can be had
        ScratchFolder folder;
        const std::string path = folder.Write("picture.bmp", "old picture");
        const Interrupted run = InterruptSave(folder, path, c.kind, c.signal);
        EXPECT_EQ(run.signal, c.signal) << "ended by the signal, as without the save";
        EXPECT_EQ(run.during.size(), c.filesDuring);
        EXPECT_EQ(folder.Names(), Names{"picture.bmp"});
        EXPECT_EQ(ReadBytes(path), "old picture");
    }
}

TEST(CReplaceFile, WhereNoUnnamedFileCanBeMadeAHiddenOneTakesThePlace) {
    if (!CanRefuseSystemCalls())
        GTEST_SKIP() << "no file system without unnamed files can be had";
    ScratchFolder folder;
    const std::string path = folder.Write("picture.bmp", "old picture");
    EXPECT_EXIT(
        {
            if (!RefuseUnnamedFiles())
                std::_Exit(3);
            WriteReplacing(path, "new picture", true);
            WriteReplacing(folder.Path("fresh.bmp"), "fresh", true);
            WriteReplacing(path, "never committed", false);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadBytes(path), "new picture");
    EXPECT_EQ(ReadBytes(folder.Path("fresh.bmp")), "fresh");
    EXPECT_EQ(folder.Names(), (Names{"fresh.bmp", "picture.bmp"}));
}

// A save in place (here: of a file with a second name) cannot be undone once it has begun, so a
// catchable signal waits until the file is whole, the new one or the old one, and then ends the
// program as it would have. The child writes half, is signalled, then finishes or abandons.
TEST(CReplaceFile, InPlaceASignalWaitsUntilTheFileIsWhole) {
    struct Case {
        int signal;
        bool commit;
    };
    const Case cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGTERM, false}};
    const std::string old = Pattern(3 << 20, 1);
    const std::string bytes = Pattern(4 << 20, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signal << (c.commit ? ", committed" : ", abandoned"));
        ScratchFolder folder;
        const std::string path = folder.Write("picture.bmp", old);
        ASSERT_EQ(link(path.c_str(), folder.Path("other.bmp").c_str()), 0);
        int ready[2];
        int go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t child = fork();
        if (child == 0) {
            alarm(20);
            char byte = 0;
            {
                CReplaceFile file(path.c_str(), c.commit ? bytes.size() : old.size());
                if (c.commit)
                    file.Write(bytes.data(), static_cast<UINT>(bytes.size() / 2));
                (void)!write(ready[1], "w", 1);
                (void)!read(go[0], &byte, 1);
                if (c.commit) {
                    file.Write(bytes.data() + bytes.size() / 2,
                               static_cast<UINT>(bytes.size() - bytes.size() / 2));
                    file.Commit();
                }
            }
            std::_Exit(0); // not reached: the signal ends the child first
        }
        close(ready[1]);
        close(go[0]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        kill(child, c.signal);
        (void)!write(go[1], "g", 1);
        close(ready[0]);
        close(go[1]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        const std::string& expected = c.commit ? bytes : old;
        EXPECT_TRUE(ReadBytes(path) == expected);
        EXPECT_TRUE(ReadBytes(folder.Path("other.bmp")) == expected);
        EXPECT_EQ(folder.Names(), (Names{"other.bmp", "picture.bmp"}));
    }
}
