#include <vector>

#include "NBFEvaluator.h"
#include "NCEnvironment.h"

NCEnvironment::~NCEnvironment() {
    for (NBFEvaluatorRef evaluator : m_idleEvaluators) NBFEvaluatorFree(evaluator);
}

NBFEvaluatorRef NCEnvironment::acquireEvaluator(NBFUnitCollectionRef units) const {
    NBFEvaluatorRef found = nullptr;
    // Evaluators of another unit collection outlived it here: they are let go, rather than
    // keep its units alive.
    std::vector<NBFEvaluatorRef> stale;
    {
        std::lock_guard<std::mutex> lock(m_idleMutex);
        for (NBFEvaluatorRef evaluator : m_idleEvaluators) {
            if (evaluator->unitCollection != units) {
                stale.push_back(evaluator);
            } else if (!found) {
                found = evaluator;
            }
        }
        std::erase_if(m_idleEvaluators, [&](NBFEvaluatorRef evaluator) {
            return evaluator == found || evaluator->unitCollection != units;
        });
    }
    for (NBFEvaluatorRef evaluator : stale) NBFEvaluatorFree(evaluator);
    return found ? found : NBFEvaluatorCreate(units);
}

void NCEnvironment::returnEvaluator(NBFEvaluatorRef evaluator) const {
    if (!evaluator) return;
    // Enough for the nesting of line references that evaluation meets in practice; deeper
    // chains make the rest anew.
    constexpr size_t kMostIdleEvaluators = 8;
    NBFEvaluatorSetContextInfo(evaluator, nullptr);
    {
        std::lock_guard<std::mutex> lock(m_idleMutex);
        if (m_idleEvaluators.size() < kMostIdleEvaluators) {
            m_idleEvaluators.push_back(evaluator);
            return;
        }
    }
    NBFEvaluatorFree(evaluator);
}
