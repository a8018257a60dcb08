// A read-only view of a regular file's bytes, mapped rather than copied, as the system's file
// mappings give one: its pages are read from the file's cache as they are touched, so a large file
// costs neither a copy nor fresh memory. A page that the file loses while it is mapped (another
// program cuts it short) reads as zeros instead of stopping the process (bus_error_guard.h), and
// the view says so. One view at a time is guarded; a second one refuses to map.
#pragma once

#include "platform/win32/bus_error_guard.h"
#include "platform/win32/types.h"

#include <cstddef>

namespace pixmora {

class FileView {
public:
    FileView() = default;
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // At most maxBytes of the file from its start. FALSE, with errno saying why, for a file that
    // cannot be opened, that is no regular file or is empty (EINVAL), or while another view is
    // mapped (EBUSY).
    BOOL Map(LPCTSTR lpszFileName, size_t maxBytes);
    // The same for a file open for reading; the descriptor stays the caller's.
    BOOL Map(int fd, size_t maxBytes);
    const BYTE* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Whether the file got shorter than the view since it was mapped: what was made of its bytes
    // since is not the file's.
    BOOL Changed() const;
    void Unmap();

private:
    const BYTE* m_data = nullptr;
    size_t m_size = 0;
    int m_fd = -1; // of the mapped file, whose length Changed asks again
    BusErrorGuard m_guard;
};

} // namespace pixmora
