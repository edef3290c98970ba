#include "NCStatisticComputation.h"

#include <algorithm>
#include <charconv>

#include "NBFEvaluationError.h"
#include "NBFUnit.h"
#include "NBFUnitFraction.h"
#include "NCAnswerSums.h"
#include "mapm/m_apm.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The parser refuses a chain of more than a thousand operators (a tree that tall is taken for a
// hostile line), so a longer sum is added up in runs, each starting from the total so far: left
// to right, as the one long chain would be.
constexpr size_t kTermsPerRun = 500;
// Answers read between two looks at the clock.
constexpr size_t kAnswersPerLook = 512;
// Adding two values in one unit converts the left one into the unit it has, dividing the
// product of the unit's factors by itself at the evaluator's 102 significant digits (after
// adding the unit's offset, for a temperature): a value of up to this many digits comes back
// unchanged, with room for the offset's digits.
constexpr int kDigitsConvertedExactly = 96;
// The sum of answers in several units, in the last unit, is worked out to more digits than the
// evaluator keeps (it converts at 102 significant digits).
constexpr int kDigitsOfSeveralUnits = 110;

std::u16string decimalText(uint64_t value) {
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::u16string(buffer, end);
}

std::u16string joinedTerms(const std::vector<std::u16string>& terms, size_t begin, size_t end) {
    std::u16string text;
    for (size_t term = begin; term < end; ++term) {
        if (!text.empty()) text += u"+";
        text += terms[term];
    }
    return text;
}

int digitsOf(uint64_t value) { return static_cast<int>(decimalText(value).size()); }

// The sum of the squares of every value less the mean, (v - m)², exactly as adding the terms
// would make it: Σv² - 2mΣv + nm². None when the mean is no plain number, or when the sum
// passes the magnitude bound, where adding the terms stops with an error of its own.
std::optional<std::u16string> squaresAbout(const std::u16string& meanText,
                                           const NCAnswerSums& sums) {
    std::optional<NCExactDecimal> mean = NCExactDecimal::withPlainText(meanText);
    if (!mean) return std::nullopt;
    NCExactDecimal count, term, total;
    m_apm_set_long(count.get(), static_cast<long>(sums.values));
    m_apm_copy(total.get(), sums.squares.get());
    m_apm_multiply(term.get(), mean->get(), sums.sum.get());
    m_apm_add(term.get(), term.get(), term.get());
    m_apm_subtract(total.get(), total.get(), term.get());
    m_apm_multiply(term.get(), mean->get(), mean->get());
    m_apm_multiply(term.get(), term.get(), count.get());
    m_apm_add(total.get(), total.get(), term.get());
    const int exponent = m_apm_exponent(total.get());
    if (m_apm_sign(total.get()) != 0 && exponent > NBFEvaluationMagnitudeLimit) return std::nullopt;
    return total.text();
}

// The unit's full factor as the exact ratio up / down, as the evaluator converts with it: its
// numerator units' factors over its denominator units' factors.
void exactFactor(NBFUnitFractionRef fraction, NCExactDecimal& up, NCExactDecimal& down) {
    m_apm_copy(up.get(), MM_One);
    m_apm_copy(down.get(), MM_One);
    for (NBFUnit* unit : NBFUnitFractionGetNumeratorUnits(fraction))
        NBFUnitMultiplyExactBaseFactor(unit, up.get(), down.get());
    for (NBFUnit* unit : NBFUnitFractionGetDenominatorUnits(fraction))
        NBFUnitMultiplyExactBaseFactor(unit, down.get(), up.get());
}

// The same units, each to the same degree.
bool sameUnits(NBFUnitFractionRef a, NBFUnitFractionRef b) {
    return NBFUnitFractionGetNumeratorUnits(a) == NBFUnitFractionGetNumeratorUnits(b) &&
           NBFUnitFractionGetDenominatorUnits(a) == NBFUnitFractionGetDenominatorUnits(b) &&
           !NBFUnitFractionHasExtraMultiplier(a) && !NBFUnitFractionHasExtraMultiplier(b);
}

SteadyClock::time_point deadlineAfter(NCStatisticComputation::Budget budget) {
    const SteadyClock::time_point now = SteadyClock::now();
    return budget >= SteadyClock::time_point::max() - now ? SteadyClock::time_point::max()
                                                          : now + budget;
}

}  // namespace

NCStatisticComputation::NCStatisticComputation(std::shared_ptr<NCLineCollection> lines,
                                               std::shared_ptr<NCEvaluator> evaluator,
                                               NCStatisticType kind, NSIndexSet indexes, Road road)
    : m_lines(std::move(lines)),
      m_evaluator(std::move(evaluator)),
      m_kind(kind),
      m_chosen(std::move(indexes)) {
    if (road == Road::TermByTerm || !m_lines) m_step = Step::Read;
    if (m_kind < NCStatisticTypeSum || m_kind > NCStatisticTypeStandardDeviation) finish(nullptr);
}

std::shared_ptr<NCResult> NCStatisticComputation::result() const {
    return m_result ? m_result : NCResult::emptyResult();
}

bool NCStatisticComputation::advance(Budget budget) {
    const SteadyClock::time_point deadline = deadlineAfter(budget);
    // Every call gets one piece done, however small its budget.
    for (bool first = true; m_step != Step::Done; first = false) {
        if (!first && SteadyClock::now() >= deadline) return false;
        switch (m_step) {
            case Step::KeptSums:
                if (!addKeptSums(deadline)) return false;
                break;
            case Step::Read:
                if (!readAnswers(deadline)) return false;
                break;
            case Step::SumValues:
            case Step::SumSquares: {
                const bool values = m_step == Step::SumValues;
                bool failed = false;
                if (!addRuns(values ? m_values : m_squares, deadline, failed)) break;
                if (failed)
                    finish(nullptr);
                else if (values)
                    valuesSummed(m_values.total, m_values.terms.size(), nullptr);
                else
                    squaresSummed(m_squares.total, m_squares.terms.size());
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

bool NCStatisticComputation::addKeptSums(SteadyClock::time_point deadline) {
    NCAnswerSumsTracker& tracker = m_lines->answerSums();
    if (!tracker.bringUpToDate(deadline)) return false;
    const uint64_t count = m_lines->countOfLines();
    const NCAnswerSums sums = !count || m_chosen.countOfIndexesInRange(NSRange{0, count}) != count
                                  ? tracker.sumsOfLinesAtIndexes(m_chosen)
                                  : tracker.sumsOfEveryLine();
    if (statisticOfSums(sums))
        m_fromKeptSums = true;
    else
        m_step = Step::Read;
    return true;
}

bool NCStatisticComputation::statisticOfSums(const NCAnswerSums& sums) {
    // As the answers read term by term: percentages mixed with other values have no total.
    if (sums.values == 0 || (sums.percentages > 0 && sums.percentages < sums.values)) {
        finish(nullptr);
        return true;
    }
    if (sums.unreadable > 0) return false;
    if (sums.units.size() > 1) return statisticOfSeveralUnits(sums);
    // Every partial sum, whatever the order, is at most the count times the largest value,
    // and has no more decimals than the value with the most.
    const int largest = sums.exponents.rbegin()->first;
    const int decimals = sums.decimals.rbegin()->first;
    const int countDigits = digitsOf(sums.values);
    if (largest + countDigits + 2 > NBFEvaluationMagnitudeLimit) return false;
    const uint64_t withUnit = sums.units.empty() ? 0 : sums.units.begin()->second.count;
    if (withUnit >= 2 &&
        std::max(1, largest + 1) + countDigits + decimals > kDigitsConvertedExactly)
        return false;
    // The total written as the shortest sum that the evaluator adds as it adds the terms: the
    // values with the unit, then those without, which keep it. Two values with the unit met in
    // the long sum converted one into the other's simplified unit, and so the sum here does.
    std::u16string total;
    if (withUnit == 0) {
        total = sums.sum.text();
    } else {
        const std::u16string& unit = sums.units.begin()->first;
        const NCExactDecimal& inUnit = sums.units.begin()->second.sum;
        NCExactDecimal withoutUnit;
        m_apm_subtract(withoutUnit.get(), sums.sum.get(), inUnit.get());
        total = inUnit.text() + u" " + unit;
        if (withUnit >= 2) total += u"+0 " + unit;
        if (sums.values > withUnit) {
            total = withUnit == 1 ? withoutUnit.text() + u"+" + total
                                  : total + u"+" + withoutUnit.text();
        }
    }
    valuesSummed(total, sums.values, &sums);
    return true;
}

std::optional<NBFUnitFractionRef> NCStatisticComputation::unitOfText(const std::u16string& unit,
                                                                     bool& keepsItself) {
    // The unit as the evaluator reads it in the long sum, and whether adding two values in it
    // keeps it (a unit that is not in its simplest types is added in those).
    const auto unitOf = [](const std::shared_ptr<NCResult>& result) -> NBFUnitFractionRef {
        if (!result || result->resultType() != NCResultTypeValue || !result->unfilteredUnit())
            return nullptr;
        return result->unfilteredUnit()->nbfUnitFraction();
    };
    const std::shared_ptr<NCResult> one =
        m_evaluator->evaluateExpression(NCExpression::withSimpleString(u"1 " + unit));
    const std::shared_ptr<NCResult> sum = m_evaluator->evaluateExpression(
        NCExpression::withSimpleString(u"1 " + unit + u"+0 " + unit));
    NBFUnitFractionRef fraction = unitOf(one);
    if (!fraction) return std::nullopt;
    NBFUnitFractionRef added = unitOf(sum);
    keepsItself = added && sameUnits(fraction, added);
    m_unitResults.push_back(one);
    return fraction;
}

bool NCStatisticComputation::statisticOfSeveralUnits(const NCAnswerSums& sums) {
    // Added in the lines' order, each value with a unit is converted into the unit of the next
    // one, and a value without a unit counts in the unit before it: the sum is what each
    // unit's values (with the values without a unit that follow them) come to in the base
    // unit, in the last unit. Only where that is what adding them in turn gives: no
    // percentages, units that convert by a factor alone (no offset, no reciprocal) and keep
    // their own units when added.
    if (sums.percentages > 0 || !m_evaluator) return false;
    struct Unit {
        NBFUnitFractionRef fraction;
        NCExactDecimal up, down;
    };
    std::map<std::u16string, Unit> units;
    bool mismatched = false;
    NBFUnitFractionRef first = nullptr;
    for (const auto& [text, unitSum] : sums.units) {
        bool keepsItself = false;
        std::optional<NBFUnitFractionRef> fraction = unitOfText(text, keepsItself);
        if (!fraction || !keepsItself || NBFUnitFractionHasOnlyOneOffsetNumeratorUnit(*fraction))
            return false;
        bool inverse = false;
        if (!first) {
            first = *fraction;
        } else if (!NBFUnitFractionTypesCompare(first, *fraction, &inverse)) {
            mismatched = true;
        } else if (inverse) {
            return false;
        }
        Unit& unit = units[text];
        unit.fraction = *fraction;
        exactFactor(*fraction, unit.up, unit.down);
        if (m_apm_sign(unit.up.get()) == 0 || m_apm_sign(unit.down.get()) == 0) return false;
    }
    // Units that do not convert into each other: the long sum fails where the first two meet.
    // A sum short enough to be one expression answers with that error, which its terms give.
    if (mismatched) {
        if (sums.values <= kTermsPerRun) return false;
        finish(nullptr);
        return true;
    }
    // No partial sum may pass the magnitude bound: the largest value times the count, in the
    // largest unit measured in the smallest.
    int smallest = 0, largest = 0;
    bool any = false;
    for (const auto& [text, unit] : units) {
        const int size = m_apm_exponent(unit.up.get()) - m_apm_exponent(unit.down.get());
        smallest = any ? std::min(smallest, size) : size;
        largest = any ? std::max(largest, size) : size;
        any = true;
    }
    const int bound =
        sums.exponents.rbegin()->first + digitsOf(sums.values) + 4 + (largest - smallest);
    if (bound > NBFEvaluationMagnitudeLimit) return false;
    // numerator / denominator: the sum in the base unit, exactly.
    NCExactDecimal numerator, denominator, term;
    m_apm_copy(denominator.get(), MM_One);
    const auto addIn = [&](const NCExactDecimal& amount, const Unit& unit) {
        m_apm_multiply(numerator.get(), numerator.get(), unit.down.get());
        m_apm_multiply(term.get(), amount.get(), unit.up.get());
        m_apm_multiply(term.get(), term.get(), denominator.get());
        m_apm_add(numerator.get(), numerator.get(), term.get());
        m_apm_multiply(denominator.get(), denominator.get(), unit.down.get());
    };
    addIn(sums.head, units.at(sums.firstUnit));
    for (const auto& [text, amount] : sums.unitRuns) addIn(amount, units.at(text));
    // In the last unit: divided once, exactly where the quotient ends (units whose factors
    // divide into each other), to more digits than the evaluator keeps where it does not.
    const Unit& last = units.at(sums.lastUnit);
    m_apm_multiply(numerator.get(), numerator.get(), last.down.get());
    m_apm_multiply(denominator.get(), denominator.get(), last.up.get());
    NCExactDecimal total;
    const int enough = m_apm_significant_digits(numerator.get()) +
                       4 * m_apm_significant_digits(denominator.get()) + 10;
    m_apm_divide(total.get(), std::max(kDigitsOfSeveralUnits, enough), numerator.get(),
                 denominator.get());
    m_apm_multiply(term.get(), total.get(), denominator.get());
    if (m_apm_compare(term.get(), numerator.get()) != 0)
        m_apm_round(total.get(), kDigitsOfSeveralUnits, total.get());
    // Adding a value to the sum in the last unit converted it into that unit's simplest
    // types, and so the sum here does.
    valuesSummed(total.text() + u" " + sums.lastUnit + u"+0 " + sums.lastUnit, sums.values, &sums);
    return true;
}

bool NCStatisticComputation::readAnswers(SteadyClock::time_point deadline) {
    const bool squares =
        m_kind == NCStatisticTypeVariance || m_kind == NCStatisticTypeStandardDeviation;
    const uint64_t count = m_lines ? m_lines->countOfLines() : 0;
    if (m_nextIndex == 0 && m_indexes.empty()) m_indexes = m_chosen.indexes();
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
            if (result->flags() == NCResultFlagPercentage) ++m_percentages;
        }
        if (m_nextIndex < m_indexes.size() && SteadyClock::now() >= deadline) return false;
    }
    // Percentages mixed with other values have no total. Only the chosen values count: lines
    // outside the set, or without an answer, do not make a set of percentages mixed.
    const uint64_t values = m_values.terms.size();
    if (values == 0 || (m_percentages > 0 && m_percentages < values))
        finish(nullptr);
    else
        m_step = Step::SumValues;
    return true;
}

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
        std::optional<std::u16string> value = result && result->resultType() == NCResultTypeValue
                                                  ? result->completeStringValue()
                                                  : std::nullopt;
        if (!value || value->empty()) {
            failed = true;
            return true;
        }
        sum.total = *value;
        if (std::optional<std::u16string> unit = result->unitString(); unit && !unit->empty())
            sum.total += u" " + *unit;
        sum.next = end;
        if (sum.next < sum.terms.size() && SteadyClock::now() >= deadline) return false;
    }
    return true;
}

void NCStatisticComputation::valuesSummed(const std::u16string& total, uint64_t values,
                                          const NCAnswerSums* sums) {
    const std::u16string count = decimalText(values);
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
    std::shared_ptr<NCResult> meanResult =
        meanEvaluator ? meanEvaluator->evaluateExpression(mean) : nullptr;
    std::optional<std::u16string> meanText =
        meanResult ? meanResult->completeStringValue() : std::nullopt;
    if (!meanText || meanText->empty()) {
        finish(nullptr);
        return;
    }
    if (sums) {
        // Past the magnitude bound the terms are added one by one, to fail as they fail.
        std::optional<std::u16string> squares = squaresAbout(*meanText, *sums);
        if (squares)
            squaresSummed(*squares, values);
        else
            m_step = Step::Read;
        return;
    }
    m_squares.terms.reserve(m_plainValues.size());
    for (const std::u16string& value : m_plainValues) {
        // Each side bracketed: a negative value or mean stays one operand.
        const std::u16string difference = u"((" + value + u")-(" + *meanText + u"))";
        m_squares.terms.push_back(difference + u"*" + difference);
    }
    m_plainValues.clear();
    m_step = Step::SumSquares;
}

void NCStatisticComputation::squaresSummed(const std::u16string& total, uint64_t count) {
    std::u16string variance = u"(" + total + u")/" + decimalText(count);
    m_squares.terms.clear();
    if (m_kind == NCStatisticTypeStandardDeviation) variance = u"sqrt(" + variance + u")";
    m_expression = NCExpression::expressionWithString(variance);
    m_step = Step::Evaluate;
}

void NCStatisticComputation::finish(std::shared_ptr<NCResult> result) {
    m_result = std::move(result);
    m_expression.reset();
    m_step = Step::Done;
}
