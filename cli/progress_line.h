// The one line on a terminal's standard error that follows a batch: files done of all, bytes, the
// rate and the time left. Drawn over itself with a carriage return; nothing where it is not shown.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

class ProgressLine {
public:
    ProgressLine(bool shown, size_t files, uint64_t bytes);

    void FileDone(uint64_t bytes);
    // Draws the line anew, at most a few times a second unless forced.
    void Draw(bool force = false);
    // Takes the line away, so that a message stands on a line of its own; Draw brings it back.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    bool m_shown;
    bool m_drawn = false;
    size_t m_files;
    size_t m_filesDone = 0;
    uint64_t m_bytes;
    uint64_t m_bytesDone = 0;
    Clock::time_point m_start = Clock::now();
    Clock::time_point m_lastDrawn{};
};
