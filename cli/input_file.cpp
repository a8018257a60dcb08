#include "cli/input_file.h"

#include <cerrno>
#include <cstring>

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

private:
    int m_fd;
};

} // namespace

InputFile::~InputFile() {
    if (m_mapping != nullptr)
        munmap(m_mapping, m_size);
}

bool InputFile::Open(const char* fileName, std::string& error) {
    // A FIFO without a writer would block a plain open.
    const Descriptor fd(open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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
        m_data = static_cast<const uint8_t*>(m_mapping);
        return true;
    }
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t count = read(fd.Get(), buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            return false;
        }
        m_read.insert(m_read.end(), buffer, buffer + count);
    }
    m_data = m_read.data();
    m_size = m_read.size();
    return true;
}
