/*
 * Shows one line's answer in a large frameless panel that stays on top, centred on the screen,
 * fading in and out. NBBigAnswerViewer drives everything through setVisible. Showing fits a bold
 * font to a share of the screen, sizes the panel around the text, places the window and fades it
 * in. Hiding drops the text at once, fades the panel out, and a single-shot timer then hides the
 * window. NBBigAnswerWindow only paints and turns keys, clicks and deactivation into signals,
 * which the viewer answers with setVisible(false). The window's translucency is fixed when it is
 * first made, from compositorAvailable.
 */
#include "NBBigAnswerViewer.h"

#include <QApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "NBAnswerColumnRules.h"
#include "NBAppResources.h"
#include "NBInterfaceHelpers.h"
#include "NBWindowShortcuts.h"
#include "NCResult.h"
#include "NCResultFormatter.h"
#include "NCResultFormattingOptions.h"
#include "NCResultTypes.h"
#include "NSLocalizedString.h"

#if NUMBERA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// Raises an even value to the next odd one, for example 40 to 41; odd values pass unchanged.
int odd(int value) { return value % 2 == 0 ? value + 1 : value; }

// The line's options in the normal format, the base string and exponent at the big answer's
// own scales.
NCResultFormattingOptions bigAnswerOptions(const NCResultFormattingOptions* lineOptions) {
    NCResultFormattingOptions options;
    options.setDisplayFormat(0);
    if (lineOptions) options.acquireValuesFromFormattingOptions(lineOptions);
    // These four are set after the line's values are acquired, so they always take precedence over
    // them.
    options.scientificNotationBaseString = u"\u00D710";
    options.scientificNotationConvertsExponentCharactersIntoSuperscript = false;
    options.scientificNotationBaseStringFontSizeScale = 0.75;
    options.scientificNotationExponentStringFontSizeScale = 0.6;
    return options;
}
// Raises an odd value to the next even one, for example 41 to 42.
int even(int value) { return value % 2 == 1 ? value + 1 : value; }

}  // namespace

// The window

NBBigAnswerWindow::NBBigAnswerWindow(bool translucent)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_translucent(translucent) {
    setObjectName(QStringLiteral("bigAnswerWindow"));
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // The window is never deleted on close, because the viewer hides it and shows the same window
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Strong focus lets the panel take the keys that close it.
    setFocusPolicy(Qt::StrongFocus);
}

void NBBigAnswerWindow::setPanel(const QRect& panel, double cornerRadius,
                                 const NBAttributedText& text) {
    m_panel = panel;
    m_cornerRadius = cornerRadius;
    m_text = text;
    // Where no compositor blends windows, the window's square would show as a dark rectangle
    // around the panel: the window takes the panel's shape instead.
    if (!m_translucent) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(panel), cornerRadius, cornerRadius);
        // The mask is built from the rounded rectangle's polygon, in the window's coordinates,
        // where the panel sits inset by the shadow margin.
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    update();
}

void NBBigAnswerWindow::setTextShown(bool shown) {
    m_textShown = shown;
    update();
}

void NBBigAnswerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_translucent) {
        // Source mode writes full transparency over the whole window; the mode is then set back so
        // that what follows blends.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Without a compositor the window is filled opaque, and the mask set in setPanel cuts away
        // what lies outside the panel.
        painter.fillRect(rect(), QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    }
    QPainterPath shape;
    // The inset of 1.5 keeps the 3-pixel border inside the panel's rectangle.
    shape.addRoundedRect(QRectF(m_panel).adjusted(1.5, 1.5, -1.5, -1.5), m_cornerRadius,
                         m_cornerRadius);
    // A soft shadow of white 0.2 around the panel.
    if (m_translucent)
        for (int ring = 5; ring > 0; --ring) {
            QPen shadow(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.12f));
            // The rings are 13, 11, 9, 7 and 5 pixels wide, stroked widest first, so the
            // overlapping translucent strokes grow darker near the edge.
            shadow.setWidthF(3 + ring * 2);
            painter.strokePath(shape, shadow);
        }
    painter.fillPath(shape, QColor::fromRgbF(0.12f, 0.12f, 0.12f, m_translucent ? 0.55f : 1.0f));
    QPen border(QColor::fromRgbF(1, 1, 1, 0.9f));
    border.setWidthF(3);
    painter.strokePath(shape, border);
    // During a fade-out only the panel is drawn.
    if (!m_textShown) return;
    // Centres the text and puts the baseline below the top by its ascent. Example: a panel centred
    // at (100, 50) and text 80 × 30 with an ascent of 24 give (60.5, 59.5).
    const QPointF start(m_panel.center().x() + 0.5 - m_text.width() / 2,
                        m_panel.center().y() + 0.5 - m_text.height() / 2 + m_text.ascent());
    // The text's shadow: black at 0.55, one point right and down.
    m_text.draw(painter, start + QPointF(1, 1), QColor::fromRgbF(0, 0, 0, 0.55f));
    m_text.draw(painter, start);
}

void NBBigAnswerWindow::keyPressEvent(QKeyEvent* event) {
    // Any key closes the panel and does nothing else. A chord closes it with its last key: were
    // it closed by the Ctrl held first, the chord's key would reach the document (Ctrl+W would
    // close it).
    event->accept();
    // A modifier key alone is accepted but leaves the panel open.
    if (!NBIsModifierKey(event->key())) emit windowWantsToClose();
}

void NBBigAnswerWindow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    emit windowDidReceiveMouseDown();
}

bool NBBigAnswerWindow::event(QEvent* event) {
    // Only a visible window asks to close, so deactivations while it is hidden are ignored.
    if (event->type() == QEvent::WindowDeactivate && isVisible()) emit windowWantsToClose();
    return QWidget::event(event);
}

// The viewer

NBBigAnswerViewer::NBBigAnswerViewer(QObject* parent) : QObject(parent) {
    m_closeTimer = new QTimer(this);
    m_closeTimer->setSingleShot(true);
    // The timer runs after a fade-out and hides the window once the panel has faded.
    connect(m_closeTimer, &QTimer::timeout, this, [this] { closeWindow(); });
}

// The window is a top-level widget with no parent, so the viewer deletes it itself.
NBBigAnswerViewer::~NBBigAnswerViewer() { delete m_window; }

void NBBigAnswerViewer::setVisible(bool visible) {
    // A repeated value does nothing, so several close signals in a row hide the window only once.
    if (visible == m_visible) return;
    m_visible = visible;
    if (visible) {
        // Clearing the time makes closedWithinMilliseconds false while the panel is shown.
        m_lastClosed.reset();
        showWindow();
    } else {
        hideWindow();
    }
}

bool NBBigAnswerViewer::closedWithinMilliseconds(qint64 milliseconds) const {
    // False when the panel was never closed or has been shown since. Example: closed 120 ms ago
    // and asked for 200 gives true.
    return m_lastClosed && QDateTime::currentMSecsSinceEpoch() - *m_lastClosed < milliseconds;
}

QRect NBBigAnswerViewer::maximalDisplayRect() const {
    QScreen* screen = m_screen ? m_screen.data() : QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect frame = screen->geometry();
    const int dx = static_cast<int>(frame.width() * 0.15);
    const int dy = static_cast<int>(frame.height() * 0.28);
    // Takes 15% off each side and 28% off the top and bottom. Example: 1920 × 1080 gives dx 288
    // and dy 302, so 1344 × 476 at (288, 302).
    return frame.adjusted(dx, dy, -dx, -dy);
}

double NBBigAnswerViewer::fittingFontSize(const QString& text, const QFont& font,
                                          const QSizeF& size) {
    return fittingFontSize(
        [&text](const QFont& probe) { return NBAttributedText(text, probe, Qt::white); }, font,
        size);
}

double NBBigAnswerViewer::fittingFontSize(const std::function<NBAttributedText(const QFont&)>& text,
                                          const QFont& font, const QSizeF& size) {
    // An empty room gives 0, and showWindow then falls back to 12 points.
    if (size.isEmpty()) return 0;
    // Each probe font is measured by laying the whole text out in it.
    return NBLargestFittingFontSize(
        [&text](const QFont& probe) {
            const NBAttributedText laid = text(probe);
            return QSizeF(laid.width(), laid.height());
        },
        font, nullptr, size.width(), size.height());
}

bool NBBigAnswerViewer::compositorAvailable() {
    const QString platform = QGuiApplication::platformName();
    // Wayland always composites; the offscreen platform keeps the alpha channel.
    if (platform == QLatin1String("wayland") || platform == QLatin1String("offscreen")) return true;
#if NUMBERA_HAVE_XCB
    if (platform == QLatin1String("xcb")) {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection) return false;
        // A compositing manager owns the selection _NET_WM_CM_S<screen>.
        const QByteArray name = "_NET_WM_CM_S0";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, name.size(), name.constData()), nullptr);
        if (!atom) return false;
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        const bool owned = owner && owner->owner != XCB_NONE;
        free(owner);
        free(atom);
        return owned;
    }
#endif
    // Every other platform counts as having no compositor, so the panel is drawn opaque and
    // masked.
    return false;
}

QString NBBigAnswerViewer::answerText() const {
    if (!m_result || m_result->resultType() != NCResultTypeValue)
        return NBAppResources::toQString(NSLocalizedString(u"No Answer"));
    const NCResultFormattingOptions options = bigAnswerOptions(m_formattingOptions.get());
    const auto text =
        NCResultFormatter::sharedInstance().stringValueForResult(m_result.get(), &options);
    return text && !text->empty() ? QString::fromStdU16String(*text)
                                  : NBAppResources::toQString(NSLocalizedString(u"No Answer"));
}

NBAttributedText NBBigAnswerViewer::answerTextInFont(const QFont& font) const {
    if (m_result && m_result->resultType() == NCResultTypeValue) {
        NCResultFormattingOptions options = bigAnswerOptions(m_formattingOptions.get());
        const NSAttributes attributes = {
            {NSFontNameAttributeName, NBAppResources::toU16(font.family())},
            {NSFontSizeAttributeName, font.pointSizeF()},
            {NBBoldFontAttributeName, true},
            {NBForegroundColorAttributeName, std::u16string(u"#ffffff")},
        };
        const std::optional<NSAttributedString> text =
            NCResultFormatter::sharedInstance().attributedStringValueForResult(
                m_result.get(), &options, attributes);
        // When the formatter gives no attributed text, the answer falls back to answerText, drawn
        // in one colour.
        if (text && text->length() > 0) return NBAttributedText(*text, font, Qt::white);
    }
    return NBAttributedText(answerText(), font, Qt::white);
}

void NBBigAnswerViewer::showWindow() {
    // A pending close is cancelled, so showing again during a fade-out keeps the window.
    m_closeTimer->stop();
    const QRect maximal = maximalDisplayRect();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(true);
    // 12 points is both the starting size and the fallback when no size fits.
    font.setPointSizeF(12);
    // The panel, padding and all, stays within the display rectangle: the text is fitted to
    // the room its padding leaves.
    QSizeF room = maximal.size();
    int width = 0, height = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const double size = fittingFontSize(
            [this](const QFont& probe) { return answerTextInFont(probe); }, font, room);
        font.setPointSizeF(size > 0 ? size : 12);
        const NBAttributedText text = answerTextInFont(font);
        const QSizeF textSize(text.width(), text.height());
        // Example: text 300 × 100 gives a padding of 41.75, a width of 342 raised to 343, and a
        // height of ceil(105.85) = 106, which stays even.
        const double padding = std::min(textSize.width(), textSize.height()) * 0.33 + 8.7509;
        width = odd(static_cast<int>(std::ceil(textSize.width() + padding)));
        height = even(static_cast<int>(std::ceil(textSize.height() + 0.14 * padding)));
        if (width <= maximal.width() && height <= maximal.height()) break;
        // Each retry shrinks the room by the overflow plus one pixel; the height shrinks only when
        // it overflowed. After four tries the last size is kept, even if it still overflows.
        room = QSizeF(std::max(1.0, room.width() - (width - maximal.width()) - 1),
                      std::max(1.0, room.height() - std::max(0, height - maximal.height()) - 1));
    }
    const NBAttributedText text = answerTextInFont(font);
    const QPoint origin(maximal.x() + (maximal.width() - width) / 2,
                        maximal.y() + (maximal.height() - height) / 2);
    // The window is larger than the panel by kShadowMargin on each side, to leave room for the
    // shadow rings.
    const QRect frame = QRect(origin, QSize(width, height))
                            .adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
    // The window and its fade animation are made once and reused for every later show.
    if (!m_window) {
        m_window = new NBBigAnswerWindow(compositorAvailable());
        connect(m_window, &NBBigAnswerWindow::windowDidReceiveMouseDown, this,
                [this] { setVisible(false); });
        connect(m_window, &NBBigAnswerWindow::windowWantsToClose, this,
                [this] { setVisible(false); });
        m_fade = new QPropertyAnimation(m_window, "windowOpacity", this);
        m_fade->setDuration(kFadeMilliseconds);
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
    }
    if (QScreen* screen = m_screen ? m_screen.data() : QGuiApplication::primaryScreen())
        m_window->setScreen(screen);
    m_window->setGeometry(frame);
    m_window->setPanel(QRect(QPoint(kShadowMargin, kShadowMargin), QSize(width, height)),
                       std::min(width, height) * 0.32 + 2, text);
    m_window->setTextShown(true);
    m_fade->stop();
    // The window that had the keys is remembered so that hideWindow can hand them back.
    if (QWidget* active = QApplication::activeWindow(); active && active != m_window)
        m_previousKeyWindow = active;
    // A fresh show starts transparent, while a window still fading out resumes from its current
    // opacity.
    if (!m_window->isVisible()) m_window->setWindowOpacity(0);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->setFocus();
    m_fade->setStartValue(m_window->windowOpacity());
    m_fade->setEndValue(1.0);
    m_fade->start();
}

void NBBigAnswerViewer::hideWindow() {
    // The close time is recorded even when no window was ever made.
    m_lastClosed = QDateTime::currentMSecsSinceEpoch();
    if (!m_window) return;
    // The text goes at once; the panel fades.
    m_window->setTextShown(false);
    // The panel belongs to no window, so the desktop would hand the keys to none.
    if (m_previousKeyWindow && m_previousKeyWindow->isVisible() && m_window->isActiveWindow())
        m_previousKeyWindow->activateWindow();
    m_fade->stop();
    m_fade->setStartValue(m_window->windowOpacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
    // The timer waits one and a half fade lengths, so the fade ends before the window is hidden.
    m_closeTimer->start(kFadeMilliseconds * 3 / 2);
}

void NBBigAnswerViewer::closeWindow() {
    // Hides the window without touching m_visible, which setVisible has already cleared.
    m_closeTimer->stop();
    if (m_window) m_window->hide();
}
