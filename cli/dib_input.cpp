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
constexpr uint64_t kMaxStreamInput = kHeaders + 2 * uint64_t{pixmora::kMaxDibBytes} + UINT32_MAX;

// How far the viewer's reader goes into the bitmap at data, in the order it reads: the file header,
// the info header, then the colour table and the pixels, unless the headers already refuse it.
uint64_t ViewerExtent(const uint8_t* data, size_t size) {
    if (size < sizeof(BITMAPFILEHEADER))
        return sizeof(BITMAPFILEHEADER);
    BITMAPFILEHEADER fileHeader;
    std::memcpy(&fileHeader, data, sizeof fileHeader);
    if (fileHeader.bfType != pixmora::kDibFileType)
        return size;
    if (size < kHeaders)
        return kHeaders;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data + sizeof fileHeader, sizeof header);
    pixmora::DibLayout layout;
    const LONGLONG entries = pixmora::DibTableEntries(header);
    if (header.biSize != sizeof header || header.biCompression != BI_RGB ||
        !pixmora::CalcDibLayout(header.biWidth, header.biHeight, header.biBitCount, entries, sizeof header,
                                layout))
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

// The stream's bytes in a file of memory; the buffer they were read into is gone by the time the
// reader opens it. -1, reported, where they cannot be had.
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

} // namespace

SeekableInput::~SeekableInput() {
    if (m_memory >= 0)
        close(m_memory);
}

bool SeekableInput::Open(const char* fileName) {
    m_name = fileName;
    if (IsStream(fileName)) {
        m_memory = CopyStream(fileName);
        if (m_memory < 0)
            return false;
        m_path = "/proc/self/fd/" + std::to_string(m_memory);
    } else {
        m_path = m_name == "-" ? "/dev/stdin" : m_name;
    }
    return true;
}

std::string SeekableInput::Named(const char* text) const {
    std::string named = text;
    for (size_t at = named.find(m_path); m_path != m_name && at != std::string::npos;
         at = named.find(m_path, at + m_name.size()))
        named.replace(at, m_path.size(), m_name);
    return named;
}

bool ReadDibInput(CDib& dib, const SeekableInput& input) {
    CString errorText;
    const BOOL ok = dib.Read(input.Path().c_str(), errorText);
    if (!errorText.IsEmpty())
        Report(input.Name().c_str(), input.Named(errorText).c_str());
    return ok != FALSE;
}
