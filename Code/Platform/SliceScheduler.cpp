#include "SliceScheduler.h"

#include <utility>

#include "MainQueue.h"

NSTimeInterval SliceDeadline::secondsLeft() const {
    const NSTimeInterval left = deadline - clock.now();
    return left > 0 ? left : 0;
}

SliceScheduler::SliceScheduler(MainQueue& queue, NSTimeInterval turnSeconds)
    : m_queue(queue), m_turnSeconds(turnSeconds) {}

// The queue owns the scheduler and drops its own tasks as it goes: nothing to cancel there.
SliceScheduler::~SliceScheduler() = default;

SliceScheduler::JobId SliceScheduler::add(SliceKind kind, Slice slice) {
    if (!slice) return kNoJob;
    const JobId id = ++m_nextId;
    m_jobs.emplace(id, Job{kind, std::move(slice)});
    (kind == SliceKind::View ? m_view : m_rotation).push_back(id);
    scheduleTurn();
    return id;
}

void SliceScheduler::cancel(JobId id) {
    // Its id stays in the order until a turn meets it there.
    m_jobs.erase(id);
}

void SliceScheduler::scheduleTurn() {
    if (m_task != MainQueue::kNoTask || m_jobs.empty()) return;
    // After the events already waiting (the keys, the repaint): one turn per task.
    m_task = m_queue.postAfter(0, [this] {
        m_task = MainQueue::kNoTask;
        runTurn();
        scheduleTurn();
    });
}

bool SliceScheduler::runSlice(JobId id, const SliceDeadline& deadline) {
    auto found = m_jobs.find(id);
    if (found == m_jobs.end()) return false;
    // Moved out while it runs: a slice that cancels its own job must not destroy itself.
    Slice slice = std::move(found->second.slice);
    const bool more = slice(deadline);
    found = m_jobs.find(id);
    if (found == m_jobs.end()) return false;  // cancelled meanwhile
    if (!more) {
        m_jobs.erase(found);
        return false;
    }
    found->second.slice = std::move(slice);
    return true;
}

size_t SliceScheduler::runTurn() {
    const Clock& clock = m_queue.clock();
    const SliceDeadline deadline{clock, clock.now() + m_turnSeconds};
    struct InTurn {
        bool& flag;
        bool was;
        ~InTurn() { flag = was; }
    } inTurn{m_inTurn, std::exchange(m_inTurn, true)};
    size_t ran = 0;
    // The first slice of a turn runs whatever the time: every turn gets some work done.
    const auto timeLeft = [&] { return ran == 0 || !deadline.passed(); };
    // Each job at most once a turn, those added meanwhile from the next: a job that answers at
    // once that it goes on cannot hold the turn.
    for (size_t count = m_view.size(); count > 0 && timeLeft(); --count) {
        const JobId id = m_view.front();
        m_view.pop_front();
        if (!m_jobs.count(id)) continue;
        ++ran;
        if (runSlice(id, deadline)) m_view.push_back(id);
    }
    for (size_t count = m_rotation.size(); count > 0 && timeLeft(); --count) {
        const JobId id = m_rotation.front();
        m_rotation.pop_front();
        if (!m_jobs.count(id)) continue;
        ++ran;
        if (runSlice(id, deadline)) m_rotation.push_back(id);
    }
    // Ids of cancelled jobs that no turn met; a long-lived window cancels many.
    if (m_view.size() + m_rotation.size() > 2 * m_jobs.size() + 16) {
        std::erase_if(m_view, [this](JobId id) { return !m_jobs.count(id); });
        std::erase_if(m_rotation, [this](JobId id) { return !m_jobs.count(id); });
    }
    return ran;
}

ScheduledSlices::ScheduledSlices(SliceKind kind, SliceScheduler::Slice slice,
                                 std::shared_ptr<MainQueue> queue)
    : m_kind(kind), m_slice(std::move(slice)), m_queue(std::move(queue)) {}

ScheduledSlices::~ScheduledSlices() { stop(); }

void ScheduledSlices::start() {
    if (!m_queue) m_queue = MainQueue::shared();
    if (isActive()) return;
    m_job = m_queue->slices().add(m_kind, m_slice);
}

void ScheduledSlices::stop() {
    if (m_queue && m_job != SliceScheduler::kNoJob) m_queue->slices().cancel(m_job);
    m_job = SliceScheduler::kNoJob;
}

bool ScheduledSlices::isActive() const {
    return m_queue && m_job != SliceScheduler::kNoJob && m_queue->slices().isScheduled(m_job);
}
