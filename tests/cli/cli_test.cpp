// Runs the built pixmora-cli and pixmora-mksamples as a user would.
#include "dib/packed_dib.h"

#include "support/bmp_builder.h"
#include "support/process_limits.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string kSource = PIXMORA_SOURCE_DIR;
constexpr const char* kTruncated = "Can not read complete bitmap.\nBitmap will appear truncated";

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments in the working folder `folder`, its output caught in files of
// a folder of its own.
Outcome RunProgram(const char* program, const std::vector<std::string>& args, const std::string& folder) {
    const ScratchFolder output;
    const std::string outPath = output.Path("stdout");
    const std::string errPath = output.Path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    Outcome run;
    pid_t pid = 0;
    const int error = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << program;
    if (error != 0)
        return run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    return run;
}

Outcome Cli(const std::vector<std::string>& args, const std::string& folder) {
    return RunProgram(PIXMORA_CLI, args, folder);
}

std::string InfoLines(const std::string& path, int bitCount, int colors, int width, int height) {
    return "File name: " + path + "\nBits per pixel: " + std::to_string(bitCount) +
           "\nColor table size: " + std::to_string(colors) + "\nWidth: " + std::to_string(width) +
           "\nHeight: " + std::to_string(height) + "\n";
}

struct Sample {
    const char* file;
    int bitCount, colors, width, height;
};

const Sample kSamples[] = {
    {"checker-1bpp.bmp", 1, 2, 61, 37},  {"bars-4bpp.bmp", 4, 16, 47, 33},
    {"ramp-8bpp.bmp", 8, 200, 75, 50},   {"gradient-16bpp.bmp", 16, 0, 45, 30},
    {"rings-24bpp.bmp", 24, 0, 101, 67}, {"plasma-32bpp.bmp", 32, 0, 33, 21},
};

} // namespace

TEST(CliInfo, PrintsFiveLinesForEverySample) {
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(s.file);
        // A relative path, with a detour, is printed absolute and plain.
        const Outcome run = Cli({"info", std::string("./samples/../samples/") + s.file}, kSource);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out,
                  InfoLines(kSource + "/samples/" + s.file, s.bitCount, s.colors, s.width, s.height));
        EXPECT_EQ(run.err, "");
    }
}

TEST(CliInfo, WarnsOnStderrAndFailsWithTheReaderText) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        BmpBuilder file;
        int exitCode;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"truncated",
         {.width = 5, .height = 4, .pixelBytes = 10},
         0,
         InfoLines(folder.Path("f.bmp"), 8, 256, 5, 4),
         std::string(kTruncated) + "\n"},
        {"not a bitmap", {.type = 0x5A4D}, 1, "", "File is not an .BMP bitmap\n"},
        {"compressed", {.compression = 1}, 1, "", "Can not read compressed .BMPs\n"},
        {"palette beyond the file",
         {.clrUsed = 100000000, .colorEntries = 4},
         1,
         "",
         "Can not read image palette\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("f.bmp", c.file.Bytes());
        const Outcome run = Cli({"info", "f.bmp"}, folder.Path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }

    const Outcome missing = Cli({"info", "missing.bmp"}, folder.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("missing.bmp"), std::string::npos) << missing.err;
}

// AddressSanitizer needs far more address space than the limit below leaves.
#ifndef PIXMORA_UNDER_ASAN
TEST(CliInfo, StorageThatCannotBeHadIsReportedAsOutOfMemory) {
    ScratchFolder folder;
    folder.Write("huge.bmp",
                 BmpBuilder{.width = 16384, .height = 16384, .bitCount = 32, .pixelBytes = 16}.Bytes());
    // 1 GiB of pixels in an address space of 300 MB.
    const Outcome run = RunProgram(
        "/bin/sh", {"-c", "ulimit -v 300000 && exec \"$0\" info huge.bmp", PIXMORA_CLI}, folder.Path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Out of memory\n");
}
#endif

TEST(CliResave, WritesWhatSaveWritesAndReadsBackTheSame) {
    ScratchFolder folder;
    std::vector<std::string> inputs;
    for (const Sample& s : kSamples)
        inputs.push_back(kSource + "/samples/" + s.file);
    // A file from another writer: no gap, stray header fields, a short table stated.
    inputs.push_back(folder.Write("foreign.bmp", BmpBuilder{.width = 7,
                                                            .height = 3,
                                                            .bitCount = 4,
                                                            .xPelsPerMeter = 2835,
                                                            .clrUsed = 5,
                                                            .clrImportant = 2,
                                                            .gap = 0}
                                                     .Bytes()));
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const Outcome run = Cli({"resave", input, "out.bmp"}, folder.Path());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");

        CPackedDib dib;
        CString errorText;
        ASSERT_TRUE(dib.Read(input.c_str(), errorText));
        ASSERT_TRUE(dib.Save(folder.Path("expected.bmp").c_str(), errorText));
        EXPECT_TRUE(ReadBytes(folder.Path("out.bmp")) == ReadBytes(folder.Path("expected.bmp")));

        CPackedDib back;
        ASSERT_TRUE(back.Read(folder.Path("out.bmp").c_str(), errorText));
        const size_t size = dib.m_pHeader->biSizeImage;
        EXPECT_EQ(std::memcmp(back.m_pHeader, dib.m_pHeader, 40), 0);
        EXPECT_EQ(std::memcmp(back.m_pColors, dib.m_pColors, 4 * static_cast<size_t>(dib.GetNumColors())), 0);
        EXPECT_EQ(std::memcmp(back.m_pBits, dib.m_pBits, size), 0);
    }
}

TEST(CliResave, FailuresExitOneWithTheText) {
    ScratchFolder folder;
    folder.Write("bad.bmp", BmpBuilder{.headerSize = 12}.Bytes());
    const Outcome badInput = Cli({"resave", "bad.bmp", "out.bmp"}, folder.Path());
    EXPECT_EQ(badInput.exitCode, 1);
    EXPECT_EQ(badInput.err, "Can not read CORE bitmaps\n");
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.bmp")));

    const std::string sample = kSource + "/samples/bars-4bpp.bmp";
    const Outcome badOutput = Cli({"resave", sample, "no-such-folder/out.bmp"}, folder.Path());
    EXPECT_EQ(badOutput.exitCode, 1);
    EXPECT_EQ(badOutput.out, "");
    EXPECT_NE(badOutput.err.find("no-such-folder/out.bmp"), std::string::npos) << badOutput.err;
}

// A pipe that no program reads is refused at once: the run neither waits for a reader nor
// replaces the pipe.
TEST(CliResave, APipeWithoutAReaderFailsAtOnce) {
    ScratchFolder folder;
    ASSERT_EQ(mkfifo(folder.Path("pipe").c_str(), 0600), 0);
    const std::string sample = kSource + "/samples/bars-4bpp.bmp";
    const std::vector<std::vector<std::string>> runs = {
        {"resave", sample, "pipe"},
        {"convert", "--to", "8", sample, "pipe"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> timed = {"20", PIXMORA_CLI};
        timed.insert(timed.end(), args.begin(), args.end());
        const Outcome run = RunProgram("/usr/bin/timeout", timed, folder.Path());
        EXPECT_EQ(run.exitCode, 1) << "124 when it waited";
        EXPECT_NE(run.err.find("Nothing reads from \"pipe\""), std::string::npos) << run.err;
        struct stat st = {};
        ASSERT_EQ(stat(folder.Path("pipe").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

TEST(Cli, UsageErrorsExitTwoAndHelpAndVersionExitZero) {
    ScratchFolder folder;
    const std::vector<std::vector<std::string>> misuses = {
        {},         {"view", "a.bmp"}, {"info"}, {"info", "a.bmp", "b.bmp"}, {"resave", "a.bmp"},
        {"--info"}, {"--help", "x"},
    };
    for (const auto& args : misuses) {
        const Outcome run = Cli(args, folder.Path());
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("usage: pixmora-cli ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    }

    const Outcome help = Cli({"--help"}, folder.Path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: pixmora-cli ", 0), 0u);
    EXPECT_NE(help.out.find("resave"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Outcome version = Cli({"--version"}, folder.Path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("pixmora-cli ", 0), 0u);
    EXPECT_EQ(version.err, "");
}

TEST(Samples, RegeneratingThemGivesTheCommittedFiles) {
    ScratchFolder folder;
    ASSERT_TRUE(std::filesystem::create_directory(folder.Path("samples")));
    const Outcome run = RunProgram(PIXMORA_MKSAMPLES, {"samples"}, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::vector<std::string> committed;
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/samples"))
        committed.push_back(entry.path().filename().string());
    std::sort(committed.begin(), committed.end());
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("samples")))
        made.push_back(entry.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, committed);
    for (const std::string& name : committed)
        EXPECT_TRUE(ReadBytes(folder.Path("samples/" + name)) == ReadBytes(kSource + "/samples/" + name))
            << name;
}
