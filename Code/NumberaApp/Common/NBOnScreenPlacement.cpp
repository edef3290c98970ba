/*
 * Keeps windows and alerts inside the usable area of a screen. The placing functions add the
 * window manager's frame margins to the client geometry and hand the rectangle to the
 * NBScreenPlacement rules through toRule and fromRule. They then move the window by its frame.
 * Three event filters repeat the placing later: OnScreenGuard at every show and once when the
 * frame arrives, NewWindowPlace once when the frame arrives, and AlertCentring while an alert
 * shows. Each is a child of the object it serves and dies with it.
 */
#include "NBOnScreenPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "NBScreenPlacement.h"

namespace {

NBScreenRect toRule(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

QRect fromRule(const NBScreenRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// Popups and tool tips count as frameless along with windows flagged so, and are placed by their
// geometry alone.
bool isFrameless(const QWidget* window) {
    return window->windowFlags().testFlag(Qt::FramelessWindowHint) ||
           window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip;
}

// The window manager's frame: the window's own once it has one, else that of another window
// of the program, else a plain title bar and border.
QMargins frameMargins(const QWidget* window) {
    if (isFrameless(window)) return {};
    const auto marginsOf = [](const QWidget* widget) {
        const QWindow* handle = widget ? widget->windowHandle() : nullptr;
        // Only a visible native window reports margins; otherwise they read as null and the next
        // source is tried.
        return handle && handle->isVisible() ? handle->frameMargins() : QMargins();
    };
    QMargins margins = marginsOf(window);
    if (!margins.isNull()) return margins;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || isFrameless(other)) continue;
        margins = marginsOf(other);
        if (!margins.isNull()) return margins;
    }
    return {2, 28, 2, 2};
}

// Places the window at each show, and once more when its frame arrives.
class OnScreenGuard : public QObject {
  public:
    OnScreenGuard(QWidget* window, const QWidget* parent)
        : QObject(window), m_window(window), m_parent(const_cast<QWidget*>(parent)) {
        window->installEventFilter(this);
    }

  protected:
    // m_framePending asks for one more placing on the first move or resize after the frame margins
    // turn non-null, so the window is placed again with its real frame. Hide clears it, so a frame
    // arriving after hiding is ignored.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window) return false;
        switch (event->type()) {
            case QEvent::Show:
                m_framePending = !isFrameless(m_window);
                place();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (m_framePending && m_window->windowHandle() &&
                    !m_window->windowHandle()->frameMargins().isNull()) {
                    m_framePending = false;
                    place();
                }
                break;
            case QEvent::Hide:
                m_framePending = false;
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void place() {
        // A destroyed parent reads as null through the QPointer, and the window's own parent is
        // used instead.
        const QWidget* parent = m_parent ? m_parent.data() : m_window->parentWidget();
        NBPlaceWindowOnScreen(m_window, parent);
    }

    QWidget* m_window;
    QPointer<QWidget> m_parent;
    bool m_framePending = false;
};

// Holds a new window at its place: a window manager that places new windows itself may put
// the frame elsewhere when the window maps; the place is taken again once the frame is there.
class NewWindowPlace : public QObject {
  public:
    NewWindowPlace(QWidget* window, const QRect& frame) : QObject(window), m_frame(frame) {
        setObjectName(QStringLiteral("newWindowPlace"));
        window->installEventFilter(this);
    }

  protected:
    // Acts once, when the frame is there. It moves the window back only if its frame left the
    // place, then removes itself, so later moves stand.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            window->windowHandle() && !window->windowHandle()->frameMargins().isNull()) {
            if (window->frameGeometry().topLeft() != m_frame.topLeft())
                window->move(m_frame.topLeft());
            deleteLater();
            window->removeEventFilter(this);
        }
        return false;
    }

  private:
    QRect m_frame;
};

// Keeps an alert centred on its window while it shows: over the window's frame as it is when
// the alert shows and each time the window moves or takes its frame (a window placed by the
// manager just after a launch moves after its first alert has shown).
class AlertCentring : public QObject {
  public:
    AlertCentring(QWidget* alert, QWidget* window)
        : QObject(alert), m_alert(alert), m_window(window) {
        window->installEventFilter(this);
        alert->installEventFilter(this);
    }

    // Does nothing while the alert is hidden or once the window is gone. The frame is centred on
    // the window's frame and pushed onto the window's screen. It is moved only when its place
    // changes.
    void centre() {
        if (!m_window || !m_alert->isVisible()) return;
        const QMargins margins = frameMargins(m_alert);
        QRect frame = m_alert->geometry().marginsAdded(margins);
        frame.moveCenter(m_window->frameGeometry().center());
        frame = NBRectPlacedInside(frame, NBAvailableScreenArea(m_window));
        if (frame.topLeft() != m_alert->frameGeometry().topLeft()) m_alert->move(frame.topLeft());
    }

  protected:
    // The alert's own moves are not watched, so the move made by centre does not call it again.
    // Hiding ends the filter, and a later show needs another NBCenterOnItsWindow.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize)) centre();
        if (watched == m_alert && (type == QEvent::Show || type == QEvent::Resize)) centre();
        if (watched == m_alert && type == QEvent::Hide) {
            if (m_window) m_window->removeEventFilter(this);
            m_alert->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

  private:
    QWidget* m_alert;
    QPointer<QWidget> m_window;
};

}  // namespace

QRect NBAvailableScreenAreaAt(const QPoint& point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// A missing or hidden window falls through to the screen under the pointer. The centre of the
// window's frame picks its screen.
QRect NBAvailableScreenArea(const QWidget* parent) {
    const QWidget* window = parent ? parent->window() : QApplication::activeWindow();
    if (window && window->isVisible()) {
        if (QScreen* screen = QGuiApplication::screenAt(window->frameGeometry().center()))
            return screen->availableGeometry();
        if (QScreen* screen = window->screen()) return screen->availableGeometry();
    }
    return NBAvailableScreenAreaAt(QCursor::pos());
}

QRect NBRectPlacedInside(const QRect& rect, const QRect& area) {
    return fromRule(rectPlacedInside(toRule(rect), toRule(area)));
}

// Example: a client of 400x300 at (100,50) with margins 2,28,2,2 gives a frame of 404x332 at
// (98,22). An unchanged placed frame ends the call. The client is resized only when the placed
// frame's client differs in size.
void NBPlaceWindowOnScreen(QWidget* window, const QWidget* parent) {
    if (!window) return;
    const QRect area = NBAvailableScreenArea(parent);
    if (area.isEmpty()) return;
    const QMargins margins = frameMargins(window);
    const QRect client = window->geometry();
    const QRect frame = client.marginsAdded(margins);
    const QRect placed = NBRectPlacedInside(frame, area);
    if (placed == frame) return;
    const QRect placedClient = placed.marginsRemoved(margins);
    if (placedClient.size() != client.size()) window->resize(placedClient.size());
    // A window's position is that of its frame.
    window->move(isFrameless(window) ? placedClient.topLeft() : placed.topLeft());
}

// Puts the frame's centre at the area's centre, then places it inside the area, resizing the
// client when its placed size differs.
void NBCenterWindowOnScreen(QWidget* window, const QWidget* parent) {
    if (!window) return;
    const QRect area = NBAvailableScreenArea(parent);
    if (area.isEmpty()) return;
    const QMargins margins = frameMargins(window);
    QRect frame = window->geometry().marginsAdded(margins);
    frame.moveCenter(area.center());
    frame = NBRectPlacedInside(frame, area);
    const QRect client = frame.marginsRemoved(margins);
    if (client.size() != window->size()) window->resize(client.size());
    window->move(isFrameless(window) ? client.topLeft() : frame.topLeft());
}

// One guard per window: an existing OnScreenGuard among the children ends the call.
void NBKeepWindowOnScreen(QWidget* window, const QWidget* parent) {
    if (!window) return;
    for (QObject* child : window->children())
        if (dynamic_cast<OnScreenGuard*>(child)) return;
    new OnScreenGuard(window, parent);
}

// There are three cases. A visible, unminimized `from` cascades past the visible others' frames,
// passing the larger of the top margin and 20. Otherwise the remembered frame is used when its
// centre is on a screen, resizing the window if it differs in size. Failing both, the rule runs
// with no start on the active window's or pointer's screen.
void NBPlaceNewWindow(QWidget* window, const QWidget* from, const std::vector<QWidget*>& others,
                      const QRect& remembered) {
    if (!window) return;
    const QMargins margins = frameMargins(window);
    const QSize size = window->size().grownBy(margins);
    QRect frame;
    if (from && from->isVisible() && !from->isMinimized()) {
        const QRect area = NBAvailableScreenArea(from);
        std::vector<NBScreenRect> taken;
        for (const QWidget* other : others)
            if (other && other != window && other->isVisible() && !other->isMinimized())
                taken.push_back(toRule(other->frameGeometry()));
        const NBScreenRect start = toRule(from->frameGeometry());
        frame = fromRule(cascadedFrame(&start, size.width(), size.height(), taken, toRule(area),
                                       std::max(margins.top(), 20)));
    } else if (!remembered.isEmpty() && QGuiApplication::screenAt(remembered.center()) != nullptr) {
        frame = NBRectPlacedInside(remembered, NBAvailableScreenAreaAt(remembered.center()));
        if (frame.size() != size) window->resize(frame.marginsRemoved(margins).size());
    } else {
        const QRect area = NBAvailableScreenArea(nullptr);
        if (area.isEmpty()) return;
        frame = fromRule(cascadedFrame(nullptr, size.width(), size.height(), {}, toRule(area), 0));
    }
    window->move(frame.topLeft());
    new NewWindowPlace(window, frame);
}

// Drops a pending NewWindowPlace at once as a filter and deletes it later.
void NBKeepPlaceGiven(QWidget* window) {
    if (!window) return;
    for (QObject* child : window->children())
        if (auto* place = dynamic_cast<NewWindowPlace*>(child)) {
            window->removeEventFilter(place);
            place->deleteLater();
        }
}

// Needs a visible parent window, and adds nothing when centring is already active. centre returns
// until the alert shows, then its Show event centres it.
void NBCenterOnItsWindow(QWidget* alert) {
    QWidget* window = alert && alert->parentWidget() ? alert->parentWidget()->window() : nullptr;
    if (!window || !window->isVisible()) return;
    for (QObject* child : alert->children())
        if (dynamic_cast<AlertCentring*>(child)) return;
    (new AlertCentring(alert, window))->centre();
}
