#include "cli/dib_input.h"

#include "cli/input_file.h"
#include "cli/report.h"
#include "dib/dib.h"
#include "platform/win32/dib_layout.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint64_t kHeaders = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

// The most of a stream that is ever read: the headers, a colour table and pixels of at most 2 GB
// (as storage allows) and the largest offset of the pixels that a file header can state.
constexpr uint64_t kMaxStreamInput = kHeaders + 2 * uint64_t{kMaxDibBytes} + UINT32_MAX;

// How far the viewer's reader goes into the bitmap at data, in the order it reads: the file header,
// the info header, then the colour table and the pixels, unless the headers already refuse it.
uint64_t ViewerExtent(const uint8_t* data, size_t size) {
    if (size < sizeof(BITMAPFILEHEADER))
        return sizeof(BITMAPFILEHEADER);
    BITMAPFILEHEADER fileHeader;
    std::memcpy(&fileHeader, data, sizeof fileHeader);
    if (fileHeader.bfType != kDibFileType)
        return size;
    if (size < kHeaders)
        return kHeaders;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data + sizeof fileHeader, sizeof header);
    DibLayout layout;
    const LONGLONG entries = DibTableEntries(header);
    if (header.biSize != sizeof header || header.biCompression != BI_RGB ||
        !CalcDibLayout(header.biWidth, header.biHeight, header.biBitCount, entries, sizeof header, layout))
        return size;
    const uint64_t end =
        std::max<uint64_t>(kHeaders + 4 * static_cast<uint64_t>(entries),
                           uint64_t{fileHeader.bfOffBits} + static_cast<uint64_t>(layout.imageSize));
    return std::max<uint64_t>(end, size);
}

// Whether the input must be read as a stream: standard input that is no regular file, a pipe, a
// character device or a socket. Anything else (a missing file included) goes to the reader as it is.
bool IsStream(const char* fileName) {
    struct stat status = {};
    if (std::strcmp(fileName, "-") == 0)
        return fstat(0, &status) != 0 || !S_ISREG(status.st_mode);
    return stat(fileName, &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode));
}

// Reports what the reader said, a file's own name in place of the one it was read through.
bool Reported(BOOL ok, const CString& errorText, const std::string& readAs, const char* name) {
    std::string text = errorText.GetString();
    for (size_t at = text.find(readAs); readAs != name && at != std::string::npos;
         at = text.find(readAs, at + std::strlen(name)))
        text.replace(at, readAs.size(), name);
    if (!text.empty())
        Report(name, text.c_str());
    return ok != FALSE;
}

// The stream's bytes in a file of memory, which the reader opens by its path as any other; the
// buffer they were read into is gone by then. -1, reported, where they cannot be had.
int CopyStream(const char* fileName) {
    std::string error;
    InputFile input;
    if (!input.Open(fileName, kMaxStreamInput, error, ViewerExtent)) {
        Report(fileName, error.c_str());
        return -1;
    }
    const int memory = memfd_create("pixmora-cli", MFD_CLOEXEC);
    bool written = memory >= 0;
    for (size_t done = 0; written && done < input.Size();) {
        const ssize_t count = write(memory, input.Data() + done, input.Size() - done);
        if (count >= 0)
            done += static_cast<size_t>(count);
        else
            written = errno == EINTR;
    }
    if (written)
        return memory;
    Report(fileName, std::strerror(errno));
    if (memory >= 0)
        close(memory);
    return -1;
}

bool ReadStream(CDib& dib, const char* fileName) {
    const int memory = CopyStream(fileName);
    if (memory < 0)
        return false;
    const std::string path = "/proc/self/fd/" + std::to_string(memory);
    CString errorText;
    const BOOL ok = dib.Read(path.c_str(), errorText);
    close(memory);
    return Reported(ok, errorText, path, fileName);
}

} // namespace

bool ReadDibInput(CDib& dib, const char* fileName) {
    if (IsStream(fileName))
        return ReadStream(dib, fileName);
    const std::string path = std::strcmp(fileName, "-") == 0 ? "/dev/stdin" : fileName;
    CString errorText;
    const BOOL ok = dib.Read(path.c_str(), errorText);
    return Reported(ok, errorText, path, fileName);
}
