/*
 * Draws and sizes the statistics pop-up button from its stored parts. The setters only store;
 * updateTitle joins the parts into the QPushButton text and shows or hides the widget. sizeHint
 * and paintEvent measure and draw the name-plus-delimiter run, the value's runs from
 * drawnRightComponent and the smaller comment. The placeholder is drawn as plain elided text
 * instead. The text sits between a left inset and a right strip kept for a double arrow.
 */
#include "NBTotalsPopupButton.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <algorithm>

namespace {

// Padding in pixels on each side of the text; sizeHint counts it twice.
constexpr double kTextInset = 6;
// Width kept at the right for the double arrow, inside the right inset.
constexpr double kArrowSpace = 14;

}  // namespace

NBTotalsPopupButton::NBTotalsPopupButton(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("statisticsButton"));
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
}

void NBTotalsPopupButton::setVisibleWithValue(bool visible) {
    // An unchanged wish returns early, skipping the relayout and repaint.
    if (visible == m_visible) return;
    m_visible = visible;
    updateTitle();
}

bool NBTotalsPopupButton::isShowingPlaceholder() const {
    // Either part empty means the placeholder; a delimiter or comment alone does not count.
    return m_leftComponent.isEmpty() || m_rightCompontent.isEmpty();
}

QFont NBTotalsPopupButton::commentFont() const {
    QFont small = QApplication::font();
    small.setPointSizeF(kCommentFontSize);
    return small;
}

void NBTotalsPopupButton::updateTitle() {
    if (!isShowingPlaceholder()) {
        // Shown or hidden to match m_visible only while there is a value; the placeholder branch
        // never shows the button.
        if (isHidden() && m_visible) show();
        if (!isHidden() && !m_visible) hide();
        // The joined title becomes the QPushButton text, though paintEvent draws the parts itself.
        setText(m_leftComponent + m_deliniator + m_rightCompontent + m_comment);
    } else {
        setText(m_placeHolder);
        if (m_hidesWhenShowingPlaceHolder) hide();
    }
    // The size hint depends on the text, so the layout is told before the repaint.
    updateGeometry();
    update();
}

QSizeF NBTotalsPopupButton::sizeOf(const QString& text, const QFont& font) const {
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}

QSizeF NBTotalsPopupButton::leftComponentSize() const { return sizeOf(m_leftComponent, font()); }

NBAttributedText NBTotalsPopupButton::drawnRightComponent() const {
    const QColor color =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    // With no drawn form, or one whose plain text is empty, the value is drawn from its plain
    // text.
    if (m_drawnRightComponent.length() == 0)
        return NBAttributedText(m_rightCompontent, font(), color);
    NBAttributedText drawn(m_drawnRightComponent, font(), color);
    return drawn.plainText().isEmpty() ? NBAttributedText(m_rightCompontent, font(), color) : drawn;
}

QSizeF NBTotalsPopupButton::rightComponentSize() const {
    const NBAttributedText drawn = drawnRightComponent();
    // At least one line of the button font high, so a value of only small runs keeps the line
    // height.
    return QSizeF(drawn.width(), std::max(drawn.height(), QFontMetricsF(font()).height()));
}

QSizeF NBTotalsPopupButton::deliniatorSize() const { return sizeOf(m_deliniator, font()); }

QSizeF NBTotalsPopupButton::commentSize() const { return sizeOf(m_comment, commentFont()); }

QSizeF NBTotalsPopupButton::totalStringSize() const {
    if (isShowingPlaceholder()) return sizeOf(text(), font());
    // Measured as it is drawn: the name and delimiter as one run, then the value's runs.
    const NBAttributedText name(m_leftComponent + m_deliniator, font(), Qt::black);
    const QSizeF left(name.width(), QFontMetricsF(font()).height());
    const QSizeF right = rightComponentSize();
    const QSizeF comment = isShowingComment() ? commentSize() : QSizeF(0, 0);
    return QSizeF(left.width() + right.width() + comment.width(),
                  std::max({left.height(), right.height(), comment.height()}));
}

QSize NBTotalsPopupButton::sizeHint() const {
    // Measured in the font the button is drawn with once the style has polished it.
    ensurePolished();
    const QSizeF title = totalStringSize();
    // For example, a title 100.3 wide gives ceil(100.3 + 12 + 14) = 127; the height is the text's
    // plus 4, but never under 20.
    return QSize(static_cast<int>(std::ceil(title.width() + 2 * kTextInset + kArrowSpace)),
                 std::max(20, static_cast<int>(std::ceil(title.height())) + 4));
}

void NBTotalsPopupButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.fillRect(rect(), palette().color(QPalette::Midlight));
    // The text area is the widget less both insets and the arrow strip.
    const QRectF area = QRectF(rect()).adjusted(kTextInset, 0, -(kTextInset + kArrowSpace), 0);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QFontMetricsF metrics(font());
    painter.setFont(font());
    if (isShowingPlaceholder()) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text(), Qt::ElideRight, area.width()));
    } else {
        // The name and delimiter, then the value in its runs (an exponent raised), cut at the
        // tail together; the comment, drawn smaller, only after a whole value.
        const QColor color = painter.pen().color();
        const NBAttributedText name(m_leftComponent + m_deliniator, font(), color);
        const NBAttributedText value = drawnRightComponent();
        const double nameWidth = name.width();
        // This baseline centres one line of the button font vertically; the name and the value
        // share it.
        const double baseline = area.center().y() - metrics.height() / 2 + metrics.ascent();
        name.elided(area.width()).draw(painter, QPointF(area.left(), baseline));
        // The value starts after the full name width, so a name as wide as the area leaves no room
        // and no value is drawn.
        const double room = area.width() - nameWidth;
        if (room > 0) {
            const NBAttributedText shown = value.elided(room);
            shown.draw(painter, QPointF(area.left() + nameWidth, baseline), color);
            // The comment only appears when the value fitted without being cut, and starts right
            // after it.
            if (isShowingComment() && shown.width() == value.width()) {
                const double x = area.left() + nameWidth + value.width();
                painter.setFont(commentFont());
                painter.drawText(QRectF(x, area.top(), area.right() - x, area.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter, m_comment);
            }
        }
    }
    // The pop-up's double arrow.
    const double cx = width() - kTextInset - kArrowSpace / 2, cy = height() / 2.0;
    // Two chevrons 6 pixels wide around (cx, cy): one pointing up above the centre, one pointing
    // down below it.
    QPainterPath arrows;
    arrows.moveTo(cx - 3, cy - 1.5);
    arrows.lineTo(cx, cy - 5);
    arrows.lineTo(cx + 3, cy - 1.5);
    arrows.moveTo(cx - 3, cy + 1.5);
    arrows.lineTo(cx, cy + 5);
    arrows.lineTo(cx + 3, cy + 1.5);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.2));
    painter.drawPath(arrows);
}
