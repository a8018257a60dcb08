/*
 * Keeps running totals of finished files and bytes and redraws them over one stderr line. FileDone
 * only counts; Draw works out the average rate since construction and the time left, and Clear
 * erases the line before other output. The drawn flag links the last two: it tells Clear whether
 * there is a line to erase and lets the next Draw skip the time limit.
 */
#include "cli/progress_line.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string Megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
    return text;
}

std::string Duration(double seconds) {
    // Rounded before it is split, so 59.6 seconds gives 1:00 and not 0:60; 3725 gives 1:02:05.
    const long long whole = std::llround(seconds);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

} // namespace

ProgressLine::ProgressLine(bool shown, size_t files, uint64_t bytes)
    : m_shown(shown), m_files(files), m_bytes(bytes) {
}

void ProgressLine::FileDone(uint64_t bytes) {
    ++m_filesDone;
    m_bytesDone += bytes;
}

void ProgressLine::Draw(bool force) {
    const Clock::time_point now = Clock::now();
    // After Clear the flag is false, so the line returns at once even within the 200 ms.
    if (!m_shown || (!force && m_drawn && now - m_lastDrawn < std::chrono::milliseconds(200)))
        return;
    m_lastDrawn = now;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const double rate = seconds > 0 ? static_cast<double>(m_bytesDone) / seconds : 0;
    std::string left = "--:--";
    // With 50 of 150 MB done in 10 s the rate is 5 MB/s, leaving 0:20. Before any bytes are done
    // the dashes stay, which avoids dividing by zero.
    if (rate > 0 && m_bytesDone > 0)
        left = Duration(static_cast<double>(m_bytes - m_bytesDone) / rate);
    // Short enough for a terminal of 80 columns, which a wrapped line would not be drawn over.
    std::fprintf(stderr, "\r\033[K%zu/%zu files, %s of %s MB, %s MB/s, %s left", m_filesDone, m_files,
                 Megabytes(m_bytesDone).c_str(), Megabytes(m_bytes).c_str(),
                 Megabytes(static_cast<uint64_t>(rate)).c_str(), left.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

void ProgressLine::Clear() {
    if (!m_drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}
