// Keeps a read-only file mapping from stopping the process when the file is cut short under it:
// touching a page that the file no longer has raises SIGBUS, and while the guard stands, zeros are
// mapped over that page and the rest of the mapping instead (a file that shrank has lost
// everything after it too), the read goes on, and the guard notes that it tripped. Only the kernel's
// faults on the guarded range are taken: a SIGBUS that another process sends, or a fault anywhere
// else, gets the action it had before. One mapping is guarded at a time, for the whole process.
#pragma once

#include <cstddef>

namespace pixmora {

class BusErrorGuard {
public:
    BusErrorGuard() = default;
    ~BusErrorGuard() { Disarm(); }
    BusErrorGuard(const BusErrorGuard&) = delete;
    BusErrorGuard& operator=(const BusErrorGuard&) = delete;

    // Stands guard over the page-aligned mapping of `length` bytes at `start`; false, doing
    // nothing, while another guard stands.
    bool Arm(const void* start, size_t length);
    // Whether a page of the mapping has read as zeros since Arm.
    bool Tripped() const;
    // Gives bus errors back the action they had before Arm; nothing when not armed.
    void Disarm();

private:
    bool m_armed = false;
};

} // namespace pixmora
