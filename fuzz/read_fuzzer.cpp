// Feeds arbitrary bytes to the .BMP reader as a file, then copies and saves what it accepted.
#include "dib/packed_dib.h"
#include "fuzz/promised_size.h"
#include "platform/afx/exceptions.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

int InputFile() {
    static const int fd = memfd_create("bmp", 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= sizeof(BITMAPFILEHEADER) &&
        PromisesHugePicture(data + sizeof(BITMAPFILEHEADER), size - sizeof(BITMAPFILEHEADER)))
        return 0;
    const int fd = InputFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    CPackedDib dib;
    CString errorText;
    try {
        if (!dib.Read(path.c_str(), errorText))
            return 0;
        CPackedDib copy;
        copy.CopyFrom(dib);
        CString saveError;
        copy.Save("/dev/null", saveError);
    } catch (CMemoryException* e) {
        e->Delete();
    }
    return 0;
}
