/*
 * Fixed at zero width, so a layout gives it no room.
 */
#include "NBInvisibleScroller.h"

NBInvisibleScroller::NBInvisibleScroller(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("invisibleScroller"));
    setFixedWidth(0);
}
