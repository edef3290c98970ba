/*
 * Runs delayed, throttled and repeating work on a MainQueue. A scheduled action posts a task that
 * holds a strong reference to the action itself, so the action lives until the task runs or is
 * cancelled. When it fires, it sends its named action to a weakly held target and then tells its
 * delegate. The delayed performer keeps every pending action in a vector, acts as their delegate,
 * and drops each action from the vector once it fires or is cancelled. The latest-only performer
 * and the recurring timer reach their owners through weak pointers, so a queued closure that
 * outlives its owner does nothing.
 */
#include "NKTimingHelpers.h"

#include <algorithm>

#include "NKTextHelpers.h"
#include "Settings.h"

namespace {

// Each helper that takes a queue accepts null here and falls back to the shared main queue.
std::shared_ptr<MainQueue> queueOrShared(std::shared_ptr<MainQueue> queue) {
    return queue ? std::move(queue) : MainQueue::shared();
}

}  // namespace

NKScheduledAction::NKScheduledAction(std::weak_ptr<NKActionTarget> target, std::string action,
                                     std::shared_ptr<void> argument)
    : m_argument(std::move(argument)), m_target(std::move(target)), m_action(std::move(action)) {}

NKScheduledAction::~NKScheduledAction() { invalidate(); }

std::shared_ptr<NKScheduledAction> NKScheduledAction::actionWithTarget(
    std::weak_ptr<NKActionTarget> target, std::string action, std::shared_ptr<void> argument) {
    return std::make_shared<NKScheduledAction>(std::move(target), std::move(action),
                                               std::move(argument));
}

void NKScheduledAction::fireAfterDelay(NSTimeInterval delay, std::shared_ptr<MainQueue> queue) {
    // Any earlier pending request is cancelled first, so calling this twice leaves only the second
    // delay pending. invalidate also clears m_valid, which is why it is set again on the next
    // line.
    invalidate();
    m_valid = true;
    queue = queueOrShared(std::move(queue));
    m_queue = queue;
    // The posted closure holds a strong reference, which keeps the action alive while it waits
    // even if every other owner lets go. This needs the action to be owned by a shared_ptr
    // already, as actionWithTarget arranges.
    auto self = shared_from_this();
    m_task = queue->postAfter(delay, [self] { self->fire(); });
}

void NKScheduledAction::invalidate() {
    // The queue is held weakly, so when the queue is gone there is nothing left to cancel.
    if (auto queue = m_queue.lock(); queue && m_task != MainQueue::kNoTask) queue->cancel(m_task);
    m_task = MainQueue::kNoTask;
    m_valid = false;
}

void NKScheduledAction::fire() {
    // The task has run, so its id is cleared first; a later invalidate then does not try to cancel
    // a finished task.
    m_task = MainQueue::kNoTask;
    // The delegate may drop its last reference to this action.
    auto keepAlive = shared_from_this();
    // When m_valid is false the target is skipped, but the delegate below is still told.
    if (m_valid) {
        auto target = m_target.lock();
        // A target that is gone and a target that returns false for the name are logged with the
        // same warning.
        if (!target || !target->performAction(m_action, m_argument))
            NKLogLine("Warning: target " + (target ? target->targetDescription() : "(none)") +
                      " doesn't respond to " + m_action);
    }
    // The delegate is told last because it may remove this action from its owner; keepAlive holds
    // the action across that removal.
    if (m_delegate) m_delegate->scheduledActionDidFire(*this);
}

// Every pending action is cancelled and detached here, so none can call back into the performer
// after it is gone.
NKDelayedPerformer::~NKDelayedPerformer() { cancelAllActions(); }

void NKDelayedPerformer::performAction(const std::string& action, std::shared_ptr<void> argument,
                                       NSTimeInterval delay) {
    auto scheduled = NKScheduledAction::actionWithTarget(m_target, action, std::move(argument));
    // As delegate, the performer removes the action from m_scheduledActions once it fires.
    scheduled->setDelegate(this);
    // The action is stored so that the cancel methods can find it by name and argument.
    m_scheduledActions.push_back(scheduled);
    scheduled->fireAfterDelay(delay, m_queue);
}

void NKDelayedPerformer::cancelActionsWithSelectorAndArgument(
    const std::string& action, const std::shared_ptr<void>& argument) {
    std::erase_if(m_scheduledActions, [&](const std::shared_ptr<NKScheduledAction>& scheduled) {
        // The argument pointers are compared, so two different objects with equal contents do not
        // match. A null argument matches only actions scheduled with null.
        if (scheduled->action() != action || scheduled->argument().get() != argument.get())
            return false;
        // A cancelled action is both invalidated and detached, so it never reports back to this
        // performer.
        scheduled->invalidate();
        scheduled->setDelegate(nullptr);
        return true;
    });
}

void NKDelayedPerformer::cancelActionsWithSelector(const std::string& action) {
    std::erase_if(m_scheduledActions, [&](const std::shared_ptr<NKScheduledAction>& scheduled) {
        if (scheduled->action() != action) return false;
        scheduled->invalidate();
        scheduled->setDelegate(nullptr);
        return true;
    });
}

void NKDelayedPerformer::cancelAllActions() {
    for (auto& scheduled : m_scheduledActions) {
        scheduled->invalidate();
        scheduled->setDelegate(nullptr);
    }
    m_scheduledActions.clear();
}

void NKDelayedPerformer::scheduledActionDidFire(NKScheduledAction& action) {
    // The delegate is cleared first, and then the entry is erased by address. The action survives
    // the erase through the keepAlive reference in fire.
    action.setDelegate(nullptr);
    std::erase_if(m_scheduledActions,
                  [&](const std::shared_ptr<NKScheduledAction>& s) { return s.get() == &action; });
}

NKEventThrottler::NKEventThrottler(std::shared_ptr<MainQueue> queue)
    : m_queue(queueOrShared(std::move(queue))) {}

bool NKEventThrottler::mayFire() {
    const NSTimeInterval now = m_queue->now();
    // The test is strictly greater. With an interval of 2 and the last event at 10, a call at 12
    // is refused and a call at 12.5 passes. With m_last and the interval both at 0, the first call
    // passes whenever now is positive.
    if (now - m_last > m_eventInterval) {
        m_last = now;
        return true;
    }
    return false;
}

NKDelayedLatestPerformer::NKDelayedLatestPerformer(std::shared_ptr<MainQueue> queue)
    : m_queue(queueOrShared(std::move(queue))) {}

void NKDelayedLatestPerformer::performBlock(std::function<void()> block, NSTimeInterval delay) {
    // Each call takes the next sequence number, and a queued block runs only if no later call has
    // raised the counter by then. For example, after calls numbered 1 and 2, block 1 comes due
    // while the counter reads 2, so only block 2 runs.
    const int64_t mine = ++*m_seqNumber;
    // The counter is held weakly, so a block that comes due after the performer is destroyed finds
    // the counter gone and does nothing.
    std::weak_ptr<int64_t> counter = m_seqNumber;
    m_queue->postAfter(delay, [counter, mine, block = std::move(block)] {
        auto current = counter.lock();
        if (current && *current == mine && block) block();
    });
}

NKRecurringTimer::NKRecurringTimer(std::weak_ptr<NKActionTarget> target, std::string action,
                                   NSTimeInterval interval,
                                   std::optional<std::string> preventionKey,
                                   std::optional<NSTimeInterval> lastUpdateDate,
                                   std::shared_ptr<MainQueue> queue)
    : m_target(std::move(target)),
      m_preventionKey(std::move(preventionKey)),
      m_action(std::move(action)),
      m_interval(interval),
      m_queue(queueOrShared(std::move(queue))) {
    // Without a given date the timer counts from now, so the first firing is a full interval away.
    m_lastFiringDate = lastUpdateDate ? *lastUpdateDate : m_queue->now();
    beginTimer();
}

NKRecurringTimer::~NKRecurringTimer() { invalidate(); }

void NKRecurringTimer::invalidate() {
    if (m_queue && m_timer != MainQueue::kNoTask) m_queue->cancel(m_timer);
    m_timer = MainQueue::kNoTask;
}

void NKRecurringTimer::beginTimer() {
    // Any running timer is cancelled first, so calling this again replaces the schedule rather
    // than adding a second one.
    invalidate();
    if (!m_queue) return;
    // The test is written as !(x > 0) so that a NaN interval is refused as well.
    if (!(m_interval > 0)) {
        NKLogLine("Warning: not starting a timer for " + m_action + " without a positive interval");
        return;
    }
    const NSTimeInterval elapsed = m_queue->now() - m_lastFiringDate;
    // For example, with an interval of 60 and the last firing 45 seconds ago, the first delay is
    // 15. If 70 seconds have passed, the overdue firing comes after one second.
    const NSTimeInterval firstDelay = elapsed >= m_interval ? 1.0 : m_interval - elapsed;
    // The closure holds only a weak pointer to m_self, which dies with this object, so a firing
    // queued after destruction does nothing.
    std::weak_ptr<NKRecurringTimer*> self = m_self;
    m_timer = m_queue->repeating(firstDelay, m_interval, [self] {
        if (auto timer = self.lock()) (*timer)->timerFireMethod();
    });
}

void NKRecurringTimer::restartFromNow() {
    if (!m_queue) return;
    m_lastFiringDate = m_queue->now();
    beginTimer();
}

void NKRecurringTimer::timerFireMethod() {
    if (m_preventionKey) {
        auto settings = Settings::standard();
        // Prevention applies only when the key is present in settings and reads false; a missing
        // key lets the action through.
        if (settings->objectForKey(*m_preventionKey) && !settings->boolForKey(*m_preventionKey)) {
            NKLogLine("Not sending " + m_action + " because of being prevented");
            return;
        }
    }
    auto target = m_target.lock();
    // The recurring action is always sent with a null argument.
    if (!target || !target->performAction(m_action, nullptr))
        NKLogLine("Not sending selector " + m_action + " because the target doesn't respond to it");
}
