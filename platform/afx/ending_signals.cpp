#include "platform/afx/ending_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>

namespace pixmora {

namespace {

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

struct Removal {
    std::atomic<bool> active{false};
    bool used = false; // under g_lock
    int folder = AT_FDCWD;
    int flags = 0;
    char name[PATH_MAX] = {};
};

std::array<Removal, 8> g_removals;
// Holds in force, and the first signal that came meanwhile (0: none). The handler notes its signal
// before it looks at the holds, and the last release looks at the signal after it ends its hold:
// of the two, at least one sees the other, so no signal is lost between them.
std::atomic<int> g_holds{0};
std::atomic<int> g_noted{0};

std::mutex g_lock;
int g_users = 0; // records and holds; the handler is installed while there are any
std::array<bool, std::size(kEndingSignals)> g_installed{};

// Async-signal-safe: system calls and atomics only.
void RemoveAndEnd(int signal) {
    for (const int pass : {0, AT_REMOVEDIR})
        for (Removal& removal : g_removals)
            if (removal.active.load() && removal.flags == pass)
                unlinkat(removal.folder, removal.name, pass);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
    // Inside the handler, or in a thread that blocks it, the signal waits: let it through.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

extern "C" void OnEndingSignal(int signal) {
    int none = 0;
    g_noted.compare_exchange_strong(none, signal);
    if (g_holds.load() > 0)
        return;
    RemoveAndEnd(signal);
}

void AddUser() {
    const std::lock_guard lock(g_lock);
    if (g_users++ != 0)
        return;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current = {};
        sigaction(kEndingSignals[i], nullptr, &current);
        g_installed[i] = current.sa_handler == SIG_DFL && (current.sa_flags & SA_SIGINFO) == 0;
        if (!g_installed[i])
            continue;
        struct sigaction action = {};
        action.sa_handler = OnEndingSignal;
        // The program's other threads go on with what the signal interrupted.
        action.sa_flags = SA_RESTART;
        sigfillset(&action.sa_mask);
        sigaction(kEndingSignals[i], &action, nullptr);
    }
}

void DropUser() {
    const std::lock_guard lock(g_lock);
    if (--g_users != 0)
        return;
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
        struct sigaction current = {};
        sigaction(kEndingSignals[i], nullptr, &current);
        // A handler that the program set meanwhile stays.
        if (g_installed[i] && current.sa_handler == OnEndingSignal) {
            struct sigaction action = {};
            action.sa_handler = SIG_DFL;
            sigaction(kEndingSignals[i], &action, nullptr);
        }
        g_installed[i] = false;
    }
}

} // namespace

BlockedEndingSignals::BlockedEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals)
        sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &m_old);
}

BlockedEndingSignals::~BlockedEndingSignals() {
    pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}

int RemoveOnEndingSignal(int folder, const std::string& name, bool bFolder) {
    if (name.empty() || name.size() >= PATH_MAX)
        return -1;
    int slot = -1;
    {
        const std::lock_guard lock(g_lock);
        const auto free =
            std::find_if(g_removals.begin(), g_removals.end(), [](const Removal& r) { return !r.used; });
        if (free == g_removals.end())
            return -1;
        free->used = true;
        free->folder = folder;
        free->flags = bFolder ? AT_REMOVEDIR : 0;
        std::memcpy(free->name, name.c_str(), name.size() + 1);
        free->active.store(true);
        slot = static_cast<int>(free - g_removals.begin());
    }
    AddUser();
    return slot;
}

void ForgetRemoval(int slot) {
    if (slot < 0 || slot >= static_cast<int>(g_removals.size()))
        return;
    {
        const std::lock_guard lock(g_lock);
        Removal& removal = g_removals[static_cast<size_t>(slot)];
        removal.active.store(false);
        removal.used = false;
    }
    DropUser();
}

void HoldEndingSignals() {
    AddUser();
    g_holds.fetch_add(1);
}

bool EndingSignalNoted() {
    return g_noted.load() != 0;
}

void ReleaseEndingSignals() {
    if (g_holds.fetch_sub(1) == 1) {
        const int noted = g_noted.load();
        if (noted != 0)
            RemoveAndEnd(noted);
    }
    DropUser();
}

} // namespace pixmora
