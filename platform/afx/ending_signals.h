// The catchable signals that end a program by default (HUP, INT, QUIT, TERM, PIPE, ALRM, USR1, USR2,
// XCPU, XFSZ), taken over for as long as the program needs a say in how it ends: files and folders
// that must not be left behind are removed first, and a save that overwrites a file in place holds
// the signal until the file is whole again. The signal then ends the program as it would have (its
// default action, raised again). Signals the program handles or ignores itself are left alone;
// SIGKILL cannot be caught.
#pragma once

#include <signal.h>

#include <string>

namespace pixmora {

// Holds the ending signals back from the calling thread for a scope, so that a file and its record
// come and go together.
class BlockedEndingSignals {
public:
    BlockedEndingSignals();
    ~BlockedEndingSignals();
    BlockedEndingSignals(const BlockedEndingSignals&) = delete;
    BlockedEndingSignals& operator=(const BlockedEndingSignals&) = delete;

private:
    sigset_t m_old;
};

// Removes `name` (relative to the open folder `folder`, or AT_FDCWD) should an ending signal come;
// with bFolder, an empty folder. A record's slot, or -1 when every slot is taken (the name is then
// not removed). Files go before folders. The folder descriptor must stay open while recorded.
int RemoveOnEndingSignal(int folder, const std::string& name, bool bFolder = false);
// Forgets the record; -1 is ignored.
void ForgetRemoval(int slot);

// RemoveOnEndingSignal for the life of the object.
class EndingSignalRemoval {
public:
    EndingSignalRemoval(int folder, const std::string& name, bool bFolder = false)
        : m_slot(RemoveOnEndingSignal(folder, name, bFolder)) {}
    ~EndingSignalRemoval() { ForgetRemoval(m_slot); }
    EndingSignalRemoval(const EndingSignalRemoval&) = delete;
    EndingSignalRemoval& operator=(const EndingSignalRemoval&) = delete;

private:
    int m_slot;
};

// While any hold lasts, an ending signal is noted and nothing else; when the last hold ends, the
// first signal noted ends the program (ReleaseEndingSignals does not return then).
void HoldEndingSignals();
void ReleaseEndingSignals();
// Whether an ending signal was noted during a hold and will end the program when it is released.
bool EndingSignalNoted();

} // namespace pixmora
