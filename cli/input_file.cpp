#include "cli/input_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out; a mapping outlives it.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The mapping that the bus error handler stands guard over, page-aligned at both ends. The handler
// reads these, so they are lock-free atomics.
std::atomic<uintptr_t> g_guardedStart{0};
std::atomic<uintptr_t> g_guardedEnd{0};
std::atomic<uintptr_t> g_pageSize{0};
std::atomic<bool> g_changed{false};
struct sigaction g_previousBusAction = {};

// Touching a page of a mapped file that has since become shorter raises SIGBUS, which would kill
// the process. Zeros are mapped over that page and the rest of the mapping (a file that shrank has
// lost everything after it too), the read goes on, and the change is noted so that what was read is
// refused. Only a fault of the kernel's (si_code above 0) on the mapping is ours: a SIGBUS that
// another process sent, whose si_addr means nothing, or a fault anywhere else gets the action it had
// before: a fault by faulting again on return, a sent signal by being sent again, to be delivered
// once the handler returns.
void OnBusError(int, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t start = g_guardedStart.load();
    const uintptr_t end = g_guardedEnd.load();
    const bool fault = info->si_code > 0;
    if (fault && start != 0 && address >= start && address < end) {
        const uintptr_t page = address & ~(g_pageSize.load() - 1);
        if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g_changed.store(true);
            return;
        }
    }
    sigaction(SIGBUS, &g_previousBusAction, nullptr);
    if (!fault)
        raise(SIGBUS);
}

void GuardMapping(const void* mapping, size_t size) {
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(mapping);
    g_pageSize.store(pageSize);
    g_changed.store(false);
    g_guardedEnd.store(start + (size + pageSize - 1) / pageSize * pageSize);
    g_guardedStart.store(start);
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previousBusAction);
}

void ReleaseGuard() {
    sigaction(SIGBUS, &g_previousBusAction, nullptr);
    g_guardedStart.store(0);
    g_guardedEnd.store(0);
}

} // namespace

InputFile::~InputFile() {
    if (m_mapping != nullptr) {
        ReleaseGuard();
        munmap(m_mapping, m_size);
    }
    if (m_fd >= 0)
        close(m_fd);
}

bool InputFile::Changed() const {
    if (m_mapping == nullptr)
        return false;
    struct stat status = {};
    return g_changed.load() || fstat(m_fd, &status) != 0 || static_cast<uint64_t>(status.st_size) < m_size;
}

void InputFile::Release(uint64_t below, uint64_t from) const {
    if (m_mapping == nullptr)
        return;
    const auto pageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t end = (m_size + pageSize - 1) / pageSize * pageSize;
    const uint64_t low = std::min<uint64_t>(below, m_size) / pageSize * pageSize;
    const uint64_t high =
        std::min((std::min<uint64_t>(from, m_size) + pageSize - 1) / pageSize * pageSize, end);
    auto* base = static_cast<uint8_t*>(m_mapping);
    if (low > m_releasedBelow) {
        madvise(base + m_releasedBelow, low - m_releasedBelow, MADV_DONTNEED);
        m_releasedBelow = low;
    }
    if (high < std::min<uint64_t>(m_releasedFrom, end)) {
        madvise(base + high, std::min<uint64_t>(m_releasedFrom, end) - high, MADV_DONTNEED);
        m_releasedFrom = high;
    }
}

bool InputFile::Open(const char* fileName, uint64_t maxStreamSize, std::string& error,
                     const StreamExtent& wanted) {
    // A FIFO without a writer would block a plain open. "-" is standard input, whatever it is (a
    // socket has no path to open).
    Descriptor fd(std::strcmp(fileName, "-") == 0 ? fcntl(0, F_DUPFD_CLOEXEC, 0)
                                                  : open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status = {};
    if (fd.Get() < 0 || fstat(fd.Get(), &status) != 0 ||
        fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (S_ISREG(status.st_mode)) {
        m_size = static_cast<size_t>(status.st_size);
        if (m_size == 0)
            return true;
        m_mapping = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
        if (m_mapping == MAP_FAILED) {
            m_mapping = nullptr;
            m_size = 0;
            error = std::strerror(errno);
            return false;
        }
        m_fd = fd.Release();
        GuardMapping(m_mapping, m_size);
        m_data = static_cast<const uint8_t*>(m_mapping);
        return true;
    }
    // A pipe or a device may never end: it is read only as far as a caller could use it, and the
    // buffer never grows past that. One byte past the bound tells a stream that goes on from one
    // that ends there.
    const uint64_t bound = maxStreamSize + 1;
    auto goal = [&] { return wanted ? std::min(wanted(m_read.data(), m_read.size()), bound) : bound; };
    uint8_t buffer[65536];
    try {
        for (uint64_t target = goal(); target > m_read.size();) {
            const auto chunk = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, target - m_read.size()));
            const ssize_t count = read(fd.Get(), buffer, chunk);
            if (count == 0)
                break;
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                error = std::strerror(errno);
                return false;
            }
            const uint64_t needed = m_read.size() + static_cast<uint64_t>(count);
            if (needed > maxStreamSize) {
                error = "The input goes on past " + std::to_string(maxStreamSize) +
                        " bytes, more than any bitmap that can be read";
                m_read = {};
                return false;
            }
            if (needed > m_read.capacity())
                m_read.reserve(static_cast<size_t>(std::min<uint64_t>(
                    std::max<uint64_t>(2 * uint64_t{m_read.capacity()}, needed), maxStreamSize)));
            m_read.insert(m_read.end(), buffer, buffer + count);
            if (m_read.size() == target)
                target = goal();
        }
    } catch (const std::bad_alloc&) {
        m_read = {};
        error = "Out of memory";
        return false;
    }
    m_data = m_read.data();
    m_size = m_read.size();
    return true;
}
