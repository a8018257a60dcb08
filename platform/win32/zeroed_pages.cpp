#include "platform/win32/zeroed_pages.h"

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePageThreshold = 4 * 1024 * 1024;

} // namespace

void* MapZeroedPages(std::size_t bytes) {
    void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        return nullptr;
    // Only advice: where huge pages are not to be had, ordinary ones serve.
    if (bytes >= kHugePageThreshold)
        madvise(address, bytes, MADV_HUGEPAGE);
    return address;
}

void UnmapZeroedPages(void* address, std::size_t bytes) {
    munmap(address, bytes);
}
