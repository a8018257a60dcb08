#include "platform/win32/zeroed_pages.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>

namespace pixmora {

namespace {

std::atomic<HugePages> g_hugePages{HugePages::ForLargeBlocks};

} // namespace

void SetHugePages(HugePages choice) {
    g_hugePages.store(choice, std::memory_order_relaxed);
}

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
    // Only advice: where huge pages are not to be had, ordinary ones serve. Refused explicitly,
    // so that a kernel giving huge pages to every large mapping does not either.
    if (bytes >= kHugePageThreshold) {
        const bool huge = g_hugePages.load(std::memory_order_relaxed) == HugePages::ForLargeBlocks;
        madvise(address, bytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    }
    return address;
}

void UnmapZeroedPages(void* address, std::size_t bytes) {
    munmap(address, bytes);
}

#endif

} // namespace pixmora
