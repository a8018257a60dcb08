// What the test process costs and may do: its resident memory, and a cap on the size of the files
// that it writes, to stand in for a full disk.
#pragma once

#include <sys/resource.h>

// Defined in builds with AddressSanitizer, which reserves far more address space than tight limits
// leave.
#if defined(__SANITIZE_ADDRESS__)
#define PIXMORA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXMORA_UNDER_ASAN 1
#endif
#endif

// VmRSS of this process in bytes, -1 when the system does not report it.
long long ResidentBytes();
// VmSize: all the address space that the process has mapped, in bytes, or -1.
long long MappedBytes();

// While it lives, writes that would make a file longer than `bytes` fail with EFBIG instead of
// raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_old;
    void (*m_oldHandler)(int);
};
