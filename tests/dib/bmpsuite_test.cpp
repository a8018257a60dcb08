// Replays the public conformance corpus against the outcomes that its README lists for this reader.
#include "dib/packed_dib.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The build supplies this path through a macro. When it is empty, both tests skip instead of
// failing.
const std::string kSuite = PIXMORA_BMPSUITE_DIR;

// One line of the README table: the path below the corpus root, such as g/pal8.bmp, and the
// unparsed text of the outcome column.
struct Row {
    std::string file;
    std::string outcome;
};

std::vector<Row> OutcomeTable() {
    std::vector<Row> rows;
    std::ifstream readme(kSuite + "/README.md");
    // The whole line must match: a one-letter folder, a slash, a name ending in .bmp without
    // spaces or bars, then the outcome. Headings, separators and prose therefore drop out. A
    // README that can't be opened gives no rows, which the caller must check for.
    const std::regex row(R"(^\| ([a-z]/[^ |]+\.bmp) \| (.+) \|$)");
    std::string line;
    std::smatch m;
    while (std::getline(readme, line)) {
        if (std::regex_match(line, m, row))
            rows.push_back({m[1], m[2]});
    }
    return rows;
}

// The colour of every pixel as blue, green, red, row by row from the bottom: straight from the
// pixel for 24 and 32 bpp, through the colour table for 8 bpp.
std::string Colors(const std::string& file) {
    CPackedDib dib;
    CString errorText;
    // ASSERT_TRUE can't be used in a function that returns a value, so a failed read is recorded
    // here and ends in an empty string below.
    EXPECT_TRUE(dib.Read((kSuite + "/" + file).c_str(), errorText)) << file << ": " << errorText.GetString();
    if (!dib.IsValid())
        return {};
    CRgbQuadArray table;
    dib.GetColorTable(0, dib.GetNumColors(), table);
    std::string colors;
    for (int y = 0; y < dib.GetHeight(); ++y) {
        for (int x = 0; x < dib.GetWidth(); ++x) {
            const BYTE* p = dib.m_rows[y];
            if (dib.GetBitCount() == 8) {
                // An index past the table fails the test, and black then takes its place so that
                // the table is not read beyond its end.
                EXPECT_LT(p[x], table.GetSize()) << file;
                const RGBQUAD c = p[x] < table.GetSize() ? table[p[x]] : RGBQUAD{};
                colors += {static_cast<char>(c.rgbBlue), static_cast<char>(c.rgbGreen),
                           static_cast<char>(c.rgbRed)};
            } else {
                // Pixel 2 starts at byte 6 for 24 bpp and at byte 8 for 32 bpp. Only three bytes
                // are taken, so the fourth byte of a 32 bpp pixel never affects a comparison.
                const BYTE* pixel = p + x * (dib.GetBitCount() / 8);
                colors.append(reinterpret_cast<const char*>(pixel), 3);
            }
        }
    }
    return colors;
}

} // namespace

TEST(BmpSuite, EveryFileHasTheListedOutcomeAndSavesAgain) {
    if (kSuite.empty())
        GTEST_SKIP() << "no conformance corpus";
    const std::vector<Row> rows = OutcomeTable();
    ASSERT_FALSE(rows.empty());

    // Group 1 is set only when the warning is listed; groups 2 to 5 are bit count, colours, width
    // and height.
    const std::regex reads(
        R"(reads(, with the truncation warning)? \((\d+) bpp, (\d+) colours, (\d+) x (\d+)\))");
    // The delimiter "re" is needed because the pattern itself contains a parenthesis followed by a
    // quote, which would end a plain raw string.
    const std::regex refused(R"re("(.*)")re");
    // Used only for rows that ask for a clear text: there the reader must say something other than
    // these.
    const std::set<std::string> listedTexts = {
        "Can not read image header",  "File is not an .BMP bitmap",    "Can not read bitmap info header",
        "Can not read CORE bitmaps",  "Can not read compressed .BMPs", "Out of memory",
        "Can not read image palette", "Can not locate bitmap contents"};
    std::set<std::string> listed;
    ScratchFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file + ": " + row.outcome);
        listed.insert(row.file);
        CPackedDib dib;
        CString errorText;
        const BOOL ok = dib.Read((kSuite + "/" + row.file).c_str(), errorText);
        std::smatch m;
        if (std::regex_match(row.outcome, m, reads)) {
            ASSERT_TRUE(ok) << errorText.GetString();
            // A truncated bitmap still counts as a successful read, so the text has to be checked
            // even when Read returns TRUE.
            EXPECT_STREQ(errorText,
                         m[1].matched ? "Can not read complete bitmap.\nBitmap will appear truncated" : "");
            EXPECT_EQ(dib.GetBitCount(), std::stoi(m[2]));
            EXPECT_EQ(dib.GetNumColors(), std::stoi(m[3]));
            EXPECT_EQ(dib.GetWidth(), std::stoi(m[4]));
            EXPECT_EQ(dib.GetHeight(), std::stoi(m[5]));

            // Saved again, it reads back the same.
            CString saveText;
            ASSERT_TRUE(dib.Save(folder.Path("again.bmp").c_str(), saveText)) << saveText.GetString();
            CPackedDib back;
            ASSERT_TRUE(back.Read(folder.Path("again.bmp").c_str(), saveText)) << saveText.GetString();
            // A colour table entry takes 4 bytes, so 256 colours compare 1024 bytes and 0 colours
            // compare none.
            const size_t tableSize = 4 * static_cast<size_t>(dib.GetNumColors());
            EXPECT_EQ(std::memcmp(back.m_pHeader, dib.m_pHeader, 40), 0);
            EXPECT_EQ(std::memcmp(back.m_pColors, dib.m_pColors, tableSize), 0);
            EXPECT_EQ(std::memcmp(back.m_pBits, dib.m_pBits, dib.m_pHeader->biSizeImage), 0);
        } else if (std::regex_match(row.outcome, m, refused)) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(std::string(errorText), m[1].str());
            EXPECT_FALSE(dib.IsValid());
        } else {
            // rfind from position 0 tests for a prefix, so the row may add details after these
            // words. Any other wording stops the test instead of passing unchecked.
            ASSERT_EQ(row.outcome.rfind("refused with a clear text", 0), 0u) << "an outcome this test knows";
            EXPECT_FALSE(ok);
            EXPECT_FALSE(errorText.IsEmpty());
            EXPECT_EQ(listedTexts.count(std::string(errorText)), 0u)
                << "a text that names the cause: " << errorText.GetString();
            EXPECT_FALSE(dib.IsValid());
        }
    }

    // Every file of the corpus is listed.
    for (const char* group : {"g", "q", "b"}) {
        // The loop above goes from the table to the files; this one goes from the files to the
        // table, so a file added without a README row fails.
        for (const auto& entry : std::filesystem::directory_iterator(kSuite + "/" + group)) {
            const std::string file = std::string(group) + "/" + entry.path().filename().string();
            EXPECT_EQ(listed.count(file), 1u) << file << " has no outcome";
        }
    }
}

TEST(BmpSuite, PicturesThatMustMatchHaveTheSameColors) {
    if (kSuite.empty())
        GTEST_SKIP() << "no conformance corpus";
    // The first file of each group is the reference for the others. Only the resolved colours are
    // compared, so bit depth and table size may differ within a group.
    const std::vector<std::vector<std::string>> groups = {
        {"g/rgb24.bmp", "g/rgb32.bmp", "g/rgb24pal.bmp", "q/rgb32fakealpha.bmp", "q/rgb24largepal.bmp"},
        {"g/pal8.bmp", "g/pal8-0.bmp", "q/pal8offs.bmp", "q/pal8oversizepal.bmp", "q/pal8os2v2-40sz.bmp"},
    };
    for (const auto& group : groups) {
        const std::string first = Colors(group[0]);
        // 127 x 64 pixels of 3 bytes make 24384. The check also stops an unreadable reference,
        // whose string is empty, from matching other unreadable files.
        ASSERT_EQ(first.size(), 127u * 64u * 3u) << group[0];
        for (size_t i = 1; i < group.size(); ++i)
            EXPECT_TRUE(Colors(group[i]) == first) << group[i] << " differs from " << group[0];
    }
}
