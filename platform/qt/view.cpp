#include "platform/afx/view.h"

#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/print_preview.h"
#include "platform/afx/printing.h"
#include "platform/afx/standard_ids.h"
#include "platform/qt/window_system.h"
#include "platform/win32/window_dc.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// What the window's background is erased with outside what OnDraw paints.
constexpr Surface::Pixel kBackground = Surface::FromRgb(0xFF, 0xFF, 0xFF);

} // namespace

// The view's widget: a scroll area whose viewport shows the view at one picture pixel per device
// pixel. The client area, the scroll range and the scroll position are in device pixels, so that
// a screen with a device pixel ratio above 1 shows the picture unscaled.
class QtViewWidget : public QAbstractScrollArea {
public:
    explicit QtViewWidget(CView* pView) : m_pView(pView) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(false);
        // Every paint covers its whole area, so a scroll moves the pixels already shown and asks
        // only for the strip it uncovers.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void Detach() { m_pView = nullptr; }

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
    // the surface; also what the screen's paint events run.
    const Surface& PaintClient(const QRect& deviceRect) {
        const QSize client = ClientSize();
        if (m_surface == nullptr || m_surface->Width() != client.width() ||
            m_surface->Height() != client.height()) {
            m_surface = std::make_shared<Surface>(client.width(), client.height(), kBackground);
        }
        const QRect clip = deviceRect.intersected(QRect(QPoint(0, 0), client));
        if (clip.isEmpty() || m_pView == nullptr || m_pView->m_hWnd == nullptr) {
            return *m_surface;
        }
        for (int y = clip.top(); y <= clip.bottom(); ++y) {
            std::fill_n(m_surface->Row(y) + clip.left(), clip.width(), kBackground);
        }
        CDC dc;
        dc.Attach(CreateDeviceDC(std::make_shared<WindowDevice>(m_pView->m_hWnd, m_surface)));
        dc.IntersectClipRect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
        // Nothing may leave into the event loop. A drawing that failed (its memory could not be
        // had) leaves the area erased, and is not told: a message box would bring the next paint.
        try {
            m_pView->OnPrepareDC(&dc, nullptr);
            m_pView->OnDraw(&dc);
        } catch (...) {
            AfxHandleCurrentException(FALSE);
        }
        return *m_surface;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const double ratio = Ratio();
        const QRectF area = event->rect().toRectF();
        const int left = static_cast<int>(std::floor(area.left() * ratio));
        const int top = static_cast<int>(std::floor(area.top() * ratio));
        const QRect deviceRect(left, top, static_cast<int>(std::ceil(area.right() * ratio)) - left,
                               static_cast<int>(std::ceil(area.bottom() * ratio)) - top);
        const Surface& surface = PaintClient(deviceRect);
        if (surface.Width() <= 0 || surface.Height() <= 0) {
            return;
        }
        QImage image(reinterpret_cast<const uchar*>(surface.Row(0)), surface.Width(), surface.Height(),
                     static_cast<qsizetype>(surface.Width()) * 4, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        QPainter painter(viewport());
        // Only the painted part of the surface is current: the rest of the window keeps what it shows.
        const QRect painted = deviceRect.intersected(QRect(0, 0, surface.Width(), surface.Height()));
        painter.drawImage(QRectF(painted.left() / ratio, painted.top() / ratio, painted.width() / ratio,
                                 painted.height() / ratio),
                          image, QRectF(painted));
    }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        if (auto* pScroll = dynamic_cast<CScrollView*>(m_pView)) {
            pScroll->UpdateBars();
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
    CView* m_pView;
    std::shared_ptr<Surface> m_surface;
};

namespace {

QtViewWidget* WidgetOf(const CView* pView) {
    WindowSystem* system = WindowSystem::Instance();
    return system != nullptr && pView->m_hWnd != nullptr
               ? dynamic_cast<QtViewWidget*>(system->Widget(pView->m_hWnd))
               : nullptr;
}

} // namespace

// CView

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_NCDESTROY()
ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::~CView() {
    if (m_pDocument != nullptr) {
        m_pDocument->RemoveView(this);
    }
}

CFrameWnd* CView::GetParentFrame() const {
    for (HWND h = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr; h != nullptr; h = ::GetParent(h)) {
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(h))) {
            return pFrame;
        }
    }
    return nullptr;
}

// The view's widget goes into its frame's client area.
BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CWnd::PreCreateWindow(cs)) {
        return FALSE;
    }
    WindowSystem* system = WindowSystem::Instance();
    QWidget* host = system != nullptr && cs.hwndParent != nullptr ? system->Host(cs.hwndParent) : nullptr;
    if (host != nullptr) {
        auto* widget = new QtViewWidget(this);
        if (host->layout() != nullptr) {
            host->layout()->addWidget(widget);
        } else {
            widget->setParent(host);
        }
        widget->hide();
        system->AdoptNext(widget);
    }
    return TRUE;
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1) {
        return -1;
    }
    auto* pContext = static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (pContext != nullptr && pContext->m_pCurrentDoc != nullptr) {
        pContext->m_pCurrentDoc->AddView(this);
    }
    return 0;
}

// The widget outlives the window a little (it is deleted later): it must not call the view again.
void CView::OnNcDestroy() {
    if (QtViewWidget* widget = WidgetOf(this)) {
        widget->Detach();
    }
    CWnd::OnNcDestroy();
}

void CView::PostNcDestroy() {
    delete this;
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nCode == CN_COMMAND && pHandlerInfo == nullptr)
        m_nCommand = nID;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    return m_pDocument != nullptr && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate(TRUE);
}

void CView::OnActivateView(BOOL, CView*, CView*) {
}

void CView::OnPrepareDC(CDC*, CPrintInfo*) {
}

BOOL CView::OnPreparePrinting(CPrintInfo*) {
    return TRUE;
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {
}

void CView::OnPrint(CDC* pDC, CPrintInfo*) {
    OnDraw(pDC);
}

void CView::OnEndPrinting(CDC*, CPrintInfo*) {
}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    if (pInfo != nullptr && m_pDocument != nullptr)
        pInfo->m_strDocTitle = m_pDocument->GetTitle().GetString();
    return AfxDoPreparePrinting(this, pInfo);
}

void CView::OnFilePrint() {
    CPrintInfo info;
    info.m_bDirect = m_nCommand == ID_FILE_PRINT_DIRECT;
    if (OnPreparePrinting(&info))
        AfxRunPrint(this, this, &info);
}

void CView::OnFilePrintPreview() {
    AfxRunPrintPreview(this, this);
}

// CScrollView

IMPLEMENT_DYNAMIC(CScrollView, CView)

const CSize CScrollView::sizeDefault(0, 0);

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
    m_nMapMode = nMapMode;
    m_totalLog =
        CSize(std::max(0, static_cast<int>(sizeTotal.cx)), std::max(0, static_cast<int>(sizeTotal.cy)));
    m_pageDev = CSize(sizePage.cx, sizePage.cy);
    m_lineDev = CSize(sizeLine.cx, sizeLine.cy);
    UpdateBars();
}

CSize CScrollView::GetPageSize() const {
    QtViewWidget* widget = WidgetOf(this);
    const QSize client = widget != nullptr ? widget->ClientSize() : QSize();
    return CSize(m_pageDev.cx != 0 ? m_pageDev.cx : client.width(),
                 m_pageDev.cy != 0 ? m_pageDev.cy : client.height());
}

CSize CScrollView::GetLineSize() const {
    const CSize page = GetPageSize();
    return CSize(m_lineDev.cx != 0 ? m_lineDev.cx : std::max(1, page.cx / 10),
                 m_lineDev.cy != 0 ? m_lineDev.cy : std::max(1, page.cy / 10));
}

void CScrollView::UpdateBars() {
    if (QtViewWidget* widget = WidgetOf(this)) {
        widget->UpdateBars(m_totalLog, GetPageSize(), GetLineSize());
    }
}

POINT CScrollView::GetScrollPosition() const {
    QtViewWidget* widget = WidgetOf(this);
    return widget != nullptr ? widget->Position() : POINT{0, 0};
}

void CScrollView::ScrollToPosition(POINT pt) {
    if (QtViewWidget* widget = WidgetOf(this)) {
        widget->SetPosition(pt);
    }
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
    if (!pDC->IsPrinting()) {
        const POINT pos = GetScrollPosition();
        pDC->SetViewportOrg(-pos.x, -pos.y);
    }
    CView::OnPrepareDC(pDC, pInfo);
}
