/*
 * Exercises NYDispatchFuture, which runs work returning std::any on a queue and hands the result
 * to every caller of get(), blocking until the work returns. resolved() reports completion without
 * waiting. all() joins several futures and the transforms derive new futures from finished
 * sources. The typed template core under NY::DispatchFutures is covered too. Gate lets each test
 * decide exactly when a piece of work may finish, so that resolved() can be checked while the work
 * is known to be still blocked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "NYDispatchFuture.h"

namespace {

// A gate the test opens by hand, so that work finishes exactly when the test says.
struct Gate {
    std::promise<void> promise;
    // A shared_future, so that any number of work items can wait on the same gate; open() may be
    // called only once, since a second set_value on the promise throws std::future_error.
    std::shared_future<void> opened = promise.get_future().share();
    void open() { promise.set_value(); }
};

TEST(DispatchFuture, ResolvesWithTheWorksValue) {
    struct Row {
        std::function<std::any()> work;
        bool hasValue;
        int value;
    };
    const std::vector<Row> rows = {
        {[] { return std::any(42); }, true, 42},
        {[] { return std::any(-7); }, true, -7},
        {[] { return std::any(); }, false, 0},  // no value: resolved with none
    };
    for (const auto& row : rows) {
        auto future = NYDispatchFuture::futureOnQueue(ThreadPool::global(), row.work);
        std::any first = future->get();
        EXPECT_EQ(first.has_value(), row.hasValue);
        if (row.hasValue) {
            EXPECT_EQ(std::any_cast<int>(first), row.value);
        }
        EXPECT_TRUE(future->resolved());
        // Asked again: the same answer without waiting.
        EXPECT_EQ(future->get().has_value(), row.hasValue);
    }
}

TEST(DispatchFuture, GetWaitsForTheWork) {
    Gate gate;
    std::atomic<bool> finished{false};
    auto future = NYDispatchFuture::futureOnQueue(ThreadPool::global(), [&]() -> std::any {
        gate.opened.wait();
        finished = true;
        return std::string("done");
    });
    // The gate is still closed, so the work cannot have returned and this check is deterministic.
    EXPECT_FALSE(future->resolved());
    gate.open();
    EXPECT_EQ(std::any_cast<std::string>(future->get()), "done");
    // The work sets finished before it returns, so once get() has returned the store must be
    // visible.
    EXPECT_TRUE(finished.load());
}

TEST(DispatchFuture, EveryWaitingThreadGetsTheValue) {
    Gate gate;
    auto future = NYDispatchFuture::futureOnQueue(ThreadPool::global(), [&]() -> std::any {
        gate.opened.wait();
        return 5;
    });
    std::vector<std::future<int>> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.push_back(
            std::async(std::launch::async, [future] { return std::any_cast<int>(future->get()); }));
    gate.open();
    for (auto& waiter : waiters) EXPECT_EQ(waiter.get(), 5);
}

TEST(DispatchFuture, AllResolvesAfterTheSlowest) {
    Gate fast, slow;
    std::atomic<int> order{0};
    std::atomic<int> slowFinishedAt{-1};
    // Each work item waits on its gate and then takes the next finishing position from order; mark
    // receives the position of the slow one.
    auto make = [&](Gate& gate, std::atomic<int>* mark) {
        return NYDispatchFuture::futureOnQueue(ThreadPool::global(),
                                               [&gate, &order, mark]() -> std::any {
                                                   gate.opened.wait();
                                                   const int at = order++;
                                                   if (mark) *mark = at;
                                                   return {};
                                               });
    };
    auto a = make(fast, nullptr);
    auto b = make(slow, &slowFinishedAt);
    auto c = make(fast, nullptr);
    auto all = NYDispatchFuture::all({a, b, c});
    ASSERT_TRUE(all);
    fast.open();
    // Waiting on a and c ensures that both fast items have finished before all is checked.
    a->get();
    c->get();
    // all stays unresolved while b is still blocked on the slow gate.
    EXPECT_FALSE(all->resolved());
    slow.open();
    EXPECT_FALSE(all->get().has_value());
    // a and c took positions 0 and 1, so b, which finished last, must have taken 2.
    EXPECT_EQ(slowFinishedAt.load(), 2);
    // An empty list gives no future at all.
    EXPECT_EQ(NYDispatchFuture::all({}), nullptr);
}

TEST(DispatchFuture, TransformsDeriveFromTheirSources) {
    struct Row {
        int first, second, expectedOne, expectedTwo;
    };
    // Traced for {-1, 10}: squared is (-1)·(-1) = 1 and sum is -1 + 10 = 9.
    const Row rows[] = {{2, 3, 4, 5}, {-1, 10, 1, 9}, {0, 0, 0, 0}};
    for (const auto& row : rows) {
        auto a = NYDispatchFuture::futureOnQueue(nullptr, [v = row.first] { return std::any(v); });
        auto b = NYDispatchFuture::futureOnQueue(nullptr, [v = row.second] { return std::any(v); });
        auto squared = NYDispatchFutureTransform(a, [](std::any v) {
            const int x = std::any_cast<int>(v);
            return std::any(x * x);
        });
        auto sum = NYDispatchFutureTransform2(a, b, [](std::any x, std::any y) {
            return std::any(std::any_cast<int>(x) + std::any_cast<int>(y));
        });
        EXPECT_EQ(std::any_cast<int>(squared->get()), row.expectedOne);
        EXPECT_EQ(std::any_cast<int>(sum->get()), row.expectedTwo);
        // A transform runs on its source's queue.
        EXPECT_EQ(squared->underlying()->queue(), a->underlying()->queue());
    }
    // A null source gives a null transform.
    EXPECT_EQ(NYDispatchFutureTransform(nullptr, [](std::any v) { return v; }), nullptr);
}

// The template core serves typed results too.
TEST(DispatchFuture, TypedCore) {
    auto future = NY::DispatchFutures::dispatch_create<std::string>(
        ThreadPool::global(), [] { return std::string("typed"); });
    auto length = NY::DispatchFutures::transform_create<size_t, std::string>(
        future, [](std::string s) { return s.size(); });
    EXPECT_EQ(length->get(), 5u);
    // A face over nothing answers none at once.
    NYDispatchFuture empty;
    EXPECT_FALSE(empty.get().has_value());
    EXPECT_TRUE(empty.resolved());
}

}  // namespace
