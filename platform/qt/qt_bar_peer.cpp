/*
 * Gives a control bar its Qt widgets: a toolbar with icon buttons, or a status bar with text
 * panes. MakeQtBarPeer builds the hidden widget inside the frame's main window, after which
 * SetButtons or SetPanes fills it. A click on a button travels as WM_COMMAND to the bar's docking
 * frame, while hovering goes through an event filter that writes prompts to that same frame.
 * Buttons and panes are addressed by position, so the lists of actions, command ids and labels are
 * rebuilt whole. The widgets belong to Qt and are held by guarded pointers, which is why methods
 * test them for null before use.
 */
#include "platform/qt/qt_bar_peer.h"

#include "platform/afx/command_text.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/resource_handle.h"
#include "platform/afx/toolbar_layout.h"
#include "platform/qt/action_cmd_ui.h"
#include "platform/qt/qt_frame_peer.h"
#include "platform/qt/qt_peers.h"
#include "platform/qt/resource_images.h"
#include "platform/qt/window_system.h"

#include <QEvent>
#include <QFontMetrics>

#include <string>

namespace {

// Edges combine: top and bottom bits together give both areas, and no bits give an empty set.
Qt::ToolBarAreas AreasOf(DWORD dwAlign) {
    Qt::ToolBarAreas areas;
    if (dwAlign & CBRS_ALIGN_TOP) {
        areas |= Qt::TopToolBarArea;
    }
    if (dwAlign & CBRS_ALIGN_BOTTOM) {
        areas |= Qt::BottomToolBarArea;
    }
    if (dwAlign & CBRS_ALIGN_LEFT) {
        areas |= Qt::LeftToolBarArea;
    }
    if (dwAlign & CBRS_ALIGN_RIGHT) {
        areas |= Qt::RightToolBarArea;
    }
    return areas;
}

// A toolbar can start at one edge only, so the first match wins: a style with both top and left
// bits gives the top. A style without any edge bit also gives the top.
Qt::ToolBarArea AreaOf(DWORD dwStyle) {
    if (dwStyle & CBRS_ALIGN_TOP) {
        return Qt::TopToolBarArea;
    }
    if (dwStyle & CBRS_ALIGN_BOTTOM) {
        return Qt::BottomToolBarArea;
    }
    if (dwStyle & CBRS_ALIGN_LEFT) {
        return Qt::LeftToolBarArea;
    }
    return dwStyle & CBRS_ALIGN_RIGHT ? Qt::RightToolBarArea : Qt::TopToolBarArea;
}

// A command's tooltip; empty without one.
QString TooltipOf(UINT nID) {
    const std::string_view tooltip = pixmora::LoadCommandText(nID).tooltip.value_or("");
    return QString::fromUtf8(tooltip.data(), static_cast<qsizetype>(tooltip.size()));
}

// While the mouse is over a button its prompt is in the message pane (CBRS_FLYBY); its tooltip
// shows only with CBRS_TOOLTIPS and a tooltip text.
class ButtonHover : public QObject {
public:
    explicit ButtonHover(CToolBar* pBar) : m_pBar(pBar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QWidget*>(watched);
        if (button == nullptr) {
            return false;
        }
        // SetButtons stores the command id in this property; a widget without it would read as 0.
        const UINT nID = button->property("pixmoraCommand").toUInt();
        CFrameWnd* pFrame = m_pBar->GetDockingFrame();
        switch (event->type()) {
        case QEvent::Enter:
            if ((m_pBar->GetBarStyle() & CBRS_FLYBY) != 0 && pFrame != nullptr) {
                pFrame->SetMessageText(nID);
            }
            return false;
        case QEvent::Leave:
            if ((m_pBar->GetBarStyle() & CBRS_FLYBY) != 0 && pFrame != nullptr) {
                pFrame->SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
            }
            return false;
        case QEvent::ToolTip:
            // Returning true swallows the event, so Qt shows no tooltip; false lets the button
            // handle it as usual.
            return (m_pBar->GetBarStyle() & CBRS_TOOLTIPS) == 0 || TooltipOf(nID).isEmpty();
        default:
            return false;
        }
    }

private:
    CToolBar* m_pBar;
};

} // namespace

QtBar::QtBar() = default;
QtBar::~QtBar() = default;

// Null when neither widget was made or when Qt has already deleted it, since the guarded pointers
// clear themselves.
QWidget* QtBar::Widget() const {
    return toolBar != nullptr ? static_cast<QWidget*>(toolBar) : static_cast<QWidget*>(statusBar);
}

QtBar* QtBarOf(const CControlBar* pBar) {
    return pBar != nullptr ? dynamic_cast<QtBar*>(pBar->Peer()) : nullptr;
}

QToolBar* ToolBarOf(const CControlBar* pBar) {
    const QtBar* peer = QtBarOf(pBar);
    return peer != nullptr ? peer->toolBar.data() : nullptr;
}

void QtBar::AdoptBarWindow() {
    if (WindowSystem* system = WindowSystem::Instance()) {
        system->AdoptNext(Widget());
    }
}

bool QtBar::IsShown() const {
    const QWidget* widget = Widget();
    // Tests the bar's own hidden state rather than isVisible, so a bar counts as shown even while
    // its main window is not on screen.
    return widget != nullptr && !widget->isHidden();
}

void QtBar::SetDocking(DWORD dwDockStyle, DWORD dwAllowedEdges) {
    if (toolBar == nullptr) {
        return;
    }
    // A dock style of 0 pins the bar where it is: it can be neither dragged nor floated.
    toolBar->setMovable(dwDockStyle != 0);
    toolBar->setFloatable(dwDockStyle != 0);
    toolBar->setAllowedAreas(AreasOf(dwAllowedEdges));
}

bool QtBar::SetButtons(const pixmora::ToolBarLayout& layout, const pixmora::BitmapResource& bitmap) {
    QImage glyphs = ImageFromBitmap(bitmap);
    // Checked before anything is cleared, so a failed call leaves the existing buttons in place.
    if (toolBar == nullptr || glyphs.isNull()) {
        return false;
    }
    // Light grey is the button face: it shows the button's own colour.
    for (int y = 0; y < glyphs.height(); ++y) {
        // Each pixel is read as 32 bits, so this relies on ImageFromBitmap giving a 32-bit image;
        // the alpha written below needs a format that keeps it.
        auto* row = reinterpret_cast<QRgb*>(glyphs.scanLine(y));
        for (int x = 0; x < glyphs.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == 0xC0C0C0) {
                row[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    toolBar->clear();
    actions.clear();
    ids.clear();
    toolBar->setIconSize(QSize(layout.buttonWidth, layout.buttonHeight));
    // Counts pictures, not items, because separators have none in the bitmap. With 16-pixel
    // buttons and the items A, separator, B, the picture of A starts at x = 0 and that of B at x =
    // 16.
    int glyph = 0;
    for (UINT nID : layout.items) {
        QAction* action = nullptr;
        if (nID == ID_SEPARATOR) {
            action = toolBar->addSeparator();
        } else {
            const QImage image =
                glyphs.copy(glyph * layout.buttonWidth, 0, layout.buttonWidth, layout.buttonHeight);
            ++glyph;
            action = toolBar->addAction(QIcon(QPixmap::fromImage(image)), TooltipOf(nID));
            action->setToolTip(TooltipOf(nID));
            // The hover filter is the connection's context: when the peer destroys it, Qt drops
            // the connection, so no later click uses the captured bar pointer. It must therefore
            // exist before buttons are added.
            QObject::connect(action, &QAction::triggered, hoverFilter.get(), [pBar = pToolBar, nID] {
                if (CFrameWnd* pFrame = pBar->GetDockingFrame();
                    pFrame != nullptr && pFrame->m_hWnd != nullptr) {
                    pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0);
                }
            });
            if (QWidget* button = toolBar->widgetForAction(action)) {
                button->setProperty("pixmoraCommand", nID);
                button->installEventFilter(hoverFilter.get());
            }
        }
        // Separators are recorded too, so that ids[i] always belongs to actions[i].
        actions.emplace_back(action);
        ids.push_back(nID);
    }
    return true;
}

void QtBar::UpdateButtons(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == ID_SEPARATOR || actions[i] == nullptr) {
            continue;
        }
        CActionCmdUI ui(actions[i], false);
        ui.m_nID = ids[i];
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

void QtBar::SetPanes(std::span<const UINT> paneIds) {
    if (statusBar == nullptr) {
        return;
    }
    // Deleting a label also takes it out of the status bar; a pane Qt has already deleted is null
    // here, and deleting null does nothing.
    for (QPointer<QLabel>& pane : panes) {
        delete pane.data();
    }
    panes.clear();
    for (UINT nID : paneIds) {
        auto* label = new QLabel;
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Keeps Qt from reading text with angle brackets as markup.
        label->setTextFormat(Qt::PlainText);
        if (nID == ID_SEPARATOR) {
            label->setText(
                QString::fromUtf8(std::string(pixmora::ResourceString(AFX_IDS_IDLEMESSAGE)).c_str()));
            // The stretch of 1 lets the message pane take the width that the indicator panes
            // leave.
            statusBar->addWidget(label, 1);
        } else {
            // Wide enough for the indicator's text.
            const QString text = QString::fromUtf8(std::string(pixmora::ResourceString(nID)).c_str());
            // The text only sets the width; the pane stays blank until SetPaneText fills it. A
            // text 30 pixels wide with a 1-pixel frame gives 30 + 2 + 8 = 40.
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 2 * label->frameWidth() +
                                   8);
            label->setAlignment(Qt::AlignCenter);
            statusBar->addPermanentWidget(label);
        }
        panes.emplace_back(label);
    }
}

// An index past the last pane is ignored, and a null text blanks the pane.
void QtBar::SetPaneText(std::size_t nIndex, LPCTSTR lpszText) {
    if (nIndex >= panes.size() || panes[nIndex] == nullptr) {
        return;
    }
    const QString text = QString::fromUtf8(lpszText != nullptr ? lpszText : "");
    if (panes[nIndex]->text() != text) {
        panes[nIndex]->setText(text);
    }
}

CString QtBar::GetPaneText(std::size_t nIndex) const {
    return nIndex < panes.size() && panes[nIndex] != nullptr ? CString(panes[nIndex]->text().toStdString())
                                                             : CString();
}

// A bar is made in the main window of its frame: a toolbar at the edge its style names, hidden
// until the bar's window shows.
std::unique_ptr<pixmora::BarPeer> MakeQtBarPeer(CControlBar* pBar, pixmora::BarKind kind, CFrameWnd* pFrame,
                                                DWORD dwStyle, UINT nID) {
    const QtFrame* frame = QtFrameOf(pFrame);
    QMainWindow* main = frame != nullptr ? frame->MainWindow() : nullptr;
    if (main == nullptr) {
        return nullptr;
    }
    auto peer = std::make_unique<QtBar>();
    if (kind == pixmora::BarKind::StatusBar) {
        peer->statusBar = new QStatusBar;
        // The main window takes ownership here; the peer keeps only a guarded pointer.
        main->setStatusBar(peer->statusBar);
        peer->statusBar->hide();
        return peer;
    }
    // Any kind other than StatusBar is taken to be a CToolBar; the cast does not check it.
    peer->pToolBar = static_cast<CToolBar*>(pBar);
    peer->toolBar = new QToolBar(main);
    // Qt identifies toolbars by object name when saving and restoring a main window's layout, so
    // bars in one window need different ids.
    peer->toolBar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
    // Fixed in place until SetDocking allows movement.
    peer->toolBar->setMovable(false);
    peer->toolBar->setAllowedAreas(AreasOf(dwStyle & CBRS_ALIGN_ANY));
    peer->hoverFilter = std::make_unique<ButtonHover>(peer->pToolBar);
    main->addToolBar(AreaOf(dwStyle), peer->toolBar);
    peer->toolBar->hide();
    return peer;
}
