// Runs the built pixmora-cli and pixmora-mksamples as a user would.
#include "decoder/bmp_sizes.h"
#include "dib/packed_dib.h"

#include "support/bmp_builder.h"
#include "support/process_limits.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h> // environ

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The build passes this folder in. CliInfo compares what info prints with it letter by letter, so
// it must be absolute, with no "." or ".." parts and no slash at its end.
const std::string kSource = PIXMORA_SOURCE_DIR;
constexpr const char* kTruncated = "Can not read complete bitmap.\nBitmap will appear truncated";
// Expected as a second line after the reader's own text, and only from info for files that
// normalize can take. The tests compare stderr whole, so a hint too many fails as well as a
// missing one.
constexpr const char* kNormalizeHint =
    "pixmora-cli normalize writes this file in the form that the viewer opens";

// The lines on stderr about a file: each names the program and the file.
std::string Line(const std::string& file, const std::string& text) {
    // Each line of the text gets its own prefix, so kTruncated, which holds one newline, becomes
    // two full lines. An empty text still gives one line, with nothing after the prefix.
    std::string lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        // On the last line end is npos and the count is far larger than what is left, which substr
        // cuts down to the rest of the text. After a newline at the very end, start equals the
        // size, which substr allows.
        lines += "pixmora-cli: " + file + ": " + text.substr(start, end - start) + "\n";
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// The text with every "from" in it replaced by "to".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The shell's words that limit the address space to the kilobytes, before a command: none under
// AddressSanitizer, which reserves far more.
std::string AddressSpaceLimit(int kilobytes) {
#ifdef PIXMORA_UNDER_ASAN
    // Uses the parameter, so that this branch compiles without a warning about it.
    static_cast<void>(kilobytes);
    return {};
#else
    // The shell applies the limit to itself and every process it starts inherits it. With && the
    // command does not run at all where the limit could not be set.
    return "ulimit -v " + std::to_string(kilobytes) + " && ";
#endif
}

// The exit code stays -1 when the program could not be started, a value that no finished run
// gives, so no test mistakes it for a result.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments in the working folder `folder`, its output caught in files of
// a folder of its own.
Outcome RunProgram(const char* program, const std::vector<std::string>& args, const std::string& folder) {
    // Kept apart from the working folder, so that the two output files never mix with the files
    // that a test writes there or checks for.
    const ScratchFolder output;
    const std::string outPath = output.Path("stdout");
    const std::string errPath = output.Path("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Takes effect in the child alone, so the test process keeps its own working folder.
    // posix_spawn does not search PATH either, so the program has to be given by a full path.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The pointers lead into args and program, which must stay unchanged until the spawn. The list
    // starts with the program's own name and ends with a null pointer, as exec demands.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    Outcome run;
    pid_t pid = 0;
    // The error number is the return value; errno is not used. The child inherits the standard
    // input and the environment of the test.
    const int error = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << program;
    // Without a child there is nothing to wait for: waitpid with a pid of 0 would wait for any
    // child of the process group.
    if (error != 0)
        return run;
    int status = 0;
    // There is no time limit here, so tests whose command could hang run it under
    // /usr/bin/timeout. The output files are read only after the program has ended and are
    // complete by then.
    waitpid(pid, &status, 0);
    // A program ended by a signal gets 128 plus its number, as in a shell: SIGSEGV, 11, gives 139.
    // A crash thus never looks like the codes 0, 1 and 2 that the tests expect.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadBytes(outPath);
    run.err = ReadBytes(errPath);
    return run;
}

// No shell comes between, so the arguments reach the program exactly as they are written here.
Outcome Cli(const std::vector<std::string>& args, const std::string& folder) {
    return RunProgram(PIXMORA_CLI, args, folder);
}

// Runs the shell's command line in the folder, "$0" being pixmora-cli and "$1"... the arguments,
// under a timeout that a command waiting for more input would run into.
Outcome Shell(const std::string& command, const std::string& folder,
              const std::vector<std::string>& args = {}) {
    std::vector<std::string> words = {"-c", "/usr/bin/timeout 20 /bin/sh -c '" + command + "' \"$0\" \"$@\"",
                                      PIXMORA_CLI};
    words.insert(words.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", words, folder);
}

// The path is the absolute one that info prints, not the argument it was given. The colour count
// is the number of entries in the table, 0 where there is none.
std::string InfoLines(const std::string& path, int bitCount, int colors, int width, int height) {
    return "File name: " + path + "\nBits per pixel: " + std::to_string(bitCount) +
           "\nColor table size: " + std::to_string(colors) + "\nWidth: " + std::to_string(width) +
           "\nHeight: " + std::to_string(height) + "\n";
}

// What info must print for one committed sample. The values stand here by hand, so a sample that
// changes its size, depth or table needs its row changed too.
struct Sample {
    const char* file;
    int bitCount, colors, width, height;
};

// Below 32 bpp each width leaves padding at the end of a row: 61 pixels of 1 bit fill 61 of 64
// bits, and 101 pixels of 24 bits fill 303 of 304 bytes. The 8 bpp sample has a table of 200
// entries, short of the full 256.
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
         Line("f.bmp", kTruncated)},
        {"not a bitmap", {.type = 0x5A4D}, 1, "", Line("f.bmp", "File is not an .BMP bitmap")},
        // What normalize can take is pointed to it.
        {"compressed",
         {.compression = 1},
         1,
         "",
         Line("f.bmp", "Can not read compressed .BMPs") + Line("f.bmp", kNormalizeHint)},
        {"palette beyond the file",
         {.offBits = 54 + 400000000, .clrUsed = 100000000, .colorEntries = 4},
         1,
         "",
         Line("f.bmp", "Can not read image palette")},
        {"core header",
         {.headerSize = 108, .afterHeader = std::string(68, '\0')},
         1,
         "",
         Line("f.bmp", "Can not read CORE bitmaps") + Line("f.bmp", kNormalizeHint)},
        // Depths that the reader holds but the viewer cannot display keep their status.
        {"2 bpp",
         {.width = 5, .height = 4, .bitCount = 2},
         0,
         InfoLines(folder.Path("f.bmp"), 2, 4, 5, 4),
         Line("f.bmp", kNormalizeHint)},
        {"64 bpp",
         {.width = 5, .height = 4, .bitCount = 64},
         0,
         InfoLines(folder.Path("f.bmp"), 64, 0, 5, 4),
         Line("f.bmp", kNormalizeHint)},
        // Only where normalize's output would open.
        {"compressed, a scan line too long",
         {.width = 300000000, .height = 1, .compression = 1, .pixelData = std::string(1200000, '\0')},
         1,
         "",
         Line("f.bmp", "Can not read compressed .BMPs")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("f.bmp", c.file.Bytes());
        const Outcome run = Cli({"info", "f.bmp"}, folder.Path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }

    // The framework's text names the file itself: it is not named twice.
    const Outcome missing = Cli({"info", "missing.bmp"}, folder.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "pixmora-cli: The file \"missing.bmp\" was not found (No such file or directory).\n");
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
    EXPECT_EQ(run.err, Line("huge.bmp", "Out of memory"));

    // A colour table of 100 million entries in a sparse file, which the decoder holds in a vector.
    {
        const int fd = open(folder.Path("table.bmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string head =
            BmpBuilder{
                .offBits = 54 + 400000000, .width = 4, .height = 4, .clrUsed = 100000000, .colorEntries = 0}
                .Bytes()
                .substr(0, 54);
        EXPECT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        EXPECT_EQ(ftruncate(fd, 54 + 400000000 + 16), 0);
        close(fd);
    }
    const Outcome table = RunProgram(
        "/bin/sh", {"-c", "ulimit -v 700000 && exec \"$0\" normalize table.bmp out.bmp", PIXMORA_CLI},
        folder.Path());
    EXPECT_EQ(table.exitCode, 1);
    EXPECT_EQ(table.err, Line("table.bmp", "Out of memory"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.bmp")));
}
#endif

// A device that never ends is refused at once where its first bytes are no bitmap; one that goes on
// as the pixels of a large picture is read no further than the bitmap goes, and a buffer that
// cannot grow that far is memory run out, not an abort.
TEST(CliInput, ADeviceThatNeverEndsEndsTheCommand) {
    ScratchFolder folder;
    // 1 GiB of pixels, in an address space of 300 MB.
    folder.Write("huge.bmp",
                 BmpBuilder{.width = 16384, .height = 16384, .bitCount = 32, .pixelBytes = 0}.Bytes());
    // The commands stand inside single quotes in the script below, so they must not contain a
    // single quote themselves.
    struct Case {
        const char* command; // $0 is pixmora-cli
        std::string err;
    };
    const Case cases[] = {
        // The reader refuses at once, and the hint for normalize reads nothing more.
        {"\"$0\" info /dev/zero", Line("/dev/zero", "File is not an .BMP bitmap")},
        {"\"$0\" normalize /dev/zero out.bmp",
         Line("/dev/zero", "Not a bitmap: the file does not start with \"BM\"")},
    // AddressSanitizer needs far more address space than the limit below leaves.
#ifndef PIXMORA_UNDER_ASAN
        {"cat huge.bmp /dev/zero | \"$0\" normalize /dev/stdin out.bmp", Line("/dev/stdin", "Out of memory")},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string limit = AddressSpaceLimit(300000);
        // The outer shell sets the limit, which timeout, the inner shell and the whole pipeline
        // inherit. The single quotes keep the outer shell from replacing the inner $0; the path is
        // handed on as the inner shell's own $0 instead. A pipeline's exit code is that of its
        // last command, so how cat ends does not count.
        const Outcome run = RunProgram(
            "/bin/sh",
            {"-c", limit + "/usr/bin/timeout 20 /bin/sh -c '" + c.command + "' \"$0\"", PIXMORA_CLI},
            folder.Path());
        EXPECT_EQ(run.exitCode, 1) << "124 when it went on reading";
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(folder.Path("out.bmp")));
    }
}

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
    // Pictures of several bands of rows, whole and cut short within a band; pixels that begin
    // inside the colour table.
    const BmpBuilder large{.width = 1001, .height = 1100, .bitCount = 24};
    inputs.push_back(folder.Write("large.bmp", large.Bytes()));
    BmpBuilder cut = large;
    cut.cutTo = 54 + 2 + 3004 * 700 + 17;
    inputs.push_back(folder.Write("cut.bmp", cut.Bytes()));
    inputs.push_back(folder.Write("overlap.bmp", BmpBuilder{.offBits = 60, .width = 5, .height = 4}.Bytes()));
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const Outcome run = Cli({"resave", input, "out.bmp"}, folder.Path());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, input.ends_with("cut.bmp") ? Line(input, kTruncated) : "");

        CPackedDib dib;
        CString errorText;
        ASSERT_TRUE(dib.Read(input.c_str(), errorText));
        errorText.Empty();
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
    EXPECT_EQ(badInput.err, Line("bad.bmp", "Can not read CORE bitmaps"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.bmp")));

    const std::string sample = kSource + "/samples/bars-4bpp.bmp";
    const Outcome badOutput = Cli({"resave", sample, "no-such-folder/out.bmp"}, folder.Path());
    EXPECT_EQ(badOutput.exitCode, 1);
    EXPECT_EQ(badOutput.out, "");
    EXPECT_EQ(badOutput.err.rfind("pixmora-cli: The path \"no-such-folder/out.bmp\" ", 0), 0u)
        << badOutput.err;

    // The input's warning comes first, as when the whole picture was read before the output was
    // opened.
    folder.Write("cut.bmp", BmpBuilder{.width = 64, .height = 64, .bitCount = 24, .cutTo = 5000}.Bytes());
    const std::vector<std::vector<std::string>> runs = {
        {"resave", "cut.bmp", "no-such-folder/out.bmp"},
        {"convert", "--to", "16", "cut.bmp", "no-such-folder/out.bmp"},
    };
    for (const auto& args : runs) {
        const Outcome both = Cli(args, folder.Path());
        EXPECT_EQ(both.exitCode, 1);
        EXPECT_EQ(both.err,
                  Line("cut.bmp", kTruncated) +
                      "pixmora-cli: The path \"no-such-folder/out.bmp\" is not valid (No such file or "
                      "directory).\n");
    }
}

// A header that promises 2 GB of pixels in a file that holds none: every command refuses it and
// writes nothing, where it would once have written a file of zeros that large. One pixel byte is a
// picture cut short, and keeps the warning.
TEST(Cli, ABitmapWhoseFileHoldsNoPixelsIsRefusedByEveryCommand) {
    ScratchFolder folder;
    const std::string noPixels = Line("in.bmp", "The file holds no pixels: it ends where they should begin");
    struct Case {
        const char* name;
        BmpBuilder file;
        std::string normalizeErr; // the decoder's own refusal, where it has one
    };
    const Case cases[] = {
        {"plain", {.width = 16384, .height = 32767, .bitCount = 32, .pixelBytes = 0}, noPixels},
        {"pixels said to start past the end",
         {.offBits = 100000, .width = 64, .height = 64, .pixelBytes = 0},
         Line("in.bmp",
              "The pixel data would start at offset 100000, past the end of the file (1080 bytes)")},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"info", "in.bmp"},
        {"resave", "in.bmp", "out.bmp"},
        {"convert", "--to", "24", "in.bmp", "out.bmp"},
        {"normalize", "in.bmp", "out.bmp"},
    };
    // The command on in.bmp, or on in.bmp piped to it as IN -; its messages then name -.
    auto runOn = [&](const std::vector<std::string>& args, bool piped) {
        if (!piped)
            return Cli(args, folder.Path());
        std::string line = "cat in.bmp | \"$0\"";
        for (const std::string& arg : args)
            line += " " + (arg == "in.bmp" ? std::string("-") : arg);
        Outcome outcome = Shell(line, folder.Path());
        outcome.err = Replaced(outcome.err, "pixmora-cli: -: ", "pixmora-cli: in.bmp: ");
        return outcome;
    };
    for (const Case& c : cases) {
        folder.Write("in.bmp", c.file.Bytes());
        for (const auto& args : commands) {
            for (const bool piped : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ": " << args[0] << (piped ? " from a pipe" : ""));
                const Outcome outcome = runOn(args, piped);
                EXPECT_EQ(outcome.exitCode, 1);
                EXPECT_EQ(outcome.out, "");
                EXPECT_EQ(outcome.err, args[0] == "normalize" ? c.normalizeErr : noPixels);
                EXPECT_FALSE(std::filesystem::exists(folder.Path("out.bmp")));
            }
        }
    }
    // The decoder's variants too: a 64-byte header, run-length pixels.
    const Case decoded[] = {
        {"64-byte header",
         {.headerSize = 64,
          .width = 16384,
          .height = 32767,
          .bitCount = 32,
          .pixelBytes = 0,
          .afterHeader = std::string(24, '\0')},
         noPixels},
        // Below the floor of the run-length bound, which refuses larger promises first.
        {"RLE8", {.width = 1024, .height = 1024, .compression = 1, .pixelData = ""}, noPixels},
    };
    for (const Case& c : decoded) {
        SCOPED_TRACE(c.name);
        folder.Write("in.bmp", c.file.Bytes());
        const Outcome run = Cli({"normalize", "in.bmp", "out.bmp"}, folder.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, noPixels);
        EXPECT_FALSE(std::filesystem::exists(folder.Path("out.bmp")));
    }

    folder.Write("in.bmp", BmpBuilder{.width = 64, .height = 64, .bitCount = 32, .pixelBytes = 1}.Bytes());
    for (const auto& args : commands) {
        for (const bool piped : {false, true}) {
            SCOPED_TRACE(testing::Message() << args[0] << (piped ? " from a pipe" : ""));
            const Outcome outcome = runOn(args, piped);
            EXPECT_EQ(outcome.exitCode, 0);
            EXPECT_EQ(outcome.err,
                      args[0] == "normalize"
                          ? Line("in.bmp",
                                 "The file ends before the last rows of pixels: the picture is incomplete")
                          : Line("in.bmp", kTruncated));
            EXPECT_EQ(std::filesystem::exists(folder.Path("out.bmp")), args[0] != "info");
            std::filesystem::remove(folder.Path("out.bmp"));
        }
    }
}

// Resave and convert hold a band of rows, never the picture: a 64 MiB picture goes through in an
// address space of 40 MB.
TEST(Cli, ResaveAndConvertHoldNoPictureWhole) {
    ScratchFolder folder;
    {
        const int fd = open(folder.Path("in.bmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string head =
            BmpBuilder{.width = 4096, .height = 4096, .bitCount = 32, .pixelBytes = 0}.Bytes();
        EXPECT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
        EXPECT_EQ(ftruncate(fd, static_cast<off_t>(head.size()) + 4096 * 4096 * 4), 0);
        close(fd);
    }
    const std::vector<std::pair<std::string, off_t>> runs = {
        {"resave in.bmp out.bmp", 56 + 4096 * 4096 * 4},
        {"convert --to 24 in.bmp out.bmp", 56 + 4096 * 4096 * 3},
    };
    for (const auto& [command, size] : runs) {
        SCOPED_TRACE(command);
        const Outcome run =
            RunProgram("/bin/sh", {"-c", AddressSpaceLimit(40000) + "exec \"$0\" " + command, PIXMORA_CLI},
                       folder.Path());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(std::filesystem::file_size(folder.Path("out.bmp")), static_cast<uintmax_t>(size));
    }
}

// Where no thread can be made for the writes (here each thread's stack, as large as the stack
// limit, finds no room in the address space), the bands are written as they are made: the same
// files come out.
TEST(Cli, WithoutAThreadForTheWritesTheSameFilesComeOut) {
#ifdef PIXMORA_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more than the limit";
#endif
    ScratchFolder folder;
    folder.Write("in.bmp", BmpBuilder{.width = 1000, .height = 1000, .bitCount = 24}.Bytes());
    for (const std::string command : {"resave", "convert --to 16", "normalize"}) {
        SCOPED_TRACE(command);
        const Outcome threaded = RunProgram(
            "/bin/sh", {"-c", "exec \"$0\" " + command + " in.bmp threaded.bmp", PIXMORA_CLI}, folder.Path());
        ASSERT_EQ(threaded.exitCode, 0) << threaded.err;
        const Outcome run = RunProgram("/bin/sh",
                                       {"-c",
                                        "ulimit -s 1000000 && " + AddressSpaceLimit(200000) + "exec \"$0\" " +
                                            command + " in.bmp out.bmp",
                                        PIXMORA_CLI},
                                       folder.Path());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(ReadBytes(folder.Path("out.bmp")) == ReadBytes(folder.Path("threaded.bmp")));
        // Standard output is copied to its position by a thread of its own: without one, a message.
        const Outcome piped = RunProgram("/bin/sh",
                                         {"-c",
                                          "ulimit -s 1000000 && " + AddressSpaceLimit(200000) +
                                              "exec \"$0\" " + command + " in.bmp - > piped.bmp",
                                          PIXMORA_CLI},
                                         folder.Path());
        EXPECT_EQ(piped.exitCode, 1);
        EXPECT_EQ(piped.err, "pixmora-cli: standard output: Resource temporarily unavailable\n");
    }
}

// A pipe that no program reads is refused at once: the run neither waits for a reader nor
// replaces the pipe.
TEST(CliResave, APipeWithoutAReaderFailsAtOnce) {
    ScratchFolder folder;
    // Opening a FIFO for writing normally blocks until someone opens it for reading. A command
    // that did so would hang, which the timeout below turns into exit code 124.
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
        // Writing to another file and renaming it over the name would leave a regular file here.
        struct stat st = {};
        ASSERT_EQ(stat(folder.Path("pipe").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

// The process's limit on file sizes (ulimit -f) is a failure with its own reason, not a signal
// that ends the program half-way, whether the output is replaced or (with a second name) written
// in place; the old output stays as it was.
TEST(CliResave, AnOutputPastTheFileSizeLimitFailsAndKeepsTheOldFile) {
    ScratchFolder folder;
    folder.Write("big.bmp", BmpBuilder{.width = 200, .height = 200, .bitCount = 24}.Bytes());
    for (const char* command : {"resave", "normalize"}) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(testing::Message() << command << (linked ? ", in place" : ", replaced"));
            const std::string old = folder.Write("out.bmp", "the old output");
            std::filesystem::remove(folder.Path("second.bmp"));
            if (linked) {
                ASSERT_EQ(link(old.c_str(), folder.Path("second.bmp").c_str()), 0);
            }
            // 64 blocks of 512 bytes, for a picture of 120 KB.
            const Outcome run =
                RunProgram("/bin/sh",
                           {"-c", std::string("ulimit -f 64 && exec \"$0\" ") + command + " big.bmp out.bmp",
                            PIXMORA_CLI},
                           folder.Path());
            EXPECT_EQ(run.exitCode, 1) << "153 when SIGXFSZ ended it";
            EXPECT_NE(run.err.find("the file would exceed the size limit"), std::string::npos) << run.err;
            EXPECT_EQ(run.err.find("The disk is full"), std::string::npos) << run.err;
            EXPECT_EQ(ReadBytes(old), "the old output");
        }
    }
}

// A file with a second name is overwritten in place, from a copy of its new bytes kept meanwhile in
// an unnamed file of the folder that TMPDIR names: the file gets what a fresh one would, nothing is
// left in that folder, and a folder that is not there fails the command before the old file changes.
TEST(CliResave, AFileWrittenInPlaceKeepsItsNewBytesInTheTemporaryFolder) {
    ScratchFolder folder;
    folder.Write("in.bmp", BmpBuilder{.width = 300, .height = 300, .bitCount = 24}.Bytes());
    std::filesystem::create_directory(folder.Path("tmp"));
    for (const std::string command : {"resave", "normalize", "convert --to 32"}) {
        const Outcome fresh = RunProgram(
            "/bin/sh", {"-c", "exec \"$0\" " + command + " in.bmp fresh.bmp", PIXMORA_CLI}, folder.Path());
        ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
        for (const char* temporary : {"tmp", "missing"}) {
            SCOPED_TRACE(command + ", TMPDIR " + temporary);
            const std::string old = folder.Write("out.bmp", "the old output");
            std::filesystem::remove(folder.Path("second.bmp"));
            ASSERT_EQ(link(old.c_str(), folder.Path("second.bmp").c_str()), 0);
            const Outcome run = RunProgram(
                "/bin/sh",
                {"-c",
                 "TMPDIR=\"$PWD/" + std::string(temporary) + "\" exec \"$0\" " + command + " in.bmp out.bmp",
                 PIXMORA_CLI},
                folder.Path());
            if (std::strcmp(temporary, "tmp") == 0) {
                EXPECT_EQ(run.exitCode, 0);
                EXPECT_EQ(run.err, "");
                EXPECT_TRUE(ReadBytes(old) == ReadBytes(folder.Path("fresh.bmp")));
                EXPECT_TRUE(std::filesystem::equivalent(old, folder.Path("second.bmp")))
                    << "written in place";
                EXPECT_TRUE(std::filesystem::is_empty(folder.Path("tmp")));
            } else {
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_EQ(run.err, Line("out.bmp",
                                        "No temporary file for the new content: No such file or directory"));
                EXPECT_EQ(ReadBytes(old), "the old output");
            }
        }
    }
}

TEST(Cli, EachUsageErrorSaysWhatWasWrongAndExitsTwo) {
    ScratchFolder folder;
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{}, "missing command"},
        {{"view", "a.bmp"}, "unknown command 'view'"},
        {{"info"}, "missing FILE"},
        {{"info", "a.bmp", "b.bmp"}, "extra operand 'b.bmp'"},
        {{"resave", "a.bmp"}, "missing OUT"},
        {{"normalize"}, "missing IN"},
        {{"--info"}, "unknown option '--info'"},
        {{"info", "--bogus", "a.bmp"}, "unknown option '--bogus'"},
        {{"convert", "a.bmp", "b.bmp"}, "missing --to N"},
        {{"convert", "--to", "7", "a.bmp", "b.bmp"}, "--to takes 1, 4, 8, 16, 24 or 32"},
        {{"convert", "a.bmp", "b.bmp", "--to"}, "--to takes 1, 4, 8, 16, 24 or 32"},
        {{"resave", "--to=8", "a.bmp", "b.bmp"}, "--to is for convert only"},
        {{"info", "--into", "out", "a.bmp"}, "--into is for normalize and convert only"},
        {{"normalize", "--into", "out"}, "missing IN"},
        {{"normalize", "--into=out", "-"}, "--into takes files by name, not - (standard input)"},
        {{"normalize", "-j", "0", "--into", "out", "a.bmp"},
         "-j takes a number of files to write at once, 1 or more"},
        {{"normalize", "-jx", "--into", "out", "a.bmp"},
         "-j takes a number of files to write at once, 1 or more"},
        // After "--" every word is a file.
        {{"info", "--", "a.bmp", "--help"}, "extra operand '--help'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome run = Cli(c.args, folder.Path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), std::string("pixmora-cli: ") + c.error);
        EXPECT_EQ(run.err.find("\nusage: pixmora-cli "), run.err.find('\n')) << run.err;
    }
    EXPECT_TRUE(folder.Names().empty()) << "nothing written";
}

TEST(Cli, HelpAnywhereAndVersionExitZero) {
    ScratchFolder folder;
    const std::vector<std::vector<std::string>> helps = {
        {"--help"}, {"-h"}, {"info", "--help"}, {"convert", "--to", "99", "-h"}, {"--bogus", "--help"},
    };
    for (const auto& args : helps) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome help = Cli(args, folder.Path());
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind("usage: pixmora-cli ", 0), 0u);
        EXPECT_NE(help.out.find("normalize IN OUT"), std::string::npos);
        EXPECT_NE(help.out.find("--into DIR"), std::string::npos);
        EXPECT_EQ(help.err, "");
    }

    const Outcome version = Cli({"--version"}, folder.Path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("pixmora-cli ", 0), 0u);
    EXPECT_EQ(version.err, "");

    // A file whose name looks like an option is reached after "--".
    const std::string sample = ReadBytes(kSource + "/samples/bars-4bpp.bmp");
    folder.Write("--help", sample);
    const Outcome file = Cli({"info", "--", "--help"}, folder.Path());
    EXPECT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.out, InfoLines(folder.Path("--help"), 4, 16, 47, 33));
}

TEST(Samples, RegeneratingThemGivesTheCommittedFiles) {
    ScratchFolder folder;
    ASSERT_TRUE(std::filesystem::create_directory(folder.Path("samples")));
    const Outcome run = RunProgram(PIXMORA_MKSAMPLES, {"samples"}, folder.Path());
    // Ends the test at once on failure, since comparing the folders would only bury the cause.
    ASSERT_EQ(run.exitCode, 0) << run.err;

    std::vector<std::string> committed;
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/samples"))
        committed.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so both lists are sorted before they are compared.
    std::sort(committed.begin(), committed.end());
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("samples")))
        made.push_back(entry.path().filename().string());
    std::sort(made.begin(), made.end());
    // Comparing the whole lists catches a sample that is no longer made as well as a new one that
    // was not committed. The loop after it goes over the committed names only.
    EXPECT_EQ(made, committed);
    for (const std::string& name : committed)
        EXPECT_TRUE(ReadBytes(folder.Path("samples/" + name)) == ReadBytes(kSource + "/samples/" + name))
            << name;
}

namespace {

// Copies the bytes because the fields of a bitmap file lie at offsets such as 2 and 10, which are
// not aligned for a 32-bit read. They are taken in the machine's own byte order, which has to be
// little-endian as in the file. The caller makes sure that offset + 4 bytes are there.
uint32_t Field32(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

} // namespace

TEST(CliNormalize, WritesThePlainFormThatTheViewerReadsAsItIs) {
    ScratchFolder folder;
    struct Case {
        const char* name;
        BmpBuilder file;
        int bitCount;
        uint32_t colors;
    };
    const Case cases[] = {
        {"plain 8 bpp with a short table",
         {.width = 7, .height = 3, .xPelsPerMeter = 3780, .clrUsed = 9},
         8,
         9},
        {"RLE8",
         {.width = 5,
          .height = 2,
          .compression = 1,
          .pixelData = std::string("\x05\x02\x00\x00\x03\x01\x00\x01", 8)},
         8,
         256},
        {"108-byte header, 24 bpp",
         {.headerSize = 108, .width = 9, .bitCount = 24, .afterHeader = std::string(68, '\0')},
         24,
         0},
        {"5-6-5 masks",
         {.width = 3,
          .bitCount = 16,
          .compression = 3,
          .afterHeader = std::string("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0", 12)},
         24,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("in.bmp", c.file.Bytes());
        const Outcome run = Cli({"normalize", "in.bmp", "out.bmp"}, folder.Path());
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        const std::string out = ReadBytes(folder.Path("out.bmp"));
        ASSERT_GE(out.size(), 54u);
        const uint32_t stride = static_cast<uint32_t>(bmpdecode::RowStride(c.file.width, c.bitCount));
        EXPECT_EQ(Field32(out, 2), out.size());
        EXPECT_EQ(Field32(out, 10), 54 + 4 * c.colors);
        EXPECT_EQ(Field32(out, 14), 40u);
        EXPECT_EQ(out[28], c.bitCount);
        EXPECT_EQ(Field32(out, 30), 0u);
        EXPECT_EQ(Field32(out, 34), stride * static_cast<uint32_t>(c.file.height));
        EXPECT_EQ(Field32(out, 38), static_cast<uint32_t>(c.file.xPelsPerMeter));
        EXPECT_EQ(Field32(out, 46), c.colors);
        EXPECT_EQ(out.size(), 54 + 4 * c.colors + stride * static_cast<uint32_t>(c.file.height));

        CPackedDib dib;
        CString errorText;
        ASSERT_TRUE(dib.Read(folder.Path("out.bmp").c_str(), errorText));
        EXPECT_TRUE(errorText.IsEmpty()) << errorText.GetString();
    }

    // A plain file in: the same table and pixels out.
    CPackedDib source, normalized;
    CString errorText;
    folder.Write("in.bmp", cases[0].file.Bytes());
    ASSERT_EQ(Cli({"normalize", "in.bmp", "out.bmp"}, folder.Path()).exitCode, 0);
    ASSERT_TRUE(source.Read(folder.Path("in.bmp").c_str(), errorText));
    ASSERT_TRUE(normalized.Read(folder.Path("out.bmp").c_str(), errorText));
    EXPECT_EQ(std::memcmp(source.m_pColors, normalized.m_pColors, 4 * 9), 0);
    EXPECT_EQ(std::memcmp(source.m_pBits, normalized.m_pBits, source.m_pHeader->biSizeImage), 0);
}

// A pipe is read only as far as the bitmap's headers promise: a bitmap followed by more bytes, even
// endless ones, normalizes as the file alone would, a short stream gets the warning a short file
// gets, and what the decoder refuses is refused at once, with its text.
TEST(CliNormalize, AStreamIsReadAsFarAsItsHeadersPromise) {
    ScratchFolder folder;
    const std::string rle("\x05\x02\x00\x00\x03\x01\x00\x01", 8);
    struct Case {
        const char* name;
        BmpBuilder file;
        const char* tail; // what the stream has after the file
    };
    const Case cases[] = {
        {"24 bpp", {.width = 5, .height = 3, .bitCount = 24}, "/dev/zero"},
        {"8 bpp top-down", {.width = 5, .height = -3, .pixelBytes = 3 * 8}, "/dev/zero"},
        {"pixels away from the table", {.width = 5, .height = 3, .gap = 100000}, "/dev/zero"},
        {"5-6-5 masks",
         {.width = 3,
          .bitCount = 16,
          .compression = 3,
          .afterHeader = std::string("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0", 12)},
         "/dev/zero"},
        {"RLE8 of a stated file size",
         {.width = 5, .height = 2, .compression = 1, .pixelData = rle},
         "/dev/zero"},
        {"RLE8 of a stated pixel size",
         {.fileSize = 0, .width = 5, .height = 2, .compression = 1, .sizeImage = 8, .pixelData = rle},
         "/dev/zero"},
        // Nothing says where the pixels end: the stream is read to its end.
        {"RLE8 of no stated size",
         {.fileSize = 0, .width = 5, .height = 2, .compression = 1, .pixelData = rle},
         "in.bmp"},
        {"cut short", {.width = 64, .height = 64, .bitCount = 24, .cutTo = 5000}, "/dev/null"},
        {"not a bitmap", {.type = 0x4141}, "/dev/zero"},
        {"too large", {.width = 65536, .height = 65536, .bitCount = 32, .pixelBytes = 16}, "/dev/zero"},
        {"run-length bomb",
         {.width = 46000, .height = 46000, .compression = 1, .pixelData = std::string("\x00\x01", 2)},
         "/dev/zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("in.bmp", c.file.Bytes());
        std::filesystem::remove(folder.Path("file.bmp"));
        std::filesystem::remove(folder.Path("out.bmp"));
        const Outcome file = Cli({"normalize", "in.bmp", "file.bmp"}, folder.Path());
        // Without it, a stream read to the 2 GB bound would cost as much memory.
        const std::string limit = AddressSpaceLimit(1000000);
        const Outcome stream = RunProgram(
            "/bin/sh",
            {"-c", limit + "cat in.bmp \"$1\" | /usr/bin/timeout 20 \"$0\" normalize /dev/stdin out.bmp",
             PIXMORA_CLI, c.tail},
            folder.Path());
        EXPECT_EQ(stream.exitCode, file.exitCode);
        EXPECT_EQ(stream.err, Replaced(file.err, "in.bmp", "/dev/stdin"));
        EXPECT_EQ(std::filesystem::exists(folder.Path("out.bmp")), file.exitCode == 0);
        if (file.exitCode == 0) {
            EXPECT_EQ(ReadBytes(folder.Path("out.bmp")), ReadBytes(folder.Path("file.bmp")));
        }
    }
}

TEST(CliNormalize, FailuresNameTheFileAndLeaveNoOutput) {
    ScratchFolder folder;
    folder.Write("jpeg.bmp", BmpBuilder{.bitCount = 24, .compression = 4}.Bytes());
    const Outcome refused = Cli({"normalize", "jpeg.bmp", "out.bmp"}, folder.Path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              Line("jpeg.bmp", "The bitmap holds an embedded JPEG picture (BI_JPEG), which is not decoded"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("out.bmp")));

    const Outcome missing = Cli({"normalize", "missing.bmp", "out.bmp"}, folder.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, Line("missing.bmp", "No such file or directory"));

    // A FIFO that nobody writes to is read as empty, not waited on.
    ASSERT_EQ(mkfifo(folder.Path("fifo").c_str(), 0600), 0);
    const Outcome fifo = Cli({"normalize", "fifo", "out.bmp"}, folder.Path());
    EXPECT_EQ(fifo.exitCode, 1);
    EXPECT_EQ(fifo.err.rfind("pixmora-cli: fifo: The file is too short", 0), 0u) << fifo.err;

    folder.Write(
        "cut.bmp",
        BmpBuilder{.width = 4, .height = 4, .compression = 1, .pixelData = std::string("\x04\x07", 2)}
            .Bytes());
    const Outcome warned = Cli({"normalize", "cut.bmp", "out.bmp"}, folder.Path());
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_EQ(warned.err,
              Line("cut.bmp", "The compressed pixels end before the picture does: the rest is left blank"));

    // What the viewer would refuse for its size is not written, and says what the viewer says.
    struct TooLarge {
        const char* file;
        BmpBuilder bmp;
        const char* message;
    };
    const TooLarge tooLarge[] = {
        {"wide.bmp",
         {.width = 70000000, .height = 1, .bitCount = 32, .pixelBytes = 0},
         "Can not read a bitmap 70000000 pixels wide at 32 bits per pixel: a scan line would exceed 256 MB"},
        {"wide-rle.bmp",
         {.width = 300000000, .height = 1, .compression = 1, .pixelData = std::string(1200000, '\0')},
         "Can not read a bitmap 300000000 pixels wide at 8 bits per pixel: a scan line would exceed 256 MB"},
    };
    for (const TooLarge& c : tooLarge) {
        SCOPED_TRACE(c.file);
        folder.Write(c.file, c.bmp.Bytes());
        const Outcome run = Cli({"normalize", c.file, "wide-out.bmp"}, folder.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, Line(c.file, c.message));
        EXPECT_FALSE(std::filesystem::exists(folder.Path("wide-out.bmp")));
    }

    const Outcome unwritable = Cli({"normalize", "cut.bmp", "no-such-folder/out.bmp"}, folder.Path());
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("\npixmora-cli: The path \"no-such-folder/out.bmp\" "), std::string::npos)
        << unwritable.err;
}

// "-" is standard input as IN and standard output as OUT for every command; a pipe is read only as
// far as the headers promise (the endless zeros after the file are never waited for), and gives
// the messages and the bytes that the file gives.
TEST(CliStandardStreams, EveryCommandReadsAPipeAndWritesStandardOutputAsTheFile) {
    ScratchFolder folder;
    struct File {
        const char* name;
        BmpBuilder bytes;
        const char* tail; // what the stream has after the file
    };
    const File files[] = {
        {"24 bpp", {.width = 5, .height = 3, .bitCount = 24}, "/dev/zero"},
        {"cut short", {.width = 64, .height = 64, .bitCount = 24, .cutTo = 5000}, "/dev/null"},
        {"not a bitmap", {.type = 0x4141}, "/dev/zero"},
        {"compressed", {.compression = 1}, "/dev/zero"},
    };
    struct Command {
        std::string onFile;   // IN in.bmp, OUT file.bmp
        std::string onStream; // the same with IN - and OUT -
    };
    const Command commands[] = {
        {"\"$0\" info in.bmp", "\"$0\" info -"},
        {"\"$0\" resave in.bmp file.bmp", "\"$0\" resave - - > out.bmp"},
        {"\"$0\" convert --to 32 in.bmp file.bmp", "\"$0\" convert - --to 32 - > out.bmp"},
        {"\"$0\" normalize in.bmp file.bmp", "\"$0\" normalize - - > out.bmp"},
    };
    for (const File& f : files) {
        folder.Write("in.bmp", f.bytes.Bytes());
        for (const Command& c : commands) {
            SCOPED_TRACE(std::string(f.name) + ": " + c.onStream);
            std::filesystem::remove(folder.Path("file.bmp"));
            std::filesystem::remove(folder.Path("out.bmp"));
            const Outcome file = Shell(c.onFile, folder.Path());
            const Outcome stream = Shell("cat in.bmp \"$1\" | " + c.onStream, folder.Path(), {f.tail});
            EXPECT_EQ(stream.exitCode, file.exitCode);
            EXPECT_EQ(stream.out, Replaced(file.out, folder.Path("in.bmp"), "-"));
            // Only a file is looked at for whether normalize would take it.
            const std::string fileErr = Replaced(file.err, Line("in.bmp", kNormalizeHint), "");
            EXPECT_EQ(stream.err, Replaced(fileErr, "in.bmp", "-"));
            if (file.exitCode == 0 && c.onFile.find("file.bmp") != std::string::npos) {
                EXPECT_EQ(ReadBytes(folder.Path("out.bmp")), ReadBytes(folder.Path("file.bmp")));
            }
        }
    }

    // A file named "-" is ./-.
    folder.Write("-", ReadBytes(kSource + "/samples/bars-4bpp.bmp"));
    const Outcome dash = Cli({"info", "./-"}, folder.Path());
    EXPECT_EQ(dash.exitCode, 0) << dash.err;
    EXPECT_EQ(dash.out, InfoLines(folder.Path("-"), 4, 16, 47, 33));
}

// Standard output is written where it stands: after what is there already, never replacing it.
// A write of it that fails is a failure, with a message, whatever the command wrote.
TEST(CliStandardStreams, StandardOutputIsWrittenAsItIsAndItsFailuresAreReported) {
    ScratchFolder folder;
    const std::string sample = kSource + "/samples/rings-24bpp.bmp";
    ASSERT_EQ(Cli({"resave", sample, "alone.bmp"}, folder.Path()).exitCode, 0);
    folder.Write("log", "before\n");
    const Outcome appended = Shell("\"$0\" resave \"$1\" - >> log", folder.Path(), {sample});
    EXPECT_EQ(appended.exitCode, 0) << appended.err;
    EXPECT_EQ(ReadBytes(folder.Path("log")), "before\n" + ReadBytes(folder.Path("alone.bmp")));

    // 2 MB of pixels, more than a pipe holds: the writer is still writing when the reader goes.
    folder.Write("large.bmp", BmpBuilder{.width = 1024, .height = 512, .bitCount = 32}.Bytes());
    const std::string full = "pixmora-cli: standard output: No space left on device\n";
    const std::string broken = "pixmora-cli: standard output: Broken pipe\n";
    struct Case {
        std::string command;
        std::string err;
    };
    const Case cases[] = {
        {"\"$0\" info \"$1\" > /dev/full", full},
        {"\"$0\" --help > /dev/full", full},
        {"\"$0\" resave \"$1\" - > /dev/full", full},
        {"\"$0\" normalize \"$1\" - > /dev/full", full},
        // A reader that goes away at once; the exit status is the writer's.
        {"{ \"$0\" convert --to 24 large.bmp -; echo $? > status; } | true; exit $(cat status)", broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome run = Shell(c.command, folder.Path(), {sample});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

namespace {

// The files of a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of a text, sorted: workers end in any order.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace

// Every input is written as DIR/NAME as the command alone writes it; each failure is one line with
// its file, and the other files are still written.
TEST(CliBatch, WritesEachInputIntoTheFolderAndReportsEachFailure) {
    ScratchFolder folder;
    ASSERT_TRUE(std::filesystem::create_directories(folder.Path("a")));
    ASSERT_TRUE(std::filesystem::create_directories(folder.Path("out")));
    folder.Write("a/one.bmp", BmpBuilder{.width = 5,
                                         .height = 2,
                                         .compression = 1,
                                         .pixelData = std::string("\x05\x02\x00\x00\x03\x01\x00\x01", 8)}
                                  .Bytes());
    folder.Write("two.bmp", BmpBuilder{.width = 9, .height = 7, .bitCount = 24}.Bytes());
    folder.Write("bad.bmp", BmpBuilder{.type = 0x4141}.Bytes());
    const std::vector<std::string> inputs = {"a/one.bmp", "bad.bmp", "two.bmp", "missing.bmp"};
    const std::string missingFile =
        "pixmora-cli: The file \"missing.bmp\" was not found (No such file or directory).";
    struct Case {
        std::vector<std::string> command; // up to the inputs
        std::vector<std::string> alone;   // the same for one IN and OUT
        std::vector<std::string> written;
        std::vector<std::string> errLines;
    };
    const Case cases[] = {
        {{"normalize", "--into", "out", "-j", "3"},
         {"normalize"},
         {"one.bmp", "two.bmp"},
         {"pixmora-cli: bad.bmp: Not a bitmap: the file does not start with \"BM\"",
          "pixmora-cli: missing.bmp: No such file or directory"}},
        {{"convert", "--to", "32", "--into=out"},
         {"convert", "--to", "32"},
         {"two.bmp"},
         {"pixmora-cli: a/one.bmp: Can not read compressed .BMPs",
          "pixmora-cli: bad.bmp: File is not an .BMP bitmap", missingFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0]);
        std::filesystem::remove_all(folder.Path("out"));
        std::filesystem::create_directory(folder.Path("out"));
        std::vector<std::string> args = c.command;
        args.insert(args.end(), inputs.begin(), inputs.end());
        const Outcome run = Cli(args, folder.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        std::vector<std::string> expected = c.errLines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SortedLines(run.err), expected);
        EXPECT_EQ(Names(folder.Path("out")), c.written);
        for (const std::string& name : c.written) {
            std::vector<std::string> alone = c.alone;
            alone.insert(alone.end(), {name == "one.bmp" ? "a/one.bmp" : name, "alone.bmp"});
            ASSERT_EQ(Cli(alone, folder.Path()).exitCode, 0);
            EXPECT_EQ(ReadBytes(folder.Path("out/" + name)), ReadBytes(folder.Path("alone.bmp"))) << name;
        }
    }
}

// Names that would write two inputs onto one file, or over an input, refuse the whole run before
// anything is written.
TEST(CliBatch, RefusesClashingNamesBeforeWritingAnything) {
    ScratchFolder folder;
    const std::string sample = ReadBytes(kSource + "/samples/bars-4bpp.bmp");
    ASSERT_TRUE(std::filesystem::create_directories(folder.Path("a")));
    ASSERT_TRUE(std::filesystem::create_directories(folder.Path("b")));
    ASSERT_TRUE(std::filesystem::create_directories(folder.Path("out")));
    folder.Write("a/x.bmp", sample);
    folder.Write("b/x.bmp", sample);
    folder.Write("y.bmp", sample);
    folder.Write("z.bmp", sample);
    // out/y.bmp is y.bmp under another name.
    ASSERT_EQ(link(folder.Path("y.bmp").c_str(), folder.Path("out/y.bmp").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"z.bmp", "a/x.bmp", "b/x.bmp"},
         "pixmora-cli: b/x.bmp: Would be written as \"out/x.bmp\", as \"a/x.bmp\" is: no two inputs are "
         "written to one name\n"},
        {{"z.bmp", "y.bmp"},
         "pixmora-cli: y.bmp: Would be written as \"out/y.bmp\", which is an input: no input is written "
         "over\n"},
        {{"z.bmp", "a/"}, "pixmora-cli: a/: Names no file whose name could be written into the folder\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = {"normalize", "--into", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = Cli(args, folder.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Names(folder.Path("out")), std::vector<std::string>{"y.bmp"});
        EXPECT_EQ(ReadBytes(folder.Path("y.bmp")), sample);
    }

    // Two names of the folder that are links to one file.
    ASSERT_TRUE(std::filesystem::create_directories(folder.Path("links")));
    folder.Write("target.bmp", sample);
    std::filesystem::create_symlink("../target.bmp", folder.Path("links/x.bmp"));
    std::filesystem::create_symlink("../target.bmp", folder.Path("links/z.bmp"));
    const Outcome linked = Cli({"normalize", "--into", "links", "z.bmp", "a/x.bmp"}, folder.Path());
    EXPECT_EQ(linked.exitCode, 1);
    EXPECT_EQ(linked.err,
              "pixmora-cli: a/x.bmp: Would be written as \"links/x.bmp\", the file that \"z.bmp\" is "
              "written to: no two inputs are written to one file\n");
    EXPECT_EQ(ReadBytes(folder.Path("target.bmp")), sample);

    const Outcome noFolder = Cli({"normalize", "--into", "nowhere", "z.bmp"}, folder.Path());
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_EQ(noFolder.err, "pixmora-cli: nowhere: No such file or directory\n");
}

// The progress line goes to a terminal only, and --quiet keeps it away from one too.
TEST(CliBatch, ShowsProgressOnATerminalOnly) {
    ScratchFolder folder;
    ASSERT_TRUE(std::filesystem::create_directories(folder.Path("out")));
    folder.Write("p.bmp", ReadBytes(kSource + "/samples/bars-4bpp.bmp"));
    folder.Write("q.bmp", ReadBytes(kSource + "/samples/rings-24bpp.bmp"));

    // What the command writes to a terminal that is its standard error.
    auto onTerminal = [&](std::vector<std::string> args) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(grantpt(master), 0);
        EXPECT_EQ(unlockpt(master), 0);
        const std::string terminal = ptsname(master);
        args.insert(args.begin(), PIXMORA_CLI);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
        posix_spawn_file_actions_addopen(&actions, 2, terminal.c_str(), O_RDWR | O_NOCTTY, 0);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, PIXMORA_CLI, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::string shown;
        char buffer[4096];
        for (ssize_t count; (count = read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<size_t>(count));
        close(master);
        return shown;
    };
    const std::string shown = onTerminal({"normalize", "--into", "out", "p.bmp", "q.bmp"});
    EXPECT_NE(shown.find("\r\033[K2/2 files, 0.0 of 0.0 MB, "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" left"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("\r\033[K")) << "the line is taken away at the end";
    EXPECT_EQ(onTerminal({"normalize", "--quiet", "--into", "out", "p.bmp", "q.bmp"}), "");

    const Outcome notTerminal = Cli({"normalize", "--into", "out", "p.bmp", "q.bmp"}, folder.Path());
    EXPECT_EQ(notTerminal.exitCode, 0);
    EXPECT_EQ(notTerminal.err, "");
}
