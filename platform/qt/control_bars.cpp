/*
 * Builds an MFC-style toolbar and status bar out of a QToolBar and a QStatusBar inside the frame's
 * Qt main window. Creation makes the Qt widget first, puts it in a peer object, then creates the
 * bar's own window around it, so buttons and panes can be filled in only after that. A button
 * click travels as WM_COMMAND to the frame. In the other direction, an idle message makes a
 * visible bar walk its command ids, and small command-UI adapters turn each handler's answer into
 * the state of an action or the text of a pane. Ids and Qt objects are kept in parallel lists, so
 * one index must mean the same item in both.
 */
#include "platform/afx/control_bars.h"
#include "platform/afx/cmd_ui.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/qt/bar_peer.h"
#include "platform/qt/frame_peer.h"
#include "platform/qt/resource_images.h"
#include "platform/qt/window_system.h"

#include "platform/afx/toolbar_layout.h"

#include <QEvent>
#include <QFontMetrics>

#include <string>

// The bar styles lie in the low 16 bits and the window styles above them. CreateBar and
// SetBarStyle rely on that split when they mask with 0xFFFF.
static_assert((WS_CHILD | WS_VISIBLE | CBRS_TOP) == 0x50002800);
static_assert((WS_CHILD | WS_VISIBLE | CBRS_BOTTOM) == 0x50008200);
static_assert((CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC) == 0x34);

namespace {

// The Qt main window of the frame that a bar is made in, or NULL.
QMainWindow* MainWindowOf(CWnd* pParentWnd) {
    // The cast gives NULL for a NULL parent and for one that is not a frame, and both Create
    // methods then refuse to make a bar.
    const QtFrame* peer = QtFrameOf(dynamic_cast<CFrameWnd*>(pParentWnd));
    return peer != nullptr ? peer->MainWindow() : nullptr;
}

// Collects every alignment bit that is set, unlike AreaOf, which has to settle on one. No
// alignment bits give an empty set.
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

// The first match wins in the order top, bottom, left, right, so a style with several alignment
// bits still yields a single area. With none of them the bar goes to the top.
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

// An id without a string gives an empty view. The view carries a length and no promise of a
// terminating zero, so callers that need a C string copy it into a std::string first.
std::string_view StringOf(UINT nID) {
    return FindString(AfxGetResourceHandle(), nID).value_or("");
}

// A command's tooltip: the text after the newline of its string.
QString TooltipOf(UINT nID) {
    const std::string_view text = StringOf(nID);
    const std::size_t newline = text.find('\n');
    // For "Open a file\nOpen" the newline is at 11 and the size is 16, so the tooltip is the 4
    // bytes after it, "Open". A string without a newline has no tooltip.
    return newline == std::string_view::npos
               ? QString()
               : QString::fromUtf8(text.data() + newline + 1,
                                   static_cast<qsizetype>(text.size() - newline - 1));
}

// Carries the answer of one command's update handler to its toolbar action. It lives only for one
// DoUpdate call and does not own the action.
class CToolCmdUI : public CCmdUI {
public:
    explicit CToolCmdUI(QAction* action) : m_action(action) {}

protected:
    void OnEnable(BOOL bOn) override { m_action->setEnabled(bOn != FALSE); }
    void OnSetCheck(int nCheck) override {
        // A QAction shows a check mark only while it is checkable, and buttons are made without
        // that. The first handler that sets a check therefore turns the button into a checkable
        // one.
        m_action->setCheckable(true);
        m_action->setChecked(nCheck != 0);
    }
    // Text set by a handler is meant for menu items; a toolbar button keeps its glyph and tooltip.
    void OnSetText(LPCTSTR) override {}

private:
    QAction* m_action;
};

// An indicator pane shows its text while its update handler enables it.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusCmdUI(CStatusBar* pBar, int nIndex) : m_pBar(pBar), m_nIndex(nIndex) {}

protected:
    void OnEnable(BOOL bOn) override {
        // Enabling writes the string of the pane's own command id, disabling writes an empty text.
        // The label itself stays in place, so the other panes do not move.
        m_pBar->SetPaneText(m_nIndex, bOn ? std::string(StringOf(m_nID)).c_str() : "");
    }
    void OnSetCheck(int) override {}
    void OnSetText(LPCTSTR lpszText) override { m_pBar->SetPaneText(m_nIndex, lpszText); }

private:
    CStatusBar* m_pBar;
    int m_nIndex;
};

// While the mouse is over a button its prompt is in the message pane (CBRS_FLYBY); its tooltip
// shows only with CBRS_TOOLTIPS and a tooltip text.
class ButtonHover : public QObject {
public:
    explicit ButtonHover(CToolBar* pBar) : m_pBar(pBar) {}

protected:
    // Watches the buttons on which LoadToolBar installed it. Returning false lets the button
    // handle the event as usual; returning true swallows it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QWidget*>(watched);
        if (button == nullptr) {
            return false;
        }
        // LoadToolBar stores the command id in this property. Both places must use the same name,
        // or the id reads as 0.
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
            // True here stops Qt from showing the tooltip. The text is tested too, because an
            // action without a tooltip would otherwise fall back on its other text.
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
// Destroys the hover filter but not the Qt bar, which is merely watched through a QPointer and
// belongs to the main window.
QtBar::~QtBar() = default;

QWidget* QtBar::Widget() const {
    // At most one of the two is set by the Create methods. The result is NULL once Qt has deleted
    // the widget.
    return toolBar != nullptr ? static_cast<QWidget*>(toolBar) : static_cast<QWidget*>(statusBar);
}

// Also NULL for a bar that has no peer yet and for a status bar, whose peer leaves toolBar empty.
QToolBar* ToolBarOf(CControlBar* pBar) {
    return pBar != nullptr && pBar->Peer() != nullptr ? pBar->Peer()->toolBar.data() : nullptr;
}

// CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;
CControlBar::~CControlBar() = default;

// The common last step of both Create methods. pParentWnd must not be NULL; the callers have
// already found a main window through it.
BOOL CControlBar::CreateBar(std::unique_ptr<QtBar> peer, CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    m_pPeer = std::move(peer);
    // Just the bar styles are kept: 0x50002800 becomes 0x2800. The visibility bit goes to CreateEx
    // below instead.
    m_dwStyle = dwStyle & 0xFFFF;
    if (WindowSystem* system = WindowSystem::Instance()) {
        // The widget must be handed over before CreateEx, so that the window created there takes
        // it rather than getting one of its own.
        system->AdoptNext(m_pPeer->Widget());
    }
    return CreateEx(0, "", WS_CHILD | (dwStyle & WS_VISIBLE), 0, 0, 0, 0, pParentWnd->m_hWnd, nID);
}

DWORD CControlBar::GetBarStyle() const {
    return m_dwStyle;
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
    m_dwStyle = dwStyle & 0xFFFF;
}

// Needs a created toolbar to have an effect on screen; on other bars it just records the style.
void CControlBar::EnableDocking(DWORD dwDockStyle) {
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    QToolBar* toolBar = ToolBarOf(this);
    if (toolBar == nullptr) {
        return;
    }
    CFrameWnd* pFrame = GetDockingFrame();
    // The bar may dock where both it and its frame allow. A bar for any side in a frame that
    // allows top and bottom gets those two.
    const DWORD dwAllowed = m_dwDockStyle & (pFrame != nullptr ? pFrame->GetDockStyle() : 0);
    toolBar->setMovable(m_dwDockStyle != 0);
    toolBar->setFloatable(m_dwDockStyle != 0);
    // With no side in common, or no frame, the bar is confined to the side it was created on,
    // since an empty set would leave it nowhere to dock.
    toolBar->setAllowedAreas(dwAllowed != 0 ? AreasOf(dwAllowed) : AreasOf(m_dwStyle & CBRS_ALIGN_ANY));
}

BOOL CControlBar::IsVisible() const {
    QWidget* widget = m_pPeer != nullptr ? m_pPeer->Widget() : nullptr;
    // isHidden tells whether the bar itself was hidden, so a bar in a main window that is not on
    // screen still counts as visible.
    return widget != nullptr && m_hWnd != nullptr && !widget->isHidden() ? TRUE : FALSE;
}

CFrameWnd* CControlBar::GetDockingFrame() const {
    // The frame is looked up through the window's parent at each call and not stored. It is NULL
    // before the bar's window exists and when the parent is not a frame.
    return m_hWnd != nullptr ? dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)))
                             : nullptr;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    // Hidden bars are skipped, so their items keep an old state until the first idle update after
    // they are shown. wParam says whether commands without a handler are to be disabled.
    if (CFrameWnd* pFrame = GetDockingFrame(); pFrame != nullptr && IsVisible()) {
        OnUpdateCmdUI(pFrame, static_cast<BOOL>(wParam));
    }
    return 0;
}

// CToolBar

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CToolBar::CToolBar() = default;
CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    QMainWindow* main = MainWindowOf(pParentWnd);
    // A bar that already has a window is refused, which keeps its peer from being replaced under
    // it.
    if (main == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    auto peer = std::make_unique<QtBar>();
    peer->toolBar = new QToolBar(main);
    // QMainWindow tells its toolbars apart by object name when it saves and restores their layout,
    // so the name is built from the bar's id.
    peer->toolBar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
    // The bar stays fixed until EnableDocking allows it to move.
    peer->toolBar->setMovable(false);
    peer->toolBar->setAllowedAreas(AreasOf(dwStyle & CBRS_ALIGN_ANY));
    peer->hoverFilter = std::make_unique<ButtonHover>(this);
    main->addToolBar(AreaOf(dwStyle), peer->toolBar);
    peer->toolBar->hide();
    return CreateBar(std::move(peer), pParentWnd, dwStyle, nID);
}

// Every check comes before the old buttons are cleared, so a failed load leaves the toolbar as it
// was.
BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    QToolBar* toolBar = ToolBarOf(this);
    std::optional<ToolBarLayout> layout = LoadToolBarLayout(AfxGetResourceHandle(), nIDResource);
    const BitmapResource* bitmap = LoadBitmapResource(AfxGetResourceHandle(), nIDResource);
    if (toolBar == nullptr || !layout || bitmap == nullptr) {
        return FALSE;
    }
    QImage glyphs = ImageFromBitmap(*bitmap);
    if (glyphs.isNull() || layout->buttonWidth == 0 || layout->buttonHeight == 0) {
        return FALSE;
    }
    // Light grey is the button face: it shows the button's own colour.
    for (int y = 0; y < glyphs.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(glyphs.scanLine(y));
        for (int x = 0; x < glyphs.width(); ++x) {
            // The mask leaves the alpha byte out of the comparison. Matching pixels become fully
            // transparent.
            if ((row[x] & 0xFFFFFF) == 0xC0C0C0) {
                row[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    toolBar->clear();
    m_pPeer->actions.clear();
    m_pPeer->ids.clear();
    toolBar->setIconSize(QSize(layout->buttonWidth, layout->buttonHeight));
    // Counts the glyphs used so far. Separators have none in the bitmap, so this index falls
    // behind the item index: with 16-pixel buttons, the items A, separator, B take A from x = 0
    // and B from x = 16.
    int glyph = 0;
    for (UINT nID : layout->items) {
        QAction* action = nullptr;
        if (nID == ID_SEPARATOR) {
            action = toolBar->addSeparator();
        } else {
            const QImage image =
                glyphs.copy(glyph * layout->buttonWidth, 0, layout->buttonWidth, layout->buttonHeight);
            ++glyph;
            action = toolBar->addAction(QIcon(QPixmap::fromImage(image)), TooltipOf(nID));
            action->setToolTip(TooltipOf(nID));
            // The filter serves as the connection's context object. When the peer goes, the filter
            // goes with it and the connection ends, so the lambda is not called with a dead bar.
            QObject::connect(action, &QAction::triggered, m_pPeer->hoverFilter.get(), [this, nID] {
                if (CFrameWnd* pFrame = GetDockingFrame(); pFrame != nullptr && pFrame->m_hWnd != nullptr) {
                    // The command id is in the low word; the zero high word marks it as a
                    // menu-style command rather than a control's notification.
                    pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), 0);
                }
            });
            // The hover events arrive at the button widget that the toolbar made for the action,
            // not at the action, so the filter has to be installed there.
            if (QWidget* button = toolBar->widgetForAction(action)) {
                button->setProperty("pixmoraCommand", nID);
                button->installEventFilter(m_pPeer->hoverFilter.get());
            }
        }
        // Separators are recorded too, to keep both lists in step with the positions on the bar.
        m_pPeer->actions.emplace_back(action);
        m_pPeer->ids.push_back(nID);
    }
    return TRUE;
}

// An index outside the bar, or a bar without a peer, gives 0.
UINT CToolBar::GetItemID(int nIndex) const {
    return m_pPeer != nullptr && nIndex >= 0 && static_cast<std::size_t>(nIndex) < m_pPeer->ids.size()
               ? m_pPeer->ids[static_cast<std::size_t>(nIndex)]
               : 0;
}

int CToolBar::GetCount() const {
    return m_pPeer != nullptr ? static_cast<int>(m_pPeer->ids.size()) : 0;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    for (std::size_t i = 0; m_pPeer != nullptr && i < m_pPeer->ids.size(); ++i) {
        // The actions are weak pointers, so one that Qt has deleted reads as NULL and is passed
        // over.
        if (m_pPeer->ids[i] == ID_SEPARATOR || m_pPeer->actions[i] == nullptr) {
            continue;
        }
        CToolCmdUI ui(m_pPeer->actions[i]);
        ui.m_nID = m_pPeer->ids[i];
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// CStatusBar

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CStatusBar::CStatusBar() = default;
CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    QMainWindow* main = MainWindowOf(pParentWnd);
    if (main == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    auto peer = std::make_unique<QtBar>();
    peer->statusBar = new QStatusBar;
    // The main window takes ownership of the status bar; the peer just watches it.
    main->setStatusBar(peer->statusBar);
    peer->statusBar->hide();
    return CreateBar(std::move(peer), pParentWnd, dwStyle, nID);
}

// Replaces all panes. NULL is accepted with a count of 0, which leaves the bar empty.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (m_pPeer == nullptr || m_pPeer->statusBar == nullptr || nIDCount < 0 ||
        (lpIDArray == nullptr && nIDCount > 0)) {
        return FALSE;
    }
    for (QPointer<QLabel>& pane : m_pPeer->panes) {
        // Deleting a label also takes it out of the status bar. A label already gone reads as
        // NULL, and deleting that does nothing.
        delete pane.data();
    }
    m_pPeer->panes.clear();
    m_ids.assign(lpIDArray, lpIDArray + nIDCount);
    for (UINT nID : m_ids) {
        auto* label = new QLabel;
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        if (nID == ID_SEPARATOR) {
            label->setText(QString::fromUtf8(std::string(StringOf(AFX_IDS_IDLEMESSAGE)).c_str()));
            // Stretch 1 gives the message pane the width the indicators leave over. Permanent
            // widgets stand to the right of it.
            m_pPeer->statusBar->addWidget(label, 1);
        } else {
            // Wide enough for the indicator's text.
            const QString text = QString::fromUtf8(std::string(StringOf(nID)).c_str());
            // The label starts empty, so its width is reserved now; otherwise it would jump when
            // the text appears. A 20-pixel text in a 1-pixel frame gets 20 + 2 + 8 = 30.
            label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 2 * label->frameWidth() +
                                   8);
            label->setAlignment(Qt::AlignCenter);
            m_pPeer->statusBar->addPermanentWidget(label);
        }
        m_pPeer->panes.emplace_back(label);
    }
    return TRUE;
}

// NULL counts as an empty text, and an index outside the panes is ignored.
void CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText) {
    if (m_pPeer == nullptr || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_pPeer->panes.size()) {
        return;
    }
    QLabel* pane = m_pPeer->panes[static_cast<std::size_t>(nIndex)];
    const QString text = QString::fromUtf8(lpszNewText != nullptr ? lpszNewText : "");
    // Idle updates write the same text again and again, so a label is touched only when its text
    // changes.
    if (pane != nullptr && pane->text() != text) {
        pane->setText(text);
    }
}

CString CStatusBar::GetPaneText(int nIndex) const {
    if (m_pPeer == nullptr || nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_pPeer->panes.size() ||
        m_pPeer->panes[static_cast<std::size_t>(nIndex)] == nullptr) {
        return CString();
    }
    return CString(m_pPeer->panes[static_cast<std::size_t>(nIndex)]->text().toStdString());
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && static_cast<std::size_t>(nIndex) < m_ids.size()
               ? m_ids[static_cast<std::size_t>(nIndex)]
               : 0;
}

int CStatusBar::GetCount() const {
    // Counts the ids, not the labels, so it also works before the bar is created.
    return static_cast<int>(m_ids.size());
}

// The message pane keeps what the menus and buttons put there; the indicators follow their update
// handlers.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL) {
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        if (m_ids[i] == ID_SEPARATOR) {
            continue;
        }
        // The adapter writes through SetPaneText by position, which works because SetIndicators
        // fills m_ids and the panes in the same order.
        CStatusCmdUI ui(this, static_cast<int>(i));
        ui.m_nID = m_ids[i];
        ui.DoUpdate(pTarget, FALSE);
    }
}
