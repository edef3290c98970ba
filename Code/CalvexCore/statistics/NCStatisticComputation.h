// One statistic of a document, worked out in steps that each stop once a time budget is spent,
// so that the statistic of a very long document can follow the answers without holding up
// typing. A computation run to its end in one step gives exactly the statistic's value.
//
// The statistic is the evaluation of one long sum of the answers' texts with their units. Where
// that sum's value is the exact sum of the values, whatever their order (no unit, or one unit
// that converts into itself without rounding, and no partial sum past the magnitude bound), it
// is written from the sums the collection keeps of its answers (NCAnswerSums), read anew only
// for the lines that changed. Otherwise (answers in several units, which convert in turn) the
// answers are read at the first steps and summed left to right in runs, as the one long
// expression would be.
#ifndef NUMBERA_CORE_NC_STATISTIC_COMPUTATION_H
#define NUMBERA_CORE_NC_STATISTIC_COMPUTATION_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NBFUnitFraction.h"
#include "NCEvaluator.h"
#include "NCLineCollection.h"
#include "NSIndexSet.h"

struct NCAnswerSums;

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

    // How the values are added: from the kept sums where they are the statistic, or always
    // term by term in the answers' order.
    enum class Road { KeptSums, TermByTerm };

    // The statistic of the lines at the indexes, evaluated with the evaluator (none: no value).
    NCStatisticComputation(std::shared_ptr<NCLineCollection> lines,
                           std::shared_ptr<NCEvaluator> evaluator, NCStatisticType kind,
                           NSIndexSet indexes, Road road = Road::KeptSums);

    // Works on until done or the budget is spent (checked between pieces of a few
    // milliseconds at most, and after the first piece, so every call makes headway); true once
    // done.
    bool advance(Budget budget);
    bool isDone() const { return m_step == Step::Done; }
    // Once done: the value, or the empty result for an unknown kind, no answers, or percentages
    // mixed with other values.
    std::shared_ptr<NCResult> result() const;
    // Whether the statistic came from the sums the collection keeps, whose next statistic
    // costs what the answers changed meanwhile, and not from reading every answer.
    bool fromKeptSums() const { return m_fromKeptSums; }

  private:
    enum class Step { KeptSums, Read, SumValues, SumSquares, Evaluate, Done };

    // A sum of many terms, added up run by run from the total so far.
    struct Sum {
        std::vector<std::u16string> terms;
        size_t next = 0;
        std::u16string total;
    };

    // True when done with the kept sums: the statistic is worked out, or the road is left.
    bool addKeptSums(std::chrono::steady_clock::time_point deadline);
    // False, with nothing done, when the sums are not the statistic.
    bool statisticOfSums(const NCAnswerSums& sums);
    bool statisticOfSeveralUnits(const NCAnswerSums& sums);
    // The unit a unit's text stands for in a sum; none when it is no unit there.
    std::optional<NBFUnitFractionRef> unitOfText(const std::u16string& unit, bool& keepsItself);
    bool readAnswers(std::chrono::steady_clock::time_point deadline);
    // True when the sum is complete (or has failed: `failed` is then set).
    bool addRuns(Sum& sum, std::chrono::steady_clock::time_point deadline, bool& failed);
    // The values' total written out: the statistic's expression follows, or the squares to
    // sum for it (from the kept sums when given).
    void valuesSummed(const std::u16string& total, uint64_t count, const NCAnswerSums* sums);
    void squaresSummed(const std::u16string& total, uint64_t count);
    void finish(std::shared_ptr<NCResult> result);

    std::shared_ptr<NCLineCollection> m_lines;
    std::shared_ptr<NCEvaluator> m_evaluator;
    NCStatisticType m_kind;
    NSIndexSet m_chosen;
    std::vector<uint64_t> m_indexes;  // of the chosen lines, read from them term by term
    size_t m_nextIndex = 0;
    uint64_t m_percentages = 0;
    std::vector<std::u16string> m_plainValues;  // for the squares of the variance
    Sum m_values;
    Sum m_squares;
    std::shared_ptr<NCExpression> m_expression;
    std::shared_ptr<NCResult> m_result;
    // The results the units of unitOfText belong to, held while the statistic is worked out.
    std::vector<std::shared_ptr<NCResult>> m_unitResults;
    Step m_step = Step::KeptSums;
    bool m_fromKeptSums = false;
};

#endif
