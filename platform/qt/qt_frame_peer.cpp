#include "platform/qt/qt_frame_peer.h"

#include "platform/afx/control_bars.h"
#include "platform/afx/frame_keys.h"
#include "platform/afx/menu_text.h"
#include "platform/afx/recent_file_list.h"
#include "platform/afx/standard_ids.h"
#include "platform/afx/win_app.h"
#include "platform/afx/window_menu.h"
#include "platform/qt/action_cmd_ui.h"
#include "platform/qt/mdi_layout.h"
#include "platform/qt/qt_bar_peer.h"
#include "platform/qt/resource_images.h"
#include "platform/qt/window_system.h"
#include "platform/win32/virtual_keys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

namespace {

constexpr char kCommandProperty[] = "pixmoraCommand";
constexpr char kWindowListProperty[] = "pixmoraWindowList";
constexpr char kRecentFileProperty[] = "pixmoraRecentFile";
constexpr char kPromptProperty[] = "pixmoraPrompt";
// Sends the message to the window whose peer the widget is; nothing once that window is gone (its
// widget lives on until it is deleted later).
void SendToPeerWindow(const QWidget* widget, UINT message) {
    WindowSystem* system = WindowSystem::Instance();
    const HWND hWnd = system != nullptr ? system->Handle(widget) : nullptr;
    if (hWnd != nullptr && system->Widget(hWnd) == widget) {
        ::SendMessage(hWnd, message, 0, 0);
    }
}

// The main window: closing asks the frame (WM_CLOSE), the menu and toolbar prompts go to the
// frame's own status pane rather than Qt's status tips, and gaining the focus asks the frame to
// realize its palette.
class FrameMainWindow : public QMainWindow {
protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        SendToPeerWindow(this, WM_CLOSE);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::StatusTip) {
            return true;
        }
        const bool handled = QMainWindow::event(event);
        if (event->type() == QEvent::WindowActivate) {
            SendToPeerWindow(this, WM_QUERYNEWPALETTE);
        }
        return handled;
    }
};

// A document window. Minimised, its icon moves with the mouse, and stays where it was put when the
// MDI area lines up its icons by itself (a new icon, a new size), until Arrange Icons or a restore.
class ChildWindow : public QMdiSubWindow {
public:
    void ForgetIconPlace() { m_iconPlace.reset(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        SendToPeerWindow(this, WM_CLOSE);
    }
    void mousePressEvent(QMouseEvent* event) override {
        QMdiSubWindow::mousePressEvent(event);
        m_grab.reset();
        m_bDragging = false;
        if (isMinimized() && event->button() == Qt::LeftButton) {
            m_grab = event->position().toPoint();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_grab || !isMinimized() || (event->buttons() & Qt::LeftButton) == 0 ||
            parentWidget() == nullptr) {
            QMdiSubWindow::mouseMoveEvent(event);
            return;
        }
        if (!m_bDragging &&
            (event->position().toPoint() - *m_grab).manhattanLength() < QApplication::startDragDistance()) {
            QMdiSubWindow::mouseMoveEvent(event);
            return;
        }
        m_bDragging = true;
        m_iconPlace = Inside(parentWidget()->mapFromGlobal(event->globalPosition().toPoint()) - *m_grab);
        move(*m_iconPlace);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool bDragged = m_bDragging && event->button() == Qt::LeftButton;
        if (event->button() == Qt::LeftButton) {
            m_grab.reset();
            m_bDragging = false;
        }
        if (bDragged) {
            // The button pressed, if the press was on one, is let go away from it: a drag clicks
            // nothing.
            const QPoint away(-1, -1);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(away), QPointF(mapToGlobal(away)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QMdiSubWindow::mouseReleaseEvent(&release);
            event->accept();
            return;
        }
        QMdiSubWindow::mouseReleaseEvent(event);
    }
    void moveEvent(QMoveEvent* event) override {
        QMdiSubWindow::moveEvent(event);
        if (m_iconPlace && isMinimized() && parentWidget() != nullptr && pos() != Inside(*m_iconPlace)) {
            move(Inside(*m_iconPlace));
        }
    }
    void changeEvent(QEvent* event) override {
        QMdiSubWindow::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
            m_iconPlace.reset();
        }
    }

private:
    // The place moved into the area, as far as the icon fits.
    QPoint Inside(QPoint place) const {
        const QSize room = parentWidget()->size() - size();
        return QPoint(std::clamp(place.x(), 0, std::max(0, room.width())),
                      std::clamp(place.y(), 0, std::max(0, room.height())));
    }

    std::optional<QPoint> m_grab;
    bool m_bDragging = false;
    std::optional<QPoint> m_iconPlace;
};

QWidget* MakeClient(QWidget* parent) {
    auto* client = new QWidget(parent);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return client;
}

// The virtual key of a Qt key: letters and digits are their characters; 0 for keys no table uses.
int VirtualKeyOf(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return key;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return VK_F1 + (key - Qt::Key_F1);
    }
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Minus:
        return VK_OEM_MINUS;
    default:
        return 0;
    }
}

} // namespace

// The frame's application-wide event filter: key presses that reach its windows, which the
// framework turns into commands and window keys, the MDI children hiding, and a floating bar
// handing the activation back to the main window.
class QtFrame::Filter : public QObject {
public:
    explicit Filter(QtFrame* frame) : m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched->isWindowType() && m_frame->IsFrameWindow(watched)) {
            auto* key = static_cast<QKeyEvent*>(event);
            return m_frame->ReportKey(key->key(), key->modifiers());
        }
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched);
            event->type() == QEvent::Hide && m_frame->MdiArea() != nullptr && sub != nullptr) {
            m_frame->ChildHidden(sub);
        }
        // A floating bar takes no keyboard of its own: once it has been activated or clicked the
        // main window is the active one again. The window manager takes the request only once
        // the click is over, so the release asks again.
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::MouseButtonRelease) {
            HandBackActivation(watched);
        }
        return false;
    }

private:
    void HandBackActivation(QObject* watched) const {
        QMainWindow* main = m_frame->MainWindow();
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* bar = widget != nullptr ? qobject_cast<QToolBar*>(widget->window()) : nullptr;
        if (main == nullptr || bar == nullptr || !bar->isFloating() || bar->parentWidget() != main) {
            return;
        }
        // A command the click ran may have opened a window of its own meanwhile.
        QTimer::singleShot(0, main, [main, floating = QPointer<QToolBar>(bar)] {
            if (floating != nullptr && QApplication::activeWindow() == floating &&
                QApplication::activeModalWidget() == nullptr) {
                main->activateWindow();
            }
        });
    }

    QtFrame* m_frame;
};

namespace {

// Where the screen's room is smaller, the main window starts smaller than its usual size.
QSize InitialMainSize(const QWidget* main) {
    const QScreen* screen = main->screen() != nullptr ? main->screen() : QGuiApplication::primaryScreen();
    const QSize usual(800, 600);
    // Room is left for the window manager's frame and title.
    return screen != nullptr ? usual.boundedTo(screen->availableGeometry().size() * 9 / 10) : usual;
}

} // namespace

QtFrame::QtFrame(CFrameWnd* pOwner, pixmora::FrameKind kind)
    : m_pOwner(pOwner), m_filter(std::make_unique<Filter>(this)) {
    if (kind == pixmora::FrameKind::MdiChild) {
        m_sub = new ChildWindow;
        m_sub->setAttribute(Qt::WA_DeleteOnClose, false);
        m_client = MakeClient(nullptr);
        m_sub->setWidget(m_client);
        SetUpSystemMenu();
        return;
    }
    m_main = new FrameMainWindow;
    m_main->resize(InitialMainSize(m_main));
    if (kind == pixmora::FrameKind::MdiMain) {
        m_area = new QMdiArea;
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_main->setCentralWidget(m_area);
        QObject::connect(m_area, &QMdiArea::subWindowActivated, m_filter.get(),
                         [this](QMdiSubWindow*) { ReportActiveChild(); });
        m_client = m_area;
    } else {
        m_client = MakeClient(nullptr);
        m_main->setCentralWidget(m_client);
    }
    // The one menu bar, whose menus are swapped.
    m_main->menuBar();
    qApp->installEventFilter(m_filter.get());
}

QtFrame::~QtFrame() {
    if (qApp != nullptr) {
        qApp->removeEventFilter(m_filter.get());
    }
    // A frame refused before its window was made leaves its widget unadopted.
    if (WindowSystem* system = WindowSystem::Instance()) {
        system->CancelAdoption(Widget());
    }
}

QtFrame* QtFrameOf(const CFrameWnd* pFrame) {
    return pFrame != nullptr ? dynamic_cast<QtFrame*>(pFrame->Peer()) : nullptr;
}

void QtFrame::AdoptFrameWindow() {
    if (WindowSystem* system = WindowSystem::Instance()) {
        system->AdoptNext(Widget(), m_client);
    }
}

void QtFrame::AdoptClientWindow() {
    if (WindowSystem* system = WindowSystem::Instance(); system != nullptr && m_area != nullptr) {
        system->AdoptNext(m_area);
    }
}

bool QtFrame::ShowsCaption(LPCTSTR lpszTitle) const {
    const QWidget* widget = Widget();
    return widget == nullptr || widget->windowTitle() == QString::fromUtf8(lpszTitle);
}

void QtFrame::DockBar(CControlBar* pBar, DWORD dwEdge) {
    QToolBar* toolBar = ToolBarOf(pBar);
    if (toolBar == nullptr || m_main == nullptr) {
        return;
    }
    const Qt::ToolBarArea area = dwEdge == CBRS_ALIGN_BOTTOM  ? Qt::BottomToolBarArea
                                 : dwEdge == CBRS_ALIGN_LEFT  ? Qt::LeftToolBarArea
                                 : dwEdge == CBRS_ALIGN_RIGHT ? Qt::RightToolBarArea
                                                              : Qt::TopToolBarArea;
    m_main->addToolBar(area, toolBar);
}

void QtFrame::AddChild(pixmora::FramePeer& child) {
    QMdiSubWindow* sub = static_cast<QtFrame&>(child).SubWindow();
    if (m_area == nullptr || sub == nullptr) {
        return;
    }
    m_area->addSubWindow(sub);
    sub->hide();
    sub->installEventFilter(m_filter.get());
    if (WindowSystem* system = WindowSystem::Instance()) {
        system->AdoptNext(sub, static_cast<QtFrame&>(child).Client());
    }
}

CMDIChildWnd* QtFrame::ChildOf(QMdiSubWindow* sub) const {
    WindowSystem* system = WindowSystem::Instance();
    const HWND h = system != nullptr && sub != nullptr ? system->Handle(sub) : nullptr;
    return h != nullptr && system->Widget(h) == sub
               ? dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(h))
               : nullptr;
}

HWND QtFrame::ActiveChild(BOOL* pbMaximized) const {
    if (pbMaximized != nullptr) {
        *pbMaximized = FALSE;
    }
    if (m_area == nullptr) {
        return nullptr;
    }
    CMDIChildWnd* pChild = ChildOf(m_area->currentSubWindow());
    if (pChild == nullptr) {
        // The current one is going: the most recently active of the others takes its place.
        QList<QMdiSubWindow*> history = m_area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = history.rbegin(); it != history.rend() && pChild == nullptr; ++it) {
            if ((*it)->isVisibleTo(m_area)) {
                pChild = ChildOf(*it);
            }
        }
    }
    if (pChild == nullptr) {
        return nullptr;
    }
    if (pbMaximized != nullptr) {
        *pbMaximized = QtFrameOf(pChild)->SubWindow()->isMaximized() ? TRUE : FALSE;
    }
    return pChild->m_hWnd;
}

void QtFrame::ActivateChild(pixmora::FramePeer& child) {
    if (m_area != nullptr) {
        m_area->setActiveSubWindow(static_cast<QtFrame&>(child).SubWindow());
    }
}

void QtFrame::ActivateNextChild(bool bPrevious) {
    if (m_area == nullptr) {
        return;
    }
    if (bPrevious) {
        m_area->activatePreviousSubWindow();
    } else {
        m_area->activateNextSubWindow();
    }
}

void QtFrame::ReportActiveChild() {
    if (auto* pMDIFrame = dynamic_cast<CMDIFrameWnd*>(m_pOwner)) {
        pMDIFrame->OnActiveChildChanged();
    }
}

// The shown children go where that many new ones would, bottom first and the active one last, on
// top; a maximised child is restored. The next new child continues from the last place.
void QtFrame::Cascade() {
    if (m_area == nullptr || m_main == nullptr) {
        return;
    }
    QList<QMdiSubWindow*> order = ShownChildren();
    if (order.isEmpty()) {
        return;
    }
    std::reverse(order.begin(), order.end());
    if (QMdiSubWindow* active = m_area->activeSubWindow(); order.removeOne(active)) {
        order.append(active);
    }
    const std::vector<QRect> rects =
        CascadeWindows(CascadeArea(), CascadeStep(order.constFirst()), static_cast<int>(order.size()));
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order[i]->isMaximized()) {
            order[i]->showNormal();
        }
        order[i]->setGeometry(rects[static_cast<std::size_t>(i)]);
        order[i]->raise();
    }
    m_lastPlaced = rects.back().topLeft();
}

// The icons are lined up first, and the windows tiled in the room above them.
void QtFrame::Tile(UINT nType) {
    if (m_area == nullptr) {
        return;
    }
    const int iconsTop = LineUpIcons();
    const QSize room(m_area->viewport()->width(), std::max(1, iconsTop));
    const QList<QMdiSubWindow*> shown = ShownChildren();
    const int count = static_cast<int>(shown.size());
    const std::vector<QRect> rects =
        nType == MDITILE_VERTICAL ? TileVertically(room, count) : TileHorizontally(room, count);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i]->isMaximized()) {
            shown[i]->showNormal();
        }
        shown[i]->setGeometry(rects[static_cast<std::size_t>(i)]);
    }
}

void QtFrame::ArrangeIcons() {
    if (m_area != nullptr) {
        LineUpIcons();
    }
}

int QtFrame::LineUpIcons() {
    std::vector<QMdiSubWindow*> icons;
    std::vector<QSize> sizes;
    for (QMdiSubWindow* sub : m_area->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->isMinimized() && !sub->isHidden()) {
            icons.push_back(sub);
            sizes.push_back(sub->size());
        }
    }
    const QSize client = m_area->viewport()->size();
    const std::vector<QPoint> places = IconPositions(client, sizes);
    int top = client.height();
    for (std::size_t i = 0; i < icons.size(); ++i) {
        if (auto* child = dynamic_cast<ChildWindow*>(icons[i])) {
            child->ForgetIconPlace();
        }
        icons[i]->move(places[i]);
        top = std::min(top, places[i].y());
    }
    return top;
}

bool QtFrame::ChooseWindow(LPCTSTR lpszCaption, const std::vector<std::string>& names, int* pnSelected) {
    if (names.empty()) {
        return false;
    }
    QDialog dialog(m_main);
    dialog.setWindowTitle(QString::fromUtf8(lpszCaption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (const std::string& name : names) {
        list->addItem(QString::fromUtf8(name));
    }
    list->setCurrentRow(std::clamp(*pnSelected, 0, static_cast<int>(names.size()) - 1));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Enter and a double click choose the window they are on.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) {
        return false;
    }
    *pnSelected = list->currentRow();
    return true;
}

// The classic system menu of a document window: Qt's own Restore, Move, Size, Minimize and
// Maximize (Qt enables them as the window's state allows), then Close with Ctrl+F4 and Next with
// Ctrl+F6; each item puts its prompt in the status bar.
void QtFrame::SetUpSystemMenu() {
    QMenu* menu = m_sub->systemMenu();
    if (menu == nullptr) {
        return;
    }
    static constexpr struct {
        const char* text;
        UINT nPrompt;
    } kKept[] = {{"&Restore", AFX_IDS_SCRESTORE},
                 {"&Move", AFX_IDS_SCMOVE},
                 {"&Size", AFX_IDS_SCSIZE},
                 {"Mi&nimize", AFX_IDS_SCMINIMIZE},
                 {"Ma&ximize", AFX_IDS_SCMAXIMIZE}};
    for (QAction* action : menu->actions()) {
        const auto* kept = std::find_if(std::begin(kKept), std::end(kKept), [action](const auto& item) {
            return action->text() == QMdiSubWindow::tr(item.text);
        });
        if (kept != std::end(kKept)) {
            action->setProperty(kPromptProperty, kept->nPrompt);
        } else {
            // Stay on Top, and Qt's Close with its own key.
            action->setShortcut(QKeySequence());
            menu->removeAction(action);
        }
    }
    menu->addSeparator();
    QAction* close = menu->addAction(QStringLiteral("&Close\tCtrl+F4"));
    close->setProperty(kPromptProperty, static_cast<UINT>(AFX_IDS_SCCLOSE));
    QObject::connect(close, &QAction::triggered, m_sub, [sub = m_sub] { sub->close(); });
    menu->addSeparator();
    QAction* next = menu->addAction(QStringLiteral("Nex&t\tCtrl+F6"));
    next->setProperty(kPromptProperty, static_cast<UINT>(AFX_IDS_SCNEXTWINDOW));
    QObject::connect(next, &QAction::triggered, m_sub, [sub = m_sub] {
        if (sub->mdiArea() != nullptr) {
            sub->mdiArea()->activateNextSubWindow();
        }
    });
    QObject::connect(menu, &QMenu::hovered, m_filter.get(), [this](QAction* action) {
        const QVariant prompt = action->property(kPromptProperty);
        m_pOwner->SetMessageText(prompt.isValid() ? prompt.toUInt() : static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    });
    QObject::connect(menu, &QMenu::aboutToHide, m_filter.get(),
                     [this] { m_pOwner->SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE)); });
}

bool QtFrame::IsFrameWindow(const QObject* window) const {
    if (m_main == nullptr) {
        return false;
    }
    if (window == m_main->windowHandle()) {
        return true;
    }
    const QList<QToolBar*> bars = m_main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
    return std::any_of(bars.begin(), bars.end(), [window](const QToolBar* bar) {
        return bar->isFloating() && bar->windowHandle() == window;
    });
}

bool QtFrame::ReportKey(int key, Qt::KeyboardModifiers modifiers) {
    BYTE flags = 0;
    if (modifiers & Qt::ShiftModifier) {
        flags |= FSHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= FCONTROL;
    }
    if (modifiers & Qt::AltModifier) {
        flags |= FALT;
    }
    return pixmora::TranslateFrameKey(m_pOwner, VirtualKeyOf(key), flags) != FALSE;
}

bool QtFrame::OpenMenuBar() {
    QMenuBar* bar = m_main != nullptr ? m_main->menuBar() : nullptr;
    if (bar == nullptr || bar->actions().isEmpty()) {
        return false;
    }
    bar->setActiveAction(bar->actions().constFirst());
    return true;
}

void QtFrame::OpenSystemMenu() {
    if (m_sub != nullptr) {
        m_sub->showSystemMenu();
    }
}

QList<QMdiSubWindow*> QtFrame::ShownChildren() const {
    QList<QMdiSubWindow*> shown;
    if (m_area == nullptr) {
        return shown;
    }
    const QList<QMdiSubWindow*> stacking = m_area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (!(*it)->isHidden() && !(*it)->isMinimized()) {
            shown.append(*it);
        }
    }
    return shown;
}

void QtFrame::PlaceNewChild(pixmora::FramePeer& child) {
    QMdiSubWindow* sub = static_cast<QtFrame&>(child).SubWindow();
    if (m_area == nullptr || m_main == nullptr || sub == nullptr || !sub->isHidden()) {
        return;
    }
    const QSize client = CascadeArea();
    const QSize size = DefaultChildSize(client);
    std::vector<QPoint> taken;
    for (const QMdiSubWindow* other : ShownChildren()) {
        if (other != sub) {
            taken.push_back(other->pos());
        }
    }
    const QPoint place = CascadePosition(client, size, CascadeStep(sub), m_lastPlaced, taken);
    sub->setGeometry(QRect(place, size));
    m_lastPlaced = place;
    // While the active child is maximised a new one comes up maximised too, its place kept for
    // its restoring.
    if (BOOL bMaximized = FALSE; ActiveChild(&bMaximized) != nullptr && bMaximized) {
        sub->setWindowState(sub->windowState() | Qt::WindowMaximized);
    }
}

void QtFrame::ChildHidden(QMdiSubWindow* sub) {
    // Qt hides children of its own while one is maximised; only a child whose window is going
    // hands on its state.
    const bool bHandsOn = sub->isMaximized() && ChildOf(sub) == nullptr;
    ReportActiveChild();
    BOOL bMaximized = FALSE;
    const HWND hActive = ActiveChild(&bMaximized);
    WindowSystem* system = WindowSystem::Instance();
    QWidget* active = system != nullptr && hActive != nullptr ? system->Widget(hActive) : nullptr;
    if (bHandsOn && !bMaximized && active != nullptr) {
        active->showMaximized();
    }
}

QSize QtFrame::CascadeArea() const {
    // Files opened at start-up come before the main window shows: its layout gives the area's size.
    if (m_main->layout() != nullptr) {
        m_main->layout()->activate();
    }
    return m_area->contentsRect().size();
}

int QtFrame::CascadeStep(const QMdiSubWindow* sub) {
    return sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) +
           sub->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, sub);
}

QWidget* QtFrame::Widget() const {
    return m_main != nullptr ? static_cast<QWidget*>(m_main) : static_cast<QWidget*>(m_sub);
}

void QtFrame::LoadResources(UINT nIDResource) {
    std::span<const pixmora::IconImage> icons = pixmora::LoadIconGroup(AfxGetResourceHandle(), nIDResource);
    if (!icons.empty()) {
        Widget()->setWindowIcon(IconFromGroup(icons));
    }
}

void QtFrame::ShowMenu(UINT nIDMenu) {
    if (m_main == nullptr || nIDMenu == m_nIDShownMenu) {
        return;
    }
    auto it = m_menus.find(nIDMenu);
    if (it == m_menus.end()) {
        it =
            m_menus.emplace(nIDMenu, BuildMenu(pixmora::LoadMenuTree(AfxGetResourceHandle(), nIDMenu))).first;
    }
    // QMainWindow::setMenuBar would delete the bar: the one bar keeps its place and changes menus.
    QMenuBar* bar = m_main->menuBar();
    bar->clear();
    for (QMenu* menu : it->second) {
        bar->addMenu(menu);
    }
    m_nIDShownMenu = nIDMenu;
}

std::vector<QMenu*> QtFrame::BuildMenu(std::span<const pixmora::MenuItem> popups) {
    std::vector<QMenu*> menus;
    for (const pixmora::MenuItem& popup : popups) {
        if (popup.IsPopup()) {
            menus.push_back(BuildPopup(popup, m_main));
        }
    }
    return menus;
}

QMenu* QtFrame::BuildPopup(const pixmora::MenuItem& popup, QWidget* parent) {
    auto* menu = new QMenu(QString::fromUtf8(popup.text), parent);
    bool windowPopup = false;
    bool recentPopup = false;
    for (const pixmora::MenuItem& item : popup.Items()) {
        if (item.IsSeparator()) {
            menu->addSeparator();
        } else if (item.IsPopup()) {
            menu->addMenu(BuildPopup(item, menu));
        } else {
            // The text after the tab is shown right-aligned as the item's key.
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            action->setProperty(kCommandProperty, item.id);
            action->setEnabled((item.flags & MF_GRAYED) == 0);
            const UINT nID = item.id;
            QObject::connect(action, &QAction::triggered, m_filter.get(),
                             [this, nID] { RunCommand(nID, CommandSource::Menu); });
            windowPopup = windowPopup || (item.id >= ID_WINDOW_NEW && item.id <= ID_WINDOW_SPLIT);
            recentPopup = recentPopup || item.id == ID_FILE_MRU_FILE1;
        }
    }
    QObject::connect(menu, &QMenu::aboutToShow, m_filter.get(), [this, menu, windowPopup, recentPopup] {
        if (recentPopup) {
            FillRecentFiles(menu);
        }
        if (windowPopup) {
            FillWindowList(menu);
        }
        UpdatePopup(menu);
    });
    QObject::connect(menu, &QMenu::hovered, m_filter.get(), [this](QAction* action) {
        const QVariant id = action->property(kCommandProperty);
        if (id.isValid()) {
            m_pOwner->SetMessageText(id.toUInt());
        } else {
            m_pOwner->SetMessageText("");
        }
    });
    QObject::connect(menu, &QMenu::aboutToHide, m_filter.get(),
                     [this] { m_pOwner->SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE)); });
    return menu;
}

void QtFrame::UpdatePopup(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        const QVariant id = action->property(kCommandProperty);
        if (!id.isValid() || m_pOwner->m_hWnd == nullptr) {
            continue;
        }
        CActionCmdUI ui(action, true);
        ui.m_nID = id.toUInt();
        ui.DoUpdate(m_pOwner, TRUE);
    }
}

void QtFrame::RemoveListItems(QMenu* menu, const char* property) {
    for (QAction* action : menu->actions()) {
        if (action->property(property).toBool()) {
            menu->removeAction(action);
            delete action;
        }
    }
}

void QtFrame::AddListItems(QMenu* menu, const char* property, const std::vector<pixmora::MenuListItem>& items,
                           QAction* before) {
    // Entries are shortened so that a long name keeps the menu narrow; the tooltip has it whole.
    menu->setToolTipsVisible(true);
    for (const pixmora::MenuListItem& item : items) {
        auto* action = new QAction(QString::fromUtf8(static_cast<LPCTSTR>(item.strText)), menu);
        action->setProperty(property, true);
        action->setProperty(kCommandProperty, item.nID);
        if (!item.strTip.IsEmpty()) {
            action->setToolTip(QString::fromUtf8(static_cast<LPCTSTR>(item.strTip)));
        }
        const UINT nID = item.nID;
        QObject::connect(action, &QAction::triggered, m_filter.get(),
                         [this, nID] { RunCommand(nID, CommandSource::Menu); });
        menu->insertAction(before, action);
    }
}

// The recent files in place of the "Recent File" placeholder, which stays, grayed, while the list
// is empty.
void QtFrame::FillRecentFiles(QMenu* menu) {
    const auto actions = menu->actions();
    const auto placeholder = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
        return action->property(kCommandProperty).toUInt() == ID_FILE_MRU_FILE1 &&
               !action->property(kRecentFileProperty).toBool();
    });
    if (placeholder == actions.end()) {
        return;
    }
    CWinApp* pApp = AfxGetApp();
    const CRecentFileList* pList = pApp != nullptr ? pApp->m_pRecentFileList : nullptr;
    const std::vector<pixmora::MenuListItem> items =
        pList != nullptr ? pList->GetMenuItems() : std::vector<pixmora::MenuListItem>();
    RemoveListItems(menu, kRecentFileProperty);
    (*placeholder)->setVisible(items.empty());
    AddListItems(menu, kRecentFileProperty, items, *placeholder);
}

// The framework's list of the open child windows after the Window popup's own items, behind a
// separator.
void QtFrame::FillWindowList(QMenu* menu) {
    auto* pMDIFrame = dynamic_cast<CMDIFrameWnd*>(m_pOwner);
    const std::vector<pixmora::MenuListItem> items = pMDIFrame != nullptr && m_pOwner->m_hWnd != nullptr
                                                         ? pixmora::GetWindowMenuItems(pMDIFrame)
                                                         : std::vector<pixmora::MenuListItem>();
    RemoveListItems(menu, kWindowListProperty);
    if (!items.empty()) {
        menu->addSeparator()->setProperty(kWindowListProperty, true);
    }
    AddListItems(menu, kWindowListProperty, items, nullptr);
}

void QtFrame::RunCommand(UINT nID, CommandSource source) {
    if (m_pOwner->m_hWnd != nullptr) {
        m_pOwner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), static_cast<WORD>(source)), 0);
    }
}
