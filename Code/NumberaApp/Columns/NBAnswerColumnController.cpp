/*
 * Feeds the answer column view from the shared line collection and turns the column's events into
 * document actions. As the column's data source it answers row counts, row contents and heights
 * from the line collection, the answer rules and the delegate. willDisplayCell marks info buttons
 * and the current line. Redraws go through redrawCellAtIndex, which falls back to a full reload
 * when a row has no rectangle. The palette controller is made on first use; clicks, drags and the
 * context menu go to the document controller, and they do nothing while answers are hidden or that
 * controller is missing.
 */
#include "NBAnswerColumnController.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

#include "NBAnswerColumnCell.h"
#include "NBAnswerColumnRules.h"
#include "NBAnswerPaletteController.h"
#include "NBAppResources.h"
#include "NBDocumentController.h"
#include "NBTextAttributes.h"
#include "NBTextViewController.h"
#include "NBTokenCell.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NSLocalizedString.h"
#include "PropertyListFile.h"

NBAnswerColumnController::NBAnswerColumnController(QObject* parent) : QObject(parent) {}

// Detaches only when the column still names this controller as its source, so a column handed to
// another controller keeps that one.
NBAnswerColumnController::~NBAnswerColumnController() {
    if (m_answersColumn && m_answersColumn->dataSource() == this)
        m_answersColumn->setDataSource(nullptr);
}

void NBAnswerColumnController::setAnswersColumn(NBAnswerColumnView* column) {
    if (column == m_answersColumn) return;
    // The old column is let go as in the destructor before the new one takes this controller as
    // its source.
    if (m_answersColumn && m_answersColumn->dataSource() == this)
        m_answersColumn->setDataSource(nullptr);
    m_answersColumn = column;
    if (column) column->setDataSource(this);
    // Runs even when the column is cleared: the answer attributes are registered from the current
    // text font either way.
    updateAnswerColumnFormatting();
}

void NBAnswerColumnController::setLineCollection(std::shared_ptr<NCLineCollection> lines) {
    m_lineCollection = std::move(lines);
    // A new collection can change the row count, so the column is told of that rather than only
    // redrawn.
    numberOfCellsHasChanged();
}

void NBAnswerColumnController::redrawAllCells() {
    if (m_answersColumn) m_answersColumn->reloadData();
}

void NBAnswerColumnController::numberOfCellsHasChanged() {
    if (m_answersColumn) m_answersColumn->noteNumberOfRowsChanged();
}

void NBAnswerColumnController::redrawCellAtIndex(uint64_t index) {
    const uint64_t count = m_lineCollection ? m_lineCollection->countOfLines() : 0;
    if (!answerColumnCanRedrawRow(index, count)) return;
    const QRectF rect = m_answersColumn ? m_answersColumn->rectOfRow(index) : QRectF();
    // An empty rectangle falls back to reloading every row; it comes from having no column or from
    // a row the column gives no rectangle for.
    if (rect.isEmpty())
        redrawAllCells();
    else
        m_answersColumn->setNeedsDisplayInRect(rect);
}

void NBAnswerColumnController::redrawCellsAtIndexes(const NSIndexSet& indexes) {
    const uint64_t count = m_lineCollection ? m_lineCollection->countOfLines() : 0;
    // A row off the screen is drawn as it comes into view: finding where a row far down lies
    // would lay the text out down to it.
    if (!m_answersColumn) {
        // Without a column each allowed index goes through redrawCellAtIndex, whose fallback
        // reload then does nothing.
        indexes.enumerateIndexes([&](uint64_t index, bool&) {
            if (answerColumnCanRedrawRowOfSet(index, count)) redrawCellAtIndex(index);
        });
        return;
    }
    // Only the rows on the screen are visited: an edit high in a long document names every
    // row below it.
    const std::vector<uint64_t> visible = m_answersColumn->visibleRows();
    for (const NSRange& range : indexes.ranges()) {
        const uint64_t end = NSMaxRange(range);
        for (uint64_t index = std::max(range.location, count); index < end; ++index)
            answerColumnCanRedrawRowOfSet(index, count);
        if (visible.empty()) continue;
        // Each range is clipped to the line count and the visible rows: a range 0–1000 over 500
        // lines with rows 40–60 on screen redraws only rows 40 to 60.
        const uint64_t last = std::min({end, count, visible.back() + 1});
        for (uint64_t index = std::max(range.location, visible.front()); index < last; ++index)
            redrawCellAtIndex(index);
    }
}

void NBAnswerColumnController::setAnswersVisible(bool visible) {
    // Stored before the reload, so objectValueForRow and willDisplayCell already see the new
    // state.
    m_answersVisible = visible;
    redrawAllCells();
    if (!visible) {
        // Hiding closes an open palette with animation, turns off the info buttons and clears the
        // selection, without creating a palette controller.
        if (m_answerPaletteController && m_answerPaletteController->paletteIsVisible())
            m_answerPaletteController->closeAnswerPaletteWithAnimation(true);
        // No info button offers the palette of an answer that is not shown.
        if (m_answerPaletteController) m_answerPaletteController->setShowsButtons(false);
        if (m_answersColumn) m_answersColumn->deselectAll();
        return;
    }
    // Showing brings back the buttons and re-places a palette that is still open.
    if (!m_answerPaletteController) return;
    m_answerPaletteController->setShowsButtons(true);
    if (m_answerPaletteController->paletteIsVisible())
        m_answerPaletteController->updatePalettePosition();
}

NBAnswerPaletteController& NBAnswerColumnController::answerPaletteController() {
    // Made on first use and held through the raw pointer; setup runs on every access, not only
    // after creation.
    if (!m_answerPaletteController)
        m_answerPaletteController = new NBAnswerPaletteController(*this);
    m_answerPaletteController->setup();
    return *m_answerPaletteController;
}

std::u16string NBAnswerColumnController::formattedResultOnLine(uint64_t index) const {
    // A missing collection or line gives an empty string.
    std::shared_ptr<NCLine> line =
        m_lineCollection ? m_lineCollection->lineAtIndex(index) : nullptr;
    return line ? answerColumnFormattedResult(*line) : std::u16string();
}

std::u16string NBAnswerColumnController::unformattedResultOnLine(uint64_t index) const {
    std::shared_ptr<NCLine> line =
        m_lineCollection ? m_lineCollection->lineAtIndex(index) : nullptr;
    return line ? answerColumnUnformattedResult(*line) : std::u16string();
}

std::u16string NBAnswerColumnController::textOfSelectedResult() const {
    // A negative selected row means nothing is selected.
    if (!m_answersColumn || m_answersColumn->selectedRow() < 0) return {};
    return formattedResultOnLine(static_cast<uint64_t>(m_answersColumn->selectedRow()));
}

void NBAnswerColumnController::updateAnswerColumnFormatting() {
    const QFont font = NBTextAttributes::defaultTextViewFont();
    // The column's attributes follow the text view's default font family and point size; every row
    // is redrawn to pick them up.
    registerAnswerColumnAttributes(NBAppResources::toU16(font.family()), font.pointSizeF());
    redrawAllCells();
}

uint64_t NBAnswerColumnController::numberOfRowsInAnswerColumn(NBAnswerColumnView&) {
    return m_lineCollection ? m_lineCollection->countOfLines() : 0;
}

NSAttributedString NBAnswerColumnController::objectValueForRow(NBAnswerColumnView& view,
                                                               uint64_t row) {
    return answerColumnRowContent(m_lineCollection.get(), row, m_answersVisible,
                                  view.isRowSelected(row));
}

double NBAnswerColumnController::heightOfRow(NBAnswerColumnView&, uint64_t row) {
    // -1 when there is no delegate or the delegate does not answer heights.
    if (!m_delegate || !m_delegate->respondsToHeightForRowAtIndex()) return -1;
    return m_delegate->answerColumnControllerHeightForRowAtIndex(this, row);
}

void NBAnswerColumnController::willDisplayCell(NBAnswerColumnView& view, NBAnswerColumnCell& cell,
                                               uint64_t row) {
    // With answers hidden, the cell's info-button and current-line flags are left as they are.
    if (!m_answersVisible) return;
    // The text leaves room for an info button on the row.
    cell.setInfoButtonVisible(m_answerPaletteController &&
                              m_answerPaletteController->buttonVisibileOnLine(row));
    // The current line is only marked when the view has a text view.
    cell.setIsCurrentLine(view.textView() && row == view.currentLine());
}

bool NBAnswerColumnController::shouldSelectRows(NBAnswerColumnView&) { return m_answersVisible; }

void NBAnswerColumnController::selectionDidChange(NBAnswerColumnView&) {
    if (m_delegate) m_delegate->answerColumnControllerSelectionDidChange(this);
}

// Clicks, drags and the context menu

namespace {

// Option is Alt; some window managers take Alt with the mouse for themselves, so Shift does too.
bool optionHeld(Qt::KeyboardModifiers modifiers) {
    // True if either Alt or Shift is held.
    return modifiers & (Qt::AltModifier | Qt::ShiftModifier);
}

QString localized(const char16_t* key) {
    // Ampersands are doubled so menu titles show them literally rather than as shortcut marks:
    // "Copy Expression & Result" becomes "Copy Expression && Result".
    return NBAppResources::toQString(NSLocalizedString(key))
        .replace(QLatin1Char('&'), QStringLiteral("&&"));
}

}  // namespace

void NBAnswerColumnController::cellDoubleClicked(NBAnswerColumnView& view, int64_t row,
                                                 Qt::KeyboardModifiers modifiers) {
    if (row < 0 || !m_documentController) return;
    // Option inserts the row's formatted answer, with an operator, through the document
    // controller.
    if (optionHeld(modifiers)) {
        // The answer of the row clicked, whichever rows Shift had already selected.
        m_documentController->insertOperatorAndText(
            QString::fromStdU16String(formattedResultOnLine(static_cast<uint64_t>(row))));
        return;
    }
    // Another row's double click inserts a relative reference to it; the current line cannot
    // refer to itself.
    if (static_cast<uint64_t>(row) == view.currentLine())
        QApplication::beep();
    else
        m_documentController->insertAnswerTokenReferringToLine(static_cast<uint64_t>(row));
}

QMimeData* NBAnswerColumnController::writeRowsWithIndexes(NBAnswerColumnView&,
                                                          const NSIndexSet& rows,
                                                          int64_t draggedRow,
                                                          Qt::KeyboardModifiers modifiers) {
    // Data comes only from one dragged row, with answers shown and a collection present; two or
    // more selected rows give none.
    if (!m_answersVisible || rows.count() >= 2 || draggedRow < 0 || !m_lineCollection)
        return nullptr;
    std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(static_cast<uint64_t>(draggedRow));
    // A line without a result value gives no drag.
    if (!line || !line->hasResultValue()) return nullptr;
    auto* data = new QMimeData;
    // The formatted result, empty if the line has none, always travels as plain text.
    const QString text = QString::fromStdU16String(line->formattedResult().value_or(u""));
    // Without Option, a property list also goes under the attachment type. It holds the line
    // number, a requested token type of 3 with Control held or 2 otherwise, and the document
    // controller's address in hexadecimal under kSourceDocumentKey.
    if (!optionHeld(modifiers)) {
        PlistPtr list = PropertyListFile::dictionary();
        PropertyListFile::set(list.get(), "NBLineNumber", PropertyListFile::integer(draggedRow));
        PropertyListFile::set(list.get(), "NBRequestedTokenType",
                              PropertyListFile::integer(modifiers & Qt::ControlModifier ? 3 : 2));
        PropertyListFile::set(list.get(), kSourceDocumentKey,
                              PropertyListFile::string(
                                  QStringLiteral("%1")
                                      .arg(reinterpret_cast<quintptr>(m_documentController), 0, 16)
                                      .toStdString()));
        data->setData(QString::fromLatin1(NBTextAttachmentPboardType),
                      QByteArray::fromStdString(PropertyListFile::xmlData(list.get())));
    }
    data->setText(text);
    return data;
}

QPixmap NBAnswerColumnController::dragImageForRow(NBAnswerColumnView& view, int64_t row,
                                                  Qt::KeyboardModifiers modifiers) {
    if (row < 0) return {};
    const QString text =
        QString::fromStdU16String(formattedResultOnLine(static_cast<uint64_t>(row)));
    const QFont font = NBTextAttributes::defaultTextViewFont();
    // With Option plain text goes, drawn as text; otherwise the token the drop becomes.
    NBTokenCell token;
    token.setFont(font);
    token.setStringValue(text);
    token.setTokenStyle(modifiers & Qt::ControlModifier ? 1 : 0);
    const bool plain = optionHeld(modifiers);
    // Plain text is measured with the font's metrics, a token by its cell size.
    const QSizeF size = plain ? QFontMetricsF(font).size(0, text) : token.cellSize();
    // A border of a tenth of the height, rounded down, goes on every side: a token 22 high gets 2,
    // making an image 26 high.
    const int grow = static_cast<int>(std::floor(size.height() * 0.1));
    const QSize image(static_cast<int>(std::ceil(size.width())) + 2 * grow,
                      static_cast<int>(std::ceil(size.height())) + 2 * grow);
    // Backed at the view's device pixel ratio while drawing stays in logical units.
    const qreal ratio = view.devicePixelRatioF();
    QPixmap cell(image * ratio);
    cell.setDevicePixelRatio(ratio);
    cell.fill(Qt::transparent);
    {
        QPainter painter(&cell);
        // The content is centred in the image, with its origin rounded to whole pixels.
        const QRectF frame(std::round((image.width() - size.width()) / 2),
                           std::round((image.height() - size.height()) / 2), size.width(),
                           size.height());
        if (plain) {
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(frame, Qt::AlignCenter, text);
        } else {
            token.drawWithFrame(painter, frame);
        }
    }
    // A second picture of the first, a little see-through, is what the pointer carries.
    QPixmap pixmap(image * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // The finished picture is copied at 0.95 opacity onto a second transparent pixmap.
    QPainter painter(&pixmap);
    painter.setOpacity(0.95);
    painter.drawPixmap(QPointF(0, 0), cell);
    return pixmap;
}

QMenu* NBAnswerColumnController::contextualMenuForRow(NBAnswerColumnView& view, int64_t row) {
    if (!m_answersVisible || row < 0 || !m_documentController) return nullptr;
    // Focus moves to the column, with the popup reason, before the menu is built.
    view.setFocus(Qt::PopupFocusReason);
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("answerColumnMenu"));
    NBDocumentController* document = m_documentController;
    // Each item keeps its command as object name and its tag as data. It is enabled by
    // validateCommand when the menu is built, and when triggered it runs performCommand with the
    // same command and tag.
    const auto add = [&](const char16_t* title, const QString& command, int tag) {
        QAction* action = menu->addAction(localized(title));
        action->setObjectName(command);
        action->setData(tag);
        action->setEnabled(document->validateCommand(command, tag));
        connect(action, &QAction::triggered, document,
                [document, command, tag] { document->performCommand(command, tag); });
    };
    const uint64_t selected = view.selectedRowIndexes().count();
    const bool inSelection = view.isRowSelected(static_cast<uint64_t>(row));
    const int clicked = static_cast<int>(row);
    // Big Answer, speech and their separator appear only when the clicked row is outside the
    // selection or fewer than two rows are selected.
    if (!inSelection || selected < 2) {
        add(u"Big Answer", QStringLiteral("showBigAnswer:"), clicked);
        add(u"Speak Answer", QStringLiteral("speakAnswer:"), clicked);
        // Stop Speaking is listed only while the document accepts that command.
        if (document->validateCommand(QStringLiteral("stopSpeech:"), -1))
            add(u"Stop Speaking", QStringLiteral("stopSpeech:"), -1);
        menu->addSeparator();
    }
    // The copy items carry the clicked row, except inside a selection of two or more rows, where
    // their tag is -1.
    const int tag = selected < 2 || !inSelection ? clicked : -1;
    add(u"Copy Result", QStringLiteral("copyResult:"), tag);
    add(u"Copy Raw Result", QStringLiteral("copyUnformattedResult:"), tag);
    add(u"Copy Expression & Result", QStringLiteral("copyExpressionAndResult:"), tag);
    // The menu is created without a parent.
    return menu;
}

void NBAnswerColumnController::requestsCopy(NBAnswerColumnView&) {
    // The copy shortcut sends copyResult: with tag -1, as the menu does for a selection of several
    // rows.
    if (m_documentController)
        m_documentController->performCommand(QStringLiteral("copyResult:"), -1);
}
