// One statistic of a document, worked out in steps that each stop once a time budget is spent,
// so that the statistic of a very long document can follow the answers without holding up
// typing. The answers are read once, at the first step, and summed left to right in runs, as
// one long expression would be; a computation run to its end in one step gives exactly the
// statistic's value.
#ifndef NUMBERA_CORE_NC_STATISTIC_COMPUTATION_H
#define NUMBERA_CORE_NC_STATISTIC_COMPUTATION_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NCEvaluator.h"
#include "NCLineCollection.h"
#include "NSIndexSet.h"

typedef int32_t NCStatisticType;
enum : NCStatisticType {
    NCStatisticTypeSum = 1,
    NCStatisticTypeMean = 2,
    // Population variance: divided by the number of values.
    NCStatisticTypeVariance = 3,
    NCStatisticTypeStandardDeviation = 4,
};

class NCStatisticComputation {
  public:
    using Budget = std::chrono::steady_clock::duration;
    static constexpr Budget kUnlimited = Budget::max();

    // The statistic of the lines at the indexes, evaluated with the evaluator (none: no value).
    NCStatisticComputation(std::shared_ptr<NCLineCollection> lines,
                           std::shared_ptr<NCEvaluator> evaluator, NCStatisticType kind,
                           NSIndexSet indexes);

    // Works on until done or the budget is spent (checked between pieces of a few
    // milliseconds at most, and after the first piece, so every call makes headway); true once
    // done.
    bool advance(Budget budget);
    bool isDone() const { return m_step == Step::Done; }
    // Once done: the value, or the empty result for an unknown kind, no answers, or percentages
    // mixed with other values.
    std::shared_ptr<NCResult> result() const;

  private:
    enum class Step { Read, SumValues, SumSquares, Evaluate, Done };

    // A sum of many terms, added up run by run from the total so far.
    struct Sum {
        std::vector<std::u16string> terms;
        size_t next = 0;
        std::u16string total;
    };

    bool readAnswers(std::chrono::steady_clock::time_point deadline);
    // True when the sum is complete (or has failed: `failed` is then set).
    bool addRuns(Sum& sum, std::chrono::steady_clock::time_point deadline, bool& failed);
    void valuesSummed(const std::u16string& total);
    void squaresSummed(const std::u16string& total);
    void finish(std::shared_ptr<NCResult> result);

    std::shared_ptr<NCLineCollection> m_lines;
    std::shared_ptr<NCEvaluator> m_evaluator;
    NCStatisticType m_kind;
    std::vector<uint64_t> m_indexes;
    size_t m_nextIndex = 0;
    uint64_t m_percentages = 0;
    std::vector<std::u16string> m_plainValues;  // for the squares of the variance
    Sum m_values;
    Sum m_squares;
    std::shared_ptr<NCExpression> m_expression;
    std::shared_ptr<NCResult> m_result;
    Step m_step = Step::Read;
};

#endif
