/*
 * Checks the framework's value types: CString text, CArray storage and CRect geometry. The string
 * and array tests carry one object through several steps, so later expectations depend on the
 * earlier calls. The rectangle test runs a table of cases instead, each on a fresh copy.
 */
#include "platform/afx/carray.h"
#include "platform/afx/cstring.h"
#include "platform/afx/geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

TEST(CString, HoldsUtf8TextAsBytes) {
    CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(empty, "");
    CString fromNull(static_cast<LPCTSTR>(nullptr));
    EXPECT_TRUE(fromNull.IsEmpty());

    CString text = "Grüße";
    // The length counts bytes, not characters: three ASCII letters plus two bytes each for ü and ß
    // make 7.
    EXPECT_EQ(text.GetLength(), 7);
    text += CString(" aus ");
    CString joined = text + CString("Köln");
    EXPECT_TRUE(joined == "Grüße aus Köln");
    // Joining built a new string, so text still ends after " aus ".
    EXPECT_STREQ(text.GetString(), "Grüße aus ");
    joined.Empty();
    EXPECT_TRUE(joined.IsEmpty());
}

TEST(CString, FormatReplacesTheContents) {
    CString s = "old contents";
    // The arguments are matched to the format by type, hence 480L for %ld and 24u for %u.
    s.Format("%d x %ld at %u bpp: %s", 640, 480L, 24u, "größer");
    EXPECT_STREQ(s, "640 x 480 at 24 bpp: größer");

    // Longer than any fixed first guess at the length.
    const std::string longText(5000, 'x');
    s.Format("[%s]", longText.c_str());
    // 5000 characters plus the two brackets.
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(std::string(s.GetString()), "[" + longText + "]");

    s.Format("%s", "");
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CArray, SetSizeGrowsZeroFilledAndShrinksKeepingThePrefix) {
    CByteArray bytes;
    EXPECT_TRUE(bytes.IsEmpty());
    EXPECT_EQ(bytes.Add(7), 0);
    EXPECT_EQ(bytes.Add(9), 1);
    bytes.SetSize(5);
    ASSERT_EQ(bytes.GetSize(), 5);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(bytes[1], 9);
    // Indexes 2 to 4 were added by SetSize and must read as zero.
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(bytes[i], 0);
    bytes.SetSize(1);
    ASSERT_EQ(bytes.GetSize(), 1);
    EXPECT_EQ(bytes.GetAt(0), 7);
    bytes.SetSize(0);
    EXPECT_TRUE(bytes.IsEmpty());
}

TEST(CArray, NegativeSizeEmptiesAndImpossibleSizeRaisesMemoryException) {
    CArray<RGBQUAD> colors;
    colors.SetSize(3);
    colors.SetSize(-1);
    EXPECT_EQ(colors.GetSize(), 0);

    // Elements so large that no count of them can be held: the failure must come back as the
    // framework's memory exception, not as a standard library exception.
    using Huge = std::array<BYTE, SIZE_T{1} << 40>;
    CArray<Huge> huge;
    bool raised = false;
    try {
        // 2^30 elements of 2^40 bytes each would need 2^70 bytes, more than a 64-bit size can
        // express, though the count itself fits in an int.
        huge.SetSize(1 << 30);
    } catch (CMemoryException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);
    // The failed growth must leave the array at its earlier size, zero.
    EXPECT_EQ(huge.GetSize(), 0);
}

TEST(CRect, NormalizeRectSwapsReversedEdges) {
    struct Case {
        CRect rect;
        CRect normal;
    };
    const Case cases[] = {
        {CRect(0, 0, 640, 480), CRect(0, 0, 640, 480)}, {CRect(640, 0, 0, 480), CRect(0, 0, 640, 480)},
        {CRect(0, 480, 640, 0), CRect(0, 0, 640, 480)}, {CRect(10, 20, -30, -40), CRect(-30, -40, 10, 20)},
        {CRect(5, 5, 5, 5), CRect(5, 5, 5, 5)},
    };
    for (const Case& c : cases) {
        // NormalizeRect works in place, and the table is const, so a copy is changed.
        CRect rect = c.rect;
        rect.NormalizeRect();
        EXPECT_TRUE(rect == c.normal)
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
        EXPECT_GE(rect.Width(), 0);
        EXPECT_GE(rect.Height(), 0);
    }
    EXPECT_TRUE(CRect(0, 0, 640, 480).Size() == CSize(640, 480));
    // One zero dimension is enough: the width is 0 although the height is 480.
    EXPECT_TRUE(CRect(0, 0, 0, 480).IsRectEmpty());
    EXPECT_FALSE(CRect(0, 0, 1, 1).IsRectEmpty());
}
