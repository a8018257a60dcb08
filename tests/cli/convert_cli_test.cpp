// pixmora-cli convert, run as a process on files made here.
#include "dib/convert.h"
#include "dib/packed_dib.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Runs the convert command as a user would and compares its exit status, stderr and output file
// with what is expected. MakeFile saves a picture in the test's scratch folder, Run starts the
// program through the shell, and ExpectedBytes makes the reference file by calling the conversion
// function directly in the test process. Each Run replaces m_stderr, so it has to be checked
// before the next one. The tests tell apart status 0 for success, 1 for a file that can't be read
// or converted, and 2 for wrong usage.
class ConvertCommand : public ::testing::Test {
protected:
    // Saves a picture of random pixels (alignment bytes and colour table too) as `name`.
    fs::path MakeFile(const std::string& name, int width, int height, int bitCount, int colorsUsed) {
        CPackedDib dib;
        dib.Create(width, height, bitCount, colorsUsed);
        // Seeded from the format and width only, so a failing case gets the same bytes on every
        // run: 24 bpp and 1001 pixels give seed 25001.
        std::mt19937 rng(static_cast<unsigned>(bitCount * 1000 + width));
        for (DWORD i = 0; i < dib.m_pHeader->biSizeImage; ++i)
            dib.m_pBits[i] = static_cast<BYTE>(rng());
        CRgbQuadArray colors;
        colors.SetSize(dib.GetNumColors());
        for (int i = 0; i < colors.GetSize(); ++i)
            colors[i] =
                RGBQUAD{static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), static_cast<BYTE>(rng()), 0};
        dib.SetColorTable(0, colors.GetSize(), colors);
        fs::path path = m_dir / name;
        CString errorText;
        // EXPECT and not ASSERT, which can't be used in a function that returns a value.
        EXPECT_TRUE(dib.Save(path.c_str(), errorText)) << errorText.GetString();
        return path;
    }

    // Runs pixmora-cli with the arguments; its exit status, with stderr in m_stderr.
    int Run(const std::string& arguments) {
        const fs::path err = m_dir / "stderr.txt";
        // The shell splits the arguments, so callers pass paths through Quoted.
        const std::string command =
            std::string("'") + PIXMORA_CLI + "' " + arguments + " 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        m_stderr = ReadBytes(err);
        // system() returns a wait status, not the exit code. Anything but a normal exit becomes
        // -1, which no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

    ScratchFolder m_folder;
    // Initialized from m_folder, so it must stay declared after it.
    fs::path m_dir = m_folder.Path();
    std::string m_stderr;
};

// What the viewer writes: the file read, converted into a new packed DIB, saved.
std::string ExpectedBytes(const fs::path& in, void (*convert)(CDib*, CDib*), const fs::path& out) {
    CPackedDib source;
    CString errorText;
    // The result is not checked: a truncated file reports an error here too, and what was read of
    // it is still converted.
    source.Read(in.c_str(), errorText);
    CPackedDib target;
    convert(&source, &target);
    target.Save(out.c_str(), errorText);
    return ReadBytes(out);
}

} // namespace

TEST_F(ConvertCommand, WritesTheConvertedPictureForEveryOfferedPair) {
    struct Case {
        int from, colorsUsed, to;
        void (*convert)(CDib*, CDib*);
    };
    const Case cases[] = {
        {1, 0, 4, ConvertTo4Bpp},    {1, 0, 8, ConvertTo8Bpp},    {4, 5, 8, ConvertTo8Bpp},
        {16, 0, 24, ConvertTo24Bpp}, {16, 3, 32, ConvertTo32Bpp}, {24, 0, 16, ConvertTo16Bpp},
        {24, 0, 32, ConvertTo32Bpp}, {32, 2, 16, ConvertTo16Bpp}, {32, 0, 24, ConvertTo24Bpp},
    };
    // A few rows, and enough rows of an odd width to take several bands.
    for (const auto& [width, height] : {std::pair{33, 3}, std::pair{1001, 1100}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << ", " << width << " x " << height);
            const fs::path in = MakeFile("in.bmp", width, height, c.from, c.colorsUsed);
            const fs::path out = m_dir / "out.bmp";
            // Must stop the test on failure, because out.bmp may still be there from the case
            // before and would be compared instead.
            ASSERT_EQ(Run("convert --to " + std::to_string(c.to) + " " + Quoted(in) + " " + Quoted(out)), 0)
                << m_stderr;
            EXPECT_EQ(m_stderr, "");
            // Compared inside EXPECT_TRUE so that a mismatch doesn't print megabytes of binary
            // data.
            EXPECT_TRUE(ReadBytes(out) == ExpectedBytes(in, c.convert, m_dir / "expected.bmp"));
        }
    }
}

TEST_F(ConvertCommand, RefusesWhatIsNotOfferedAndLeavesNoFile) {
    struct Case {
        int from, to;
        const char* message;
    };
    const Case cases[] = {
        {8, 16, "Can not convert from 8 bpp to 16 bpp\n"},
        {1, 1, "Can not convert from 1 bpp to 1 bpp\n"},
        {24, 24, "Can not convert from 24 bpp to 24 bpp\n"},
        {16, 8, "Can not convert from 16 bpp to 8 bpp\n"},
    };
    for (const Case& c : cases) {
        const fs::path in = MakeFile("in.bmp", 5, 2, c.from, 0);
        const fs::path out = m_dir / "out.bmp";
        EXPECT_EQ(Run("convert --to " + std::to_string(c.to) + " " + Quoted(in) + " " + Quoted(out)), 1);
        EXPECT_EQ(m_stderr, "pixmora-cli: " + in.string() + ": " + c.message);
        // No case here may create out.bmp, so a file left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(ConvertCommand, ConvertsWhatWasReadOfATruncatedFile) {
    // Cut in the last row, and within the second of several bands.
    for (const auto& [width, height, cut] : {std::tuple{31, 9, 200}, std::tuple{1001, 1100, 1900000}}) {
        SCOPED_TRACE(width);
        const fs::path whole = MakeFile("whole.bmp", width, height, 24, 0);
        const std::string bytes = ReadBytes(whole);
        // A 24 bpp row of 1001 pixels takes 3003 bytes, padded to 3004, so 1100 rows are 3304400
        // bytes. Cutting 1900000 leaves 1404400: 467 whole rows and 1532 bytes of the next.
        const fs::path in =
            m_folder.Write("cut.bmp", bytes.substr(0, bytes.size() - static_cast<size_t>(cut)));
        const fs::path out = m_dir / "out.bmp";
        // A truncated input is only warned about: the status is still 0 and the output is written.
        ASSERT_EQ(Run("convert --to 16 " + Quoted(in) + " " + Quoted(out)), 0);
        EXPECT_EQ(m_stderr, "pixmora-cli: " + in.string() + ": Can not read complete bitmap.\npixmora-cli: " +
                                in.string() + ": Bitmap will appear truncated\n");
        EXPECT_TRUE(ReadBytes(out) == ExpectedBytes(in, ConvertTo16Bpp, m_dir / "expected.bmp"));
    }
}

TEST_F(ConvertCommand, ReportsReadErrorsAndWrongUsage) {
    const fs::path out = m_dir / "out.bmp";
    EXPECT_EQ(Run("convert --to 8 " + Quoted(m_dir / "missing.bmp") + " " + Quoted(out)), 1);
    EXPECT_NE(m_stderr, "");
    EXPECT_FALSE(fs::exists(out));

    const fs::path in = MakeFile("in.bmp", 2, 2, 1, 0);
    // The input is a valid 1 bpp file, so only the arguments can be at fault. With "8x", a parser
    // that stopped at the x would take 8, an offered conversion, and succeed.
    for (const char* arguments :
         {"convert --to eight", "convert --to -4", "convert --to 8x", "convert --to 7", "convert -t 8"}) {
        EXPECT_EQ(Run(std::string(arguments) + " " + Quoted(in) + " " + Quoted(out)), 2) << arguments;
        EXPECT_FALSE(fs::exists(out));
    }
}
