// A view on Qt: a scroll area whose viewport paints the view through a window device of the
// software GDI into a 32-bit surface in device pixels, so that one picture pixel is one device
// pixel at any scale. The surface lives only through a burst of paints (Qt's backing store holds
// the pixels), and a paint whose memory cannot be had shows the background and says so once,
// after the paint. Scrolling, the keys and the wheel follow the desktop's other programs.
#include "platform/qt/qt_peers.h"

#include "platform/afx/cdc.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/view.h"
#include "platform/qt/window_system.h"
#include "platform/win32/window_dc.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// What the window's background is erased with outside what OnDraw paints.
constexpr pixmora::Surface::Pixel kBackground = pixmora::Surface::FromRgb(0xFF, 0xFF, 0xFF);
// How long the paint surface outlives the last paint.
constexpr int kSurfaceKeptMs = 250;

class QtViewWidget;

// Set once a paint could not have its memory, until one has it again: the message box, which
// brings paints of its own, is shown for the first only.
bool g_bOutOfMemoryTold = false;

// Tells "Out of memory." once the paint is over: a box raised from inside a paint would run the
// event loop there.
void TellOutOfMemory() {
    if (g_bOutOfMemoryTold) {
        return;
    }
    g_bOutOfMemoryTold = true;
    QTimer::singleShot(0, [] {
        try {
            AfxThrowMemoryException();
        } catch (...) {
            AfxHandleCurrentException();
        }
    });
}

// The view's side of its widget; the view owns it, Qt the widget.
class QtViewPeer final : public pixmora::ViewPeer {
public:
    QtViewPeer(CView* pView, QtViewWidget* widget) : m_pView(pView), m_widget(widget) {}
    ~QtViewPeer() override;
    QtViewPeer(const QtViewPeer&) = delete;
    QtViewPeer& operator=(const QtViewPeer&) = delete;

    SIZE ClientSize() const override;
    POINT ScrollPosition() const override;
    void ScrollTo(POINT pt) override;
    void SetScrollBars(SIZE total, SIZE page, SIZE line) override;
    void Detach() override;

    HWND Window() const { return m_pView->m_hWnd; }
    void Draw(CDC* pDC) { DrawView(m_pView, pDC); }
    void Resized() { ViewResized(m_pView); }

private:
    CView* m_pView;
    QPointer<QtViewWidget> m_widget;
};

// The view's widget: a scroll area whose viewport shows the view at one picture pixel per device
// pixel. The client area, the scroll range and the scroll position are in device pixels, so that
// a screen with a device pixel ratio above 1 shows the picture unscaled.
class QtViewWidget : public QAbstractScrollArea {
public:
    QtViewWidget() {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(false);
        // Every paint covers its whole area, so a scroll moves the pixels already shown and asks
        // only for the strip it uncovers.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        // Painted pixels live on in the window's backing store: between bursts of paints (a
        // scroll, a drag) the surface would only double them, and a fresh one costs a few tenths
        // of a millisecond, so it goes a moment after the last paint.
        m_releaseSurface.setSingleShot(true);
        m_releaseSurface.setInterval(kSurfaceKeptMs);
        connect(&m_releaseSurface, &QTimer::timeout, this, [this] { m_surface.reset(); });
    }

    void Attach(QtViewPeer* pPeer) { m_pPeer = pPeer; }

    double Ratio() const { return viewport()->devicePixelRatioF(); }
    // The client area in device pixels.
    QSize ClientSize() const {
        const double ratio = Ratio();
        return QSize(static_cast<int>(std::lround(viewport()->width() * ratio)),
                     static_cast<int>(std::lround(viewport()->height() * ratio)));
    }
    POINT Position() const { return POINT{horizontalScrollBar()->value(), verticalScrollBar()->value()}; }
    void SetPosition(POINT pt) {
        horizontalScrollBar()->setValue(pt.x);
        verticalScrollBar()->setValue(pt.y);
    }

    // The bars over the total size; none where the window is large enough.
    void UpdateBars(SIZE total, SIZE page, SIZE line) {
        const QSize client = ClientSize();
        const int maxX = std::max(0, static_cast<int>(total.cx) - client.width());
        const int maxY = std::max(0, static_cast<int>(total.cy) - client.height());
        horizontalScrollBar()->setRange(0, maxX);
        verticalScrollBar()->setRange(0, maxY);
        horizontalScrollBar()->setPageStep(std::max(1, static_cast<int>(page.cx)));
        verticalScrollBar()->setPageStep(std::max(1, static_cast<int>(page.cy)));
        horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(line.cx)));
        verticalScrollBar()->setSingleStep(std::max(1, static_cast<int>(line.cy)));
    }

    // Paints the rectangle (device pixels) of the client area into the window's surface and returns
    // the surface, or null where its memory could not be had; also what the screen's paint events run.
    const pixmora::Surface* PaintClient(const QRect& deviceRect) {
        const QSize client = ClientSize();
        // A new surface starts erased; one kept from earlier paints is erased where this one draws.
        const bool bFresh = m_surface == nullptr || m_surface->Width() != client.width() ||
                            m_surface->Height() != client.height();
        if (bFresh) {
            m_surface.reset();
            try {
                m_surface = std::make_shared<pixmora::Surface>(client.width(), client.height(), kBackground);
            } catch (const std::bad_alloc&) {
                TellOutOfMemory();
                return nullptr;
            }
        }
        const QRect clip = deviceRect.intersected(QRect(QPoint(0, 0), client));
        if (clip.isEmpty() || m_pPeer == nullptr || m_pPeer->Window() == nullptr) {
            return m_surface.get();
        }
        if (!bFresh) {
            for (int y = clip.top(); y <= clip.bottom(); ++y) {
                std::fill_n(m_surface->Row(y) + clip.left(), clip.width(), kBackground);
            }
        }
        // Nothing may leave into the event loop. A drawing that failed leaves the area erased; only
        // memory that could not be had is told.
        try {
            CDC dc;
            dc.Attach(pixmora::CreateDeviceDC(
                std::make_shared<pixmora::WindowDevice>(m_pPeer->Window(), m_surface)));
            dc.IntersectClipRect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
            m_pPeer->Draw(&dc);
            g_bOutOfMemoryTold = false;
        } catch (const std::bad_alloc&) {
            TellOutOfMemory();
        } catch (CMemoryException* e) {
            e->Delete();
            TellOutOfMemory();
        } catch (...) {
            AfxHandleCurrentException(FALSE);
        }
        return m_surface.get();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const double ratio = Ratio();
        const QRectF area = event->rect().toRectF();
        const int left = static_cast<int>(std::floor(area.left() * ratio));
        const int top = static_cast<int>(std::floor(area.top() * ratio));
        const QRect deviceRect(left, top, static_cast<int>(std::ceil(area.right() * ratio)) - left,
                               static_cast<int>(std::ceil(area.bottom() * ratio)) - top);
        const pixmora::Surface* surface = PaintClient(deviceRect);
        QPainter painter(viewport());
        if (surface == nullptr) {
            // Filling needs no memory of its own: the window shows its background, not old pixels.
            painter.fillRect(area, QColor::fromRgb(kBackground));
            return;
        }
        if (surface->Width() <= 0 || surface->Height() <= 0) {
            return;
        }
        QImage image(reinterpret_cast<const uchar*>(surface->Row(0)), surface->Width(), surface->Height(),
                     static_cast<qsizetype>(surface->Width()) * 4, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        // Only the painted part of the surface is current: the rest of the window keeps what it shows.
        const QRect painted = deviceRect.intersected(QRect(0, 0, surface->Width(), surface->Height()));
        painter.drawImage(QRectF(painted.left() / ratio, painted.top() / ratio, painted.width() / ratio,
                                 painted.height() / ratio),
                          image, QRectF(painted));
        m_releaseSurface.start();
    }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        if (m_pPeer != nullptr) {
            m_pPeer->Resized();
        }
    }
    // Home and End go to the top and the bottom, with Ctrl to the top-left and the bottom-right
    // corner; the other keys scroll as the scroll area's own do.
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers modifiers =
            event->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool home = event->key() == Qt::Key_Home;
        if ((!home && event->key() != Qt::Key_End) ||
            (modifiers != Qt::NoModifier && modifiers != Qt::ControlModifier)) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        QScrollBar* vertical = verticalScrollBar();
        vertical->setValue(home ? vertical->minimum() : vertical->maximum());
        if (modifiers == Qt::ControlModifier) {
            QScrollBar* horizontal = horizontalScrollBar();
            horizontal->setValue(home ? horizontal->minimum() : horizontal->maximum());
        }
        event->accept();
    }
    // Shift turns the wheel sideways, by the same lines as without it, as on the desktop's other
    // programs; Ctrl, which elsewhere zooms, does nothing, for there is no zoom here.
    void wheelEvent(QWheelEvent* event) override {
        const Qt::KeyboardModifiers modifiers =
            event->modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if ((modifiers & Qt::ControlModifier) != 0) {
            event->accept();
            return;
        }
        if (modifiers != Qt::ShiftModifier) {
            QAbstractScrollArea::wheelEvent(event);
            return;
        }
        // A wheel that already turns sideways (a tilt, a touchpad) keeps its direction.
        const bool bTurn = event->angleDelta().y() != 0 || event->pixelDelta().y() != 0;
        QWheelEvent sideways(event->position(), event->globalPosition(),
                             bTurn ? event->pixelDelta().transposed() : event->pixelDelta(),
                             bTurn ? event->angleDelta().transposed() : event->angleDelta(), event->buttons(),
                             Qt::NoModifier, event->phase(), event->inverted(), event->source());
        QAbstractScrollArea::wheelEvent(&sideways);
        event->setAccepted(sideways.isAccepted());
    }
    // The scroll position is in device pixels; the window system moves logical ones, so the pixels
    // are moved where one is the other and the whole area is painted again elsewhere.
    void scrollContentsBy(int dx, int dy) override {
        if (Ratio() == 1.0) {
            viewport()->scroll(dx, dy);
        } else {
            viewport()->update();
        }
    }

private:
    QtViewPeer* m_pPeer = nullptr;
    std::shared_ptr<pixmora::Surface> m_surface;
    QTimer m_releaseSurface;
};

// A view refused before its window was made leaves its widget unadopted: no other window may take it.
QtViewPeer::~QtViewPeer() {
    Detach();
    if (WindowSystem* system = WindowSystem::Instance(); system != nullptr && m_widget != nullptr) {
        system->CancelAdoption(m_widget);
    }
}

SIZE QtViewPeer::ClientSize() const {
    const QSize client = m_widget != nullptr ? m_widget->ClientSize() : QSize(0, 0);
    return SIZE{client.width(), client.height()};
}

POINT QtViewPeer::ScrollPosition() const {
    return m_widget != nullptr ? m_widget->Position() : POINT{0, 0};
}

void QtViewPeer::ScrollTo(POINT pt) {
    if (m_widget != nullptr) {
        m_widget->SetPosition(pt);
    }
}

void QtViewPeer::SetScrollBars(SIZE total, SIZE page, SIZE line) {
    if (m_widget != nullptr) {
        m_widget->UpdateBars(total, page, line);
    }
}

// The widget outlives the window a little (it is deleted later).
void QtViewPeer::Detach() {
    if (m_widget != nullptr) {
        m_widget->Attach(nullptr);
    }
}

} // namespace

// The view's widget goes into the client area of the window it is made in.
std::unique_ptr<pixmora::ViewPeer> MakeQtViewPeer(CView* pView, HWND hWndParent) {
    WindowSystem* system = WindowSystem::Instance();
    QWidget* host = system != nullptr && hWndParent != nullptr ? system->Host(hWndParent) : nullptr;
    if (host == nullptr) {
        return nullptr;
    }
    auto* widget = new QtViewWidget;
    if (host->layout() != nullptr) {
        host->layout()->addWidget(widget);
    } else {
        widget->setParent(host);
    }
    widget->hide();
    system->AdoptNext(widget);
    auto peer = std::make_unique<QtViewPeer>(pView, widget);
    widget->Attach(peer.get());
    return peer;
}
