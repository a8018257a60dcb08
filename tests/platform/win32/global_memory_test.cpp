/*
 * Exercises movable global blocks through their whole life (allocate, lock, unlock, query the
 * size, free), then the zeroed page mappings directly. The block tests treat a handle as an opaque
 * key: its memory is reached only through the pointer that GlobalLock returns. Two tests look at
 * the process rather than at return values alone: one measures resident memory around a large
 * allocation, the other reads the kernel's flags for a mapping.
 */
#include "platform/win32/global_memory.h"
#include "platform/win32/zeroed_pages.h"

#include "support/process_limits.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool AllZero(const void* p, SIZE_T size) {
    const auto* bytes = static_cast<const BYTE*>(p);
    for (SIZE_T i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(GlobalMemory, HandleIsNotTheAddressAndLocksNest) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(h, nullptr);
    void* p = GlobalLock(h);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, static_cast<void*>(h));
    EXPECT_EQ(GlobalLock(h), p);

    // Two locks are held here, so the count goes 2, 1, 0. FALSE is therefore the normal answer to
    // the last unlock as well as to a surplus one.
    EXPECT_TRUE(GlobalUnlock(h)) << "one lock is still held";
    EXPECT_FALSE(GlobalUnlock(h)) << "the last lock was released";
    EXPECT_FALSE(GlobalUnlock(h)) << "an unlocked block has no lock to release";
    EXPECT_EQ(GlobalSize(h), 100u);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, BlocksAreZeroFilledEvenWhereFreedMemoryWasWritten) {
    // Below and above the size at which blocks come from the system's pages.
    for (SIZE_T size : {SIZE_T{1}, SIZE_T{40}, SIZE_T{1072}, SIZE_T{65535}, SIZE_T{65536}, SIZE_T{1} << 20}) {
        SCOPED_TRACE(size);
        // The first round leaves 0xA5 in the block it frees, so a second allocation that reuses
        // that memory without clearing it fails the zero check.
        for (int round = 0; round < 2; ++round) {
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(GlobalSize(h), size);
            void* p = GlobalLock(h);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(AllZero(p, size));
            std::memset(p, 0xA5, size);
            GlobalUnlock(h);
            EXPECT_EQ(GlobalFree(h), nullptr);
        }
    }
}

TEST(GlobalMemory, StaleAndUnknownHandlesFailWithoutCrashing) {
    HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    ASSERT_EQ(GlobalFree(freed), nullptr);
    int local = 0;
    // One handle was valid once, one is a readable address that was never allocated, and one is a
    // low address that would normally fault if the lookup dereferenced it.
    const HGLOBAL handles[] = {freed, reinterpret_cast<HGLOBAL>(&local), reinterpret_cast<HGLOBAL>(0x1234)};
    for (HGLOBAL h : handles) {
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_FALSE(GlobalUnlock(h));
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_EQ(GlobalFree(h), h) << "a failed free returns the handle";
    }
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GlobalSize(nullptr), 0u);
}

TEST(GlobalMemory, LargeBlockNeverWrittenCostsNoResidentMemory) {
    constexpr SIZE_T kSize = SIZE_T{1} << 30;
    const long long before = ResidentBytes();
    ASSERT_GT(before, 0);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSize);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // Measured before the block is touched: clearing 1 GiB by writing to it would far exceed the
    // 64 MiB allowed for unrelated growth.
    EXPECT_LT(ResidentBytes() - before, 64LL << 20);
    EXPECT_EQ(GlobalSize(h), kSize);
    EXPECT_EQ(p[kSize - 1], 0);
    p[kSize - 1] = 7;
    EXPECT_EQ(p[kSize - 1], 7);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

namespace {

// The advice flags ("hg" huge pages asked, "nh" refused) of the mapping that holds `address`, as
// the kernel lists them in /proc/self/smaps; empty when the address is in no mapping listed.
std::string AdviceFlags(const void* address) {
    std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (smaps == nullptr)
        return {};
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    std::string flags;
    char line[512];
    while (std::fgets(line, sizeof line, smaps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        // Only a mapping's header line yields two numbers. "AnonHugePages:" gives hex A, then
        // stops at the missing dash and counts 1.
        if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2) {
            inside = start <= target && target < end;
        } else if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            for (const char* advice : {" hg", " nh"})
                if (std::strstr(line, advice) != nullptr)
                    flags += advice + 1;
            // The semicolon tells a mapping without advice (";") from an address that was not
            // found ("").
            flags += ';';
            break;
        }
    }
    std::fclose(smaps);
    return flags;
}

} // namespace

// Huge pages are asked for large blocks only, and refused outright where the program says so.
TEST(ZeroedPages, HugePagesFollowTheProgramsChoice) {
#ifdef PIXMORA_UNDER_ASAN
    GTEST_SKIP() << "blocks come from the sanitizer's allocator";
#endif
    // errno lives in mapped memory, so an empty result means the flags cannot be read here.
    if (AdviceFlags(&errno).empty())
        GTEST_SKIP() << "no /proc/self/smaps";
    struct Case {
        pixmora::HugePages choice;
        std::size_t bytes;
        const char* flags;
    };
    // Size gates both choices: 4 MiB carries the advice, while 1 MiB carries none, even under
    // Never.
    const Case cases[] = {
        {pixmora::HugePages::ForLargeBlocks, 4 << 20, "hg;"},
        {pixmora::HugePages::ForLargeBlocks, 1 << 20, ";"},
        {pixmora::HugePages::Never, 4 << 20, "nh;"},
        {pixmora::HugePages::Never, 1 << 20, ";"},
    };
    for (const Case& c : cases) {
        pixmora::SetHugePages(c.choice);
        void* p = pixmora::MapZeroedPages(c.bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(AdviceFlags(p), c.flags) << c.bytes << " bytes";
        pixmora::UnmapZeroedPages(p, c.bytes);
    }
    pixmora::SetHugePages(pixmora::HugePages::ForLargeBlocks);
}
