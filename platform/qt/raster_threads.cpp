#include "platform/qt/raster_threads.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

// More threads gain a viewer's fills little, and each holds its stack's address space.
constexpr int kMaxThreads = 4;
// The pieces of a fill keep a few buffers of some kilobytes each on the stack; the default stack
// (8 MiB) would reserve far more than they use.
constexpr uint kStackBytes = 1U << 20;

} // namespace

void KeepRasterThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int count = std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
    pool->setStackSize(kStackBytes);
    pool->setMaxThreadCount(count);
    // Threads that never expire are never started again.
    pool->setExpiryTimeout(-1);
    // Each task holds its thread until all are given out, so that every one gets a thread of its
    // own; the pool's threads are made as the tasks are given. A thread that could not be started
    // still counts against the maximum, so the pool queues work for the others rather than start
    // one later.
    const auto gate = std::make_shared<QSemaphore>();
    for (int i = 0; i < count; ++i) {
        pool->start([gate] { gate->acquire(); });
    }
    gate->release(count);
}
