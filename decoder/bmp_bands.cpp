/*
 * Moves a window of rows, m_first up to m_end, over the picture. Reach hands on the bands that end
 * at or before a row about to be used, Finish those that remain, both through HandOn. Without a
 * flush the window is the whole picture in the caller's block, and both do nothing.
 */
#include "decoder/bmp_plan.h"

#include <algorithm>

namespace bmpdecode {

Bands::Bands(const Plan& plan, uint8_t* rows)
    : m_height(plan.height), m_stride(plan.outStride), m_bandRows(plan.height), m_rows(rows),
      m_end(plan.height) {
}

Bands::Bands(const Plan& plan, int64_t bandRows, Flush flush, Room room)
    : m_height(plan.height), m_stride(plan.outStride),
      m_bandRows(std::clamp<int64_t>(bandRows, 1, std::max<int64_t>(plan.height, 1))),
      m_buffer(room ? 0 : static_cast<size_t>(m_bandRows * plan.outStride)), m_rows(m_buffer.data()),
      m_end(std::min(m_bandRows, plan.height)), m_flush(std::move(flush)), m_room(std::move(room)) {
    if (m_room && m_height > 0) {
        m_rows = m_room(static_cast<size_t>(Bytes()));
        std::memset(m_rows, 0, static_cast<size_t>(Bytes()));
    }
}

void Bands::HandOn(const Consumed& consumed) {
    m_flush(m_rows, static_cast<size_t>(Bytes()), consumed);
    m_first = m_end;
    m_end = std::min(m_first + m_bandRows, m_height);
    if (m_room && m_first < m_height)
        m_rows = m_room(static_cast<size_t>(Bytes()));
    // The next band starts as zeros, as a fresh block would.
    std::memset(m_rows, 0, static_cast<size_t>(Bytes()));
}

void Bands::Reach(int64_t y, const Consumed& consumed) {
    // With bands of 10 rows, y = 25 hands on rows 0 to 9, then 10 to 19.
    while (m_flush && y >= m_end)
        HandOn(consumed);
}

void Bands::Finish(const Consumed& consumed) {
    while (m_flush && m_first < m_height)
        HandOn(consumed);
}

} // namespace bmpdecode
