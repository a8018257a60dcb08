#include "platform/afx/replace_file.h"

#include "platform/afx/ending_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace {

[[noreturn]] void ThrowFor(int error, LPCTSTR lpszFileName) {
    AfxThrowFileException(CFileException::OsErrorToException(error), error, lpszFileName);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path too long for the system, made absolute from a shorter one (a document opened relative to
// the current folder): reached again from the current folder, as it was opened.
std::string Reachable(const std::string& given) {
    if (given.size() < PATH_MAX || given.front() != '/')
        return given;
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return given;
    const std::string relative = std::filesystem::path(given).lexically_relative(current).string();
    return relative.empty() || relative.size() >= PATH_MAX ? given : relative;
}

// In a folder that everyone may write and where only owners may remove (sticky, as /tmp is),
// anyone can plant a link: it is followed only where it belongs to the one saving or to the
// folder's owner, the rule the kernel's own protection of such folders follows. Refused otherwise,
// as the system itself would refuse it (EACCES).
void CheckMayFollow(const std::string& link, uid_t owner, LPCTSTR lpszFileName) {
    if (owner == geteuid())
        return;
    struct stat folder;
    if (stat(FolderOf(link).c_str(), &folder) != 0)
        ThrowFor(errno, lpszFileName);
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || folder.st_uid == owner)
        return;
    AfxThrowFileException(CFileException::untrustedLink, EACCES, lpszFileName);
}

// The path that the text of the link `link` names, or false where it cannot be read.
bool ReadLink(const std::string& link, std::string& next) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = readlink(link.c_str(), text.data(), text.size());
    if (n <= 0)
        return false;
    text.resize(static_cast<size_t>(n));
    if (text.front() == '/') {
        next = text;
    } else {
        const size_t slash = link.rfind('/');
        next = (slash == std::string::npos ? std::string() : link.substr(0, slash + 1)) + text;
    }
    return true;
}

// The path that the symbolic link `current` leads to, or false where `current` is no link or is
// not there. Raises where it cannot be looked at, or may not be followed.
bool NextLink(const std::string& current, std::string& next, LPCTSTR lpszFileName) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return false;
        ThrowFor(errno, lpszFileName);
    }
    if (!S_ISLNK(st.st_mode))
        return false;
    CheckMayFollow(current, st.st_uid, lpszFileName);
    return ReadLink(current, next);
}

// Follows symbolic links at the end of the path, so that the file they lead to is replaced and the
// links stay. A link that leads nowhere yields the path where the file would be created.
std::string FollowLinks(const std::string& path, LPCTSTR lpszFileName) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        if (!NextLink(current, current, lpszFileName))
            return current;
    }
    return current; // a loop of links, which the caller reports
}

// The descriptor of this process that the path names in /proc/self/fd, itself or through links
// that lead there (/dev/stdout, /dev/fd/N), or -1.
int OwnDescriptor(const std::string& path) {
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd";
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        const size_t slash = current.rfind('/');
        if (slash != std::string::npos && slash + 1 < current.size()) {
            const std::unique_ptr<char, decltype(&std::free)> folder(
                realpath(FolderOf(current).c_str(), nullptr), &std::free);
            const std::string name = NameOf(current);
            if (folder != nullptr && folder.get() == own &&
                name.find_first_not_of("0123456789") == std::string::npos && name.size() < 10)
                return std::stoi(name);
        }
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !ReadLink(current, current))
            return -1;
    }
    return -1;
}

// Where the save goes: the links at the end of the path followed by their text, so that the file
// they lead to is replaced and the links stay, but only where that text leads to the very file the
// system reaches through the path. The links of /proc/self/fd (and /dev/stdout through them) name a
// pipe or a socket in a text that is no path ("pipe:[N]"), and may name a file that is gone or out
// of reach: those are written through the path as given, in place. A descriptor of ours that is
// not open for writing is refused: writing through its path would open the file anew.
struct SaveTarget {
    std::string path;
    bool bReplaceable = true; // false: write through the path as given, in place
};

SaveTarget LocateTarget(const std::string& given, LPCTSTR lpszFileName) {
    const int own = OwnDescriptor(given);
    if (own >= 0) {
        const int flags = fcntl(own, F_GETFL);
        if (flags >= 0 && ((flags & O_PATH) != 0 || (flags & O_ACCMODE) == O_RDONLY))
            ThrowFor(EBADF, lpszFileName);
    }
    std::string followed = FollowLinks(given, lpszFileName);
    struct stat reached;
    if (stat(given.c_str(), &reached) != 0) {
        // Nothing there (a link that leads nowhere: the file is made where it leads); any other
        // failure is the path's own.
        if (errno != ENOENT)
            ThrowFor(errno, lpszFileName);
        return {std::move(followed), true};
    }
    if (!S_ISREG(reached.st_mode))
        return {given, false};
    struct stat named;
    if (stat(followed.c_str(), &named) == 0 && named.st_dev == reached.st_dev &&
        named.st_ino == reached.st_ino)
        return {std::move(followed), true};
    return {given, false};
}

// A hidden name beside the target that nobody is likely to use, within the file system's limit
// on names.
std::string HiddenName(const std::string& name) {
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned long long> counter{0};
    unsigned long long seed =
        (static_cast<unsigned long long>(getpid()) << 32) ^ ++counter ^
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string hidden = "." + name.substr(0, 200) + ".";
    for (int i = 0; i < 8; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        hidden += kDigits[(seed >> 33) % (sizeof kDigits - 1)];
    }
    return hidden;
}

// Calls the system until it is not interrupted.
template <typename Call>
int Retrying(Call call) {
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Holds SIGPIPE back from the calling thread for a scope, so that a pipe whose reader went away
// fails the write with EPIPE instead of ending the program with every open document. A SIGPIPE
// that the writes raised meanwhile is taken off again; one that was pending before stays.
class QuietPipe {
public:
    QuietPipe() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        m_bWasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~QuietPipe() {
        sigset_t pending;
        if (!m_bWasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now = {};
            while (sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    QuietPipe(const QuietPipe&) = delete;
    QuietPipe& operator=(const QuietPipe&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_bWasPending;
};

// Unnamed files are linked into place through /proc; without it, new files are named.
bool CanLinkUnnamed() {
    static const bool usable = access("/proc/self/fd", X_OK) == 0;
    return usable;
}

// Whether the target is there (false: it is to be made anew), with its status. Raises for a target
// that can never be written: a path that cannot be followed (a loop of links, a folder that may not
// be searched), a folder, a file that may not be written.
bool Inspect(const std::string& target, LPCTSTR lpszFileName, struct stat& st) {
    if (stat(target.c_str(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT)
            ThrowFor(error, lpszFileName);
        return false;
    }
    if (S_ISDIR(st.st_mode))
        ThrowFor(EISDIR, lpszFileName);
    // Replacing by rename needs only the folder's permission; the file's own still decides.
    if (access(target.c_str(), W_OK) != 0)
        ThrowFor(errno, lpszFileName);
    return true;
}

} // namespace

CReplaceFile::CReplaceFile(LPCTSTR lpszFileName, ULONGLONG nLength)
    : CFile(-1, lpszFileName), m_nLength(nLength) {
    SaveTarget target = LocateTarget(Reachable(lpszFileName), lpszFileName);
    m_target = std::move(target.path);
    m_name = NameOf(m_target);
    m_bReplaceable = target.bReplaceable;
    try {
        Open();
    } catch (CException*) {
        Discard();
        if (m_folder >= 0)
            close(m_folder);
        throw;
    }
}

void CReplaceFile::Open() {
    struct stat st;
    const bool exists = Inspect(m_target, m_strFileName, st);
    // A device or a pipe is written as it is: renaming over it would replace the node itself. A
    // file with other names keeps them all only when its own content changes.
    if (exists && (!S_ISREG(st.st_mode) || !m_bReplaceable || st.st_nlink > 1)) {
        WriteInPlace();
        return;
    }
    // The folder is opened once, so that every later call names the file relative to it: a path
    // near the system's limit stays within it.
    m_folder = Retrying([&] { return open(FolderOf(m_target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    if (m_folder < 0) {
        const int error = errno;
        // Here a missing name is a missing folder: the file itself is being made.
        if (error == ENOENT)
            AfxThrowFileException(CFileException::badPath, error, m_strFileName);
        ThrowOsError(error);
    }
    CreateBeside(exists);
    if (!exists || (m_kind != Kind::unnamed && m_kind != Kind::named))
        return;

    // The new file must belong to whoever owned the old one. Where it cannot (a file of another
    // user, or of a group that we are not in), the old file is written in place as it always was.
    if (fchown(m_hFile, st.st_uid, st.st_gid) != 0) {
        Discard();
        WriteInPlace();
        return;
    }
    if (fchmod(m_hFile, st.st_mode & 07777) != 0)
        ThrowOsError(errno);
}

// Makes the new file in the target's folder, with the permissions that open(2) gives new files (the
// umask and the folder's default ACL applied): unnamed where the file system can, else hidden.
void CReplaceFile::CreateBeside(bool exists) {
    int error = EOPNOTSUPP;
    if (CanLinkUnnamed()) {
        m_hFile = Retrying([&] { return openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
        if (m_hFile >= 0) {
            m_kind = Kind::unnamed;
            return;
        }
        error = errno;
    }
    // EISDIR and EINVAL come from systems that know no unnamed files at all.
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
        pixmora::BlockedEndingSignals held;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string hidden = HiddenName(m_name);
            m_hFile = Retrying([&] {
                return openat(m_folder, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            });
            if (m_hFile >= 0) {
                m_kind = Kind::named;
                m_hidden = hidden;
                m_pending = pixmora::RemoveOnEndingSignal(m_folder, hidden);
                return;
            }
            if (errno != EEXIST)
                break;
        }
        error = errno;
    }
    // A folder that we may not add to, holding a file that we may write: only writing in place
    // can save it, as it always could.
    if (exists && (error == EACCES || error == EPERM)) {
        WriteInPlace();
        return;
    }
    ThrowOsError(error);
}

void CReplaceFile::WriteInPlace() {
    // A pipe without a reader is refused at once (ENXIO) rather than waited for; the writes that
    // follow wait as usual.
    m_hFile = Retrying([&] { return open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK); });
    if (m_hFile < 0) {
        const int error = errno;
        // No socket can be opened by a path (ENXIO); one that is a descriptor of this process, as
        // standard output may be, is written through a copy of that descriptor, its flags as the
        // owner set them.
        const int own = error == ENXIO ? OwnDescriptor(m_target) : -1;
        struct stat st;
        if (own < 0 || fstat(own, &st) != 0 || !S_ISSOCK(st.st_mode) ||
            (m_hFile = fcntl(own, F_DUPFD_CLOEXEC, 0)) < 0)
            ThrowOsError(error);
        m_kind = Kind::stream;
        return;
    }
    fcntl(m_hFile, F_SETFL, fcntl(m_hFile, F_GETFL) & ~O_NONBLOCK);
    struct stat st;
    if (fstat(m_hFile, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_kind = Kind::stream;
        return;
    }
    m_kind = Kind::inPlace;
    m_nOldLength = static_cast<ULONGLONG>(st.st_size);
    // From the first change until the file is whole again, new or old, an ending signal waits.
    pixmora::HoldEndingSignals();
    m_bHolding = true;
    Secure();
}

// Allocates the new length before the old content changes, so that a full disk refuses the save
// while the old file is whole. Where the file system cannot allocate beyond the end without
// growing the file, the file grows; it is cut back if the allocation fails.
void CReplaceFile::Secure() {
    if (m_nLength == 0)
        return;
    // The process's own limit on file sizes would stop the writes half-way as surely as the disk.
    struct rlimit limit;
    if (m_nLength > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()) ||
        (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         m_nLength > limit.rlim_cur))
        ThrowOsError(EFBIG);
    const auto length = static_cast<off_t>(m_nLength);
    int error = Retrying([&] { return fallocate(m_hFile, FALLOC_FL_KEEP_SIZE, 0, length); }) == 0 ? 0 : errno;
    // Without allocation ahead, the file grows to take what lies past its old end; the old content
    // is overwritten in the blocks it has. (The system's emulation of posix_fallocate reads what
    // lies within the file, which a file open for writing only cannot.)
    if (error == EOPNOTSUPP || error == ENOSYS) {
        error = 0;
        if (m_nLength > m_nOldLength) {
            const auto old = static_cast<off_t>(m_nOldLength);
            do {
                error = posix_fallocate(m_hFile, old, length - old);
            } while (error == EINTR);
        }
    }
    // Discard gives the old file back its length.
    if (error != 0)
        ThrowOsError(error);
}

void CReplaceFile::Write(const void* lpBuf, UINT nCount) {
    if (m_kind == Kind::stream) {
        QuietPipe quiet;
        CFile::Write(lpBuf, nCount);
        return;
    }
    if (m_kind != Kind::inPlace) {
        CFile::Write(lpBuf, nCount);
        return;
    }
    m_bWritten = true;
    try {
        CFile::Write(lpBuf, nCount);
        m_nEnd = std::max(m_nEnd, GetPosition());
    } catch (CFileException* e) {
        ThrowDamaged(e);
    }
}

void CReplaceFile::ThrowDamaged(CFileException* e) {
    e->m_bMayBeDamaged = TRUE;
    throw e;
}

CReplaceFile::~CReplaceFile() {
    Discard();
    if (m_folder >= 0)
        close(m_folder);
}

// A signal that came while the file was incomplete ends the program here.
void CReplaceFile::EndHold() {
    if (m_bHolding) {
        m_bHolding = false;
        pixmora::ReleaseEndingSignals();
    }
}

void CReplaceFile::Discard() {
    if (m_hFile >= 0) {
        // A file written in place and left before its first byte keeps its old length too.
        if (m_kind == Kind::inPlace && !m_bWritten) {
            struct stat st;
            if (fstat(m_hFile, &st) == 0 && static_cast<ULONGLONG>(st.st_size) != m_nOldLength)
                (void)ftruncate(m_hFile, static_cast<off_t>(m_nOldLength));
        }
        close(m_hFile);
        m_hFile = -1;
    }
    EndHold();
    if (!m_hidden.empty()) {
        pixmora::BlockedEndingSignals held;
        unlinkat(m_folder, m_hidden.c_str(), 0);
        pixmora::ForgetRemoval(m_pending);
        m_pending = -1;
        m_hidden.clear();
    }
}

void CReplaceFile::Commit() {
    switch (m_kind) {
    case Kind::stream:
        Flush();
        Close();
        return;
    case Kind::inPlace:
        try {
            if (ftruncate(m_hFile, static_cast<off_t>(m_nEnd)) != 0)
                ThrowOsError(errno);
            Flush();
            Close();
        } catch (CFileException* e) {
            ThrowDamaged(e);
        }
        EndHold();
        return;
    case Kind::named:
        Flush();
        Close();
        PutInPlace();
        return;
    case Kind::unnamed: {
        Flush();
        // The complete file gets a hidden name only now, for the moment until the rename.
        const std::string self = "/proc/self/fd/" + std::to_string(m_hFile);
        pixmora::BlockedEndingSignals held;
        for (int attempt = 0; attempt < 100 && m_hidden.empty(); ++attempt) {
            const std::string name = HiddenName(m_name);
            if (linkat(AT_FDCWD, self.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                m_hidden = name;
            else if (errno != EEXIST)
                break;
        }
        if (m_hidden.empty())
            ThrowOsError(errno);
        m_pending = pixmora::RemoveOnEndingSignal(m_folder, m_hidden);
        m_kind = Kind::named;
        Close();
        PutInPlace();
        return;
    }
    }
}

// Renames the complete new file over the target and makes the rename durable.
void CReplaceFile::PutInPlace() {
    // The replaced file's pages are freed when its last descriptor closes, which for a large file
    // takes a while; holding a descriptor across the rename lets that happen off the caller's path.
    const int replaced = openat(m_folder, m_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int error = 0;
    {
        pixmora::BlockedEndingSignals held;
        if (renameat(m_folder, m_hidden.c_str(), m_folder, m_name.c_str()) != 0) {
            error = errno;
            unlinkat(m_folder, m_hidden.c_str(), 0);
        }
        pixmora::ForgetRemoval(m_pending);
        m_pending = -1;
        m_hidden.clear();
    }
    if (error != 0) {
        if (replaced >= 0)
            close(replaced);
        ThrowOsError(error);
    }
    if (replaced >= 0) {
        // The file is in place by now: a helper that cannot be started only costs the wait.
        try {
            std::thread([replaced] { close(replaced); }).detach();
        } catch (const std::system_error&) {
            close(replaced);
        }
    }
    // The rename itself reaches the disk with the folder.
    const int folder = openat(m_folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

void CReplaceFile::CheckWritable(LPCTSTR lpszFileName) {
    const std::string target = LocateTarget(Reachable(lpszFileName), lpszFileName).path;
    struct stat st;
    if (Inspect(target, lpszFileName, st))
        return;
    // A new file needs a folder that may be added to.
    if (access(FolderOf(target).c_str(), W_OK | X_OK) != 0) {
        const int error = errno;
        if (error == ENOENT)
            AfxThrowFileException(CFileException::badPath, error, lpszFileName);
        ThrowFor(error, lpszFileName);
    }
}
