// The least a Qt program does to show a picture: a QApplication and one top-level widget that
// paints the start-up benchmark's 24-bpp tile over its whole area. Its first frame is how much of a
// viewer's start-up is Qt's own.
#include "bench/first_frame_tile.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

class TileWindow : public QWidget {
public:
    TileWindow() : m_tile(first_frame::kTile, first_frame::kTile, QImage::Format_RGB32) {
        for (int y = 0; y < first_frame::kTile; ++y) {
            for (int x = 0; x < first_frame::kTile; ++x)
                m_tile.setPixel(x, y, first_frame::TileColor(24, x, y) | 0xFF000000u);
        }
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(m_tile));
    }

private:
    QImage m_tile;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TileWindow window;
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
