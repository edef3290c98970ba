/*
 * Builds the tutorial bubble as a translucent frameless tool window whose mask and painting both
 * come from shape(), which is the rounded content box united with a triangular pointer.
 * resizeWindowToFit and setPointerOffset recompute that mask, so changes of text, orientation or
 * pointer go through them. moveOnScreen records the wanted spot, and the event filter on the
 * mother window replays it as that window moves. advance hands clicks and requests to the delegate
 * and keeps the stage count.
 */
#include "NBHelpBubble.h"

#include <QEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <algorithm>

#include "NBOnScreenPlacement.h"

namespace {

constexpr int kMargin = 10;  // half of the 20 added to the text's size, on each side
constexpr qreal kCornerRadius = 8;

}  // namespace

NBHelpBubble::NBHelpBubble(QWidget* motherWindow)
    // A tool window of the mother window: above that window only.
    : QWidget(motherWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_textField(new QLabel(this)),
      m_motherWindow(motherWindow) {
    setObjectName(QStringLiteral("helpBubble"));
    // Shown without taking activation from the mother window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Translucent so the corners and the space beside the pointer show through; the mask also
    // limits clicks to the shape.
    setAttribute(Qt::WA_TranslucentBackground);
    m_textField->setObjectName(QStringLiteral("helpBubbleText"));
    m_textField->setTextInteractionFlags(Qt::NoTextInteraction);
    // The label lets mouse presses through, so a click on the text reaches mousePressEvent and
    // advances.
    m_textField->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_textField->setAlignment(Qt::AlignCenter);
    QFont bold = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    bold.setPointSize(11);
    bold.setBold(true);
    m_textField->setFont(bold);
    QPalette white = m_textField->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_textField->setPalette(white);
    m_textField->setText(QStringLiteral("The Text"));
    // Without a mother window no filter is installed, and the bubble follows no window.
    if (motherWindow) {
        m_motherPosition = motherWindow->pos();
        motherWindow->installEventFilter(this);
    }
    resizeWindowToFit();
    // The pointer starts centred on the width just fitted.
    m_pointerOffset = width() / 2;
}

NBHelpBubble::~NBHelpBubble() {
    if (m_motherWindow) m_motherWindow->removeEventFilter(this);
}

void NBHelpBubble::setTitle(const QString& title) {
    m_textField->setText(title);
    resizeWindowToFit();
}

void NBHelpBubble::setPointerOrientation(PointerOrientation orientation) {
    m_orientation = orientation;
    resizeWindowToFit();
}

void NBHelpBubble::setPointerOffset(int offset) {
    m_pointerOffset = offset;
    setMask(QRegion(shape().toFillPolygon().toPolygon()));
    update();
}

QRect NBHelpBubble::contentRect() const {
    // With the pointer up, the box starts below the pointer strip; with it down, the strip lies
    // below the box.
    const int top = m_orientation == PointerUp ? kPointerHeight : 0;
    return QRect(0, top, width(), height() - kPointerHeight);
}

void NBHelpBubble::resizeWindowToFit() {
    m_textField->adjustSize();
    // For example, a 100×15 label gives a 120×35 box and a 120×45 window.
    const QSize content = m_textField->size() + QSize(2 * kMargin, 2 * kMargin);
    resize(content.width(), content.height() + kPointerHeight);
    const QRect inside = contentRect();
    // The label is centred in the box rather than the whole window, so it stays clear of the
    // pointer strip.
    m_textField->move(inside.center() - m_textField->rect().center());
    setMask(QRegion(shape().toFillPolygon().toPolygon()));
    update();
}

QPainterPath NBHelpBubble::shape() const {
    const QRectF box = contentRect();
    QPainterPath path;
    path.addRoundedRect(box, kCornerRadius, kCornerRadius);
    const qreal low = kCornerRadius + kPointerHeight;
    // The tip is kept far enough in that the pointer's base, kPointerHeight to each side, lies
    // past the rounded corners, and max keeps the range valid for a narrow box. For example, a
    // width of 120 allows tips from 18 to 102.
    const qreal tip = std::clamp<qreal>(
        m_pointerOffset, low, std::max(low, box.width() - kCornerRadius - kPointerHeight));
    QPainterPath pointer;
    if (m_orientation == PointerUp) {
        // The base sits one pixel inside the box, so the union leaves no seam.
        pointer.moveTo(tip - kPointerHeight, box.top() + 1);
        pointer.lineTo(tip, 0);
        pointer.lineTo(tip + kPointerHeight, box.top() + 1);
    } else {
        pointer.moveTo(tip - kPointerHeight, box.bottom() - 1);
        pointer.lineTo(tip, height());
        pointer.lineTo(tip + kPointerHeight, box.bottom() - 1);
    }
    pointer.closeSubpath();
    return path.united(pointer);
}

void NBHelpBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40, 235));
    painter.drawPath(shape());
}

void NBHelpBubble::moveOnScreen(const QPoint& origin, int pointerOffset) {
    // The wanted spot is recorded before the screen pushes it, so the event filter moves on from
    // it; until the first call the offset stays -1 and the filter only shifts the bubble.
    m_intendedOrigin = origin;
    m_intendedPointerOffset = pointerOffset;
    const QRect wanted(origin, size());
    // For example, wanted x 1900 placed at x 1800 moves a pointer offset of 60 to 160.
    const QRect placed = NBRectPlacedInside(wanted, NBAvailableScreenArea(m_motherWindow));
    move(placed.topLeft());
    // Pushed inside the screen, the pointer still points where it was meant to.
    setPointerOffset(pointerOffset - (placed.x() - wanted.x()));
}

void NBHelpBubble::showWithAnimation() {
    if (isVisible()) return;
    setWindowOpacity(0.0);
    show();
    // The animation is parented to the bubble and deletes itself when it stops.
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void NBHelpBubble::hideWindowWithAnimation() {
    if (!isVisible()) return;
    // Opacity goes back to full, so a later plain show() is not left invisible.
    hide();
    setWindowOpacity(1.0);
}

void NBHelpBubble::advanceToNextStage() { advance(false); }

void NBHelpBubble::advance(bool clicked) {
    if (!m_delegate) return;
    // The stage is read before the call, because the delegate may reset or set it.
    const int stage = m_stage;
    m_delegate->helpBubbleWantsToAdvanceToNextStage(*this, clicked);
    // A delegate that reset the stages ended the tutorial: it stays at 0.
    if (stage == 0 || m_stage != 0) ++m_stage;
}

void NBHelpBubble::resetStages() {
    // The identifier is cleared along with the stage.
    m_stage = 0;
    m_identifier.clear();
}

void NBHelpBubble::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) advance(true);
    // Every press is taken; only the left button advances.
    event->accept();
}

bool NBHelpBubble::eventFilter(QObject* watched, QEvent* event) {
    // Only moves of the mother window count; other events pass through untouched.
    if (watched == m_motherWindow && event->type() == QEvent::Move) {
        const QPoint now = m_motherWindow->pos();
        // It goes with the window, and stays on the screen where the window nears an edge.
        if (m_intendedPointerOffset >= 0)
            moveOnScreen(m_intendedOrigin + (now - m_motherPosition), m_intendedPointerOffset);
        else
            move(pos() + (now - m_motherPosition));
        // Recorded after moving, so each move shifts the bubble by the latest step only.
        m_motherPosition = now;
    }
    // Never swallows the event: the mother window still gets it.
    return QWidget::eventFilter(watched, event);
}
