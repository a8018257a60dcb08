#include "cli/input_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out; a view keeps one of its own.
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

private:
    int m_fd;
};

} // namespace

bool InputFile::Changed() const {
    return m_view.Changed() != FALSE;
}

void InputFile::Release(uint64_t below, uint64_t from) const {
    if (m_view.Data() == nullptr)
        return;
    const auto pageSize = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t end = (m_size + pageSize - 1) / pageSize * pageSize;
    const uint64_t low = std::min<uint64_t>(below, m_size) / pageSize * pageSize;
    const uint64_t high =
        std::min((std::min<uint64_t>(from, m_size) + pageSize - 1) / pageSize * pageSize, end);
    auto* base = const_cast<uint8_t*>(m_view.Data());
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
        if (status.st_size == 0)
            return true;
        if (!m_view.Map(fd.Get(), SIZE_MAX)) {
            error = std::strerror(errno);
            return false;
        }
        m_data = m_view.Data();
        m_size = m_view.Size();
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
