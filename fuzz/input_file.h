// The fuzzer's input as a file that the readers open by name: one memory file per process, refilled
// for each input, so that no run touches the disk.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The path of a file holding exactly these bytes; empty when it cannot be made.
inline std::string WriteInputFile(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("bmp", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return std::string();
    return "/proc/self/fd/" + std::to_string(fd);
}
