/*
 * Checks the contract of movable global memory blocks: nested locks, zero filling, failure on bad
 * handles and the cost of large blocks. Each test allocates, locks to get an address, and unlocks
 * before freeing, since the handle itself is not the address.
 */
#include "platform/win32/global_memory.h"

#include "support/process_limits.h"

#include <gtest/gtest.h>

#include <cstring>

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

    // Two locks are held here, so the count goes 2, 1, 0. FALSE comes back both for the release
    // that reaches 0 and for a block that was not locked, so the result alone can't tell these
    // apart.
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
        // The first round leaves 0xA5 in every byte before freeing, so a second block that reuses
        // that memory uncleared fails the zero check.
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
    const HGLOBAL handles[] = {freed, reinterpret_cast<HGLOBAL>(&local), reinterpret_cast<HGLOBAL>(0x1234)};
    for (HGLOBAL h : handles) {
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_FALSE(GlobalUnlock(h));
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_EQ(GlobalFree(h), h) << "a failed free returns the handle";
    }
    // Null stays out of the loop above: GlobalFree returns null on success, so getting a null
    // handle back would not show a failure.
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
    // Measured before any byte of the block is touched; 64 MB of the 1 GB leaves slack for
    // unrelated growth.
    EXPECT_LT(ResidentBytes() - before, 64LL << 20);
    EXPECT_EQ(GlobalSize(h), kSize);
    EXPECT_EQ(p[kSize - 1], 0);
    p[kSize - 1] = 7;
    EXPECT_EQ(p[kSize - 1], 7);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
}
