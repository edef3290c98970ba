/*
 * Draws and lays out the answer palette. A table widget paints label/value rows in two passes,
 * with raised exponents, and handles clicks, drags and a context menu. A popup window holds the
 * table in a scroll area, or shows a centred "No Answer" label instead. reloadData hands the rows
 * to the table and then sizes either the table or the empty state; both paths end in
 * setPaletteGeometry. That method places the frame beside m_desiredLocation within the available
 * screen area, picks the pointer's side and offset, and re-masks the window, so the desired
 * location must be set before reloadData. The table's copy and close signals become a clipboard
 * write and closeRequestedByUser.
 */
#include "NBAnswerPalette.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "NBAnswerPaletteRules.h"
#include "NBAppResources.h"
#include "NBOnScreenPlacement.h"
#include "NBScreenPlacement.h"
#include "NBUserDefaultsController.h"
#include "NCResultFormattingOptions.h"
#include "NSLocalizedString.h"

namespace {

// Looks the key up through NSLocalizedString and converts the result to a QString; every visible
// string in the palette goes through here.
QString localized(const std::u16string& key) {
    return NBAppResources::toQString(NSLocalizedString(key));
}

// The application font at 13 points, shared by the table and the empty label so their metrics
// agree.
QFont paletteFont() {
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    return font;
}

}  // namespace

// The table

NBAnswerPaletteTableView::NBAnswerPaletteTableView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("answerPaletteTable"));
    setFont(paletteFont());
    setMouseTracking(false);
}

// Replaces the rows and repaints; column widths are not recomputed here, which is left to the
// window's resizeTableAndAnswerPaletteToFit via setColumnWidths.
void NBAnswerPaletteTableView::setEntries(std::vector<NBAnswerPaletteEntry> entries) {
    m_entries = std::move(entries);
    update();
}

// Each row takes this height plus kRowSpacing, e.g. a 16-pixel font height gives a 20-pixel row
// step.
int NBAnswerPaletteTableView::rowHeight() const { return QFontMetrics(font()).height(); }

// Out-of-range rows give an empty string; the stored title is passed through answerPaletteLabel
// before it is shown.
QString NBAnswerPaletteTableView::labelText(int row) const {
    if (row < 0 || row >= numberOfRows()) return {};
    return NBAppResources::toQString(
        answerPaletteLabel(m_entries[static_cast<size_t>(row)].title.toStdU16String()));
}

QString NBAnswerPaletteTableView::valueText(int row) const {
    if (row < 0 || row >= numberOfRows()) return {};
    return m_entries[static_cast<size_t>(row)].value;
}

// The widest label plus 4 pixels of padding, or 0 with no rows.
int NBAnswerPaletteTableView::necessaryLabelWidth() const {
    const QFontMetrics metrics(font());
    int width = 0;
    for (int row = 0; row < numberOfRows(); ++row)
        width = std::max(width, metrics.horizontalAdvance(labelText(row)) + 4);
    return width;
}

// Without default formatting options both scales fall back to 1.0, so the base and exponent are
// drawn at the table's font size.
NBAttributedText NBAnswerPaletteTableView::drawnValue(int row, const QColor& color) const {
    // An exponent raised, the base string and the exponent at the default answers' scales.
    const std::shared_ptr<NCResultFormattingOptions> defaults =
        NBUserDefaultsController::defaultResultFormattingOptions();
    return NBAttributedText::withRaisedExponents(
        valueText(row), font(), color,
        defaults ? defaults->scientificNotationBaseStringFontSizeScale : 1.0,
        defaults ? defaults->scientificNotationExponentStringFontSizeScale : 1.0);
}

// Measured in black because the colour does not change the width; the fractional width is rounded
// up before the 4 pixels of padding are added.
int NBAnswerPaletteTableView::necessaryValueWidth() const {
    int width = 0;
    for (int row = 0; row < numberOfRows(); ++row)
        width =
            std::max(width, static_cast<int>(std::ceil(drawnValue(row, Qt::black).width())) + 4);
    return width;
}

// Both widths feed paintEvent and columnAtPoint, so clicks and painting agree on the column edges.
void NBAnswerPaletteTableView::setColumnWidths(int label, int value) {
    m_labelWidth = label;
    m_valueWidth = value;
    update();
}

// With a 20-pixel step, row 2 spans y 40 to 60 across the full widget width; out-of-range rows
// give an empty rect.
QRect NBAnswerPaletteTableView::rectOfRow(int row) const {
    if (row < 0 || row >= numberOfRows()) return {};
    const int step = rowHeight() + kRowSpacing;
    return QRect(0, row * step, width(), step);
}

// Negative y is rejected first because integer division truncates toward zero: y = -5 would
// otherwise give row 0. With a 20-pixel step, y = 45 gives row 2.
int NBAnswerPaletteTableView::rowAtPoint(const QPoint& point) const {
    if (point.y() < 0) return -1;
    const int row = point.y() / (rowHeight() + kRowSpacing);
    return row < numberOfRows() ? row : -1;
}

// The gap after each column counts as part of that column. With a label width of 60 and a value
// width of 100, x below 63 is column 0, x below 166 is column 1, and anything further right is -1.
int NBAnswerPaletteTableView::columnAtPoint(const QPoint& point) const {
    if (point.x() < 0) return -1;
    if (point.x() < m_labelWidth + kIntercellWidth) return 0;
    if (point.x() < m_labelWidth + kIntercellWidth + m_valueWidth + kIntercellWidth) return 1;
    return -1;
}

void NBAnswerPaletteTableView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    for (int row = 0; row < numberOfRows(); ++row) {
        const QRect rect = rectOfRow(row);
        // The text band is moved down by half the spacing so that it sits centred in the row step.
        const QRect text(rect.x(), rect.y() + kRowSpacing / 2, rect.width(), rowHeight());
        const QRect labelRect(text.x(), text.y(), m_labelWidth, text.height());
        const QRect valueRect(text.x() + m_labelWidth + kIntercellWidth, text.y(), m_valueWidth,
                              text.height());
        // A soft shadow under the text, as the balloon's light gradient wants.
        for (int pass = 0; pass < 2; ++pass) {
            // Pass 0 draws translucent white one pixel lower, and pass 1 draws black at the true
            // position over it, so the white shows only as an edge below the text.
            painter.setPen(pass == 0 ? QColor(255, 255, 255, 128) : QColor(Qt::black));
            // The value's runs leave the painter in their own fonts.
            painter.setFont(font());
            const QPoint shift = pass == 0 ? QPoint(0, 1) : QPoint();
            painter.drawText(labelRect.translated(shift), Qt::AlignRight | Qt::AlignVCenter,
                             metrics.elidedText(labelText(row), Qt::ElideRight, labelRect.width()));
            // Rebuilt with the pass's pen colour so every run of the value takes that colour, then
            // shortened to the value column's width.
            const NBAttributedText value =
                drawnValue(row, painter.pen().color()).elided(valueRect.width());
            const QRect at = valueRect.translated(shift);
            // The baseline centres the font height within the band and then adds the ascent.
            value.draw(painter,
                       QPointF(at.left(), at.top() + (at.height() - metrics.height()) / 2.0 +
                                              metrics.ascent()));
        }
    }
}

// Only a left-button press arms a click or drag; any other button leaves m_pressRow at -1.
void NBAnswerPaletteTableView::mousePressEvent(QMouseEvent* event) {
    m_pressPosition = event->position().toPoint();
    m_pressRow = event->button() == Qt::LeftButton ? rowAtPoint(m_pressPosition) : -1;
    event->accept();
}

// Nothing happens until the pointer has moved the platform drag distance. m_pressRow is cleared
// before the drag, so one press starts at most one drag and the release after it emits no click.
void NBAnswerPaletteTableView::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressRow < 0 || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - m_pressPosition).manhattanLength() <
        QApplication::startDragDistance())
        return;
    const int row = m_pressRow;
    m_pressRow = -1;
    // Labels are not dragged.
    if (columnAtPoint(m_pressPosition) == 0) return;
    // The drag takes the mime data; exec returns once the drop ends and offers only a copy.
    auto* data = new QMimeData;
    data->setText(valueText(row));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(dragImageForRow(row));
    drag->exec(Qt::CopyAction);
}

// A click is emitted only when the release lands on the press's row; the column comes from the
// release point and can be -1.
void NBAnswerPaletteTableView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_pressRow >= 0 && rowAtPoint(point) == m_pressRow)
        emit cellClicked(m_pressRow, columnAtPoint(point));
    m_pressRow = -1;
}

// The pixmap is allocated in device pixels and then told its ratio, so the text stays sharp on
// high-density screens; the shown text is the value passed through answerPaletteDragText.
QPixmap NBAnswerPaletteTableView::dragImageForRow(int row) const {
    const QString text =
        NBAppResources::toQString(answerPaletteDragText(valueText(row).toStdU16String()));
    const QFontMetrics metrics(font());
    QPixmap image(QSize(metrics.horizontalAdvance(text) + 4, rowHeight()) * devicePixelRatioF());
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font());
    painter.setPen(Qt::black);
    painter.drawText(QRect(2, 0, metrics.horizontalAdvance(text), rowHeight()),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

// The previous menu is deleted before a new one is built, so contextMenu() returns at most this
// table's latest menu. "%@" in the localized title is replaced by the row's value.
void NBAnswerPaletteTableView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = rowAtPoint(event->pos());
    if (row < 0) return;
    delete m_menu;
    m_menu = new QMenu(this);
    QAction* copy =
        m_menu->addAction(localized(u"Copy %@").replace(QStringLiteral("%@"), valueText(row)));
    copy->setData(row);
    connect(copy, &QAction::triggered, this, [this, row] { emit copyValueRequested(row); });
    m_menu->addSeparator();
    connect(m_menu->addAction(localized(u"Close Answer Palette")), &QAction::triggered, this,
            [this] { emit closeRequested(); });
    m_menu->popup(event->globalPos());
}

// The window

NBAnswerPalette::NBAnswerPalette(QWidget* parent)
    : NBPopupWindow(parent),
      m_scrollArea(new QScrollArea(this)),
      m_tableView(new NBAnswerPaletteTableView),
      m_emptyContentView(new QWidget(this)),
      m_emptyLabel(new QLabel(m_emptyContentView)) {
    setObjectName(QStringLiteral("answerPalette"));
    setWindowTitle(localized(u"Answer Palette"));
    // The initial side; setPaletteGeometry sets it again on every layout.
    shapeView()->pointerOrientation = NBPopupShapeView::Left;
    // Nothing in it takes the keyboard: typing stays in the document's text.
    setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(false);
    // The balloon shows through the table. No style sheet: it would reach the table's menu
    // too, which then draws without a background.
    m_scrollArea->setAutoFillBackground(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    // The scroll area takes the table as its widget. Because widgetResizable is false, the table
    // keeps the full height set in resizeTableAndAnswerPaletteToFit and the area scrolls when that
    // height is taller than the area.
    m_scrollArea->setWidget(m_tableView);
    m_tableView->setAutoFillBackground(false);
    m_emptyContentView->setObjectName(QStringLiteral("answerPaletteEmptyView"));
    m_emptyContentView->hide();
    m_emptyLabel->setText(localized(u"No Answer"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setFont(paletteFont());
    // Copy goes straight to the clipboard; close is only forwarded as closeRequestedByUser.
    connect(m_tableView, &NBAnswerPaletteTableView::copyValueRequested, this,
            &NBAnswerPalette::copyValue);
    connect(m_tableView, &NBAnswerPaletteTableView::closeRequested, this,
            &NBAnswerPalette::closeAnswerPalette);
}

// No rows selects the empty state; otherwise the empty view is hidden before the table and window
// are sized.
void NBAnswerPalette::reloadData(std::vector<NBAnswerPaletteEntry> entries) {
    m_tableView->setEntries(std::move(entries));
    if (m_tableView->numberOfRows() == 0) {
        resizeAnswerPaletteToFitEmptyState();
    } else {
        setShowsEmptyView(false);
        resizeTableAndAnswerPaletteToFit();
    }
}

bool NBAnswerPalette::emptyViewVisible() const { return !m_emptyContentView->isHidden(); }

// Exactly one of the empty view and the scroll area is visible afterwards.
void NBAnswerPalette::setShowsEmptyView(bool shows) {
    m_emptyContentView->setVisible(shows);
    m_scrollArea->setVisible(!shows);
}

void NBAnswerPalette::resizeTableAndAnswerPaletteToFit() {
    const int rows = m_tableView->numberOfRows();
    // One height per row, all equal, for answerPaletteSizeForRows, which returns the column
    // widths, the visible table size and the content size.
    const std::vector<double> heights(static_cast<size_t>(rows), m_tableView->rowHeight());
    const NBAnswerPaletteSize size = answerPaletteSizeForRows(
        m_tableView->necessaryLabelWidth(), m_tableView->necessaryValueWidth(), heights,
        NBAnswerPaletteTableView::kIntercellWidth, NBAnswerPaletteTableView::kRowSpacing);
    m_tableView->setColumnWidths(static_cast<int>(size.labelColumnWidth),
                                 static_cast<int>(size.valueColumnWidth));
    // The unclipped table height, e.g. 10 rows at a 20-pixel step give 200; the scroll bar appears
    // only when this exceeds the visible table height.
    const int fullHeight =
        rows * (m_tableView->rowHeight() + NBAnswerPaletteTableView::kRowSpacing);
    m_tableView->resize(static_cast<int>(size.tableWidth), fullHeight);
    setPaletteGeometry(
        QSize(static_cast<int>(size.contentWidth), static_cast<int>(size.contentHeight)));
    // Taken after setPaletteGeometry, because the frame and so the content rect have just changed.
    const QRectF content = shapeView()->contentRectForFrameRect(QRectF(rect()));
    // The table sits 13 in from the left and 8 down from the top of the content.
    m_scrollArea->setGeometry(static_cast<int>(content.x()) + 13, static_cast<int>(content.y()) + 8,
                              static_cast<int>(size.tableWidth),
                              static_cast<int>(size.tableHeight));
    m_scrollArea->setVerticalScrollBarPolicy(
        fullHeight > size.tableHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// A fixed width and the minimum height; the empty view is 14 narrower than the window.
void NBAnswerPalette::resizeAnswerPaletteToFitEmptyState() {
    setPaletteGeometry(QSize(static_cast<int>(kAnswerPaletteEmptyWidth),
                             static_cast<int>(kAnswerPaletteMinimumHeight)));
    const QRectF content = shapeView()->contentRectForFrameRect(QRectF(rect()));
    m_emptyContentView->setGeometry(static_cast<int>(content.x()), static_cast<int>(content.y()),
                                    width() - 14, static_cast<int>(kAnswerPaletteMinimumHeight));
    m_emptyLabel->setGeometry(m_emptyContentView->rect());
    setShowsEmptyView(true);
}

// The content size is converted to a frame size that includes the border and pointer, and the
// placement is computed from that frame size.
void NBAnswerPalette::setPaletteGeometry(const QSize& contentSize) {
    m_contentSize = contentSize;
    const QSize frame = shapeView()->frameSizeForContentSize(QSizeF(contentSize)).toSize();
    // Wholly on the screen of its window: where the right has no room (a wide window) it opens
    // left of the point, pointing right; near an edge it moves inside.
    const QRect area = NBAvailableScreenArea(motherWindow() ? motherWindow() : parentWidget());
    const NBPopupPlacement placement =
        popupPlacementBesideAnchor(m_desiredLocation.x(), m_desiredLocation.y(), frame.width(),
                                   frame.height(), static_cast<int>(kAnswerPalettePointerOffset),
                                   {area.x(), area.y(), area.width(), area.height()});
    shapeView()->pointerOrientation =
        placement.pointsRight ? NBPopupShapeView::Right : NBPopupShapeView::Left;
    // Measured from the bottom edge: the pointer stays 32 below the top whatever the height,
    // unless the palette had to move to stay on the screen; it then still touches the point.
    const int fromTop =
        std::clamp(m_desiredLocation.y() - placement.frame.y + 2, 20, frame.height() - 20);
    shapeView()->pointerOffset = frame.height() - fromTop;
    setGeometry(
        QRect(placement.frame.x, placement.frame.y, placement.frame.width, placement.frame.height));
    // The pointer may have changed sides or moved without the size changing.
    refreshShape();
    // Called after setGeometry so it sees the final position.
    rememberOffsetFromMother();
}

// The mask follows the balloon's outline polygon, so it has to be rebuilt whenever the size or
// pointer changes.
void NBAnswerPalette::refreshShape() {
    // Outside the balloon the window behind shows and takes the clicks.
    setMask(QRegion(shapeView()->outline().toFillPolygon().toPolygon()));
    shapeView()->update();
}

// The outline depends on the size, so each resize re-masks after the base handling.
void NBAnswerPalette::resizeEvent(QResizeEvent* event) {
    NBPopupWindow::resizeEvent(event);
    refreshShape();
}

bool NBAnswerPalette::event(QEvent* event) {
    // It never becomes the key window: where the system activates it anyway, the document
    // window gets activation and focus back.
    if (event->type() == QEvent::WindowActivate && motherWindow() && isVisible())
        QMetaObject::invokeMethod(
            motherWindow(),
            [mother = QPointer<QWidget>(motherWindow())] {
                // The QPointer turns null if the window is deleted before the queued call runs.
                if (mother) mother->activateWindow();
            },
            Qt::QueuedConnection);
    return NBPopupWindow::event(event);
}

// An out-of-range row copies an empty string, since valueText returns one.
void NBAnswerPalette::copyValue(int row) {
    QApplication::clipboard()->setText(m_tableView->valueText(row));
}

// Copies the label and value separated by one space.
void NBAnswerPalette::copyValueAndLabel(int row) {
    QApplication::clipboard()->setText(
        QStringLiteral("%1 %2").arg(m_tableView->labelText(row), m_tableView->valueText(row)));
}

// Only signals; hiding the window is up to the listener.
void NBAnswerPalette::closeAnswerPalette() { emit closeRequestedByUser(); }
