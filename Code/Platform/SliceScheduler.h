// The main thread's background work, done in slices between the events: answers still due, text
// measured ahead of the view, a draft's records, a statistic, the rest of a document being
// opened. Every kind goes through the one scheduler of the main queue (MainQueue::slices()),
// which runs them from one task per turn of the event loop under one budget for the turn: the
// slices of several kinds never add up to a long turn, and a key waits for one budget at most.
//
// Each turn runs the jobs that serve the view first, each once, then the other jobs in
// rotation (the turn after starts with the job after the one that began this one), each slice
// taking what time is left, until the budget is spent. A job's slices run in order; every job
// gets a slice within as many turns as there are jobs, so none starves. Main thread only.
#ifndef NUMBERA_PLATFORM_SLICESCHEDULER_H
#define NUMBERA_PLATFORM_SLICESCHEDULER_H

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "Clock.h"

class MainQueue;

// What a job is of. View jobs run first in every turn; the others share the turns in rotation.
enum class SliceKind : uint8_t {
    View,        // what the window shows now: lines coming into view, their new answers' formats
    Evaluation,  // answers still due
    Layout,      // text measured ahead of the view
    Statistic,   // the statistics bar's value
    Draft,       // a draft's records
    Loading,     // the rest of a document being opened
};

// The time a slice has: until the deadline on the clock of the scheduler's queue.
struct SliceDeadline {
    const Clock& clock;
    NSTimeInterval deadline;
    bool passed() const { return clock.now() >= deadline; }
    // Never below zero.
    NSTimeInterval secondsLeft() const;
};

class SliceScheduler {
  public:
    using JobId = uint64_t;
    static constexpr JobId kNoJob = 0;
    // One slice: works until the deadline passes, checking between pieces and doing at least
    // one piece however little time is left, and answers whether work remains: then it runs
    // again in a later turn.
    using Slice = std::function<bool(const SliceDeadline&)>;
    // The time a turn's slices take together, beyond which no slice starts.
    static constexpr NSTimeInterval kTurnSeconds = 0.004;

    // The queue runs the turns; it must outlive the scheduler's use (it owns its scheduler).
    explicit SliceScheduler(MainQueue& queue, NSTimeInterval turnSeconds = kTurnSeconds);
    ~SliceScheduler();
    SliceScheduler(const SliceScheduler&) = delete;
    SliceScheduler& operator=(const SliceScheduler&) = delete;

    // Adds a job whose slices run from the next turn on, until one answers false or the job is
    // cancelled. A null slice adds nothing (kNoJob).
    JobId add(SliceKind kind, Slice slice);
    // An unknown or finished job is ignored; a job may cancel itself from its own slice.
    void cancel(JobId id);
    bool isScheduled(JobId id) const { return m_jobs.count(id) != 0; }
    bool hasWork() const { return !m_jobs.empty(); }

    // A slice is running: work it sets off belongs to the turn's budget, and is better left
    // to a job of its own than done at once.
    bool isInTurn() const { return m_inTurn; }
    NSTimeInterval turnSeconds() const { return m_turnSeconds; }
    void setTurnSeconds(NSTimeInterval seconds) { m_turnSeconds = seconds; }

    // One turn now, as the queue's task runs it: answers how many slices ran. The queue's task
    // does this by itself; tests that count turns call it directly.
    size_t runTurn();

  private:
    struct Job {
        SliceKind kind;
        Slice slice;  // empty while it runs
    };
    // Runs one slice of the job; answers whether it goes on.
    bool runSlice(JobId id, const SliceDeadline& deadline);
    void scheduleTurn();

    MainQueue& m_queue;
    NSTimeInterval m_turnSeconds;
    JobId m_nextId = 0;
    std::map<JobId, Job> m_jobs;
    std::deque<JobId> m_view;      // view jobs in the order added
    std::deque<JobId> m_rotation;  // the others, the next to begin a turn first
    uint64_t m_task = 0;           // the queue's task of the next turn
    bool m_inTurn = false;
};

// A job of the main queue's scheduler that its owner starts and stops as it would a timer.
// Going, it cancels its job, so the slice may capture its owner. Main thread only.
class ScheduledSlices {
  public:
    // Null queue: the shared main queue (MainQueue::shared()) at the first start.
    ScheduledSlices(SliceKind kind, SliceScheduler::Slice slice,
                    std::shared_ptr<MainQueue> queue = nullptr);
    ~ScheduledSlices();
    ScheduledSlices(const ScheduledSlices&) = delete;
    ScheduledSlices& operator=(const ScheduledSlices&) = delete;

    // Schedules the job from the next turn on, unless it is scheduled already.
    void start();
    void stop();
    bool isActive() const;

  private:
    SliceKind m_kind;
    SliceScheduler::Slice m_slice;
    std::shared_ptr<MainQueue> m_queue;
    SliceScheduler::JobId m_job = SliceScheduler::kNoJob;
};

#endif
