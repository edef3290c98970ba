/*
 * Builds and runs a document window's content: a content view holding the kettra view's panes,
 * with the formatting bar above them and the statistics bar below. setupViews must run once after
 * construction. It moves the panes into the content view, creates the bar and number line
 * controllers, applies the user's defaults and then the document file's saved view state, and
 * registers for notifications. From then on, signals and notifications from the document, the text
 * view, the formatting bar and the number line are turned here into redraws, statistics updates
 * and a dirty document. viewInfo reads the view state back out for saving, and the destructor
 * undoes the registrations.
 */
#include "NBViewController.h"

#include <QAbstractUndoItem>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cmath>

#include "Diagnostics.h"
#include "NBAnswerColumnController.h"
#include "NBAnswerColumnView.h"
#include "NBColoredLine.h"
#include "NBDocumentController.h"
#include "NBDocumentWindowRules.h"
#include "NBFormattingBarView.h"
#include "NBInterfaceHelpers.h"
#include "NBKettraView.h"
#include "NBLineFormattingController.h"
#include "NBLineFormattingRules.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NBTotalsPopupButton.h"
#include "NBUserDefaultsController.h"
#include "NCFile.h"
#include "NCLineCollection.h"
#include "NCLineCollectionStatistics.h"
#include "NSIndexSet+Additions.h"
#include "QtSettings.h"
#include "Settings.h"

namespace {

// The line above the statistics bar, on a light desktop.
const QColor kBottomBarGrooveColor = QColor::fromRgbF(0.845f, 0.845f, 0.845f);

// The window's content: its smallest size is the panes' plus the bars shown.
class ContentView : public QWidget {
  public:
    ContentView(NBViewController* controller, QWidget* parent)
        : QWidget(parent), m_controller(controller) {
        setObjectName(QStringLiteral("documentContentView"));
    }
    // The minimum grows with each bar shown. For example, panes needing 300×200 with both bars
    // shown give 300 × (200 + kFormattingBarHeight + kBottomBarHeight). The bar's constant is used
    // here, not the controller's formattingBarHeight().
    QSize minimumSizeHint() const override {
        QSize size = m_controller->kettraView()->minimumSizeHint();
        if (m_controller->formattingBarVisible())
            size.rheight() += static_cast<int>(NBLineFormattingController::kFormattingBarHeight);
        if (m_controller->statisticsBarVisibile())
            size.rheight() += NBViewController::kBottomBarHeight;
        return size;
    }
    // A fixed starting size, whatever the panes ask for.
    QSize sizeHint() const override { return QSize(640, 480); }

  private:
    NBViewController* m_controller;
};

}  // namespace

// The window is the controller's QObject parent, so the controller goes when the window does; the
// views themselves are made later, in setupViews.
NBViewController::NBViewController(QMainWindow* window, NBKettraView* kettraView,
                                   NBDocumentController* document)
    : QObject(window),
      m_documentWindow(window),
      m_kettraView(kettraView),
      m_documentController(document),
      m_statisticPauseTimer(new QTimer(this)) {
    // The single-shot timer is restarted by each slow edit in answersDidChange, so it fires once,
    // kStatisticPauseMilliseconds after the last of them.
    m_statisticPauseTimer->setSingleShot(true);
    m_statisticPauseTimer->setInterval(kStatisticPauseMilliseconds);
    connect(m_statisticPauseTimer, &QTimer::timeout, this,
            [this] { updateStatsButtonWithReevaluation(true); });
}

NBViewController::~NBViewController() {
    deregisterForNotifications();
    // The number line controller is told to stop calling back into a controller being destroyed.
    if (m_numberLineController) m_numberLineController->setDelegate(nullptr);
}

NBNumberLineView* NBViewController::numberLineView() const {
    return m_kettraView->numberLineView();
}

bool NBViewController::numberLineVisibile() const {
    // False until setupViews has made the number line controller.
    return m_numberLineController && m_numberLineController->numberLineVisibile();
}

void NBViewController::setLineCollection(std::shared_ptr<NCLineCollection> lines) {
    // The same collection is skipped. A new one goes to both sub-controllers, and the statistics
    // are rebuilt for it after stopping any computation still working on the old lines.
    if (lines == m_lineCollection) return;
    m_lineCollection = lines;
    if (m_numberLineController) m_numberLineController->setLineCollection(lines);
    if (m_formattingBarController) m_formattingBarController->setLineCollection(lines);
    stopStatisticComputation();
    m_lineCollectionStatistics = std::make_shared<NCLineCollectionStatistics>(lines);
}

void NBViewController::setupViews() {
    // The panes move into a content view that also holds the two bars.
    m_documentWindow->takeCentralWidget();
    // takeCentralWidget released the panes from the window without deleting them, so they can take
    // the new parent here.
    m_contentView = new ContentView(this, m_documentWindow);
    m_kettraView->setParent(m_contentView);
    m_kettraView->show();
    // The filter lays out the content on every resize and recolours the groove on palette changes.
    m_contentView->installEventFilter(this);

    m_formattingBarController = new NBLineFormattingController(this);

    m_bottomBarGrooveLine = new NBColoredLine(m_contentView);
    m_bottomBarGrooveLine->setObjectName(QStringLiteral("bottomBarGrooveLine"));
    m_bottomBarGrooveLine->setActiveColor(
        NBChromeColor(kBottomBarGrooveColor, m_contentView->palette()));
    m_bottomBarGrooveLine->setShowsWhileInactive(false);
    m_statisticsButton = new NBTotalsPopupButton(m_contentView);
    m_statisticsSelectionDetailLabel = new QLabel(m_contentView);
    m_statisticsSelectionDetailLabel->setObjectName(QStringLiteral("statisticsSelectionDetail"));
    m_statisticsSelectionDetailLabel->hide();

    m_numberLineController = new NBNumberLineController(numberLineView(), nullptr, this);
    m_numberLineController->setDelegate(this);
    setLineCollection(m_documentController->lineCollection());
    setupTotalsButton();
    connect(m_numberLineController, &NBNumberLineController::numberLineWidthChanged, this, [this] {
        // During a number line slide the group sets the frames; the new width takes effect when
        // the slide ends, through layoutPanes in animationDidEnd.
        if (isAnimatingNumberLine()) return;
        m_kettraView->layoutPanes();
        m_contentView->updateGeometry();
    });

    m_formattingBarController->setup(m_contentView);
    // Return or Escape in a field of the bar gives the keys back to the text.
    if (QWidget* bar = m_formattingBarController->view())
        for (QLineEdit* field : bar->findChildren<QLineEdit*>()) field->installEventFilter(this);
    m_formattingBarController->setLineCollection(m_lineCollection);
    // The bar lies beneath the panes, so a formatting bar slide moves the panes over it.
    m_formattingBarController->view()->stackUnder(m_kettraView);
    // The bar starts hidden, so the defaults below decide whether it is shown.
    m_formattingBarVisible = false;

    m_documentWindow->setCentralWidget(m_contentView);
    // The content is laid out once before any area is toggled, so the toggles start from real
    // sizes.
    layoutContent();

    // The areas take the user's default states, without animation.
    if (NBUserDefaultsController::lineNumbersVisible() != numberLineVisibile())
        setLineNumbersVisible(NBUserDefaultsController::lineNumbersVisible(), false);
    // For example, with the statistics bar defaulting to hidden while it is shown, the window
    // first shrinks by kBottomBarHeight and is then grown back just below.
    if (NBUserDefaultsController::statisticsBarVisible() != m_statisticsBarVisibile) {
        setStatisticsBarVisible(NBUserDefaultsController::statisticsBarVisible(), false);
        // The window keeps the size it was made with.
        if (!m_statisticsBarVisibile) resizeWindowBy(kBottomBarHeight);
    }
    if (NBUserDefaultsController::formattingBarVisible() != m_formattingBarVisible)
        setFormattingBarVisible(NBUserDefaultsController::formattingBarVisible(), false);
    const int64_t chosen = NBUserDefaultsController::integerForKey(NBChosenStatistic);
    // Only 1 to 4 are taken; a stored 0, a negative value or anything larger leaves the current
    // statistic.
    if (chosen >= 1 && chosen <= 4) setSelectedStatistic(static_cast<int32_t>(chosen));
    // A document file keeps the areas' states, the split and the statistic it was saved with.
    if (NCFile* file = m_documentController->viewStateFile().get())
        applyViewInfo([file](const char* key) -> std::optional<double> {
            // Scroll line and offset are skipped at setup, so the file's scroll position is not
            // applied here.
            if (isWindowOnlyViewInfo(key)) return std::nullopt;
            return file->numberForKey(key);
        });
    // The width after the file's split is the baseline, so only later drags dirty the document.
    m_storedAnswerColumnWidth = m_kettraView->answerColumnWidth();
    registerForNotifications();
    // An empty previous set makes keyLineNumbersChanged reevaluate the statistics and hand the
    // current key lines to the formatting bar and number line controllers.
    keyLineNumbersChanged(NSIndexSet());
}

// Each key is looked up on its own; a key the lookup has no value for leaves that part of the view
// as it is. Areas change without animation.
void NBViewController::applyViewInfo(const ViewInfoLookup& value) {
    const auto flag = [&value](const char* key) -> std::optional<bool> {
        const std::optional<double> number = value(key);
        if (!number) return std::nullopt;
        // Any nonzero number counts as shown, for example 0.5 or -1.
        return *number != 0;
    };
    if (const auto shown = flag("NBFormattingBarVisible");
        shown && *shown != m_formattingBarVisible)
        setFormattingBarVisible(*shown, false);
    if (const auto shown = flag("NBNumberLineVisible"); shown && *shown != numberLineVisibile())
        setLineNumbersVisible(*shown, false);
    if (const auto shown = flag("NBStatisticsBarVisible");
        shown && *shown != m_statisticsBarVisibile)
        setStatisticsBarVisible(*shown, false);
    // The split the document was saved with.
    if (const std::optional<double> width = value(kAnswerColumnWidthKey)) {
        // A width outside the answer column's minimum and maximum is ignored, not clamped.
        if (*width >= NBKettraView::kAnswerColumnMinimumWidth &&
            *width <= NBAnswerColumnView::kMaximumWidth)
            m_kettraView->setAnswerColumnWidth(static_cast<int>(*width));
    }
    // 0 names no statistic the menu offers (earlier files always wrote it).
    if (const std::optional<double> chosen = value(NBChosenStatistic)) {
        // Checked as a number first: a hostile file's value may not fit any integer.
        if (*chosen >= 1.0 && *chosen <= 4.0) setSelectedStatistic(static_cast<int32_t>(*chosen));
    }
    // Where the text was scrolled to, once the window is laid out at its size.
    const std::optional<double> line = value(kScrollLineKey);
    const std::optional<double> offset = value(kScrollOffsetKey);
    constexpr double kFarthest = 1e9;
    // A NaN fails every comparison here and is rejected. The 1e9 bound also keeps std::lround's
    // result within a 32-bit long.
    if (line && offset && *line >= 0 && *line <= kFarthest && std::abs(*offset) <= kFarthest) {
        // Its lines are in the text (a long text goes in by parts), further down as well.
        if (*line > 0) m_documentController->textViewController().finishLoadingText();
        m_kettraView->setScrollPosition(
            {static_cast<int64_t>(*line), static_cast<int64_t>(std::lround(*offset))});
    }
}

bool NBViewController::isWindowOnlyViewInfo(const std::string& key) {
    // setupViews leaves these keys out when reading the document file.
    return key == kScrollLineKey || key == kScrollOffsetKey;
}

// Integers are widened to int64_t for the archive; the scroll entries come from the kettra view's
// scrollPosition.
std::map<std::string, NSArchiveValue> NBViewController::viewInfo() const {
    // Read as the window shows them when asked, never kept from before the window was laid out.
    return {
        {"NBNumberLineVisible", numberLineVisibile()},
        {"NBStatisticsBarVisible", m_statisticsBarVisibile},
        {"NBFormattingBarVisible", m_formattingBarVisible},
        {NBChosenStatistic, int64_t{m_currentStatistic}},
        {kAnswerColumnWidthKey, int64_t{m_kettraView->answerColumnWidth()}},
        {kScrollLineKey, m_kettraView->scrollPosition().line},
        {kScrollOffsetKey, m_kettraView->scrollPosition().offset},
    };
}

void NBViewController::answerColumnWidthMayHaveChanged() {
    // A dragged divider is part of the document's view, kept with it like the bars' states.
    const int width = m_kettraView->answerColumnWidth();
    // Repeated resize notifications with an unchanged width leave the document clean.
    if (width == m_storedAnswerColumnWidth) return;
    m_storedAnswerColumnWidth = width;
    m_documentController->makeDocumentDirty();
}

void NBViewController::registerForNotifications() {
    // Removing earlier registrations first means a second call does not double every handler.
    deregisterForNotifications();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Adapts a member function that takes no arguments into a handler that ignores the
    // notification it is given.
    const auto onMain = [this](void (NBViewController::*handler)()) {
        return [this, handler](const NSNotification&) { (this->*handler)(); };
    };
    m_observers.push_back(center.addObserver(NBAnswerColumnChangedSize,
                                             m_kettraView->answerColumn(), nullptr,
                                             onMain(&NBViewController::answerColumnChangedSize)));
    m_observers.push_back(center.addObserver(NBTextDidChange,
                                             &m_documentController->textViewController(), nullptr,
                                             onMain(&NBViewController::textDidChange)));
    m_observers.push_back(
        center.addObserver(NBLineFormattingOptionsDidChange, m_formattingBarController, nullptr,
                           onMain(&NBViewController::lineFormattingOptionsChanged)));
    m_observers.push_back(center.addObserver(
        NBKettraViewDidFinishResizing, m_kettraView, nullptr, [this](const NSNotification&) {
            // After a resize the cells are relaid with synchronisation off, and then the panes are
            // brought back in line with the text view. A divider moved by the resize may dirty the
            // document.
            m_kettraView->setSyncronisesScrollViews(false);
            relayoutCellsIfNecessary();
            m_kettraView->setSyncronisesScrollViews(true);
            m_kettraView->syncroniseToView(m_kettraView->textView());
            answerColumnWidthMayHaveChanged();
        }));
    m_connections.push_back(connect(m_kettraView->textView(), &QTextEdit::selectionChanged, this,
                                    &NBViewController::textSelectionChanged));
    m_connections.push_back(
        connect(m_formattingBarController, &NBLineFormattingController::textAlignmentDidChange,
                this, [this](int32_t alignment) {
                    m_documentController->textViewController().setAlignment(
                        alignment, m_formattingBarController->selectedLineNumbers());
                }));
    // A change of the bar is a step of the text's undo stack: the alignment it gives the text's
    // blocks and the lines' formatting are undone together.
    m_connections.push_back(
        connect(m_formattingBarController, &NBLineFormattingController::formattingChangeBegins,
                this, [this] {
                    NBTextViewController& text = m_documentController->textViewController();
                    // With no text view, or while answers are jumped, no step is opened;
                    // formattingChangeEnds then finds m_formattingStep null.
                    if (!text.textView() || text.answersAreJumped()) return;
                    m_formattingStep = text.beginEditStep(text.textView()->textCursor().position());
                }));
    m_connections.push_back(
        connect(m_formattingBarController, &NBLineFormattingController::formattingChangeEnds, this,
                [this](QAbstractUndoItem* item) {
                    NBTextViewController& text = m_documentController->textViewController();
                    // Either way the item has one owner: the document's undo stack once it is
                    // appended, or this delete when no step is open.
                    if (m_formattingStep.isNull() || !text.textView()) {
                        delete item;
                        return;
                    }
                    text.textView()->document()->appendUndoItem(item);
                    // Closing the edit block ends the step opened at formattingChangeBegins; the
                    // null cursor marks that none is open.
                    m_formattingStep.endEditBlock();
                    m_formattingStep = QTextCursor();
                }));
    m_connections.push_back(connect(
        m_formattingBarController, &NBLineFormattingController::formattingWasRestored, this,
        [this](const NSIndexSet& lines) {
            // Restored formatting is redrawn, and it dirties the document, in the same way as a
            // change made in the bar.
            linesFormattingChanged(lines, m_formattingBarController->lastChangeReshapesAnswers());
        }));
    m_connections.push_back(connect(m_formattingBarController,
                                    &NBLineFormattingController::globalFormattingDidChange, this,
                                    &NBViewController::globalFormattingChanged));
    m_connections.push_back(connect(m_documentController,
                                    &NBDocumentController::keyLineNumbersChanged, this,
                                    &NBViewController::keyLineNumbersChanged));
    m_connections.push_back(
        connect(m_documentController, &NBDocumentController::controllersLineCollectionsUpdated,
                this, [this] { setLineCollection(m_documentController->lineCollection()); }));
    // Notation style changes are observed only when the standard settings object is a QtSettings.
    if (auto settings = std::dynamic_pointer_cast<QtSettings>(Settings::standard()))
        m_connections.push_back(settings->observe(QStringLiteral("NBNotationStyle"), this, [this] {
            updateStatsButtonWithReevaluation(true);
        }));
}

void NBViewController::deregisterForNotifications() {
    for (const NotificationObserver& token : m_observers)
        NotificationCenter::defaultCenter().removeObserver(token);
    m_observers.clear();
    for (const QMetaObject::Connection& connection : m_connections) QObject::disconnect(connection);
    m_connections.clear();
}

// Layout

bool NBViewController::eventFilter(QObject* watched, QEvent* event) {
    // Return, Enter and Escape in a watched line edit hand focus back to the text; other keys and
    // events pass on.
    if (event->type() == QEvent::KeyPress)
        if (qobject_cast<QLineEdit*>(watched)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool confirms = key == Qt::Key_Return || key == Qt::Key_Enter;
            if (confirms || key == Qt::Key_Escape) {
                // Escape leaves the value as it was; Return goes on to the field, which takes
                // the entry, and the text has the keys after it.
                if (!confirms) m_formattingBarController->setNeedsRefresh();
                // Focus moves through a queued call, after the key event has been delivered.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (NBTextView* text = m_kettraView->textView())
                            text->setFocus(Qt::OtherFocusReason);
                    },
                    Qt::QueuedConnection);
                // False lets Return and Enter reach the field; true keeps Escape from it.
                return !confirms;
            }
        }
    if (watched == m_contentView && event->type() == QEvent::Resize) layoutContent();
    // The desktop's palette changed while the window is open: the groove follows it.
    if (watched == m_contentView && event->type() == QEvent::PaletteChange)
        m_bottomBarGrooveLine->setActiveColor(
            NBChromeColor(kBottomBarGrooveColor, m_contentView->palette()));
    // Resizes and palette changes are only observed here; the event still goes on to the content
    // view.
    return QObject::eventFilter(watched, event);
}

// For example, an 800×600 content view with a 30-high formatting bar shown and the statistics bar
// hidden puts the bar at (0, 0, 800, 30) and the kettra view at (0, 30, 800, 570). The bar and the
// groove are always placed, shown or not; the groove sits one pixel below the top of the bottom
// bar's area.
void NBViewController::layoutContent() {
    if (!m_contentView) return;
    const int width = m_contentView->width(), height = m_contentView->height();
    const int barHeight = static_cast<int>(m_formattingBarController->formattingBarHeight());
    const int top = m_formattingBarVisible ? barHeight : 0;
    const int bottom = m_statisticsBarVisibile ? kBottomBarHeight : 0;
    if (QWidget* bar = m_formattingBarController->view()) bar->setGeometry(0, 0, width, barHeight);
    // During a formatting bar slide the animation sets the kettra view's frame, and
    // animationDidEnd lays it out afterwards.
    if (!isAnimatingFormattingBar())
        m_kettraView->setGeometry(0, top, width, std::max(0, height - top - bottom));
    m_bottomBarGrooveLine->setGeometry(0, height - kBottomBarHeight + 1, width, 1);
    m_bottomBarGrooveLine->setVisible(m_statisticsBarVisibile);
    repositionPopupButton();
}

void NBViewController::resizeWindowBy(int heightChange) {
    // The top-left corner stays; the window changes at its bottom.
    const QPoint topLeft = m_documentWindow->pos();
    m_documentWindow->resize(m_documentWindow->width(),
                             std::max(1, m_documentWindow->height() + heightChange));
    m_documentWindow->move(topLeft);
    layoutContent();
}

// Document relays

void NBViewController::keyLineNumbersChanged(const NSIndexSet& previous) {
    const NSIndexSet& lines = m_documentController->keyLineNumbers();
    m_formattingBarController->setSelectedLineNumbers(lines);
    // The number line shows the lines selected in the text; its own choices arrive here too.
    if (m_numberLineController->selectedLineNumbers() != lines)
        m_numberLineController->setSelectedLineNumbers(lines);
    // Without a collection the count is 0. The statistics are reevaluated when the selection
    // change would change the total, or when there was no earlier selection, as on the call from
    // setupViews.
    const uint64_t count = m_lineCollection ? m_lineCollection->countOfLines() : 0;
    updateStatsButtonWithReevaluation(
        NSIndexSetAdditions::totalWouldDifferFromIndexSet(previous, lines, count) ||
        previous.empty());
}

void NBViewController::textDidChange() {
    // The document handles the edit first; the statistics follow its answers.
    if (m_statsUpdateQueued) return;
    // The flag coalesces edits: however many come in one pass of the event loop, one queued update
    // follows, and the flag is cleared when it runs.
    m_statsUpdateQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_statsUpdateQueued = false;
            if (numberLineVisibile()) m_numberLineController->numberOfCellsHasChanged();
            m_formattingBarController->setNeedsRefresh();
            answersDidChange();
        },
        Qt::QueuedConnection);
}

void NBViewController::answersDidChange() {
    // If the last computation was fast, the statistics are redone at once. Otherwise the work in
    // progress is dropped, and the pause timer, restarted by every further edit, redoes them after
    // a quiet spell.
    if (m_lastStatisticMilliseconds < kSlowStatisticMilliseconds) {
        updateStatsButtonWithReevaluation(true);
    } else {
        // What was being worked out is of the answers before this change.
        stopStatisticComputation();
        m_statisticPauseTimer->start();
    }
}

void NBViewController::lineFormattingOptionsChanged() {
    // A post per selected line: what is redrawn covers every selected line and the lines
    // reading them, once, after the last (per line, a long selection took minutes).
    if (m_formattingBarController->changeGoesOnToOtherLines()) {
        m_documentController->makeDocumentDirty();
        return;
    }
    linesFormattingChanged(m_formattingBarController->selectedLineNumbers(),
                           m_formattingBarController->lastChangeReshapesAnswers());
}

void NBViewController::linesFormattingChanged(const NSIndexSet& lines, bool answersReshaped) {
    NBAnswerColumnController& answers = m_documentController->answerColumnController();
    answers.redrawCellsAtIndexes(lines);
    // The lines reading these show their answers as the lines' formatting shows them.
    NSIndexSet dependents;
    if (m_lineCollection && answersReshaped)
        lines.enumerateIndexes([&](uint64_t index, bool&) {
            dependents.addIndexes(m_lineCollection->indexesOfLinesDependingOnLineAtIndex(index));
        });
    if (!dependents.empty())
        m_documentController->textViewController().redrawLinesAtIndexes(dependents, true);
    m_documentController->makeDocumentDirty();
    updateStatsButtonWithReevaluation(true);
}

void NBViewController::globalFormattingChanged() {
    m_documentController->answerColumnController().redrawAllCells();
    // Every cell is redrawn, and every text line from 0 up to countOfLines; with no collection
    // only the cells are.
    if (m_lineCollection)
        m_documentController->textViewController().redrawLinesAtIndexes(
            NSIndexSet(NSRange{0, m_lineCollection->countOfLines()}), true);
    updateStatsButtonWithReevaluation(true);
}

void NBViewController::documentNeedsRedrawing() { m_documentController->forceSynchronize(); }

void NBViewController::answerColumnChangedSize() {
    // The button exists only after setupViews.
    if (m_statisticsButton) repositionPopupButton();
    relayoutCellsIfNecessary();
}

void NBViewController::relayoutCellsIfNecessary() {
    m_documentController->relayoutTableCellsForTextViewBoundsChange();
}

// Line-number delegate

double NBViewController::numberLineControllerHeightForRowAtIndex(NBNumberLineController*,
                                                                 uint64_t index) {
    // Rows take the text's paragraph heights, so the number line stays level with the text.
    return m_documentController->paragraphHeightForLineIndex(index);
}

void NBViewController::numberLineControllerSelectionDidChange(NBNumberLineController*,
                                                              const NSIndexSet& rows) {
    NBTextViewController& text = m_documentController->textViewController();
    // When the rows already match both the key lines and the text's selected lines, nothing is
    // done, so the same selection is not applied again.
    if (rows == m_documentController->keyLineNumbers() && rows == text.selectedLineNumbers())
        return;
    NBTextView* view = m_kettraView->textView();
    std::shared_ptr<NBTextViewMetrics> metrics = view->metricsInfo();
    if (!metrics || rows.empty()) return;
    // The text has one selection: it takes the first run of consecutive lines, end of line
    // included; the other runs show as extra selections. The rows stay the key lines.
    std::vector<NSRange> runs;
    for (uint64_t row : rows.indexes()) {
        if (!runs.empty() && NSMaxRange(runs.back()) == row)
            ++runs.back().length;
        else
            runs.push_back({row, 1});
    }
    // characterCount includes the document's final paragraph separator, so one less is the text's
    // length, the furthest a run may end.
    const uint64_t length = static_cast<uint64_t>(view->document()->characterCount() - 1);
    const auto rangeOfRun = [&](NSRange run) {
        const NSRange first = metrics->rangeOfLineAtIndex(run.location, true);
        const NSRange last = metrics->rangeOfLineAtIndex(NSMaxRange(run) - 1, true);
        const uint64_t end = std::min(NSMaxRange(last), length);
        // A run whose clamped end falls before its start gives an empty range instead of a wrapped
        // length.
        return NSRange{first.location, end >= first.location ? end - first.location : 0};
    };
    // While this is set, textSelectionChanged leaves the extra selections alone, so the selection
    // change made below does not strip the row selections being built.
    m_showingRowSelections = true;
    view->setSelectedRange(rangeOfRun(runs.front()));
    // Extra selections from elsewhere are kept; earlier row selections are dropped and replaced.
    QList<QTextEdit::ExtraSelection> extras = extraSelectionsOfOthers();
    for (size_t i = 1; i < runs.size(); ++i) {
        const NSRange range = rangeOfRun(runs[i]);
        QTextEdit::ExtraSelection extra;
        extra.cursor = QTextCursor(view->document());
        extra.cursor.setPosition(static_cast<int>(range.location));
        extra.cursor.setPosition(static_cast<int>(NSMaxRange(range)), QTextCursor::KeepAnchor);
        // A lightened highlight sets the extra runs apart from the real selection, and the
        // property marks them as row selections.
        extra.format.setBackground(view->palette().color(QPalette::Highlight).lighter(160));
        extra.format.setProperty(kRowSelectionProperty, true);
        extras << extra;
    }
    view->setExtraSelections(extras);
    m_showingRowSelections = false;
    m_documentController->setKeyLineNumbers(rows);
    m_numberLineController->setSelectedLineNumbers(rows);
}

// Row selections are recognised only by kRowSelectionProperty; every other extra selection is
// kept.
QList<QTextEdit::ExtraSelection> NBViewController::extraSelectionsOfOthers() const {
    QList<QTextEdit::ExtraSelection> kept;
    for (const QTextEdit::ExtraSelection& extra : m_kettraView->textView()->extraSelections())
        if (!extra.format.hasProperty(kRowSelectionProperty)) kept << extra;
    return kept;
}

void NBViewController::textSelectionChanged() {
    // A selection made in the text replaces the rows chosen in the number line.
    if (m_showingRowSelections) return;
    NBTextView* view = m_kettraView->textView();
    const QList<QTextEdit::ExtraSelection> kept = extraSelectionsOfOthers();
    // Extra selections are reset only when a row selection was actually removed.
    if (kept.size() != view->extraSelections().size()) view->setExtraSelections(kept);
}
