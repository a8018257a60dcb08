// The output of a command that writes its file in bands as the input is read: the length is known
// from the headers, and the file takes the old one's place only when Commit succeeds (until then the
// old file stays whole, and an abandoned output leaves nothing behind). A failure is kept rather than
// raised, so that the command can still read its input to the end and report the input's warning
// before the output's error, in the order of a command that read the whole picture first. A file
// that must be overwritten in place is written only at Commit, from a copy kept in an unnamed
// temporary file meanwhile (in $TMPDIR, else /tmp), so that an input found faulty half-way leaves
// it as it was.
//
// The writes go on in a thread of their own while the next band is made: writing into fresh pages
// of the page cache costs about as much as reading and converting the input, so the two overlap.
// The bands are made in a few buffers that go round between the two threads, so private memory stays
// at a few bands whatever the picture's size.
#pragma once

#include "platform/afx/replace_file.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The bands are made and written this many bytes at a time (a row at least): small enough to stay
// in the processor's caches between the two.
inline constexpr size_t kBandBytes = size_t{1} << 20;

class BandOutput {
public:
    BandOutput(const char* fileName, uint64_t length);
    // Abandons what was not committed.
    ~BandOutput();
    BandOutput(const BandOutput&) = delete;
    BandOutput& operator=(const BandOutput&) = delete;

    // Small pieces, the headers: copied, and written in turn with the bands.
    void Write(const void* data, size_t size);
    // Room for the next band, size bytes, once the writer is done with it: zeros when new, else as
    // the band last made in it left it (a caller that makes bands of one size and layout finds the
    // bytes it never writes as they were).
    uint8_t* Band(size_t size);
    // Writes the first size bytes of the room that Band gave last.
    void Send(size_t size);

    // Whether a write failed so far; the writes still under way may fail later.
    bool Failed() const { return m_failed.load(std::memory_order_relaxed); }
    // Waits until everything given is written (or the output failed): Failed() is then final.
    void Flush();
    // False with the text of the first failure.
    bool Commit(std::string& error);

private:
    struct Piece {
        int band; // the index of its buffer, -1 for a copy of its own
        size_t size;
        std::vector<uint8_t> copy;
    };

    void Run();
    void Put(const uint8_t* data, size_t size);
    void Stop();
    void Fail(CFileException* e);
    void Fail(const std::string& error);
    void WriteFile(const void* data, size_t size);

    std::unique_ptr<CReplaceFile> m_file; // the writer's until it stops
    int m_spool = -1;                     // the bytes of a file written in place, until Commit
    std::string m_error;                  // under m_lock while the writer runs
    std::atomic<bool> m_failed{false};

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Piece> m_queue;
    std::vector<std::vector<uint8_t>> m_bands;
    std::vector<int> m_free; // the buffers that Band may hand out
    int m_current = -1;      // the buffer that Band gave last
    bool m_busy = false;     // the writer is writing a piece taken off the queue
    bool m_stopping = false;
    std::thread m_writer;
};
