/*
 * Reads memory figures from /proc/self/status, and lowers the process's file size limit for the
 * lifetime of an object.
 */
#include "support/process_limits.h"

#include <csignal>
#include <fstream>
#include <string>

namespace {

// A "Vm...:" line of /proc/self/status, in bytes.
long long StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            long long kilobytes = -1;
            status >> kilobytes;
            return kilobytes < 0 ? -1 : kilobytes * 1024;
        }
        // Drops the rest of the line, with key as scratch space, so that the next word read starts
        // a line.
        std::getline(status, key);
    }
    return -1;
}

} // namespace

long long ResidentBytes() {
    return StatusBytes("VmRSS:");
}

long long MappedBytes() {
    return StatusBytes("VmSize:");
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_old);
    struct rlimit limit = m_old;
    // The hard limit stays as it was, so the destructor may raise the soft one again without
    // privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    // The limit goes back before the handler, so the low cap is never in force with the old
    // handler.
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}
