#include "platform/afx/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace {

// Follows symbolic links at the end of the path, so that the file they lead to is replaced and the
// links stay. A link that leads nowhere yields the path where the file would be created.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string link(PATH_MAX, '\0');
        ssize_t n = readlink(current.c_str(), link.data(), link.size());
        if (n <= 0)
            return current;
        link.resize(static_cast<size_t>(n));
        if (link.front() == '/') {
            current = link;
        } else {
            size_t slash = current.rfind('/');
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
    }
    return current; // a loop of links, which the caller reports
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

// Makes a new, hidden file beside the target under a name that nobody uses, with the permissions
// that open(2) gives new files (the umask and the folder's default ACL applied).
int CreateBeside(const std::string& target, std::string& name) {
    static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long long counter = 0;
    // Short enough for the file system's name limit.
    const std::string stem = FolderOf(target) + "/." + NameOf(target).substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long seed =
            (static_cast<unsigned long long>(getpid()) << 32) ^ ++counter ^
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::string suffix;
        for (int i = 0; i < 8; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            suffix += kDigits[(seed >> 33) % (sizeof kDigits - 1)];
        }
        name = stem + suffix;
        int fd;
        do {
            fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

[[noreturn]] void ThrowFor(int error, LPCTSTR lpszFileName) {
    AfxThrowFileException(CFileException::OsErrorToException(error), error, lpszFileName);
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

CReplaceFile::CReplaceFile(LPCTSTR lpszFileName)
    : CFile(-1, lpszFileName), m_target(FollowLinks(lpszFileName)) {
    struct stat st;
    const bool exists = Inspect(m_target, lpszFileName, st);
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe is written as it is: renaming over it would replace the node itself.
        WriteInPlace();
        return;
    }

    std::string name;
    m_hFile = CreateBeside(m_target, name);
    if (m_hFile < 0) {
        const int error = errno;
        // A folder that we may not add to, holding a file that we may write: only writing in place
        // can save it, as it always could.
        if (exists && (error == EACCES || error == EPERM)) {
            WriteInPlace();
            return;
        }
        // Here a missing name is a missing folder: the file itself is being made.
        if (error == ENOENT)
            AfxThrowFileException(CFileException::badPath, error, m_strFileName);
        ThrowOsError(error);
    }
    m_temporary = name;
    if (!exists)
        return;

    // The new file must belong to whoever owned the old one. Where it cannot (a file of another
    // user, or of a group that we are not in), the old file is written in place as it always was.
    if (fchown(m_hFile, st.st_uid, st.st_gid) != 0) {
        Discard();
        WriteInPlace();
        return;
    }
    if (fchmod(m_hFile, st.st_mode & 07777) != 0) {
        const int error = errno;
        Discard();
        ThrowOsError(error);
    }
}

void CReplaceFile::CheckWritable(LPCTSTR lpszFileName) {
    const std::string target = FollowLinks(lpszFileName);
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

void CReplaceFile::WriteInPlace() {
    do {
        m_hFile = open(m_target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (m_hFile < 0 && errno == EINTR);
    if (m_hFile < 0)
        ThrowOsError(errno);
}

CReplaceFile::~CReplaceFile() {
    Discard();
}

void CReplaceFile::Discard() {
    if (m_temporary.empty())
        return;
    if (m_hFile >= 0) {
        close(m_hFile);
        m_hFile = -1;
    }
    unlink(m_temporary.c_str());
    m_temporary.clear();
}

void CReplaceFile::Commit() {
    Flush();
    Close();
    if (m_temporary.empty())
        return;
    // The replaced file's pages are freed when its last descriptor closes, which for a large file
    // takes a while; holding a descriptor across the rename lets that happen off the caller's path.
    const int replaced = open(m_target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        if (replaced >= 0)
            close(replaced);
        ThrowOsError(error);
    }
    m_temporary.clear();
    if (replaced >= 0) {
        // The file is in place by now: a helper that cannot be started only costs the wait.
        try {
            std::thread([replaced] { close(replaced); }).detach();
        } catch (const std::system_error&) {
            close(replaced);
        }
    }
    // The rename itself reaches the disk with the folder.
    int folder = open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}
