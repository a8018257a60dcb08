#include "platform/afx/cfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

// What went wrong, with %s standing for the quoted file name.
const char* CauseText(int cause, LONG osError) {
    // Opening a pipe that no program reads is refused rather than waited for.
    if (osError == ENXIO)
        return "Nothing reads from %s: no program has the pipe open, or the device is absent";
    // The process's limit on file sizes (ulimit -f), which no disk space would lift.
    if (osError == EFBIG)
        return "%s could not be written: the file would exceed the size limit";
    // A descriptor of ours (standard output, say) that was opened for reading only.
    if (osError == EBADF)
        return "%s is not open for writing";
    switch (cause) {
    case CFileException::fileNotFound:
        return "The file %s was not found";
    case CFileException::badPath:
        return "The path %s is not valid";
    case CFileException::tooManyOpenFiles:
        return "Too many files are open to open %s";
    case CFileException::accessDenied:
        return "Access to %s was denied";
    case CFileException::invalidFile:
        return "%s is not a file that can be read or written";
    case CFileException::directoryFull:
        return "There is no room in the folder for %s";
    case CFileException::badSeek:
        return "Could not move to a position in %s";
    case CFileException::hardIO:
        return "A device error occurred while accessing %s";
    case CFileException::sharingViolation:
    case CFileException::lockViolation:
        return "%s is in use by another program";
    case CFileException::diskFull:
        return "The disk is full: %s could not be written";
    case CFileException::endOfFile:
        return "The end of %s was reached unexpectedly";
    case CFileException::untrustedLink:
        return "%s is a link that another user made in a folder that everyone may write to; it is not "
               "followed";
    default:
        return "An error occurred while accessing %s";
    }
}

// Index of the first byte at or after i that starts a UTF-8 character.
size_t CharacterStart(const std::string& s, size_t i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80. In the
    // two-byte character C3 A9, index 1 moves on to 2.
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}

// Largest index at or before i that starts a UTF-8 character.
size_t CharacterStartBefore(const std::string& s, size_t i) {
    while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    return i;
}

// Every pattern needs a %s: without one, find returns npos and replace throws. The search ends
// before the name is inserted, so a %s within the file name stays as it is.
std::string Compose(const char* pattern, const std::string& name, const std::string& system, bool damaged) {
    std::string text = pattern;
    std::string quoted = "\"" + name + "\"";
    text.replace(text.find("%s"), 2, quoted);
    if (!system.empty())
        text += " (" + system + ")";
    text += ".";
    if (damaged)
        text += " The old file may be damaged.";
    return text;
}

// A large read into fresh memory (a picture's pixels, read straight into their block) would take
// a page fault for every page it fills, a fifth of the read's time for 192 MiB. The pages the file
// will fill are made at once beforehand instead: only as far as the file goes, so the rows that a
// short file lacks still cost nothing. Where the kernel cannot (before Linux 5.14, or memory that
// is no plain mapping) the read faults page by page as before.
void PrepareDestination(int fd, char* destination, UINT count) {
    constexpr UINT kLargeRead = 1 << 20;
    struct stat status = {};
    if (count < kLargeRead || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    const off_t position = lseek(fd, 0, SEEK_CUR);
    if (position < 0 || status.st_size <= position)
        return;
    const auto length = std::min<uint64_t>(count, static_cast<uint64_t>(status.st_size - position));
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = (reinterpret_cast<uintptr_t>(destination) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<uintptr_t>(destination) + length) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

} // namespace

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName) {
}

int CFileException::OsErrorToException(LONG lOsError) {
    // Several numbers share a cause, which only selects the wording. The exact reason is not lost:
    // a quota error (EDQUOT) reads as a full disk, but GetErrorMessage still adds the system's own
    // text in parentheses.
    switch (lOsError) {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return accessDenied;
    case EISDIR:
    case ENXIO:
    case ENODEV:
        return invalidFile;
    case ESPIPE:
        return badSeek;
    case EIO:
        return hardIO;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return diskFull;
    case ETXTBSY:
    case EBUSY:
        return sharingViolation;
    default:
        return genericException;
    }
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;

    // One byte is kept back for the terminator. Sizes here are counted in bytes, not in UTF-8
    // characters.
    const size_t limit = nMaxError - 1;
    const char* pattern = CauseText(m_cause, m_lOsError);
    const std::string system = m_lOsError != 0 ? std::strerror(m_lOsError) : "";
    const bool damaged = m_bMayBeDamaged != FALSE;
    std::string name = m_strFileName.GetString();
    std::string text = Compose(pattern, name, system, damaged);
    if (text.size() > limit) {
        // Shorten the file name from the front: its end names the file.
        const size_t excess = text.size() - limit + 3;
        // The 3 in excess pays for the dots. A text of 120 bytes with a limit of 99 gives an
        // excess of 24; a name of 60 bytes loses 24 and gains 3, and the text comes to exactly 99.
        // A name no longer than the excess is left whole, and the end of the text is cut instead.
        if (excess < name.size()) {
            name = "..." + name.substr(CharacterStart(name, excess));
            text = Compose(pattern, name, system, damaged);
        }
        if (text.size() > limit)
            text.resize(CharacterStartBefore(text, limit));
    }
    // The text is at most limit bytes long by now, so the terminator lands at nMaxError - 1 at the
    // latest.
    std::memcpy(lpszError, text.data(), text.size());
    lpszError[text.size()] = '\0';
    return TRUE;
}

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    // Thrown as a pointer, so a handler must catch CFileException* or a pointer to a base class.
    throw new CFileException(cause, lOsError, lpszFileName);
}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_strFileName(lpszFileName) {
    int flags = O_CLOEXEC;
    // The two lowest bits hold the access mode. For modeCreate | modeWrite, 0x1001, they give 1
    // and so O_WRONLY, while 0x1000 adds creation and truncation below.
    switch (nOpenFlags & 3) {
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    if ((nOpenFlags & modeCreate) != 0)
        flags |= O_CREAT | O_TRUNC;
    // shareDenyWrite has no counterpart here: the system has no mandatory locks. A save that
    // replaces the file by rename leaves a reader the file it opened, complete.
    // A pipe is opened without waiting for the other end: for reading, one without a writer simply
    // reads as empty; for writing, one without a reader is refused (ENXIO). Later reads and writes
    // wait as usual.
    do {
        m_hFile = open(lpszFileName, flags | O_NONBLOCK, 0666);
    } while (m_hFile < 0 && errno == EINTR);
    if (m_hFile < 0)
        ThrowOsError(errno);
    // With O_NONBLOCK left on, reading a pipe that is empty for the moment would fail with EAGAIN,
    // and Read would raise that as an error.
    fcntl(m_hFile, F_SETFL, fcntl(m_hFile, F_GETFL) & ~O_NONBLOCK);
    struct stat st;
    // The system lets a directory be opened for reading, so it is refused here. The descriptor is
    // closed by hand because the destructor does not run when the constructor throws.
    if (fstat(m_hFile, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(m_hFile);
        m_hFile = -1;
        ThrowOsError(EISDIR);
    }
}

CFile::~CFile() {
    // The result of close is dropped here; call Close beforehand to have a failure raised.
    if (m_hFile >= 0)
        close(m_hFile);
}

void CFile::ThrowOsError(int error) const {
    AfxThrowFileException(CFileException::OsErrorToException(error), error, m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    auto* p = static_cast<char*>(lpBuf);
    PrepareDestination(m_hFile, p, nCount);
    UINT done = 0;
    while (done < nCount) {
        ssize_t n = read(m_hFile, p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    const auto* p = static_cast<const char*>(lpBuf);
    // If a later pass fails, the bytes counted here have already been written; nothing takes them
    // back.
    UINT done = 0;
    while (done < nCount) {
        ssize_t n = write(m_hFile, p + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        // No progress without an error is reported as a full disk, since retrying could loop
        // forever.
        if (n == 0)
            ThrowOsError(ENOSPC);
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    // Any nFrom other than current or end counts from the start of the file.
    int whence = nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : SEEK_SET;
    off_t position = lseek(m_hFile, static_cast<off_t>(lOff), whence);
    if (position < 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetPosition() const {
    // Moving by 0 from the current place only reports the offset. A pipe has none, so it raises
    // badSeek.
    off_t position = lseek(m_hFile, 0, SEEK_CUR);
    if (position < 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const {
    struct stat st;
    if (fstat(m_hFile, &st) != 0)
        ThrowOsError(errno);
    return static_cast<ULONGLONG>(std::max<off_t>(st.st_size, 0));
}

BOOL CFile::IsRegularFile() const {
    struct stat st;
    if (fstat(m_hFile, &st) != 0)
        ThrowOsError(errno);
    return S_ISREG(st.st_mode) ? TRUE : FALSE;
}

void CFile::Flush() {
    // Pipes and character devices cannot be synced; there is nothing to push for them.
    if (fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        ThrowOsError(errno);
}

void CFile::Close() {
    if (m_hFile < 0)
        return;
    // The descriptor is forgotten before close, so even if this throws, the destructor cannot
    // close the same number again after another open has reused it.
    int fd = m_hFile;
    m_hFile = -1;
    if (close(fd) != 0 && errno != EINTR)
        ThrowOsError(errno);
}
