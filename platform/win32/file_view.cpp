#include "platform/win32/file_view.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixmora {

namespace {

size_t MappedLength(size_t size) {
    const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (size + pageSize - 1) / pageSize * pageSize;
}

} // namespace

FileView::~FileView() {
    Unmap();
}

BOOL FileView::Map(LPCTSTR lpszFileName, size_t maxBytes) {
    Unmap();
    // Without waiting for a writer, should the name be a FIFO.
    const int fd = open(lpszFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    const BOOL mapped = Map(fd, maxBytes);
    const int error = errno;
    close(fd);
    errno = error;
    return mapped;
}

BOOL FileView::Map(int fd, size_t maxBytes) {
    Unmap();
    struct stat status = {};
    if (fstat(fd, &status) != 0)
        return FALSE;
    const size_t size = S_ISREG(status.st_mode) ? std::min(static_cast<size_t>(status.st_size), maxBytes) : 0;
    if (size == 0) {
        errno = EINVAL;
        return FALSE;
    }
    // A descriptor of its own, so that Changed can ask the file's length for as long as the view
    // lasts, whatever the caller does with theirs.
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return FALSE;
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, own, 0);
    if (mapping == MAP_FAILED || !m_guard.Arm(mapping, size)) {
        const int error = mapping == MAP_FAILED ? errno : EBUSY;
        if (mapping != MAP_FAILED)
            munmap(mapping, size);
        close(own);
        errno = error;
        return FALSE;
    }
    m_fd = own;
    m_data = static_cast<const BYTE*>(mapping);
    m_size = size;
    return TRUE;
}

// The bytes past a new end within its last page read as zeros without any fault: the length tells.
BOOL FileView::Changed() const {
    if (m_data == nullptr)
        return FALSE;
    struct stat status = {};
    return m_guard.Tripped() || fstat(m_fd, &status) != 0 || static_cast<uint64_t>(status.st_size) < m_size;
}

void FileView::Unmap() {
    if (m_data == nullptr)
        return;
    m_guard.Disarm();
    munmap(const_cast<BYTE*>(m_data), MappedLength(m_size));
    close(m_fd);
    m_fd = -1;
    m_data = nullptr;
    m_size = 0;
}

} // namespace pixmora
