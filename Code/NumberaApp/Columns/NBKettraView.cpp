/*
 * Builds and runs a document window's panes: the number line sits left of a split view holding the
 * text view and the scrolled answer column. The text's own vertical scroller is swapped for an
 * invisible one, and its range, steps and value are mirrored both ways with the answer column's
 * scroller; m_mirroring stops each copy from echoing back. An event filter sends wheel events over
 * the answers to the text, drops a waiting scroll position once the user acts, and reapplies it
 * after the first paint. Showing and resizing lay the panes out again and apply a column width
 * queued before the first layout.
 */
#include "NBKettraView.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "Diagnostics.h"
#include "ESScrollView.h"
#include "NBAnswerColumnView.h"
#include "NBInvisibleScroller.h"
#include "NBNumberLineView.h"
#include "NBSplitView.h"
#include "NBTextAttributes.h"
#include "NBTextLayout.h"
#include "NBTextView.h"
#include "NotificationCenter.h"

NBKettraView::NBKettraView(QWidget* parent)
    : QWidget(parent),
      m_numberLineView(new NBNumberLineView(this)),
      m_splitView(new NBSplitView(this)),
      m_textView(new NBTextView(m_splitView)),
      m_answerColumn(new NBAnswerColumnView),
      m_answerScrollView(new ESScrollView(m_answerColumn, m_splitView)) {
    setObjectName(QStringLiteral("kettraView"));
    m_answerScrollView->setObjectName(QStringLiteral("answerColumnScrollView"));
    // The minimums are set before the panes join the split, so setMinimumLength finds no pane at
    // either index and sets them on the text view and the answer scroll view directly.
    setMinimumLength(kTextMinimumWidth, 0);
    setMinimumLength(kAnswerColumnMinimumWidth, 1);
    m_splitView->addWidget(m_textView);
    m_splitView->addWidget(m_answerScrollView);
    // The answer column keeps its width: the text takes up what the window gains or loses.
    m_splitView->setStretchFactor(0, 1);
    m_splitView->setStretchFactor(1, 0);
    // The view is not visible yet, so this only records the width as pending; showEvent or
    // resizeEvent applies it once the split has a real size.
    setAnswerColumnWidth(defaultAnswerColumnWidth());
    m_numberLineView->setTextView(m_textView);
    m_numberLineView->hide();
    setupSyncedScrollViews();
    layoutPanes();
}

int NBKettraView::defaultAnswerColumnWidth() {
    const QFontMetricsF metrics(NBTextAttributes::defaultTextViewFont());
    double widest = 0;
    for (const char* answer : {"Error: Divide by Zero", "1,080 kilometers"})
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(answer)));
    // The cell's inset, the room of the palette's info button and a little air.
    const int width = static_cast<int>(std::ceil(widest)) + 5 + 25 + 6;
    return std::clamp(width, NBAnswerColumnView::kDefaultWidth, NBAnswerColumnView::kMaximumWidth);
}

QSize NBKettraView::defaultWindowSize() {
    // The base size is 640 × 480. The column's own default is swapped for the measured width, so
    // the text keeps the width it would have beside a default column.
    return QSize(640 - NBAnswerColumnView::kDefaultWidth + defaultAnswerColumnWidth(), 480);
}

int NBKettraView::answerColumnWidth() const {
    // While a width is pending, the scroll view's current width is not the one it will be shown
    // at, so the pending value is returned instead.
    return m_pendingAnswerColumnWidth.value_or(m_answerScrollView->width());
}

void NBKettraView::setAnswerColumnWidth(int width) {
    width = std::clamp(width, static_cast<int>(minimumLength(1)),
                       static_cast<int>(NBAnswerColumnView::kMaximumWidth));
    // The room the two panes share is the split's width less its divider.
    const int total = m_splitView->width() - m_splitView->handleWidth();
    if (!isVisible() || total <= 0) {
        // Not laid out yet: the text takes up whatever the window turns out to give.
        m_pendingAnswerColumnWidth = width;
        // 400 only holds the text's place until the split is laid out; the pending width is
        // applied again later.
        m_splitView->setSizes({400, width});
        return;
    }
    m_pendingAnswerColumnWidth.reset();
    // The text never drops below its minimum, so the column takes only what is left. With 280 to
    // share and 150 asked for, the text gets max(200, 130) = 200 and the column 80. A column wider
    // than the total gets 0, never a negative size.
    const int text = std::max(static_cast<int>(minimumLength(0)), total - width);
    m_splitView->setSizes({text, std::max(total - text, 0)});
    answerColumnChangedSize();
}

// The offset is measured from the top of the block under the scroll value. With the value at 530
// and that block's top at 512, the result is {line, 18}. Without an NBTextLayout or a block there,
// the result is {0, 0}.
NBKettraView::ScrollPosition NBKettraView::scrollPosition() const {
    const auto* layout = qobject_cast<NBTextLayout*>(m_textView->document()->documentLayout());
    const int y = m_textView->verticalScrollBar()->value();
    const int line = layout ? layout->blockNumberAt(y) : -1;
    if (line < 0) return {};
    const QTextBlock block = m_textView->document()->findBlockByNumber(line);
    const double top = layout->blockBoundingRect(block).top();
    return {line, y - static_cast<int64_t>(std::lround(top))};
}

void NBKettraView::setScrollPosition(ScrollPosition position) {
    m_pendingScrollPosition = position;
    applyPendingScrollPosition();
}

// The pending position is kept after it is applied, so later show, resize or paint events can
// apply it again. The line is clamped to the document's blocks and the offset to ±100000; the
// scroll bar then clamps the sum to its own range.
void NBKettraView::applyPendingScrollPosition() {
    if (!m_pendingScrollPosition) return;
    QTextDocument* document = m_textView->document();
    const QTextBlock block = document->findBlockByNumber(static_cast<int>(
        std::clamp<int64_t>(m_pendingScrollPosition->line, 0, document->blockCount() - 1)));
    if (!block.isValid()) return;
    const double top = document->documentLayout()->blockBoundingRect(block).top();
    m_textView->verticalScrollBar()->setValue(
        static_cast<int>(std::lround(top)) +
        static_cast<int>(std::clamp<int64_t>(m_pendingScrollPosition->offset, -100000, 100000)));
    // The answers are brought level even when mirroring through textScrolled is switched off.
    syncroniseToView(m_textView);
}

// The filters installed in setupSyncedScrollViews are removed, and the number line lets go of the
// text view. This runs in the body, before the base destructor deletes the children.
NBKettraView::~NBKettraView() {
    m_textView->removeEventFilter(this);
    m_textView->viewport()->removeEventFilter(this);
    m_answerColumn->removeEventFilter(this);
    m_numberLineView->setTextView(nullptr);
}

QScrollBar* NBKettraView::answerScroller() const { return m_answerScrollView->verticalScroller(); }

void NBKettraView::setMinimumLength(double length, int viewIndex) {
    // The value is recorded so that minimumLength and minimumSizeHint see it, even before a pane
    // exists at that index.
    m_lengthsByViewIndex[viewIndex] = length;
    if (QWidget* pane = m_splitView->widget(viewIndex))
        pane->setMinimumWidth(static_cast<int>(length));
    else if (viewIndex == 0)
        m_textView->setMinimumWidth(static_cast<int>(length));
    else if (viewIndex == 1)
        m_answerScrollView->setMinimumWidth(static_cast<int>(length));
    // Asks the layout to query minimumSizeHint again, which depends on these lengths.
    updateGeometry();
}

double NBKettraView::minimumLength(int viewIndex) const {
    const auto found = m_lengthsByViewIndex.find(viewIndex);
    // An index never set counts as 0.
    return found == m_lengthsByViewIndex.end() ? 0 : found->second;
}

void NBKettraView::setupSyncedScrollViews() {
    // The text and the numbers scroll without a scroller of their own.
    auto* textScroller = new NBInvisibleScroller(m_textView);
    m_textView->setVerticalScrollBar(textScroller);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* text = m_textView->verticalScrollBar();
    // Range and step changes both go through textScrollerRangeChanged, so the answer scroller
    // always covers the same range as the text.
    connect(text, &QScrollBar::rangeChanged, this, &NBKettraView::textScrollerRangeChanged);
    connect(textScroller, &NBInvisibleScroller::stepsChanged, this,
            [this, text] { textScrollerRangeChanged(text->minimum(), text->maximum()); });
    connect(text, &QScrollBar::valueChanged, this, &NBKettraView::textScrolled);
    connect(answerScroller(), &QScrollBar::valueChanged, this, &NBKettraView::answersScrolled);
    // Copies the text scroller's state to the answer scroller once at the start; later copies come
    // only from changes.
    textScrollerRangeChanged(text->minimum(), text->maximum());
    // The wheel over the answers scrolls the text they follow.
    m_answerColumn->installEventFilter(this);
    // A scroll position waiting for the panes' size is dropped once the user scrolls or works.
    m_textView->installEventFilter(this);
    m_textView->viewport()->installEventFilter(this);
    // Only a user action on the answer scroller counts here, not a value set by mirroring.
    connect(answerScroller(), &QAbstractSlider::actionTriggered, this,
            [this] { m_pendingScrollPosition.reset(); });
    // While the divider is dragged, each pane scrolls on its own. When the drag ends, the answers
    // take the text's position again and listeners are told.
    connect(m_splitView, &NBSplitView::didStartResizing, this,
            [this] { setSyncronisesScrollViews(false); });
    connect(m_splitView, &NBSplitView::didFinishResizing, this, [this] {
        setSyncronisesScrollViews(true);
        syncroniseToView(m_textView);
        NotificationCenter::defaultCenter().post(NBKettraViewDidFinishResizing, this);
    });
    connect(m_splitView, &QSplitter::splitterMoved, this, &NBKettraView::answerColumnChangedSize);
}

void NBKettraView::textScrollerRangeChanged(int minimum, int maximum) {
    QScrollBar* text = m_textView->verticalScrollBar();
    QScrollBar* answers = answerScroller();
    // setRange and setValue can emit valueChanged on the answers; the flag makes answersScrolled
    // ignore that emission. The range and steps are copied even while synchronising is off.
    m_mirroring = true;
    answers->setRange(minimum, maximum);
    answers->setPageStep(text->pageStep());
    answers->setSingleStep(text->singleStep());
    if (syncronisesScrollViews()) answers->setValue(text->value());
    m_mirroring = false;
}

void NBKettraView::textScrolled(int value) {
    // Without this guard, text → answers → text would loop through the valueChanged signals.
    if (m_mirroring || !syncronisesScrollViews()) return;
    m_mirroring = true;
    answerScroller()->setValue(value);
    m_mirroring = false;
}

void NBKettraView::answersScrolled(int value) {
    if (m_mirroring || !syncronisesScrollViews()) return;
    m_mirroring = true;
    m_textView->verticalScrollBar()->setValue(value);
    m_mirroring = false;
}

void NBKettraView::syncroniseToView(QWidget* view) {
    QScrollBar* text = m_textView->verticalScrollBar();
    QScrollBar* answers = answerScroller();
    m_mirroring = true;
    // The answer column, its scroll view or its scroller all count as the answer side. Any other
    // widget is reported as a fault and moves nothing.
    if (view == m_answerColumn || view == m_answerScrollView || view == answers) {
        if (text->value() != answers->value()) text->setValue(answers->value());
    } else if (view == m_textView || view == m_numberLineView) {
        if (answers->value() != text->value()) answers->setValue(text->value());
    } else {
        Diagnostics::fault("Warning! Syncronising Scroll Views Failure 1");
    }
    m_mirroring = false;
}

void NBKettraView::setSyncronisesScrollViews(bool synchronises) {
    // The state is stored inverted, so the default false means the panes synchronise.
    m_ignoreBoundsDidChangeNotifications = !synchronises;
}

void NBKettraView::answerColumnChangedSize() {
    NotificationCenter::defaultCenter().post(NBAnswerColumnChangedSize, m_answerColumn);
}

bool NBKettraView::eventFilter(QObject* watched, QEvent* event) {
    if (m_pendingScrollPosition &&
        (watched == m_textView || watched == m_textView->viewport() || watched == m_answerColumn)) {
        // User input in any watched pane drops the waiting position. Show, resize and paint of the
        // text's viewport reapply it.
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
                m_pendingScrollPosition.reset();
                break;
            case QEvent::Show:
            case QEvent::Resize:
            case QEvent::Paint: {
                if (watched != m_textView->viewport()) break;
                // Not before the window shows its first picture: until it does, the window
                // shows black. The scrolling comes once that paint has reached the screen.
                const QWindow* shown = window()->windowHandle();
                // A show or resize before the window is exposed only sets the flag. The next paint
                // then queues the scroll, which runs after that paint has finished.
                if (event->type() != QEvent::Paint && !(shown && shown->isExposed())) {
                    m_scrollsAfterFirstPaint = true;
                    break;
                }
                if (event->type() == QEvent::Paint && !m_scrollsAfterFirstPaint) break;
                m_scrollsAfterFirstPaint = false;
                // Queued, so applyPendingScrollPosition runs after the current event has been
                // handled rather than inside it.
                QMetaObject::invokeMethod(this, &NBKettraView::applyPendingScrollPosition,
                                          Qt::QueuedConnection);
                break;
            }
            default:
                break;
        }
    }
    if (watched == m_answerColumn && event->type() == QEvent::Wheel) {
        // The invisible text scroller takes the wheel, and the answers follow through
        // textScrolled. Returning true keeps the answer column from scrolling on its own.
        QCoreApplication::sendEvent(m_textView->verticalScrollBar(), event);
        return true;
    }
    if (watched == m_answerColumn && event->type() == QEvent::Resize) answerColumnChangedSize();
    return QWidget::eventFilter(watched, event);
}

QRect NBKettraView::numberLineFrame(bool shown) const {
    const int width = m_numberLineView->width();
    // A hidden number line sits its own width to the left of the origin, outside the view.
    return QRect(shown ? 0 : -width, 0, width, height());
}

QRect NBKettraView::splitViewFrame(bool shown) const {
    const int left = shown ? m_numberLineView->width() : 0;
    // The split fills the rest of the width and never gets a negative width.
    return QRect(left, 0, std::max(0, this->width() - left), height());
}

void NBKettraView::setNumberLineShown(bool shown, bool layoutNow) {
    m_numberLineShown = shown;
    // Only showing happens here. Hiding waits for layoutPanes, so with layoutNow false the number
    // line stays visible until the caller lays the panes out.
    if (shown) m_numberLineView->show();
    if (layoutNow) layoutPanes();
    updateGeometry();
}

void NBKettraView::layoutPanes() {
    m_numberLineView->setGeometry(numberLineFrame(m_numberLineShown));
    m_numberLineView->setVisible(m_numberLineShown);
    m_splitView->setGeometry(splitViewFrame(m_numberLineShown));
}

void NBKettraView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanes();
    // The first resize at a real size while visible applies a width queued earlier.
    if (m_pendingAnswerColumnWidth && isVisible())
        setAnswerColumnWidth(*m_pendingAnswerColumnWidth);
}

void NBKettraView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first layout gives the column the width it was meant to have.
    if (m_pendingAnswerColumnWidth) setAnswerColumnWidth(*m_pendingAnswerColumnWidth);
}

QSize NBKettraView::minimumSizeHint() const {
    // Narrower than both minimums and the divider, the split could not keep them: the
    // window stops there.
    const int numbers = m_numberLineShown ? m_numberLineView->width() : 0;
    // For example, a shown 30-point number line and a 5-point divider give 30 + 200 + 106 + 5 =
    // 341 wide.
    return QSize(numbers + static_cast<int>(minimumLength(0) + minimumLength(1)) +
                     m_splitView->handleWidth(),
                 60);
}

QSize NBKettraView::sizeHint() const { return QSize(600, 400); }

void NBKettraView::printDebugInfo() const {
    std::ostringstream info;
    // Each frame is written as x, y, width, height. The whole report goes out as a single
    // Diagnostics::error message.
    const auto frame = [&](const char* name, const QWidget* widget) {
        const QRect r = widget->geometry();
        info << name << " frame (" << r.x() << ", " << r.y() << ", " << r.width() << ", "
             << r.height() << ")\n";
    };
    if (window()) info << "Window " << window()->windowTitle().toStdString() << "\n";
    frame("Window", window());
    frame("Text", m_textView);
    info << "Text scroll " << m_textView->verticalScrollBar()->value() << " of "
         << m_textView->verticalScrollBar()->maximum() << "\n";
    frame("Answers", m_answerScrollView);
    info << "Answers scroll " << answerScroller()->value() << "\n";
    frame("Numbers", m_numberLineView);
    Diagnostics::error(info.str());
}
