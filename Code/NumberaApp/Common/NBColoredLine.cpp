/*
 * Fills its whole rectangle in one of two colours, chosen at paint time by whether its window is
 * active; each setter and each activation change only schedules a repaint.
 */
#include "NBColoredLine.h"

#include <QEvent>
#include <QPainter>

#include "NBInterfaceHelpers.h"

NBColoredLine::NBColoredLine(QWidget* parent) : QWidget(parent) {
    // Clicks pass through the line to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NBColoredLine::setActiveColor(const QColor& color) {
    m_activeColor = color;
    update();
}

void NBColoredLine::setInactiveColor(const QColor& color) {
    m_inactiveColor = color;
    update();
}

void NBColoredLine::setShowsWhileInactive(bool shows) {
    m_showsWhileInactive = shows;
    update();
}

bool NBColoredLine::event(QEvent* event) {
    // It shows, or not, as the window is key.
    if (NBIsActivationChange(event)) update();
    return QWidget::event(event);
}

void NBColoredLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (isActiveWindow())
        painter.fillRect(rect(), m_activeColor);
    else if (m_showsWhileInactive)
        painter.fillRect(rect(), m_inactiveColor);
}
