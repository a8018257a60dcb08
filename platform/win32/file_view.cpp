#include "platform/win32/file_view.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixmora {

namespace {

// The view that the bus error handler stands guard over, page-aligned at both ends. The handler
// reads these, so they are lock-free atomics.
std::atomic<uintptr_t> g_start{0};
std::atomic<uintptr_t> g_end{0};
std::atomic<bool> g_changed{false};
struct sigaction g_previousAction = {};

// A fault of the kernel's (si_code above 0) on a page of the view that the file no longer has:
// zeros are mapped over it and the rest of the view, and the read goes on. Anything else gets the
// action it had before: a fault by faulting again on return, a signal another process sent by
// being sent again.
void OnBusError(int, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t start = g_start.load();
    const uintptr_t end = g_end.load();
    const bool fault = info->si_code > 0;
    if (fault && start != 0 && address >= start && address < end) {
        const uintptr_t page = address & ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
        if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g_changed.store(true);
            return;
        }
    }
    sigaction(SIGBUS, &g_previousAction, nullptr);
    if (!fault)
        raise(SIGBUS);
}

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
    if (g_start.load() != 0)
        return FALSE;
    // Without waiting for a writer, should the name be a FIFO.
    const int fd = open(lpszFileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    struct stat status = {};
    const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    const size_t size = regular ? std::min(static_cast<size_t>(status.st_size), maxBytes) : 0;
    void* mapping = size > 0 ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    if (mapping == MAP_FAILED) {
        close(fd);
        return FALSE;
    }
    m_fd = fd;
    m_data = static_cast<const BYTE*>(mapping);
    m_size = size;
    g_changed.store(false);
    g_end.store(reinterpret_cast<uintptr_t>(mapping) + MappedLength(size));
    g_start.store(reinterpret_cast<uintptr_t>(mapping));
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previousAction);
    return TRUE;
}

// The bytes past a new end within its last page read as zeros without any fault: the length tells.
BOOL FileView::Changed() const {
    if (m_data == nullptr)
        return FALSE;
    struct stat status = {};
    return g_changed.load() || fstat(m_fd, &status) != 0 || static_cast<uint64_t>(status.st_size) < m_size;
}

void FileView::Unmap() {
    if (m_data == nullptr)
        return;
    sigaction(SIGBUS, &g_previousAction, nullptr);
    g_start.store(0);
    g_end.store(0);
    munmap(const_cast<BYTE*>(m_data), MappedLength(m_size));
    close(m_fd);
    m_fd = -1;
    m_data = nullptr;
    m_size = 0;
}

} // namespace pixmora
