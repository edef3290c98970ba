/*
 * Builds statistic computations over a line collection, evaluated by an evaluator that is either
 * given or made from an environment. The collection and evaluator pointers are read and replaced
 * under one mutex. Each computation is handed the pair as they stand when it is made, so later
 * setter calls leave it unchanged. getStatistic runs a computation to its end in one call, while
 * computation returns one for the caller to advance step by step.
 */
#include "NCLineCollectionStatistics.h"

namespace {

// With no environment the evaluator is default-constructed; otherwise it uses the environment's
// unit manager, variables and word operators.
std::shared_ptr<NCEvaluator> evaluatorFor(const std::shared_ptr<NCEnvironment>& environment) {
    if (!environment) return std::make_shared<NCEvaluator>();
    return std::make_shared<NCEvaluator>(environment->unitManager(), environment->variables(),
                                         environment->wordOperators());
}

// A null or empty collection gives an empty set; a collection of 3 lines gives the range {0, 3},
// meaning indexes 0, 1 and 2.
NSIndexSet everyLine(const std::shared_ptr<NCLineCollection>& lines) {
    const uint64_t count = lines ? lines->countOfLines() : 0;
    return count ? NSIndexSet(NSRange{0, count}) : NSIndexSet();
}

}  // namespace

NCLineCollectionStatistics::NCLineCollectionStatistics(
    std::shared_ptr<NCLineCollection> lineCollection, std::shared_ptr<NCEvaluator> evaluator)
    : m_lineCollection(std::move(lineCollection)), m_evaluator(std::move(evaluator)) {}

NCLineCollectionStatistics::NCLineCollectionStatistics(
    std::shared_ptr<NCLineCollection> lineCollection,
    const std::shared_ptr<NCEnvironment>& environment)
    : NCLineCollectionStatistics(std::move(lineCollection), evaluatorFor(environment)) {}

// A null collection passes a null environment, so the evaluator falls back to the default one.
NCLineCollectionStatistics::NCLineCollectionStatistics(
    std::shared_ptr<NCLineCollection> lineCollection)
    : NCLineCollectionStatistics(lineCollection,
                                 lineCollection ? lineCollection->environment() : nullptr) {}

std::shared_ptr<NCLineCollection> NCLineCollectionStatistics::lineCollection() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lineCollection;
}

void NCLineCollectionStatistics::setLineCollection(std::shared_ptr<NCLineCollection> lines) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lineCollection = std::move(lines);
}

std::shared_ptr<NCEvaluator> NCLineCollectionStatistics::evaluator() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_evaluator;
}

void NCLineCollectionStatistics::setEvaluator(std::shared_ptr<NCEvaluator> evaluator) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_evaluator = std::move(evaluator);
}

std::unique_ptr<NCStatisticComputation> NCLineCollectionStatistics::computation(
    NCStatisticType kind, const NSIndexSet& indexes) const {
    // Each getter takes the lock on its own, so the lock is not held while the computation is
    // built.
    return std::make_unique<NCStatisticComputation>(lineCollection(), evaluator(), kind, indexes);
}

std::unique_ptr<NCStatisticComputation> NCLineCollectionStatistics::computation(
    NCStatisticType kind) const {
    return computation(kind, everyLine(lineCollection()));
}

std::shared_ptr<NCResult> NCLineCollectionStatistics::getStatistic(NCStatisticType kind,
                                                                   const NSIndexSet& indexes) {
    std::unique_ptr<NCStatisticComputation> statistic = computation(kind, indexes);
    // An unlimited budget makes the deadline the clock's maximum, so advance runs to Done before
    // the result is read.
    statistic->advance(NCStatisticComputation::kUnlimited);
    return statistic->result();
}

std::shared_ptr<NCResult> NCLineCollectionStatistics::getStatistic(NCStatisticType kind) {
    return getStatistic(kind, everyLine(lineCollection()));
}
