#include "platform/qt/print_preview_window.h"

#include "platform/afx/command_text.h"
#include "platform/afx/standard_ids.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kGap = 12; // pixels of desk around and between pages

struct Command {
    UINT id;
    const char* text;
};

constexpr std::array kCommands = {
    Command{AFX_ID_PREVIEW_PRINT, "&Print..."}, Command{AFX_ID_PREVIEW_NEXT, "&Next Page"},
    Command{AFX_ID_PREVIEW_PREV, "Pre&v Page"}, Command{AFX_ID_PREVIEW_NUMPAGE, "&Two Page"},
    Command{AFX_ID_PREVIEW_ZOOMIN, "Zoom &In"}, Command{AFX_ID_PREVIEW_ZOOMOUT, "Zoom &Out"},
    Command{AFX_ID_PREVIEW_CLOSE, "&Close"},
};

// A null image when Qt could not have its memory.
QImage ToImage(const pixmora::Surface& surface) {
    QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < surface.Height(); ++y)
        std::copy_n(surface.Row(y), surface.Width(),
                    reinterpret_cast<pixmora::Surface::Pixel*>(image.scanLine(y)));
    return image;
}

} // namespace

PreviewWindow::PreviewWindow(CPreviewWnd& preview, QWidget* parent)
    : QMainWindow(parent), m_preview(preview), m_scroll(new QScrollArea(this)), m_pages(new QLabel) {
    setWindowTitle("Print Preview");
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The commands are push buttons, as in a dialog: their mnemonics work with Alt and Tab goes
    // from one to the next, left to right. They wrap into as many rows as the screen's width needs
    // (at a scale of 2 a 1024-pixel screen has room for five), so that none hides behind the
    // toolbar's overflow button.
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 900);
    const QWidget* owner = parent != nullptr ? parent->window() : nullptr;
    // The window manager's frame, as the owner has it.
    const QSize frame = owner != nullptr ? owner->frameGeometry().size() - owner->size() : QSize(0, 0);
    QToolBar* bar = addToolBar("Print Preview");
    bar->setMovable(false);
    auto* buttons = new QWidget(bar);
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    const int rowWidth = room.width() - frame.width() -
                         4 * bar->style()->pixelMetric(QStyle::PM_ToolBarItemMargin) -
                         2 * bar->style()->pixelMetric(QStyle::PM_ToolBarFrameWidth);
    int row = 0;
    int column = 0;
    int used = 0;
    const pixmora::CommandText closeText = pixmora::LoadCommandText(AFX_IDS_PREVIEW_CLOSE);
    QWidget* previous = nullptr;
    for (const Command& command : kCommands) {
        auto* action = new QAction(QString::fromUtf8(command.text), this);
        addAction(action);
        auto* button = new QPushButton(action->text(), buttons);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false);
        const int width = button->sizeHint().width() + (column > 0 ? grid->horizontalSpacing() : 0);
        if (column > 0 && used + width > rowWidth) {
            ++row;
            column = 0;
            used = 0;
        }
        grid->addWidget(button, row, column++);
        used += button->sizeHint().width() + (column > 1 ? grid->horizontalSpacing() : 0);
        if (command.id == AFX_ID_PREVIEW_CLOSE) {
            const std::string_view tooltip = closeText.tooltip.value_or(closeText.prompt);
            action->setStatusTip(
                QString::fromUtf8(closeText.prompt.data(), static_cast<qsizetype>(closeText.prompt.size())));
            action->setToolTip(QString::fromUtf8(tooltip.data(), static_cast<qsizetype>(tooltip.size())));
            action->setShortcut(QKeySequence(Qt::Key_Escape));
            button->setStatusTip(action->statusTip());
            button->setToolTip(action->toolTip());
        }
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [action, button] {
            button->setEnabled(action->isEnabled());
            button->setText(action->text());
        });
        connect(action, &QAction::triggered, this, [this, id = command.id] { Send(id); });
        if (previous != nullptr)
            setTabOrder(previous, button);
        previous = button;
        m_actions[command.id] = action;
    }
    grid->setColumnStretch(grid->columnCount(), 1);
    bar->addWidget(buttons);
    m_pages->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_pages);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    setCentralWidget(m_scroll);
    statusBar();
    // The pages follow the visible area, which is laid out after the window's own resize.
    m_scroll->viewport()->installEventFilter(this);
    // The preview opens over the window it previews from, as large, a little down and to the
    // right as a cascaded window would; alone, it takes a portrait shape. Either way it stays
    // within the screen's free area, its frame included, and is never smaller than its commands.
    const QSize free = room.size() - frame;
    const QSize needed =
        minimumSizeHint().expandedTo(QSize(bar->sizeHint().width(), 0)).expandedTo(QSize(320, 240));
    if (owner != nullptr) {
        constexpr int kCascade = 30;
        const QSize size = owner->size().expandedTo(needed).boundedTo(free);
        const QPoint wanted = owner->frameGeometry().topLeft() + QPoint(kCascade, kCascade);
        // Cascaded as far as the room allows, then moved back onto the screen.
        const QSize fitted =
            size.boundedTo(QSize(room.right() + 1 - wanted.x(), room.bottom() + 1 - wanted.y()) - frame)
                .expandedTo(needed)
                .boundedTo(free);
        move(std::clamp(wanted.x(), room.left(), room.right() + 1 - fitted.width() - frame.width()),
             std::clamp(wanted.y(), room.top(), room.bottom() + 1 - fitted.height() - frame.height()));
        resize(fitted);
    } else {
        resize(QSize(800, 900).boundedTo(room.size() * 9 / 10).expandedTo(needed).boundedTo(free));
    }
    Refresh();
}

QAction* PreviewWindow::Action(UINT nID) const {
    const auto it = m_actions.find(nID);
    return it != m_actions.end() ? it->second : nullptr;
}

void PreviewWindow::Send(UINT nID) {
    if (m_preview.m_hWnd != nullptr)
        m_preview.SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0);
}

void PreviewWindow::Refresh() {
    for (const auto& [id, action] : m_actions) {
        action->setEnabled(m_preview.IsCommandEnabled(id));
        if (id == AFX_ID_PREVIEW_NUMPAGE)
            action->setText(QString::fromUtf8(static_cast<const char*>(m_preview.GetCommandText(id))));
    }
    // The pages fit the visible area at zoom 0; each zoom step doubles them.
    const int shown = m_preview.GetPagesShown();
    const QSize area = m_scroll->viewport()->size();
    const double aspect = std::clamp(m_preview.GetPageAspect(), 0.01, 100.0);
    double height = std::max(area.height() - 2 * kGap, 16);
    double width = height * aspect;
    const double roomWide = (std::max(area.width() - (shown + 1) * kGap, 16)) / static_cast<double>(shown);
    if (width > roomWide) {
        width = roomWide;
        height = width / aspect;
    }
    const double zoom = std::ldexp(1.0, m_preview.GetZoom());
    const int pageW = std::max(1, static_cast<int>(width * zoom));
    const int pageH = std::max(1, static_cast<int>(height * zoom));

    QImage desk((pageW + kGap) * shown + kGap, pageH + 2 * kGap, QImage::Format_RGB32);
    desk.fill(QColor(128, 128, 128));
    QPainter painter(&desk);
    for (int i = 0; i < shown; ++i) {
        const UINT nPage = m_preview.GetCurrentPage() + static_cast<UINT>(i);
        if (nPage > m_preview.GetLastPage())
            break;
        const int x = kGap + i * (pageW + kGap);
        // A page that could not be made shows blank paper.
        painter.fillRect(x, kGap, pageW, pageH, Qt::white);
        painter.drawImage(x, kGap, ToImage(m_preview.RenderPage(nPage, pageW, pageH)));
        painter.setPen(Qt::black);
        painter.drawRect(x - 1, kGap - 1, pageW + 1, pageH + 1);
    }
    painter.end();
    m_pages->setPixmap(QPixmap::fromImage(desk));
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    // The close box is the Close command; the preview's run decides when the window goes.
    event->ignore();
    if (!m_preview.IsEnded())
        Send(AFX_ID_PREVIEW_CLOSE);
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        Refresh();
    return QMainWindow::eventFilter(watched, event);
}
