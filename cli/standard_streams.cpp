#include "cli/standard_streams.h"

#include "cli/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Copies the pipe to standard output until the pipe ends; the error number of the first failed
// read or write, else 0. After a failure the rest is read and dropped: the saver finishes as it
// would, and the one message is the copy's.
int CopyToStandardOutput(int pipe) {
    std::vector<char> buffer(1 << 20);
    int error = 0;
    for (;;) {
        const ssize_t count = read(pipe, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count < 0 && error == 0)
                error = errno;
            break;
        }
        for (ssize_t done = 0; done < count && error == 0;) {
            const ssize_t written = write(1, buffer.data() + done, static_cast<size_t>(count - done));
            if (written >= 0)
                done += written;
            else if (errno != EINTR)
                error = errno;
        }
    }
    close(pipe);
    return error;
}

} // namespace

StandardOutput::StandardOutput() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        m_error = errno;
        return;
    }
    // Fewer rounds between the two threads for a large picture; the default still works.
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    try {
        m_copier = std::thread([this, pipe = ends[0]] { m_error = CopyToStandardOutput(pipe); });
    } catch (const std::exception&) {
        // No thread to be had (a limit on threads or on the address space): nothing would empty
        // the pipe, so there is nothing to save to.
        close(ends[0]);
        close(ends[1]);
        m_error = EAGAIN;
        return;
    }
    m_write = ends[1];
    m_path = "/proc/self/fd/" + std::to_string(m_write);
}

StandardOutput::~StandardOutput() {
    Finish();
}

bool StandardOutput::Finish() {
    if (m_write >= 0) {
        close(m_write);
        m_write = -1;
    }
    if (m_copier.joinable())
        m_copier.join();
    if (m_error == 0)
        return true;
    Report("standard output", std::strerror(m_error));
    m_error = 0;
    return false;
}

bool CloseStandardOutput() {
    int error = std::fflush(stdout) != 0 ? errno : 0;
    if (error == 0 && std::ferror(stdout))
        error = EIO;
    // A standard output that was closed before the start is no failure of ours.
    if (std::fclose(stdout) != 0 && error == 0 && errno != EBADF)
        error = errno;
    if (error == 0)
        return true;
    Report("standard output", std::strerror(error));
    return false;
}
