// pixmora-cli's input: a mapped file that another program cuts short, and pipes or devices that
// never end.
#include "cli/input_file.h"
#include "cli/normalize.h"

#include "support/bmp_builder.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Truncates the file at the path, as another program would.
void CutTo(const std::string& path, off_t length) {
    ASSERT_EQ(truncate(path.c_str(), length), 0);
}

} // namespace

TEST(InputFile, AFileCutShortAfterOpenIsNoticedInsteadOfABusError) {
    ScratchFolder folder;
    const std::string path = folder.Write("big", std::string(1 << 20, '\xAB'));
    const auto pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &before), 0);
    {
        InputFile input;
        std::string error;
        ASSERT_TRUE(input.Open(path.c_str(), 0, error)) << error;
        CutTo(path, 10000);
        ASSERT_EQ(input.Size(), size_t{1} << 20);
        size_t kept = 0, zeros = 0;
        for (size_t i = 0; i < input.Size(); ++i) {
            kept += input.Data()[i] == 0xAB;
            zeros += input.Data()[i] == 0;
        }
        EXPECT_EQ(kept, 10000u);
        EXPECT_EQ(zeros, input.Size() - 10000);
        EXPECT_GT(input.Size(), 10000 + pageSize);
        EXPECT_TRUE(input.Changed());
    }
    // Closed, the file leaves bus errors as they were.
    struct sigaction after = {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &after), 0);
    EXPECT_EQ(after.sa_sigaction, before.sa_sigaction);
}

// Only the input's own pages are stood in for: a fault in any other mapping still ends the process.
TEST(InputFileDeathTest, ABusErrorElsewhereIsNotSwallowed) {
    ScratchFolder folder;
    const std::string inputPath = folder.Write("input", std::string(65536, 'i'));
    const std::string otherPath = folder.Write("other", std::string(65536, 'o'));
    InputFile input;
    std::string error;
    ASSERT_TRUE(input.Open(inputPath.c_str(), 0, error)) << error;
    const int fd = open(otherPath.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* other = mmap(nullptr, 65536, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    ASSERT_NE(other, MAP_FAILED);
    CutTo(otherPath, 0);
    EXPECT_DEATH(
        {
            const volatile char* bytes = static_cast<const char*>(other);
            std::fprintf(stderr, "read %d\n", bytes[32768]);
        },
        "");
    munmap(other, 65536);
}

// Cut far back (its lost pages fault) or by less than its last page (the lost bytes read as zeros
// without any fault), an input that shrank while it was decoded writes nothing.
TEST(Normalize, AnInputCutShortWhileDecodedWritesNothing) {
    const std::string file = BmpBuilder{.width = 512, .height = 512, .bitCount = 24}.Bytes();
    for (const size_t cutTo : {size_t{4096}, file.size() - 1}) {
        SCOPED_TRACE(cutTo);
        ScratchFolder folder;
        const std::string in = folder.Write("in.bmp", file);
        const std::string out = folder.Write("out.bmp", "the old file");
        InputFile input;
        std::string error;
        ASSERT_TRUE(input.Open(in.c_str(), 0, error)) << error;
        CutTo(in, static_cast<off_t>(cutTo));

        testing::internal::CaptureStderr();
        const int status = NormalizeInput(input, "in.bmp", out.c_str());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err, "pixmora-cli: in.bmp: The file changed while it was read\n");
        EXPECT_EQ(ReadBytes(out), "the old file");
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
    }
}

// A file that can only be overwritten in place (another user's file that we may write) gets the
// new bytes only once the whole input has been read and found unchanged: a cut input leaves it as
// it was, a good one replaces its content.
TEST(Normalize, AFileWrittenInPlaceChangesOnlyOnceTheInputIsWhole) {
    if (geteuid() != 0)
        GTEST_SKIP() << "files of other users are made by the superuser";
    constexpr uid_t kOwner = 4242, kNobody = 65534;
    ScratchFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    const std::string file = BmpBuilder{.width = 700, .height = 700, .bitCount = 24}.Bytes();
    const std::string in = folder.Write("in.bmp", file);
    const std::string out = folder.Write("out.bmp", "the old file");
    ASSERT_EQ(chmod(in.c_str(), 0666), 0);
    ASSERT_EQ(chown(out.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(chmod(out.c_str(), 0666), 0);
    // As nobody, in a child: the status of normalizing in.bmp, cut to cutTo bytes once open.
    auto normalizeAsNobody = [&](size_t cutTo) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(20);
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                std::_Exit(99);
            InputFile input;
            std::string error;
            if (!input.Open(in.c_str(), 0, error))
                std::_Exit(98);
            if (cutTo < file.size() && truncate(in.c_str(), static_cast<off_t>(cutTo)) != 0)
                std::_Exit(97);
            std::_Exit(NormalizeInput(input, "in.bmp", out.c_str()));
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                                     : -1;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(normalizeAsNobody(file.size() - 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pixmora-cli: in.bmp: The file changed while it was read\n");
    EXPECT_TRUE(ReadBytes(out) == "the old file");

    folder.Write("in.bmp", file);
    EXPECT_EQ(normalizeAsNobody(file.size()), 0);
    const std::string expected = folder.Path("expected.bmp");
    InputFile input;
    std::string error;
    ASSERT_TRUE(input.Open(in.c_str(), 0, error)) << error;
    ASSERT_EQ(NormalizeInput(input, "in.bmp", expected.c_str()), 0);
    EXPECT_TRUE(ReadBytes(out) == ReadBytes(expected));
    struct stat st = {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOwner) << "written in place";
}

// A SIGBUS that another process sends is no fault of the mapping: it ends the process as it would
// have without the mapping's handler.
TEST(InputFileDeathTest, ASentBusErrorIsNotSwallowed) {
    ScratchFolder folder;
    const std::string path = folder.Write("input", std::string(65536, 'i'));
    InputFile input;
    std::string error;
    ASSERT_TRUE(input.Open(path.c_str(), 0, error)) << error;
    // The action before is the default's, or AddressSanitizer's report and exit.
    EXPECT_DEATH(
        {
            kill(getpid(), SIGBUS);
            std::fprintf(stderr, "went on after SIGBUS\n");
            std::exit(0);
        },
        "");
}

// The resident kilobytes of this process's mapping that starts at `start`, from /proc/self/smaps.
long MappingRssKb(const void* start) {
    std::ifstream smaps("/proc/self/smaps");
    const auto wanted = reinterpret_cast<uintptr_t>(start);
    bool inMapping = false;
    for (std::string line; std::getline(smaps, line);) {
        if (std::isxdigit(static_cast<unsigned char>(line[0])) != 0 && line.find('-') != std::string::npos) {
            inMapping = std::stoull(line.substr(0, line.find('-')), nullptr, 16) == wanted;
        } else if (inMapping && line.rfind("Rss:", 0) == 0) {
            return std::stol(line.substr(4));
        }
    }
    return -1;
}

// Pages given back leave the resident set, from either end and without giving back a page twice
// over or one still partly wanted, and the bytes still read the same if asked for again.
TEST(InputFile, PagesGivenBackLeaveTheResidentSet) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = 64 * page + 100; // 65 pages
    ScratchFolder folder;
    const std::string bytes(size, 'r');
    const std::string path = folder.Write("input", bytes);
    InputFile input;
    std::string error;
    ASSERT_TRUE(input.Open(path.c_str(), 0, error)) << error;
    auto touch = [&] {
        unsigned sum = 0;
        for (size_t i = 0; i < size; i += page)
            sum += static_cast<const volatile uint8_t*>(input.Data())[i];
        return sum;
    };
    touch();
    const long pageKb = static_cast<long>(page / 1024);
    EXPECT_EQ(MappingRssKb(input.Data()), 65 * pageKb);
    struct Step {
        uint64_t below, from;
        long resident; // pages
    };
    const Step steps[] = {
        {10 * page + 5, size - 3 * page - 5, 65 - 10 - 3}, // whole pages only
        {20 * page, UINT64_MAX, 65 - 20 - 3},
        {5 * page, size - 5 * page, 65 - 20 - 5}, // the lower bound is not taken back
    };
    for (const Step& step : steps) {
        input.Release(step.below, step.from);
        EXPECT_EQ(MappingRssKb(input.Data()), step.resident * pageKb) << step.below << ", " << step.from;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(input.Data()), size), bytes);
    EXPECT_FALSE(input.Changed());
}

TEST(InputFile, AStreamIsReadUpToTheLimitAndRefusedPastIt) {
    struct Case {
        size_t bytes;
        uint64_t limit;
        bool taken;
    };
    // Within one pipe buffer, so that the writer need not run beside the reader.
    const Case cases[] = {{0, 0, true}, {1000, 1000, true}, {1000, 999, false}, {40000, 65536, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, limit " << c.limit);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const std::string bytes(c.bytes, 'p');
        ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(ends[1]);
        InputFile input;
        std::string error;
        const bool taken = input.Open(("/dev/fd/" + std::to_string(ends[0])).c_str(), c.limit, error);
        close(ends[0]);
        EXPECT_EQ(taken, c.taken) << error;
        if (taken) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(input.Data()), input.Size()), bytes);
        } else {
            EXPECT_EQ(error, "The input goes on past " + std::to_string(c.limit) +
                                 " bytes, more than any bitmap that can be read");
        }
    }

    // A device that never ends.
    InputFile zeros;
    std::string error;
    EXPECT_FALSE(zeros.Open("/dev/zero", 1 << 20, error));
    EXPECT_EQ(error, "The input goes on past 1048576 bytes, more than any bitmap that can be read");
}

// What the caller wants is asked again each time it has been read; what lies beyond is left in the
// pipe for whoever reads next.
TEST(InputFile, AStreamIsReadOnlyAsFarAsWanted) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string bytes = "4abcdefgh";
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(ends[1]);
    std::vector<size_t> asked;
    InputFile input;
    std::string error;
    // The first byte, a digit, says how many bytes follow it.
    const bool taken = input.Open(("/dev/fd/" + std::to_string(ends[0])).c_str(), 1000, error,
                                  [&asked](const uint8_t* data, size_t size) -> uint64_t {
                                      asked.push_back(size);
                                      return size == 0 ? 1 : 1 + static_cast<uint64_t>(data[0] - '0');
                                  });
    char rest[64] = {};
    const ssize_t n = read(ends[0], rest, sizeof rest);
    close(ends[0]);
    ASSERT_TRUE(taken) << error;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(input.Data()), input.Size()), "4abcd");
    EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 5}));
    EXPECT_EQ(std::string(rest, n > 0 ? static_cast<size_t>(n) : 0), "efgh");
}
