// The sums a document's statistics are made of, kept as its lines come, go and are answered
// anew, so that a statistic after an edit costs what the edit changed and not the length of
// the document. Each answer counts with the exact decimal of its text, its square, its unit's
// text and whether it is a percentage; decimal addition is exact, so sums kept this way equal
// the same values added in any order. Whether such sums are the statistic (the answers' units
// agree, no sum can overflow) is the statistic's to decide (NCStatisticComputation).
#ifndef NUMBERA_CORE_NC_ANSWER_SUMS_H
#define NUMBERA_CORE_NC_ANSWER_SUMS_H

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "NSIndexSet.h"

class NCLine;
class NCLineCollection;
class NCResult;
struct M_APM_struct;

// An exact decimal of the arithmetic layer, owned.
class NCExactDecimal {
  public:
    NCExactDecimal();
    ~NCExactDecimal();
    NCExactDecimal(const NCExactDecimal& other);
    NCExactDecimal& operator=(const NCExactDecimal& other);
    // The value of a text as the evaluator writes answers (a sign, digits, a point between
    // digits); none for any other text.
    static std::optional<NCExactDecimal> withPlainText(const std::u16string& text);
    M_APM_struct* get() const { return m_value; }
    // Every digit, in fixed point: read back, it is this very value.
    std::u16string text() const;

  private:
    M_APM_struct* m_value;
};

// What one answer adds to the sums.
struct NCAnswerTerm {
    NCExactDecimal value;
    std::u16string unit;  // empty without a unit
    bool percentage = false;
    // The text is not plain decimal digits: the sums cannot stand for the answer.
    bool unreadable = false;
    int decimals = 0;  // after the point
    int exponent = 0;  // of the first significant digit
};

// The sums over a set of answers.
struct NCAnswerSums {
    struct UnitSum {
        uint64_t count = 0;
        NCExactDecimal sum;
    };
    uint64_t values = 0;
    uint64_t percentages = 0;
    uint64_t unreadable = 0;
    NCExactDecimal sum;
    NCExactDecimal squares;
    std::map<std::u16string, UnitSum> units;  // the answers with a unit, by its text
    // How many answers have each count of decimals, and each exponent: the largest bound the
    // size of every partial sum.
    std::map<int, uint64_t> decimals;
    std::map<int, uint64_t> exponents;

    // sign 1 counts the term in, -1 out again.
    void add(const NCAnswerTerm& term, int sign);
    // sign 1 counts the other sums' answers in, -1 out again.
    void add(const NCAnswerSums& other, int sign);
};

// The sums of one collection's answers. The collection tells it of every line that came,
// went or was answered anew; lines are read again only when a sum is asked for.
class NCAnswerSumsTracker {
  public:
    using Clock = std::chrono::steady_clock;
    // The collection's lines all wait to be read.
    explicit NCAnswerSumsTracker(NCLineCollection& lines);
    ~NCAnswerSumsTracker();
    NCAnswerSumsTracker(const NCAnswerSumsTracker&) = delete;
    NCAnswerSumsTracker& operator=(const NCAnswerSumsTracker&) = delete;

    // From the collection: the line came, or its answer changed; the line is leaving; a line
    // moved to another place.
    void lineCame(const NCLine& line);
    void lineChanged(const NCLine& line);
    void lineLeft(const NCLine& line);
    void allLinesLeft();
    void lineMoved();

    // Reads the lines that changed, answering them first when due (as reading their answers
    // does), until the deadline: true once every line is read.
    bool bringUpToDate(Clock::time_point deadline);
    // Once up to date: the sums over every line, and over the lines at the indexes (those
    // past the last line count as none).
    const NCAnswerSums& sumsOfEveryLine() const { return m_everyLine; }
    NCAnswerSums sumsOfLinesAtIndexes(const NSIndexSet& indexes) const;

  private:
    // The sums of the lines in runs of kBlockLines, in the lines' order: the sums over a range
    // of lines add whole runs and read single lines only at its two ends. Made again after
    // lines came, went or moved, when a range is next asked for; kept as answers change.
    static constexpr uint64_t kBlockLines = 128;

    void count(const NCLine* line, const std::shared_ptr<NCResult>& result);
    const NCAnswerTerm* countedTerm(uint64_t index) const;
    void makeBlocks() const;
    void addLinesInRange(NCAnswerSums& sums, uint64_t from, uint64_t to) const;

    NCLineCollection& m_lines;
    mutable std::mutex m_mutex;  // the lines waiting to be read
    std::unordered_set<const NCLine*> m_changed;
    std::unordered_map<const NCLine*, NCAnswerTerm> m_counted;
    NCAnswerSums m_everyLine;
    mutable std::vector<NCAnswerSums> m_blocks;
    mutable bool m_blocksValid = false;
};

#endif
