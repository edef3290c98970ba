/*
 * Wraps shared NY::DispatchFuture<std::any> objects in NYDispatchFuture objects. futureOnQueue
 * queues work, while all and the two transforms queue a task that blocks on its source futures
 * with get() before producing its own value, so values flow from sources to derived futures on
 * queue threads.
 */
#include "NYDispatchFuture.h"

std::shared_ptr<NYDispatchFuture> NYDispatchFuture::futureOnQueue(NY::DispatchQueue queue,
                                                                  Work work) {
    // A null queue means the global thread pool.
    if (!queue) queue = ThreadPool::global();
    return std::make_shared<NYDispatchFuture>(
        NY::DispatchFutures::dispatch_create<std::any>(std::move(queue), std::move(work)));
}

std::shared_ptr<NYDispatchFuture> NYDispatchFuture::futureWithUnderlying(
    std::shared_ptr<Underlying> underlying) {
    return std::make_shared<NYDispatchFuture>(std::move(underlying));
}

std::shared_ptr<NYDispatchFuture> NYDispatchFuture::all(
    const std::vector<std::shared_ptr<NYDispatchFuture>>& futures) {
    if (futures.empty()) return nullptr;
    // The gathering task runs on the first future's queue, or on the global pool when that entry
    // is null or holds no future.
    NY::DispatchQueue queue = futures.front() && futures.front()->underlying()
                                  ? futures.front()->underlying()->queue()
                                  : ThreadPool::global();
    return futureOnQueue(queue, [futures]() -> std::any {
        for (const auto& future : futures)
            if (future) future->get();
        return {};
    });
}

std::any NYDispatchFuture::get() const { return m_underlying ? m_underlying->get() : std::any(); }

std::shared_ptr<NYDispatchFuture> NYDispatchFutureTransform(
    const std::shared_ptr<NYDispatchFuture>& future, std::function<std::any(std::any)> block) {
    // None when the source is missing or holds no future, since there is no queue or value to wait
    // on.
    if (!future || !future->underlying()) return nullptr;
    return NYDispatchFuture::futureWithUnderlying(
        NY::DispatchFutures::transform_create<std::any, std::any>(future->underlying(),
                                                                  std::move(block)));
}

std::shared_ptr<NYDispatchFuture> NYDispatchFutureTransform2(
    const std::shared_ptr<NYDispatchFuture>& first, const std::shared_ptr<NYDispatchFuture>& second,
    std::function<std::any(std::any, std::any)> block) {
    // Runs on the first source's queue and waits for first, then second.
    if (!first || !first->underlying() || !second || !second->underlying()) return nullptr;
    return NYDispatchFuture::futureWithUnderlying(
        NY::DispatchFutures::transform_create<std::any, std::any, std::any>(
            first->underlying(), second->underlying(), std::move(block)));
}
