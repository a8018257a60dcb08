// Mapped views of files: why a file is not mapped, the one guarded view at a time (its guard taken
// by one thread of many that ask at once), and a view taken from a descriptor that its caller then
// closes.
#include "platform/win32/bus_error_guard.h"
#include "platform/win32/file_view.h"

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

using pixmora::FileView;

TEST(FileView, WhatCannotBeMappedSaysWhy) {
    ScratchFolder folder;
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {folder.Path("missing"), ENOENT},
        {folder.Write("empty", ""), EINVAL},
        {folder.Path(), EINVAL},
        {"/dev/zero", EINVAL}, // a device states no length
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileView view;
        errno = 0;
        EXPECT_FALSE(view.Map(c.name.c_str(), 100));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(view.Data(), nullptr);
    }
}

TEST(FileView, OneViewIsMappedAtATime) {
    ScratchFolder folder;
    const std::string path = folder.Write("file", std::string(10000, 'f'));
    FileView first;
    ASSERT_TRUE(first.Map(path.c_str(), 100000));
    FileView second;
    errno = 0;
    EXPECT_FALSE(second.Map(path.c_str(), 100000));
    EXPECT_EQ(errno, EBUSY);
    first.Unmap();
    EXPECT_TRUE(second.Map(path.c_str(), 100000));
}

// Armed at the same moment by many threads, the one guard goes to exactly one.
TEST(BusErrorGuard, OneOfManyThreadsArmingAtOnceWins) {
    static const char page[4096] = {};
    for (int round = 0; round < 200; ++round) {
        std::array<pixmora::BusErrorGuard, 8> guards;
        std::atomic<int> ready{0};
        std::atomic<int> armed{0};
        std::vector<std::thread> threads;
        for (pixmora::BusErrorGuard& guard : guards) {
            threads.emplace_back([&] {
                ready.fetch_add(1);
                while (ready.load() < static_cast<int>(guards.size())) {
                }
                armed.fetch_add(guard.Arm(page, sizeof page) ? 1 : 0);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        ASSERT_EQ(armed.load(), 1) << "round " << round;
    }
}

// The view keeps a descriptor of its own: it still sees the file cut short after the caller's
// descriptor is gone.
TEST(FileView, AViewFromADescriptorOutlivesIt) {
    ScratchFolder folder;
    const std::string path = folder.Write("file", std::string(100000, 'd'));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    FileView view;
    ASSERT_TRUE(view.Map(fd, 50000));
    close(fd);
    EXPECT_EQ(view.Size(), 50000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Data()), 3), "ddd");
    EXPECT_FALSE(view.Changed());
    ASSERT_EQ(truncate(path.c_str(), 20000), 0);
    EXPECT_TRUE(view.Changed());
    EXPECT_EQ(view.Data()[40000], 0) << "a lost page reads as zeros";

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    errno = 0;
    EXPECT_FALSE(FileView().Map(ends[0], 100));
    EXPECT_EQ(errno, EINVAL);
    close(ends[0]);
    close(ends[1]);
}
