// Create refuses geometries that no DIB can have with the memory exception, in either storage
// class, and leaves the DIB empty with what it held released.
#include "dib/packed_dib.h"
#include "dib/section_dib.h"
#include "platform/afx/exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <type_traits>

namespace {

// The arguments for one call of Create, with the storage classes that have to refuse it.
struct Refused {
    const char* name;
    int width, height, bitCount, colorsUsed;
    bool sectionOnly; // a packed DIB holds it; the system makes no section of it
};

// Several sizes sit right at a limit. 46341 * 46341 is 2,147,488,281, a little over 2^31 =
// 2,147,483,648. 32768 * 16384 * 4 is exactly 2^31, one more than INT_MAX, and so is a table of
// 0x20000000 colours of 4 bytes.
const Refused kRefused[] = {
    {"negative width", -1, 4, 8, 0, false},
    {"a top-down picture", 4, -1, 8, 0, false},
    {"the lowest width", INT_MIN, 1, 24, 0, false},
    {"negative colour count", 1, 1, 8, -5, false},
    {"negative depth", 1, 1, -1, 0, false},
    {"a depth that is no 16-bit value", 1, 1, 0x10000, 0, false},
    {"one line of 8 GiB", INT_MAX, 1, 32, 0, false},
    {"16 GiB of pixels", 65536, 65536, 32, 0, false},
    {"just over 2 GiB of pixels", 46341, 46341, 8, 0, false},
    {"more rows than the row table may hold", 1, (1 << 24) + 1, 1, 0, false},
    {"no pixels, but a row table of 16 GiB", 0, INT_MAX, 8, 0, false},
    {"a colour table of 8 GiB", 1, 1, 24, INT_MAX, false},
    {"a colour table of exactly 2 GiB", 1, 1, 24, 0x20000000, false},
    {"2 GiB of pixels, one byte more than an int holds", 32768, 16384, 32, 0, false},
    {"zero height", 4, 0, 8, 0, true},
    {"depth 3", 4, 4, 3, 0, true},
};

template <typename Dib>
class CreateRefusal : public testing::Test {};

using Storages = testing::Types<CPackedDib, CSectionDib>;
// Runs the test below once for each storage class.
TYPED_TEST_SUITE(CreateRefusal, Storages);

TYPED_TEST(CreateRefusal, RaisesTheMemoryExceptionAndLeavesTheDibEmpty) {
    constexpr bool kSection = std::is_same_v<TypeParam, CSectionDib>;
    for (const Refused& c : kRefused) {
        if (c.sectionOnly && !kSection)
            continue;
        SCOPED_TRACE(c.name);
        TypeParam dib;
        // The DIB first holds a picture, so that the refusal has something to release.
        dib.Create(5, 4, 8, 10);
        ASSERT_TRUE(dib.IsValid());
        // Noted before the refused call, because the DIB gives up its handle there.
        HBITMAP oldSection = nullptr;
        // The branch is compiled for CSectionDib alone.
        if constexpr (kSection)
            oldSection = dib.GetBitmapHandle();
        bool raised = false;
        try {
            dib.Create(c.width, c.height, c.bitCount, c.colorsUsed);
        } catch (CMemoryException* e) {
            raised = true;
            // The exception arrives as a pointer, and the handler that ends it must free it with
            // Delete.
            e->Delete();
        }
        EXPECT_TRUE(raised);
        EXPECT_FALSE(dib.IsValid());
        EXPECT_EQ(dib.m_pHeader, nullptr);
        EXPECT_EQ(dib.m_pBits, nullptr);
        EXPECT_EQ(dib.m_rows.GetSize(), 0);
        if constexpr (kSection) {
            EXPECT_EQ(dib.GetBitmapHandle(), nullptr);
            // GetObject returns 0 for a handle that no longer names an object, which shows the
            // bitmap was deleted and not just forgotten.
            EXPECT_EQ(GetObject(oldSection, 0, nullptr), 0) << "the old section is released";
        } else {
            EXPECT_EQ(dib.GetHandle(), nullptr);
        }
    }
}

} // namespace
