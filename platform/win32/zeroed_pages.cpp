#include "platform/win32/zeroed_pages.h"

#include <sys/mman.h>

#include <cstdlib>

// Under AddressSanitizer the pages come from its allocator instead, so that reads and writes past
// a picture's end are caught; it maps large blocks lazily as well.
#if defined(__SANITIZE_ADDRESS__)
#define PIXMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXMORA_ASAN 1
#endif
#endif

#ifdef PIXMORA_ASAN

void* MapZeroedPages(std::size_t bytes) {
    return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void UnmapZeroedPages(void* address, std::size_t /*bytes*/) {
    std::free(address);
}

#else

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

#endif
