// The main queue's slices: jobs of every kind share one budget per turn, the view's first, the
// rest in rotation, and every job's work comes through in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "MainQueue.h"
#include "SliceScheduler.h"

namespace {

constexpr SliceKind kKinds[] = {SliceKind::View,      SliceKind::Evaluation, SliceKind::Layout,
                                SliceKind::Statistic, SliceKind::Draft,      SliceKind::Loading};

// Work made of pieces that each take their time of a hand-moved clock.
struct Work {
    SliceKind kind = SliceKind::Evaluation;
    std::vector<NSTimeInterval> pieces;
    size_t done = 0;
    bool cancelled = false;
    SliceScheduler::JobId id = SliceScheduler::kNoJob;
};

// One piece run: which work, which of its pieces, in which turn, from when to when.
struct Piece {
    size_t work, index, turn;
    NSTimeInterval began, ended;
};

class SliceSchedulerTest : public ::testing::Test {
  protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100);
    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>(clock);
    SliceScheduler& slices = queue->slices();
    std::vector<Work> works;
    std::vector<Piece> ran;
    size_t turn = 0;

    SliceScheduler::Slice sliceOf(size_t index) {
        return [this, index](const SliceDeadline& deadline) {
            Work& work = works[index];
            do {
                const NSTimeInterval began = clock->now();
                clock->advance(work.pieces[work.done]);
                ran.push_back({index, work.done, turn, began, clock->now()});
                ++work.done;
            } while (work.done < work.pieces.size() && !deadline.passed());
            return work.done < work.pieces.size();
        };
    }
    size_t add(SliceKind kind, std::vector<NSTimeInterval> pieces) {
        works.push_back({kind, std::move(pieces)});
        const size_t index = works.size() - 1;
        works[index].id = slices.add(kind, sliceOf(index));
        return index;
    }
};

TEST_F(SliceSchedulerTest, RandomMixesOfKindsKeepEachTurnWithinItsBudgetAndFinishInOrder) {
    std::mt19937 random(20261214);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        works.clear();
        ran.clear();
        turn = 0;
        const NSTimeInterval budget = 0.001 * (2 + pick(6));
        slices.setTurnSeconds(budget);
        NSTimeInterval longestPiece = 0;
        auto randomPieces = [&] {
            std::vector<NSTimeInterval> pieces(1 + pick(40));
            for (NSTimeInterval& piece : pieces) {
                piece = 0.0001 * (1 + pick(20));
                longestPiece = std::max(longestPiece, piece);
            }
            return pieces;
        };
        works.reserve(64);
        for (int i = 1 + pick(6); i > 0; --i) add(kKinds[pick(6)], randomPieces());
        std::vector<NSTimeInterval> turnStart, turnEnd;
        while (slices.hasWork()) {
            ASSERT_LT(turn, 5000u);
            // Keys and timers between turns add work or cancel some.
            if (pick(6) == 0 && works.size() < 60) add(kKinds[pick(6)], randomPieces());
            if (pick(25) == 0) {
                Work& work = works[pick(static_cast<int>(works.size()))];
                work.cancelled = work.cancelled || slices.isScheduled(work.id);
                slices.cancel(work.id);
            }
            turnStart.push_back(clock->now());
            slices.runTurn();
            turnEnd.push_back(clock->now());
            ++turn;
        }
        // No turn's slices together took more than the budget and one piece past it.
        for (size_t t = 0; t < turnStart.size(); ++t)
            EXPECT_LE(turnEnd[t] - turnStart[t], budget + longestPiece + 1e-9) << "turn " << t;
        // Every piece of every job not cancelled ran once, in order.
        std::map<size_t, size_t> next;
        for (const Piece& piece : ran) EXPECT_EQ(piece.index, next[piece.work]++) << piece.work;
        for (size_t w = 0; w < works.size(); ++w) {
            if (works[w].cancelled) continue;
            EXPECT_EQ(works[w].done, works[w].pieces.size()) << w;
        }
        // In each turn, the view's jobs ran before any other.
        for (size_t i = 1; i < ran.size(); ++i) {
            if (ran[i].turn != ran[i - 1].turn) continue;
            if (works[ran[i].work].kind == SliceKind::View) {
                EXPECT_EQ(works[ran[i - 1].work].kind, SliceKind::View) << "piece " << i;
            }
        }
    }
}

TEST_F(SliceSchedulerTest, EveryWaitingJobGetsATurnWithinAsManyTurnsAsThereAreJobs) {
    slices.setTurnSeconds(0.004);
    // Each piece fills a turn: one job a turn, each in its place of the rotation.
    for (SliceKind kind : {SliceKind::Evaluation, SliceKind::Layout, SliceKind::Draft,
                           SliceKind::Statistic, SliceKind::Loading})
        add(kind, std::vector<NSTimeInterval>(8, 0.005));
    while (slices.hasWork()) {
        slices.runTurn();
        ++turn;
    }
    std::vector<size_t> lastTurn(works.size(), 0);
    std::vector<bool> seen(works.size(), false);
    for (const Piece& piece : ran) {
        if (seen[piece.work]) {
            EXPECT_LE(piece.turn - lastTurn[piece.work], works.size());
        }
        seen[piece.work] = true;
        lastTurn[piece.work] = piece.turn;
    }
    EXPECT_EQ(turn, 40u);
}

TEST_F(SliceSchedulerTest, TheQueueRunsOneTurnATaskUntilEveryJobIsDone) {
    slices.setTurnSeconds(0.004);
    add(SliceKind::Evaluation, std::vector<NSTimeInterval>(10, 0.003));
    add(SliceKind::Draft, std::vector<NSTimeInterval>(5, 0.003));
    // One task waits for the next turn, however many jobs.
    EXPECT_EQ(queue->pendingCount(), 1u);
    // Two pieces fill a turn; the draft's last piece leaves time for one of the evaluation.
    EXPECT_EQ(queue->runPending(), 8u);
    EXPECT_FALSE(slices.hasWork());
    EXPECT_EQ(queue->pendingCount(), 0u);
    EXPECT_EQ(works[0].done, 10u);
    EXPECT_EQ(works[1].done, 5u);
}

TEST_F(SliceSchedulerTest, ASliceMayCancelItselfOrAnotherAndAddWork) {
    int selfRuns = 0, otherRuns = 0, addedRuns = 0;
    SliceScheduler::JobId self = SliceScheduler::kNoJob, other = SliceScheduler::kNoJob;
    self = slices.add(SliceKind::Layout, [&](const SliceDeadline&) {
        EXPECT_TRUE(slices.isInTurn());
        ++selfRuns;
        slices.cancel(self);
        slices.cancel(other);
        slices.add(SliceKind::View, [&](const SliceDeadline&) { return ++addedRuns < 2; });
        return true;
    });
    other = slices.add(SliceKind::Draft, [&](const SliceDeadline&) { return ++otherRuns < 5; });
    EXPECT_FALSE(slices.isInTurn());
    queue->runPending();
    EXPECT_FALSE(slices.isInTurn());
    EXPECT_EQ(selfRuns, 1);
    EXPECT_EQ(otherRuns, 0);
    EXPECT_EQ(addedRuns, 2);
    EXPECT_FALSE(slices.hasWork());
    EXPECT_EQ(slices.add(SliceKind::View, nullptr), SliceScheduler::kNoJob);
}

TEST_F(SliceSchedulerTest, ScheduledSlicesStartAndStopLikeATimerAndCancelAsTheyGo) {
    int runs = 0;
    {
        ScheduledSlices job(
            SliceKind::Statistic, [&](const SliceDeadline&) { return ++runs < 3; }, queue);
        EXPECT_FALSE(job.isActive());
        job.start();
        job.start();  // once
        EXPECT_TRUE(job.isActive());
        slices.runTurn();
        EXPECT_EQ(runs, 1);
        job.stop();
        EXPECT_FALSE(job.isActive());
        queue->runPending();
        EXPECT_EQ(runs, 1);
        job.start();
        queue->runPending();
        EXPECT_EQ(runs, 3);
        EXPECT_FALSE(job.isActive());
        job.start();
    }
    // Gone, its job went with it.
    EXPECT_FALSE(slices.hasWork());
    queue->runPending();
    EXPECT_EQ(runs, 3);
}

}  // namespace
