// Drawing under an address-space limit that leaves no room for a new thread's stack: Qt's raster
// engine splits a large fill among the global thread pool's threads and waits for each piece.
#include "platform/qt/raster_threads.h"
#include "support/process_limits.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// AddressSanitizer reserves far more address space than the limit below would leave.
#ifndef PIXMORA_UNDER_ASAN
// Run in a child of its own, started afresh: a forked one would inherit a pool whose threads it
// does not have. A fill that waited for a piece no thread runs ends by the alarm.
TEST(RasterThreads, LargeFillsUnderATightAddressSpaceLimitFinish) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20);
            KeepRasterThreads();
            QImage image(1200, 1200, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            struct rlimit tight = {};
            getrlimit(RLIMIT_AS, &tight);
            tight.rlim_cur = static_cast<rlim_t>(MappedBytes() + (2 << 20));
            setrlimit(RLIMIT_AS, &tight);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int i = 0; i < 8; ++i) {
                painter.fillRect(QRectF(0.5, 0.5, 1199, 1199), QColor(255, 0, 0, 128));
                painter.drawEllipse(QRectF(10.5, 10.5, 1100, 1100));
            }
            painter.end();
            std::_Exit(QColor(image.pixel(600, 5)).red() == 255 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
#endif

} // namespace
