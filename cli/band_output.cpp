#include "cli/band_output.h"

#include "platform/afx/ending_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// One band is written while the next is made, and a third evens out their pace.
constexpr int kBandBuffers = 3;

// An unnamed file to read and write in the folder for temporary files ($TMPDIR as the program's
// other temporary files take it, else /tmp), gone when it is closed; -1 with errno set.
int OpenUnnamedTemporary() {
    const char* variable = std::getenv("TMPDIR");
    const std::string folder = variable != nullptr && *variable != '\0' ? variable : "/tmp";
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    // A file system without unnamed files: a name of its own, removed at once.
    std::string name = folder + "/.pixmora-XXXXXX";
    const int named = mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        unlink(name.c_str());
    return named;
}

// False with errno set.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t count = write(fd, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            if (count == 0)
                errno = ENOSPC;
            return false;
        }
        data += count;
        size -= static_cast<size_t>(count);
    }
    return true;
}

} // namespace

BandOutput::BandOutput(const char* fileName, uint64_t length) : m_bands(kBandBuffers) {
    for (int i = 0; i < kBandBuffers; ++i)
        m_free.push_back(i);
    try {
        m_file = std::make_unique<CReplaceFile>(fileName, length);
    } catch (CFileException* e) {
        Fail(e);
        return;
    }
    if (m_file->IsInPlace() && (m_spool = OpenUnnamedTemporary()) < 0) {
        Fail(std::string("No temporary file for the new content: ") + std::strerror(errno));
        return;
    }
    // The signals that end the program are left to the thread that makes the bands, which holds
    // them while a file is overwritten in place; the writer blocks every signal it can.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        m_writer = std::thread(&BandOutput::Run, this);
    } catch (const std::exception&) {
        // No thread to be had (a limit on threads or on the address space, or no memory for its
        // state): the bands are written as they are sent.
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

BandOutput::~BandOutput() {
    Stop();
    m_file.reset();
    if (m_spool >= 0)
        close(m_spool);
}

void BandOutput::Fail(CFileException* e) {
    Fail(pixmora::TakeErrorText(e).GetString());
}

void BandOutput::Fail(const std::string& error) {
    const std::lock_guard lock(m_lock);
    if (m_error.empty())
        m_error = error;
    m_failed.store(true, std::memory_order_relaxed);
}

void BandOutput::WriteFile(const void* data, size_t size) {
    // CFile takes 32-bit counts.
    for (const auto* p = static_cast<const uint8_t*>(data); size > 0;) {
        const size_t chunk = std::min<size_t>(size, size_t{1} << 30);
        m_file->Write(p, static_cast<UINT>(chunk));
        p += chunk;
        size -= chunk;
    }
}

void BandOutput::Put(const uint8_t* data, size_t size) {
    if (Failed())
        return;
    if (m_spool >= 0) {
        if (!WriteAll(m_spool, data, size))
            Fail(std::string("The temporary file for the new content could not be written: ") +
                 std::strerror(errno));
        return;
    }
    try {
        WriteFile(data, size);
    } catch (CFileException* e) {
        Fail(e);
    }
}

// The writer: takes the pieces in turn until it is stopped and none is left. The old file is
// replaced or given up only by the thread that owns the output, after the writer stopped.
void BandOutput::Run() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
        if (m_queue.empty())
            return;
        Piece piece = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        try {
            Put(piece.band >= 0 ? m_bands[static_cast<size_t>(piece.band)].data() : piece.copy.data(),
                piece.size);
        } catch (...) {
            // No memory for the failure's own text: Commit names it.
            m_failed.store(true, std::memory_order_relaxed);
        }
        lock.lock();
        m_busy = false;
        if (piece.band >= 0)
            m_free.push_back(piece.band);
        m_changed.notify_all();
    }
}

void BandOutput::Stop() {
    if (!m_writer.joinable())
        return;
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_writer.join();
}

void BandOutput::Write(const void* data, size_t size) {
    if (Failed() || size == 0)
        return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!m_writer.joinable()) {
        Put(bytes, size);
        return;
    }
    {
        const std::lock_guard lock(m_lock);
        m_queue.push_back(Piece{.band = -1, .size = size, .copy = std::vector<uint8_t>(bytes, bytes + size)});
    }
    m_changed.notify_all();
}

uint8_t* BandOutput::Band(size_t size) {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !m_free.empty(); });
    m_current = m_free.back();
    m_free.pop_back();
    lock.unlock();
    std::vector<uint8_t>& band = m_bands[static_cast<size_t>(m_current)];
    if (band.size() < size)
        band.resize(size);
    return band.data();
}

void BandOutput::Send(size_t size) {
    if (!m_writer.joinable()) {
        Put(m_bands[static_cast<size_t>(m_current)].data(), size);
        m_free.push_back(std::exchange(m_current, -1));
        return;
    }
    {
        const std::lock_guard lock(m_lock);
        if (Failed())
            m_free.push_back(m_current);
        else
            m_queue.push_back(Piece{.band = m_current, .size = size, .copy = {}});
        m_current = -1;
    }
    m_changed.notify_all();
}

void BandOutput::Flush() {
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

bool BandOutput::Commit(std::string& error) {
    Stop();
    // A signal that came while the new content went into the temporary file ends the program
    // before the old file is touched, which it then keeps as it was.
    if (m_spool >= 0 && pixmora::EndingSignalNoted())
        Fail("Interrupted");
    if (!Failed()) {
        try {
            if (m_spool >= 0) {
                // Every band is free once the writer stopped: no fresh memory is needed here.
                std::vector<uint8_t>& chunk = m_bands.front();
                chunk.resize(std::max<size_t>(chunk.size(), kBandBytes));
                for (off_t at = 0;;) {
                    const ssize_t count = pread(m_spool, chunk.data(), chunk.size(), at);
                    if (count < 0 && errno == EINTR)
                        continue;
                    if (count < 0) {
                        // What was copied so far changed the old file; the rest is not to be had.
                        Fail(std::string("The temporary file for the new content could not be read: ") +
                             std::strerror(errno) + (at > 0 ? ". The old file may be damaged." : "."));
                        break;
                    }
                    if (count == 0)
                        break;
                    WriteFile(chunk.data(), static_cast<size_t>(count));
                    at += count;
                }
            }
            if (!Failed()) {
                m_file->Commit();
                return true;
            }
        } catch (CFileException* e) {
            Fail(e);
        }
    }
    m_file.reset();
    error = m_error.empty() ? "Out of memory" : m_error;
    return false;
}
