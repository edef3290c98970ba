#include "NBAnswerColumnCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <vector>

#include "NBAnswerColumnRules.h"
#include "NBAppResources.h"
#include "NBAttributedText.h"
#include "NBInterfaceHelpers.h"

namespace {

// A faint band on the current line's row, under the text, visible over both table colours.
const QColor kCurrentLineTint(0, 0, 0, 18);
const QColor kCurrentLineTintOnDark(255, 255, 255, 36);

}  // namespace

QString NBAnswerColumnCell::stringValue() const {
    return NBAppResources::toQString(m_objectValue.string());
}

QFont NBAnswerColumnCell::baseFont() const {
    return NBAttributedText::fontForAttributes(m_objectValue.attributesAtIndex(0), QFont());
}

double NBAnswerColumnCell::cellHeight() const {
    double height = std::ceil(QFontMetricsF(baseFont()).height());
    const QFont base = baseFont();
    m_objectValue.enumerateRuns([&](NSRange, const NSAttributes& attributes) {
        const QFont font = NBAttributedText::fontForAttributes(attributes, base);
        height = std::max(height, std::ceil(QFontMetricsF(font).height()));
    });
    return height;
}

QRectF NBAnswerColumnCell::drawingRectForBounds(const QRectF& bounds) const {
    const NSRect rect = answerColumnCellDrawingRect(
        NSMakeRect(bounds.x(), bounds.y(), bounds.width(), bounds.height()), cellHeight(),
        m_infoButtonVisible);
    return QRectF(bounds.x() + rect.origin.x, rect.origin.y, std::max(0.0, rect.size.width),
                  rect.size.height);
}

NBAttributedText NBAnswerColumnCell::text() const {
    return NBAttributedText(m_objectValue, QFont(), Qt::black);
}

bool NBAnswerColumnCell::isTruncatedInBounds(const QRectF& bounds) const {
    return m_objectValue.length() > 0 && text().width() > drawingRectForBounds(bounds).width();
}

void NBAnswerColumnCell::drawWithFrame(QPainter& painter, const QRectF& bounds,
                                       const QPalette& palette, const QColor& columnFill) const {
    // What the answer is drawn on: the selection, the current line's shade, or the column.
    QColor background = columnFill;
    if (m_highlighted) {
        background = palette.color(QPalette::Active, QPalette::Highlight);
        painter.fillRect(bounds, background);
    } else if (m_isCurrentLine) {
        // A shade of the column's own: darker on a light desktop, lighter on a dark one.
        const QColor tint =
            columnFill.lightness() >= 128 ? kCurrentLineTint : kCurrentLineTintOnDark;
        painter.fillRect(bounds, tint);
        const double alpha = tint.alphaF();
        background = QColor::fromRgbF(
            static_cast<float>(columnFill.redF() * (1 - alpha) + tint.redF() * alpha),
            static_cast<float>(columnFill.greenF() * (1 - alpha) + tint.greenF() * alpha),
            static_cast<float>(columnFill.blueF() * (1 - alpha) + tint.blueF() * alpha));
    }
    if (m_objectValue.length() == 0) return;

    const QRectF rect = drawingRectForBounds(bounds);
    if (rect.width() <= 0) return;
    // Cut at the tail, exponents and units keeping their look; every colour readable on what
    // is behind it, which turns dark with a dark desktop.
    const NBAttributedText shown = text()
                                       .withColorsMapped([&](const QColor& color) {
                                           return NBChromeTextColor(color, background);
                                       })
                                       .elided(rect.width());
    const QFontMetricsF base(shown.baseFont());
    painter.save();
    // The row's height, for a raised exponent; the text's width, clear of the info button.
    painter.setClipRect(QRectF(rect.left(), bounds.top(), rect.width(), bounds.height()));
    const double baseline = rect.top() + base.ascent() + (rect.height() - base.height()) / 2;
    shown.draw(painter, QPointF(rect.left(), baseline));
    painter.restore();
}
