#include "platform/win32/bus_error_guard.h"

#include <atomic>
#include <csignal>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace pixmora {

namespace {

// Whether a guard stands: taken by compare-and-swap, so that of two mappings armed at once only
// one wins, and given back last, once the handler and the range are gone.
std::atomic<bool> g_held{false};
// The range the handler stands guard over, page-aligned at both ends. The handler reads these,
// so they are lock-free atomics.
std::atomic<uintptr_t> g_start{0};
std::atomic<uintptr_t> g_end{0};
std::atomic<uintptr_t> g_pageSize{0};
std::atomic<bool> g_tripped{false};
struct sigaction g_previousAction = {};

// A fault of the kernel's (si_code above 0) on the range is ours. Anything else gets the action it
// had before: a fault by faulting again on return, a signal another process sent (whose si_addr
// means nothing) by being sent again, to be delivered once the handler returns.
void OnBusError(int, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
    const uintptr_t start = g_start.load();
    const uintptr_t end = g_end.load();
    const bool fault = info->si_code > 0;
    if (fault && start != 0 && address >= start && address < end) {
        const uintptr_t page = address & ~(g_pageSize.load() - 1);
        if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            g_tripped.store(true);
            return;
        }
    }
    sigaction(SIGBUS, &g_previousAction, nullptr);
    if (!fault)
        raise(SIGBUS);
}

} // namespace

bool BusErrorGuard::Arm(const void* start, size_t length) {
    Disarm();
    bool idle = false;
    if (!g_held.compare_exchange_strong(idle, true))
        return false;
    m_armed = true;
    const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<uintptr_t>(start);
    g_pageSize.store(pageSize);
    g_tripped.store(false);
    g_end.store(first + (length + pageSize - 1) / pageSize * pageSize);
    g_start.store(first);
    struct sigaction action = {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previousAction);
    return true;
}

bool BusErrorGuard::Tripped() const {
    return m_armed && g_tripped.load();
}

void BusErrorGuard::Disarm() {
    if (!m_armed)
        return;
    sigaction(SIGBUS, &g_previousAction, nullptr);
    g_start.store(0);
    g_end.store(0);
    m_armed = false;
    g_held.store(false);
}

} // namespace pixmora
