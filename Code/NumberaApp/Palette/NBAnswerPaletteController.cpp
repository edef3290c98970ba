/*
 * Keeps the answer palette tied to one line of the answers column and manages two small info
 * buttons on its rows. One button follows the pointer over rows whose shown result is a value; the
 * other stays checked on the palette's line while the palette shows. Button clicks, selection
 * changes, scrolling and text edits set a preferred line and start a single-shot coalescing timer.
 * updatePalettePosition then resolves the actual line (the preferred one, the last line if it was
 * removed, or a visible row), finds the screen anchor, rebuilds the rows and reloads the palette.
 * One event filter on the document window, its QWindow handle, the palette and the column drives
 * repositioning, minimize and restore, full screen and activation.
 */
#include "NBAnswerPaletteController.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <cmath>

#include "Diagnostics.h"
#include "NBAnswerColumnController.h"
#include "NBAnswerPaletteRules.h"
#include "NBAppResources.h"
#include "NBDocumentController.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResultFormattingOptions.h"
#include "NCResultTypes.h"
#include "NKAnswerRepHelper.h"
#include "NKEnvironment.h"
#include "NotificationCenter.h"

// Parented to the owner, so it is destroyed with it; the timer is its child.
NBAnswerPaletteController::NBAnswerPaletteController(NBAnswerColumnController& owner)
    : QObject(&owner), m_owner(owner), m_reloadTimer(new QTimer(this)) {
    // Single-shot with a fixed interval, so a burst of position requests within
    // kCoalescingMilliseconds ends in one update.
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(kCoalescingMilliseconds);
    connect(m_reloadTimer, &QTimer::timeout, this,
            &NBAnswerPaletteController::updatePalettePosition);
}

NBAnswerPaletteController::~NBAnswerPaletteController() {
    // The owner is gone by now: the palette's last events must not reach the filter.
    if (m_parentWindow) m_parentWindow->removeEventFilter(this);
    if (m_parentHandle) m_parentHandle->removeEventFilter(this);
    if (m_paletteObject) m_paletteObject->removeEventFilter(this);
    // The palette's parent is the document window, not this object, so it is deleted here
    // explicitly; a null pointer makes this a no-op.
    delete m_answerPalette.data();
}

// Runs only once: it returns as soon as a palette exists, and also when there is no answers column
// yet.
void NBAnswerPaletteController::setup() {
    NBAnswerColumnView* column = m_owner.answersColumn();
    if (m_answerPalette || !column) return;
    m_parentWindow = column->window();
    m_answerPalette = new NBAnswerPalette(m_parentWindow);
    m_answerPalette->setMotherWindow(m_parentWindow);
    m_parentWindow->installEventFilter(this);
    // The handle may not exist yet; WinIdChange and WindowStateChange call this again later.
    followParentHandle();
    // Kept as a plain QObject pointer so eventFilter can compare the watched object against it.
    m_paletteObject = m_answerPalette.data();
    m_answerPalette->installEventFilter(this);
    connect(column, &NBAnswerColumnView::selectionDidChange, this,
            &NBAnswerPaletteController::selectionChanged);
    if (QTextEdit* text = column->textView()) {
        connect(text->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &NBAnswerPaletteController::setNeedsPositionUpdate);
        // Answers change and lines come and go with the text.
        connect(text->document(), &QTextDocument::contentsChanged, this,
                &NBAnswerPaletteController::setNeedsPositionUpdate);
    }
    connect(m_answerPalette, &NBAnswerPalette::closeRequestedByUser, this,
            [this] { closeAnswerPaletteWithAnimation(true); });
    connect(m_answerPalette->tableView(), &NBAnswerPaletteTableView::cellClicked, this,
            &NBAnswerPaletteController::cellClicked);
    setupInfoButtons(column);
}

// The two buttons start hidden at the origin. A button's tag holds its line, and its checked state
// marks the palette's button. Mouse tracking makes the column send MouseMove without a pressed
// button.
void NBAnswerPaletteController::setupInfoButtons(QWidget* column) {
    m_showsButtons = true;
    for (QPointer<NBLittleInfoButton>* slot : {&m_button1, &m_button2}) {
        auto* button = new NBLittleInfoButton(column);
        button->setObjectName(slot == &m_button1 ? QStringLiteral("i_button1")
                                                 : QStringLiteral("i_button2"));
        button->setGeometry(0, 0, NBLittleInfoButton::kSize, NBLittleInfoButton::kSize);
        button->hide();
        connect(button, &QAbstractButton::clicked, this, [this, button] { buttonAction(button); });
        *slot = button;
    }
    column->setMouseTracking(true);
    column->installEventFilter(this);
}

// The first unchecked button, or null with an error when both are checked.
NBLittleInfoButton* NBAnswerPaletteController::availableButton() const {
    for (NBLittleInfoButton* button : {m_button1.data(), m_button2.data()})
        if (button && !button->isChecked()) return button;
    Diagnostics::error("Aww can't find any available buttons");
    return nullptr;
}

// The first checked button, or null.
NBLittleInfoButton* NBAnswerPaletteController::occupiedButton() const {
    for (NBLittleInfoButton* button : {m_button1.data(), m_button2.data()})
        if (button && button->isChecked()) return button;
    return nullptr;
}

// Only lines whose shown result is a value get a button; this is false while buttons are switched
// off or when the line is out of range.
bool NBAnswerPaletteController::buttonCanGoOnLine(int64_t line) const {
    const std::shared_ptr<NCLineCollection>& lines = m_owner.lineCollection();
    if (line < 0 || !m_showsButtons || !lines ||
        !lines->hasLineAtIndex(static_cast<uint64_t>(line)))
        return false;
    std::shared_ptr<NCResult> result =
        lines->lineAtIndex(static_cast<uint64_t>(line))->shownResult();
    return result && result->resultType() == NCResultTypeValue;
}

// Skips lines the collection no longer has.
void NBAnswerPaletteController::redrawRow(uint64_t line) {
    const std::shared_ptr<NCLineCollection>& lines = m_owner.lineCollection();
    if (lines && lines->hasLineAtIndex(line)) m_owner.redrawCellAtIndex(line);
}

// The button sits 10 pixels in from the row's right edge, 8 pixels above the row's middle: a row
// at y 40 with height 20 puts it at y 42. On a real move, both the new row and the row it left are
// redrawn.
void NBAnswerPaletteController::displayButtonOnLine(NBLittleInfoButton* button, uint64_t line) {
    NBAnswerColumnView* column = m_owner.answersColumn();
    if (!button || !column) return;
    const uint64_t previous = button->tag();
    // Every pointer move over a row lands here: a button already showing there only follows
    // its row, and the answers beside it stay as drawn.
    const bool alreadyThere = previous == line && !button->isHidden();
    button->setTag(line);
    const QRectF row = column->rectOfRow(line);
    button->move(static_cast<int>(row.width()) - NBLittleInfoButton::kSize - 10,
                 static_cast<int>(std::floor(row.y() + row.height() / 2 - 8)));
    if (alreadyThere) return;
    redrawRow(line);
    if (previous != kAnswerPaletteNoLine && previous != line) redrawRow(previous);
    button->show();
    button->raise();
}

// No-op for a null or already hidden button; otherwise it unchecks the button, clears its tag and
// redraws the row it was on.
void NBAnswerPaletteController::hideButton(NBLittleInfoButton* button) {
    if (!button || button->isHidden()) return;
    button->hide();
    button->setChecked(false);
    if (button->tag() != kAnswerPaletteNoLine) {
        const uint64_t line = button->tag();
        button->setTag(kAnswerPaletteNoLine);
        redrawRow(line);
    }
}

// No-op when nothing changes; otherwise it restyles and re-places both buttons.
void NBAnswerPaletteController::setShowsButtons(bool shows) {
    if (shows == m_showsButtons) return;
    m_showsButtons = shows;
    setButtonsStateRefresh();
    setButtonsNeedReposition();
}

bool NBAnswerPaletteController::buttonVisibileOnLine(uint64_t index) const {
    for (NBLittleInfoButton* button : {m_button1.data(), m_button2.data()})
        if (button && button->tag() == index && !button->isHidden()) return true;
    return false;
}

// With no event at hand, the pointer's current screen position decides the row. A pointer outside
// the column gives -1, and a negative row or one above 100000 is mapped to kAnswerPaletteNoLine.
void NBAnswerPaletteController::setButtonsNeedReposition() {
    NBAnswerColumnView* column = m_owner.answersColumn();
    if (!column) return;
    if (!m_showsButtons) {
        for (NBLittleInfoButton* button : {m_button1.data(), m_button2.data()}) hideButton(button);
        return;
    }
    const QPoint pointer = column->mapFromGlobal(QCursor::pos());
    int64_t line = -1;
    if (column->rect().contains(pointer)) {
        const int64_t row = column->rowAtPoint(pointer);
        line = row < 0 || row > 100000 ? static_cast<int64_t>(kAnswerPaletteNoLine) : row;
    }
    repositionButtonsForLineNumber(line);
}

void NBAnswerPaletteController::repositionButtonsForLineNumber(int64_t line) {
    const std::shared_ptr<NCLineCollection>& lines = m_owner.lineCollection();
    // The palette's line was removed: its button waits for the palette's line to be chosen
    // anew (which a change of the lines asks for).
    const uint64_t actual = m_actualRepresentedLine && lines
                                ? lines->indexOfLine(m_actualRepresentedLine.get())
                                : kAnswerPaletteNoLine;
    // While the palette shows its line, a hidden button is checked for it if none is, preferring
    // button 2; the other button follows the pointer unless the pointer is on the palette's own
    // line.
    if (paletteIsVisible() && lines && actual < lines->countOfLines()) {
        NBLittleInfoButton* occupied = occupiedButton();
        if (!occupied) {
            for (NBLittleInfoButton* button : {m_button2.data(), m_button1.data()})
                if (button && button->isHidden()) {
                    occupied = button;
                    break;
                }
            if (occupied)
                occupied->setChecked(true);
            else
                Diagnostics::error("Houstan, we have a problem. No close button!");
        }
        if (occupied) displayButtonOnLine(occupied, actual);
        NBLittleInfoButton* available = availableButton();
        if (line >= 0 && static_cast<uint64_t>(line) == actual)
            hideButton(available);
        else if (buttonCanGoOnLine(line))
            displayButtonOnLine(available, static_cast<uint64_t>(line));
        else
            hideButton(available);
    } else {
        // With no palette line, every button except the available one is hidden, including a
        // checked one, and the available button follows the pointer.
        NBLittleInfoButton* available = availableButton();
        for (NBLittleInfoButton* button : {m_button1.data(), m_button2.data()})
            if (button && button != available && !button->isHidden()) hideButton(button);
        if (buttonCanGoOnLine(line))
            displayButtonOnLine(available, static_cast<uint64_t>(line));
        else
            hideButton(available);
    }
    // Restyles whatever is left showing against the current selection.
    setButtonsStateRefresh();
}

void NBAnswerPaletteController::setButtonsStateRefresh() {
    NBAnswerColumnView* column = m_owner.answersColumn();
    if (!column) return;
    for (NBLittleInfoButton* button : {m_button1.data(), m_button2.data()})
        if (button && !button->isHidden())
            button->setBackgroundStyle(column->isRowSelected(button->tag()) ? 1 : 0);
}

// Reads the state after the click. A checked button opens the palette on its line, unchecking any
// other checked button; an unchecked one closes the palette and keeps showing only if its line
// still qualifies.
void NBAnswerPaletteController::buttonAction(NBLittleInfoButton* button) {
    // A click that reached a button as it went away opens nothing.
    if (!m_showsButtons) {
        hideButton(button);
        return;
    }
    if (button->isChecked()) {
        for (NBLittleInfoButton* other : {m_button1.data(), m_button2.data()})
            if (other && other != button && other->isChecked()) hideButton(other);
        showAnswerPaletteOnLineIndex(button->tag(), true);
    } else {
        closeAnswerPaletteWithAnimation(true);
        if (!buttonCanGoOnLine(static_cast<int64_t>(button->tag()))) hideButton(button);
    }
}

// Logs and returns when the line is missing; otherwise it creates the palette on first use,
// records the line as preferred and lets the timer do the rest.
void NBAnswerPaletteController::showAnswerPaletteOnLineIndex(uint64_t index, bool) {
    const std::shared_ptr<NCLineCollection>& lines = m_owner.lineCollection();
    if (!lines || !lines->hasLineAtIndex(index)) {
        Diagnostics::writef(Diagnostics::Stream::error,
                            "Warning. Ans Pal Cannot represent line at index %lu. No line exists "
                            "at that index",
                            static_cast<unsigned long>(index));
        return;
    }
    setup();
    m_preferredRepresentedLine = lines->lineAtIndex(index);
    setNeedsPositionUpdate();
}

// The timer is stopped so a pending update cannot reopen the palette. Both lines are cleared,
// which also makes setNeedsPositionUpdate ignore later requests. NBAnswerPaletteDidHide is posted.
void NBAnswerPaletteController::closeAnswerPaletteWithAnimation(bool animated) {
    m_reloadTimer->stop();
    if (m_answerPalette) m_answerPalette->hideWindowWithAnimation(animated);
    m_preferredRepresentedLine.reset();
    m_actualRepresentedLine.reset();
    // The line's button is released with the palette.
    hideButton(occupiedButton());
    NotificationCenter::defaultCenter().post(NBAnswerPaletteDidHide, this);
}

bool NBAnswerPaletteController::paletteIsVisible() const {
    return m_answerPalette && m_answerPalette->isPopupVisible();
}

void NBAnswerPaletteController::setNeedsPositionUpdate() {
    // Nothing to follow while hidden and nothing asked for.
    if (!m_preferredRepresentedLine || m_reloadTimer->isActive()) return;
    m_reloadTimer->start();
}

// Stops the timer too, because direct calls from resize, cell clicks and selection changes replace
// any pending run.
void NBAnswerPaletteController::updatePalettePosition() {
    m_reloadTimer->stop();
    if (!m_preferredRepresentedLine || !m_answerPalette) return;
    const std::shared_ptr<NCLineCollection>& lines = m_owner.lineCollection();
    if (!lines || lines->countOfLines() == 0) return;
    m_actualRepresentedLine = actualLineForPreferredLine(m_preferredRepresentedLine);
    if (!m_actualRepresentedLine) return;
    const uint64_t index = lines->indexOfLine(m_actualRepresentedLine.get());
    const std::optional<QPoint> location = popupLocationForLineIndex(index);
    // popupLocationForLineIndex returns nothing when the row's rect is empty or its middle lies
    // outside the column; the palette then stays where it was.
    if (!location) {
        Diagnostics::faultf("Answer Palette Bug: The popup location for line %ld is ZeroPoint",
                            static_cast<long>(index));
        return;
    }
    reloadPaletteAtLocation(*location);
}

// Callers make sure the collection exists and has lines. A line no longer found is replaced by the
// last line. If the line's row yields an anchor, or there is no column or no visible row, that
// line is kept; otherwise the choice is made among the visible rows whose middles lie inside the
// column.
std::shared_ptr<NCLine> NBAnswerPaletteController::actualLineForPreferredLine(
    const std::shared_ptr<NCLine>& preferred) {
    const std::shared_ptr<NCLineCollection>& lines = m_owner.lineCollection();
    NBAnswerColumnView* column = m_owner.answersColumn();
    uint64_t index = lines->indexOfLine(preferred.get());
    std::shared_ptr<NCLine> line = preferred;
    if (index >= lines->countOfLines()) {
        // The line has been removed: the last line stands in.
        index = lines->countOfLines() - 1;
        line = lines->lineAtIndex(index);
    }
    if (popupLocationForLineIndex(index) || !column) return line;
    const std::vector<uint64_t> visible = column->visibleRows();
    if (visible.empty()) return line;
    const auto middleInside = [column](uint64_t row) {
        const QRectF rect = column->rectOfRow(row);
        const double middle = rect.y() + rect.height() / 2;
        return middle >= 0 && middle < column->height();
    };
    // A first visible row cut off above its middle is skipped, e.g. rows 10 to 25 with row 10 half
    // hidden start at 11.
    const int64_t first =
        static_cast<int64_t>(middleInside(visible.front()) ? visible.front() : visible.front() + 1);
    const int64_t last = static_cast<int64_t>(
        middleInside(visible.back()) ? visible.back() : std::max<uint64_t>(visible.back(), 1) - 1);
    const int64_t chosen = answerPaletteNearerRow(static_cast<int64_t>(index), first, last);
    // A negative or missing choice keeps the line already found.
    if (chosen < 0 || !lines->hasLineAtIndex(static_cast<uint64_t>(chosen))) return line;
    return lines->lineAtIndex(static_cast<uint64_t>(chosen));
}

// The anchor is the row's left edge at its middle height, mapped to screen coordinates; only its y
// is used.
std::optional<QPoint> NBAnswerPaletteController::popupLocationForLineIndex(uint64_t index) const {
    NBAnswerColumnView* column = m_owner.answersColumn();
    if (!column) return std::nullopt;
    const QRectF rect = column->rectOfRow(index);
    if (rect.isEmpty()) {
        Diagnostics::writef(Diagnostics::Stream::error,
                            "Ans Pal Bug! The rect of line %ld is nothing",
                            static_cast<long>(index));
        return std::nullopt;
    }
    const QPointF anchor(rect.x(), rect.y() + rect.height() / 2);
    if (anchor.y() < 0 || anchor.y() >= column->height()) return std::nullopt;
    const QPoint screen = column->mapToGlobal(anchor.toPoint());
    // The window's own right edge: the edge of the frame the window manager draws around it is
    // known only a while after the window shows, so a palette placed by it as its window is
    // restored would stay where a guess put it.
    const QRect window = column->window()->geometry();
    // "2 above" in a y-down world.
    return QPoint(window.x() + window.width() - static_cast<int>(kAnswerPaletteEdgeInset),
                  screen.y() - 2);
}

void NBAnswerPaletteController::reloadPaletteAtLocation(const QPoint& location) {
    // Blocks the window-resize path in eventFilter from running updatePalettePosition while this
    // reload is under way.
    m_updateInProgress = true;
    // Set before reloadData, because the palette's placement reads it.
    m_answerPalette->setDesiredAnswerPaletteLocation(location);
    m_dataSource.clear();
    std::shared_ptr<NCResult> result =
        m_actualRepresentedLine ? m_actualRepresentedLine->shownResult() : nullptr;
    NKAnswerRepHelper& helper = NKAnswerRepHelper::sharedHelper();
    NBAnswerPaletteCurrencies currencies;
    // Currency data comes from the shared environment, the line collection and the document's
    // locale.
    if (std::shared_ptr<NKEnvironment> environment = NKEnvironment::sharedEnvironment()) {
        currencies.manager = environment->fullCurrenciesManager();
        currencies.conversionOperator = environment->localizedConversionOperatorString();
    }
    if (const std::shared_ptr<NCLineCollection>& lines = m_owner.lineCollection())
        currencies.environment = lines->environment();
    if (NBDocumentController* document = m_owner.documentController()) {
        helper.setLocale(document->defaultLocale());
        currencies.thousandsSeparator = document->defaultLocale().groupingChar;
        // Read afresh on each reload, so a change of locale or defaults shows at once;
        // conversions go scientific from 8 digits so that a wide rate keeps the palette narrow.
        if (std::shared_ptr<NCResultFormattingOptions> defaults =
                document->defaultFormattingOptions()) {
            // The defaults are copied, so the document's own options are never changed.
            currencies.displayFormattingOptions = defaults->copy();
            currencies.displayFormattingOptions->scientificNotationBigThreshold = 8;
            currencies.displayFormattingOptions->setDecimalPlaces(8);
        }
    }
    // The rows are rebuilt from scratch each time; the palette is given its own copy of the
    // vector.
    for (const NBAnswerPaletteRow& row :
         answerPaletteRowsForResult(result.get(), helper, &currencies))
        m_dataSource.push_back(
            {NBAppResources::toQString(row.title), NBAppResources::toQString(row.value)});
    m_answerPalette->reloadData(m_dataSource);
    if (!m_answerPalette->isPopupVisible()) m_answerPalette->showWithAnimation(true);
    m_updateInProgress = false;
    // Runs after the palette shows, so one button becomes the palette's checked button.
    setButtonsNeedReposition();
    NotificationCenter::defaultCenter().post(NBAnswerPaletteWasReloaded, this);
}

// Only value-column clicks on fraction rows act. They swap fractionStyle between 0 and 1, and any
// other style is left alone. The helper gets a changed copy of its options, and the palette
// reloads at once without the timer.
void NBAnswerPaletteController::cellClicked(int row, int column) {
    if (column != 1 || row < 0 || row >= static_cast<int>(m_dataSource.size())) return;
    if (!answerPaletteRowIsFraction(m_dataSource[static_cast<size_t>(row)].title.toStdU16String()))
        return;
    NKAnswerRepHelper& helper = NKAnswerRepHelper::sharedHelper();
    std::shared_ptr<NCResultFormattingOptions> options = helper.formattingOptions();
    if (!options) return;
    options = options->copy();
    if (options->fractionStyle == 1)
        options->fractionStyle = 0;
    else if (options->fractionStyle == 0)
        options->fractionStyle = 1;
    else
        return;
    helper.setFormattingOptions(options);
    updatePalettePosition();
}

// While the palette shows, a selected row holding a different line becomes the palette's line; the
// palette's own line and invalid rows are ignored.
void NBAnswerPaletteController::selectionChanged() {
    setButtonsStateRefresh();
    NBAnswerColumnView* column = m_owner.answersColumn();
    const std::shared_ptr<NCLineCollection>& lines = m_owner.lineCollection();
    if (!column || !lines || !paletteIsVisible() || !m_actualRepresentedLine) return;
    const int64_t selected = column->selectedRow();
    if (selected < 0 || !lines->hasLineAtIndex(static_cast<uint64_t>(selected))) return;
    if (static_cast<uint64_t>(selected) == lines->indexOfLine(m_actualRepresentedLine.get()))
        return;
    m_preferredRepresentedLine = lines->lineAtIndex(static_cast<uint64_t>(selected));
    updatePalettePosition();
}

void NBAnswerPaletteController::followActivationLater() {
    // Once activation has settled: the palette handing activation back to its window in the
    // meantime is not leaving the window.
    QTimer::singleShot(0, this, [this] {
        QWidget* active = QApplication::activeWindow();
        // Any active window other than the document window and its palette counts as leaving.
        const bool ours = active && (active == m_parentWindow || active == m_paletteObject);
        // The info buttons belong to the window the user works in. The palette stays, above
        // its own window only: its rows can be watched while another window is worked in.
        if (!ours) {
            m_buttonsHiddenWhileInactive = true;
            for (NBLittleInfoButton* button : {m_button1.data(), m_button2.data()})
                hideButton(button);
        } else if (m_buttonsHiddenWhileInactive) {
            m_buttonsHiddenWhileInactive = false;
            setButtonsNeedReposition();
        }
    });
}

// Keeps only a weak reference, so a line deleted while minimized is not kept alive; the close
// clears the palette's lines.
void NBAnswerPaletteController::rememberPaletteWhileMinimized() {
    if (!paletteIsVisible()) return;
    m_lineBeforeMinimizing =
        m_actualRepresentedLine ? m_actualRepresentedLine : m_preferredRepresentedLine;
    closeAnswerPaletteWithAnimation(false);
}

// The remembered line is used once. Nothing reopens if the palette is already showing or the line
// has left the collection.
void NBAnswerPaletteController::reopenPaletteAfterMinimizing() {
    const std::shared_ptr<NCLine> line = m_lineBeforeMinimizing.lock();
    m_lineBeforeMinimizing.reset();
    const std::shared_ptr<NCLineCollection>& lines = m_owner.lineCollection();
    if (!line || !lines || paletteIsVisible()) return;
    const uint64_t index = lines->indexOfLine(line.get());
    if (lines->hasLineAtIndex(index)) showAnswerPaletteOnLineIndex(index, false);
}

// Moves the filter to the window's current QWindow, which can be replaced over the window's
// lifetime.
void NBAnswerPaletteController::followParentHandle() {
    QWindow* handle = m_parentWindow ? m_parentWindow->windowHandle() : nullptr;
    if (handle == m_parentHandle) return;
    if (m_parentHandle) m_parentHandle->removeEventFilter(this);
    m_parentHandle = handle;
    if (m_parentHandle) m_parentHandle->installEventFilter(this);
}

// Records when a minimized window loses exposure. If it is later exposed while still reported
// minimized, its minimized state is cleared.
void NBAnswerPaletteController::parentExposureChanged() {
    if (!m_parentWindow || !m_parentHandle || !m_parentWindow->isMinimized()) {
        m_offScreenWhileMinimized = false;
        return;
    }
    if (!m_parentHandle->isExposed()) {
        m_offScreenWhileMinimized = true;
        return;
    }
    if (!m_offScreenWhileMinimized) return;
    // A window restored right after it was minimized can come back on the screen without its
    // state ever changing for us: the window manager's minimized state was already gone when
    // it was read. The window is the user's again, and its state says so from now on (which
    // brings its palette back).
    m_offScreenWhileMinimized = false;
    m_parentWindow->setWindowState(m_parentWindow->windowState() & ~Qt::WindowMinimized);
}

// Events are only watched: each one is still passed on to the base implementation.
bool NBAnswerPaletteController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_parentHandle && event->type() == QEvent::Expose) parentExposureChanged();
    if (watched == m_parentWindow) {
        switch (event->type()) {
            case QEvent::Resize:
                // The palette follows window resizes at once instead of through the timer.
                if (paletteIsVisible() && !m_updateInProgress) updatePalettePosition();
                break;
            // Moved near an edge of the screen, the window takes its palette to the other side.
            case QEvent::Move:
                if (paletteIsVisible()) setNeedsPositionUpdate();
                break;
            case QEvent::WinIdChange:
                followParentHandle();
                break;
            // Minimizing remembers and closes the palette. Full screen closes it and turns buttons
            // off. Any other state brings the buttons back if answers are visible and reopens a
            // remembered palette.
            case QEvent::WindowStateChange:
                followParentHandle();
                m_offScreenWhileMinimized =
                    m_parentWindow->isMinimized() && m_parentHandle && !m_parentHandle->isExposed();
                if (m_parentWindow->isMinimized()) {
                    rememberPaletteWhileMinimized();
                } else if (m_parentWindow->isFullScreen()) {
                    if (paletteIsVisible()) closeAnswerPaletteWithAnimation(false);
                    setShowsButtons(false);
                } else {
                    // Answers jumped into the text keep the buttons away.
                    setShowsButtons(m_owner.answersVisible());
                    reopenPaletteAfterMinimizing();
                }
                break;
            // The buttons belong to the window the user works in.
            case QEvent::WindowDeactivate:
            case QEvent::WindowActivate:
                followActivationLater();
                break;
            case QEvent::Close:
            case QEvent::Hide:
                // A hide caused by minimizing keeps the line for reopening; any other hide or
                // close just closes the palette.
                if (m_parentWindow->isMinimized() && event->type() == QEvent::Hide)
                    rememberPaletteWhileMinimized();
                else if (paletteIsVisible())
                    closeAnswerPaletteWithAnimation(false);
                break;
            case QEvent::Show:
                // Reopens a remembered palette only when the window is not minimized.
                if (!m_parentWindow->isMinimized()) reopenPaletteAfterMinimizing();
                break;
            default:
                break;
        }
    }
    if (watched == m_paletteObject &&
        (event->type() == QEvent::WindowDeactivate || event->type() == QEvent::WindowActivate))
        followActivationLater();
    if (watched == m_owner.answersColumn()) {
        NBAnswerColumnView* column = m_owner.answersColumn();
        switch (event->type()) {
            // The pointer's row picks where the available button goes.
            case QEvent::MouseMove:
                if (m_showsButtons)
                    repositionButtonsForLineNumber(
                        column->rowAtPoint(static_cast<QMouseEvent*>(event)->position()));
                break;
            case QEvent::Enter:
                if (m_showsButtons) setButtonsNeedReposition();
                break;
            case QEvent::Leave:
                if (NBLittleInfoButton* available = availableButton()) {
                    // Leaving for the button itself is not leaving the row.
                    if (!available->underMouse() &&
                        !available->geometry().contains(column->mapFromGlobal(QCursor::pos())))
                        hideButton(available);
                }
                break;
            // Row rects change with the column's size, so the pointer's button is hidden and the
            // checked button is moved to its line's new rect.
            case QEvent::Resize:
                hideButton(availableButton());
                if (NBLittleInfoButton* occupied = occupiedButton();
                    occupied && occupied->tag() != kAnswerPaletteNoLine)
                    displayButtonOnLine(occupied, occupied->tag());
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}
