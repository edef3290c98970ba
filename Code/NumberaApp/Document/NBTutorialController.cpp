/*
 * Runs the bubble sequence of one document window from delayed tasks and signals. startIfNeeded
 * creates the controller and schedules the first bubble; text changes, scrolling and window
 * resizes advance the bubble, and the bubble's delegate callback schedules the hop to the answer
 * column and the hiding. Every delayed action goes through after, which records the task so stop
 * and the destructor can cancel it, and skips the action if the controller is gone by then. The
 * stage kept in the bubble is the shared state: displayHelpBubbleOverTextView raises it,
 * textChanged reacts only at stage 1 and viewMoved at stages 1 and 2.
 */
#include "NBTutorialController.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "Diagnostics.h"
#include "NBAnswerColumnView.h"
#include "NBAppResources.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBUserDefaultsController.h"
#include "NSLocalizedString.h"

namespace {

// One queue for the whole process, read only in the constructor: setQueue changes the queue of
// controllers built later, not of those already running.
std::shared_ptr<MainQueue>& queueOverride() {
    static std::shared_ptr<MainQueue> queue;
    return queue;
}

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

}  // namespace

void NBTutorialController::setQueue(std::shared_ptr<MainQueue> queue) {
    queueOverride() = std::move(queue);
}

NBTutorialController* NBTutorialController::startIfNeeded(NBDocumentWindow* window) {
    // A null window, a tutorial already run or the example document start nothing and leave the
    // flag untouched.
    if (!window || NBUserDefaultsController::tutorialHasRun() ||
        window->document().isExampleDocument())
        return nullptr;
    // Set before the bubble shows: the tutorial runs once even if this window goes at once.
    NBUserDefaultsController::setTutorialHasRun(true);
    // The controller is a QObject child of the window, which deletes it, so the caller need not
    // keep the returned pointer.
    auto* tutorial = new NBTutorialController(window);
    tutorial->after(kFirstBubbleDelay, &NBTutorialController::displayHelpBubbleOverTextView);
    return tutorial;
}

NBTutorialController::NBTutorialController(NBDocumentWindow* window)
    : QObject(window),
      m_window(window),
      m_queue(queueOverride() ? queueOverride() : MainQueue::shared()) {
    setObjectName(QStringLiteral("tutorialController"));
    // Watches the window's own events for resizes, which eventFilter treats like scrolling.
    window->installEventFilter(this);
    connect(window->textView()->document(), &QTextDocument::contentsChanged, this,
            &NBTutorialController::textChanged);
    connect(window->textView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &NBTutorialController::viewMoved);
    // The views go before this controller when the window is destroyed: stop listening while
    // they are still whole.
    connect(window, &NBDocumentWindow::windowClosed, this, &NBTutorialController::stop);
}

NBTutorialController::~NBTutorialController() {
    // The window's views may be gone already: only what this controller owns is ended here.
    for (MainQueue::TaskId task : m_tasks) m_queue->cancel(task);
    delete m_helpBubble;
}

void NBTutorialController::stop() {
    // Cancelling first means no delayed bubble can appear after the window has closed.
    for (MainQueue::TaskId task : m_tasks) m_queue->cancel(task);
    m_tasks.clear();
    if (m_window) {
        m_window->removeEventFilter(this);
        // Removes only this controller's connections from the text's document and scroll bar,
        // leaving their other connections in place.
        disconnect(m_window->textView()->document(), nullptr, this, nullptr);
        disconnect(m_window->textView()->verticalScrollBar(), nullptr, this, nullptr);
    }
    // Deleting through the guarded pointer does nothing when the bubble is already gone; resetting
    // it makes helpBubble() return null afterwards.
    delete m_helpBubble;
    m_helpBubble = nullptr;
}

void NBTutorialController::after(double seconds, void (NBTutorialController::*action)()) {
    // The controller may be destroyed before the delay passes; the guarded pointer then reads null
    // and the action is skipped.
    QPointer<NBTutorialController> self(this);
    // The id is kept so stop and the destructor can cancel the task; only stop empties the list.
    m_tasks.push_back(m_queue->postAfter(seconds, [self, action] {
        if (self) (self.data()->*action)();
    }));
}

void NBTutorialController::displayHelpBubbleOverTextView() {
    if (!m_window) return;
    // Created once and reused for the answer-column stage; as its delegate this controller is told
    // when the bubble wants to advance.
    if (!m_helpBubble) {
        m_helpBubble = new NBHelpBubble(m_window);
        m_helpBubble->setPointerOrientation(NBHelpBubble::PointerUp);
        m_helpBubble->setTitle(localized(u"Start Typing a Calculation Here"));
        m_helpBubble->setDelegate(this);
    }
    NBTextView* text = m_window->textView();
    // The rectangle of the cursor at position 0 is on the text's first line; mapped from the
    // viewport to the screen, it puts the bubble 50 to the left and 25 below its top.
    const QRect first = text->cursorRect(QTextCursor(text->document()));
    const QPoint origin = text->viewport()->mapToGlobal(first.topLeft());
    m_helpBubble->moveOnScreen(QPoint(origin.x() - 50, origin.y() + 25), 100);
    // Each call raises the stage by one; textChanged and the delegate expect stage 1 while this
    // first bubble shows.
    m_helpBubble->setStage(m_helpBubble->stage() + 1);
    // The raw text is kept so textChanged can tell a real edit from a change of formats alone.
    m_textAtFirstBubble = text->document()->toRawText();
    m_helpBubble->showWithAnimation();
}

void NBTutorialController::displayHelpBubbleOverAnswerColumn() {
    if (!m_helpBubble) {
        Diagnostics::error("Error no help bubble");
        return;
    }
    if (!m_window) return;
    m_helpBubble->setTitle(localized(u"Your Answer is Over Here"));
    NBAnswerColumnView* answers = m_window->answerColumn();
    // The first row's rectangle places the bubble 35 to the left of it and just under its bottom
    // edge.
    const QRect row = answers->rectOfRow(0).toRect();
    const QPoint origin = answers->mapToGlobal(row.topLeft());
    m_helpBubble->moveOnScreen(QPoint(origin.x() - 35, origin.y() + row.height()), 50);
    m_helpBubble->showWithAnimation();
}

void NBTutorialController::hideBubble() {
    if (m_helpBubble && m_helpBubble->isVisible()) m_helpBubble->hideWindowWithAnimation();
}

void NBTutorialController::helpBubbleWantsToAdvanceToNextStage(NBHelpBubble& bubble,
                                                               bool bubbleClicked) {
    // Stage 1: hidden now on a click, or after one second otherwise; then the answer-column bubble
    // shows at 1.5 s and hides at 4 s, all counted from this call.
    if (bubble.stage() == 1) {
        if (bubbleClicked)
            hideBubble();
        else
            after(1.0, &NBTutorialController::hideBubble);
        after(1.5, &NBTutorialController::displayHelpBubbleOverAnswerColumn);
        after(4.0, &NBTutorialController::hideBubble);
    } else if (bubble.stage() == 2) {
        hideBubble();
        // Stage 2 ends the bubbles and returns the bubble to its starting stages.
        bubble.resetStages();
    }
}

void NBTutorialController::textChanged() {
    if (!m_helpBubble || !m_helpBubble->isVisible() || m_helpBubble->stage() != 1) return;
    // Formats change with the text (colouring, fonts): only a change of the text itself counts.
    if (m_window->textView()->document()->toRawText() == m_textAtFirstBubble) return;
    m_helpBubble->advanceToNextStage();
}

void NBTutorialController::viewMoved() {
    if (!m_helpBubble || !m_helpBubble->isVisible()) return;
    const int stage = m_helpBubble->stage();
    // Scrolling or resizing moves what the bubble points at, so at either stage it advances
    // instead of pointing at the wrong place.
    if (stage == 1 || stage == 2) m_helpBubble->advanceToNextStage();
}

bool NBTutorialController::eventFilter(QObject* watched, QEvent* event) {
    // The event is always passed on; the filter only watches for resizes.
    if (watched == m_window && event->type() == QEvent::Resize) viewMoved();
    return QObject::eventFilter(watched, event);
}
