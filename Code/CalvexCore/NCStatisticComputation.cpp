/*
 * Works out the sum, mean, variance or standard deviation of the answers on a chosen set of lines.
 * It builds expression text and has an evaluator work it out, in steps that `advance` can spread
 * over several calls, each bounded by a time budget. `m_step`, `m_nextIndex` and each `Sum`'s
 * `next` and `total` persist between calls, so a call that runs out of time resumes where it
 * stopped. The steps run in order: read answers, sum values, then for variance sum squared
 * differences from the mean, then evaluate the final expression. `finish` ends every path, and
 * until it stores a result, `result()` gives the empty result.
 */
#include "NCStatisticComputation.h"

#include <algorithm>
#include <charconv>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The parser refuses a chain of more than a thousand operators (a tree that tall is taken for a
// hostile line), so a longer sum is added up in runs, each starting from the total so far: left
// to right, as the one long chain would be.
constexpr size_t kTermsPerRun = 500;
// Answers read between two looks at the clock.
constexpr size_t kAnswersPerLook = 512;

// Twenty-four characters hold any 64-bit value's up-to-twenty digits; the ASCII digits widen to
// UTF-16, so 500 gives u"500".
std::u16string decimalText(uint64_t value) {
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::u16string(buffer, end);
}

// Joins the terms in [begin, end) with "+"; an empty range gives empty text.
std::u16string joinedTerms(const std::vector<std::u16string>& terms, size_t begin, size_t end) {
    std::u16string text;
    for (size_t term = begin; term < end; ++term) {
        if (!text.empty()) text += u"+";
        text += terms[term];
    }
    return text;
}

// Clamps rather than adding when now plus the budget would overflow, so a huge budget means no
// deadline at all.
SteadyClock::time_point deadlineAfter(NCStatisticComputation::Budget budget) {
    const SteadyClock::time_point now = SteadyClock::now();
    return budget >= SteadyClock::time_point::max() - now ? SteadyClock::time_point::max()
                                                          : now + budget;
}

}  // namespace

NCStatisticComputation::NCStatisticComputation(std::shared_ptr<NCLineCollection> lines,
                                               std::shared_ptr<NCEvaluator> evaluator,
                                               NCStatisticType kind, NSIndexSet indexes)
    : m_lines(std::move(lines)),
      m_evaluator(std::move(evaluator)),
      m_kind(kind),
      m_indexes(indexes.indexes()) {
    // A kind outside the known range finishes at once with no result, so `advance` returns true
    // without work and `result()` gives the empty result.
    if (m_kind < NCStatisticTypeSum || m_kind > NCStatisticTypeStandardDeviation) finish(nullptr);
}

std::shared_ptr<NCResult> NCStatisticComputation::result() const {
    return m_result ? m_result : NCResult::emptyResult();
}

// Returns true once the computation is done, and false when the deadline passes with work left.
// The first pass skips the clock check, so every call makes progress.
bool NCStatisticComputation::advance(Budget budget) {
    const SteadyClock::time_point deadline = deadlineAfter(budget);
    // Every call gets one piece done, however small its budget.
    for (bool first = true; m_step != Step::Done; first = false) {
        if (!first && SteadyClock::now() >= deadline) return false;
        switch (m_step) {
            case Step::Read:
                if (!readAnswers(deadline)) return false;
                break;
            case Step::SumValues:
            case Step::SumSquares: {
                const bool values = m_step == Step::SumValues;
                bool failed = false;
                // False means the deadline came between runs: the break lets the loop's clock
                // check return false, and the next call resumes at the sum's `next`.
                if (!addRuns(values ? m_values : m_squares, deadline, failed)) break;
                if (failed)
                    finish(nullptr);
                else if (values)
                    valuesSummed(m_values.total);
                else
                    squaresSummed(m_squares.total);
                break;
            }
            case Step::Evaluate:
                finish(m_expression && m_evaluator ? m_evaluator->evaluateExpression(m_expression)
                                                   : nullptr);
                break;
            case Step::Done:
                break;
        }
    }
    return true;
}

// Reads answers in batches of `kAnswersPerLook`, looking at the clock only between batches.
// Indexes past the line count, lines without a result and empty values are skipped. A unit is kept
// in the term, as in "5 m", but the plain values kept for squaring carry none.
bool NCStatisticComputation::readAnswers(SteadyClock::time_point deadline) {
    const bool squares =
        m_kind == NCStatisticTypeVariance || m_kind == NCStatisticTypeStandardDeviation;
    const uint64_t count = m_lines ? m_lines->countOfLines() : 0;
    while (m_nextIndex < m_indexes.size()) {
        const size_t end = std::min(m_indexes.size(), m_nextIndex + kAnswersPerLook);
        for (; m_nextIndex < end; ++m_nextIndex) {
            const uint64_t index = m_indexes[m_nextIndex];
            if (index >= count) continue;
            std::shared_ptr<NCLine> line = m_lines->lineAtIndex(index);
            std::shared_ptr<NCResult> result = line ? line->result() : nullptr;
            if (!result) continue;
            std::optional<std::u16string> value = result->completeStringValue();
            if (!value || value->empty()) continue;
            std::u16string term = *value;
            if (std::optional<std::u16string> unit = result->unitString(); unit && !unit->empty())
                term += u" " + *unit;
            m_values.terms.push_back(std::move(term));
            if (squares) m_plainValues.push_back(std::move(*value));
            // Only flags exactly equal to the percentage flag count; a result with other flags set
            // as well does not.
            if (result->flags() == NCResultFlagPercentage) ++m_percentages;
        }
        if (m_nextIndex < m_indexes.size() && SteadyClock::now() >= deadline) return false;
    }
    // Percentages mixed with other values have no total. Only the chosen values count: lines
    // outside the set, or without an answer, do not make a set of percentages mixed.
    const uint64_t values = m_values.terms.size();
    // With 3 values of which 1 is a percentage the result is none; 3 of 3 proceed to summing.
    if (values == 0 || (m_percentages > 0 && m_percentages < values))
        finish(nullptr);
    else
        m_step = Step::SumValues;
    return true;
}

// Up to 500 terms, the total is the joined text itself, left unevaluated until the final
// expression. Beyond that, each run is evaluated with the previous total in front. 1200 terms take
// runs [0,500), [500,1000) and [1000,1200), each at most 500 operators.
bool NCStatisticComputation::addRuns(Sum& sum, SteadyClock::time_point deadline, bool& failed) {
    if (sum.terms.size() <= kTermsPerRun) {
        sum.total = joinedTerms(sum.terms, 0, sum.terms.size());
        return true;
    }
    if (!m_evaluator) {
        failed = true;
        return true;
    }
    while (sum.next < sum.terms.size()) {
        const size_t end = std::min(sum.terms.size(), sum.next + kTermsPerRun);
        std::u16string run = joinedTerms(sum.terms, sum.next, end);
        if (!sum.total.empty()) run = sum.total + u"+" + run;
        std::shared_ptr<NCResult> result =
            m_evaluator->evaluateExpression(NCExpression::withSimpleString(run));
        // Only a value-type result with non-empty text carries on; anything else fails the whole
        // statistic.
        std::optional<std::u16string> value = result && result->resultType() == NCResultTypeValue
                                                  ? result->completeStringValue()
                                                  : std::nullopt;
        if (!value || value->empty()) {
            failed = true;
            return true;
        }
        sum.total = *value;
        // The unit goes back onto the total so the next run adds it to like quantities.
        if (std::optional<std::u16string> unit = result->unitString(); unit && !unit->empty())
            sum.total += u" " + *unit;
        sum.next = end;
        if (sum.next < sum.terms.size() && SteadyClock::now() >= deadline) return false;
    }
    return true;
}

void NCStatisticComputation::valuesSummed(const std::u16string& total) {
    // The count is taken before the terms are cleared, since the mean and variance divide by it.
    const std::u16string count = decimalText(m_values.terms.size());
    m_values.terms.clear();
    if (m_kind == NCStatisticTypeSum) {
        m_expression = NCExpression::withSimpleString(total);
        m_step = Step::Evaluate;
        return;
    }
    std::shared_ptr<NCExpression> mean =
        NCExpression::expressionWithString(u"(" + total + u") / " + count);
    if (m_kind == NCStatisticTypeMean) {
        m_expression = mean;
        m_step = Step::Evaluate;
        return;
    }
    // The variance's differences are taken from the mean's own value.
    std::shared_ptr<NCEvaluator> meanEvaluator = NCEvaluator::sharedEvaluator();
    if (!meanEvaluator) meanEvaluator = m_evaluator;
    // The mean is evaluated here, not left as text, and a missing evaluator or empty mean text
    // ends with no result.
    std::shared_ptr<NCResult> meanResult =
        meanEvaluator ? meanEvaluator->evaluateExpression(mean) : nullptr;
    std::optional<std::u16string> meanText =
        meanResult ? meanResult->completeStringValue() : std::nullopt;
    if (!meanText || meanText->empty()) {
        finish(nullptr);
        return;
    }
    m_squares.terms.reserve(m_plainValues.size());
    for (const std::u16string& value : m_plainValues) {
        // Each side bracketed: a negative value or mean stays one operand.
        const std::u16string difference = u"((" + value + u")-(" + *meanText + u"))";
        // Value 3 and mean 2 give "((3)-(2))*((3)-(2))".
        m_squares.terms.push_back(difference + u"*" + difference);
    }
    m_plainValues.clear();
    m_step = Step::SumSquares;
}

void NCStatisticComputation::squaresSummed(const std::u16string& total) {
    // Divides by the count itself, not one less: values 1 and 3 give mean 2, squares 1+1, variance
    // 2/2 = 1.
    std::u16string variance = u"(" + total + u")/" + decimalText(m_squares.terms.size());
    m_squares.terms.clear();
    if (m_kind == NCStatisticTypeStandardDeviation) variance = u"sqrt(" + variance + u")";
    m_expression = NCExpression::expressionWithString(variance);
    m_step = Step::Evaluate;
}

// Dropping the expression releases it, and `Done` ends the loop in `advance` for this and every
// later call.
void NCStatisticComputation::finish(std::shared_ptr<NCResult> result) {
    m_result = std::move(result);
    m_expression.reset();
    m_step = Step::Done;
}
