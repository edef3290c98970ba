// The sums a document's statistics are made of, kept as its lines come, go and are answered
// anew, so that a statistic after an edit costs what the edit changed and not the length of
// the document. Each answer counts with the exact decimal of its text, its unit's text and
// whether it is a percentage. Decimal addition is exact, so the sums of values equal the same
// values added in any order; where the order matters (answers in several units convert into
// the unit of the last one as they are added, and a value without a unit counts in the unit
// before it) the sums keep what each unit's run of answers adds, in the lines' order. Whether
// such sums are the statistic (the answers' units agree, no sum can overflow) is the
// statistic's to decide (NCStatisticComputation).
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

#include "NCPointerMap.h"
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
    void add(const NCExactDecimal& other);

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

// The sums over a run of answers in the lines' order; a run follows another by append.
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
    // In the lines' order: the values without a unit before the first answer with one (every
    // value, when none has one); the first and the last unit; for each unit, the values of its
    // answers with those without a unit that follow them up to the next answer with a unit.
    NCExactDecimal head;
    std::u16string firstUnit;
    std::u16string lastUnit;
    std::map<std::u16string, NCExactDecimal> unitRuns;

    void append(const NCAnswerTerm& term);
    void append(const NCAnswerSums& later);
};

// The sums of one collection's answers. The collection tells it of every line that came,
// went, moved or was answered anew; lines are read again only when a sum is asked for.
class NCAnswerSumsTracker {
  public:
    using Clock = std::chrono::steady_clock;
    // The collection's lines all wait to be read.
    explicit NCAnswerSumsTracker(NCLineCollection& lines);
    ~NCAnswerSumsTracker();
    NCAnswerSumsTracker(const NCAnswerSumsTracker&) = delete;
    NCAnswerSumsTracker& operator=(const NCAnswerSumsTracker&) = delete;

    // From the collection, after the change: the line came (inserted or moved to its new
    // place), its answer changed; before the line is taken out: it is leaving (removed, or
    // moved away from its old place).
    void lineCame(const NCLine& line);
    void lineChanged(const NCLine& line);
    void lineLeft(const NCLine& line);
    void allLinesLeft();

    // Places the lines that came and reads the lines that changed, answering them first when
    // due (as reading their answers does), until the deadline: true once every line is read.
    bool bringUpToDate(Clock::time_point deadline);
    // Once up to date: the sums over every line, and over the lines at the indexes (those
    // past the last line count as none).
    NCAnswerSums sumsOfEveryLine() const;
    NCAnswerSums sumsOfLinesAtIndexes(const NSIndexSet& indexes) const;

  private:
    // The lines in runs (chunks) of about kChunkLines, in the lines' order, each with the sums
    // of its answers; a tree of sums over the chunks gives the sums of any run of whole chunks
    // in a few additions. A line coming or going changes its chunk alone (a chunk grown too
    // long is split in two); the tree is made again only when chunks come or go.
    static constexpr size_t kChunkLines = 128;
    struct Slot {
        const NCLine* line = nullptr;
        std::optional<NCAnswerTerm> term;
        bool read = false;
    };
    struct Chunk {
        std::vector<Slot> slots;
        NCAnswerSums sums;
        bool sumsValid = false;
        size_t unreadCount = 0;  // slots waiting to be read
        size_t position = 0;     // in m_chunks
    };

    void rebuildLocked();
    bool placeCameLinesLocked();
    void insertAfterLocked(const NCLine* line, const NCLine* previous);
    void splitLocked(Chunk& chunk);
    void removeChunkLocked(Chunk& chunk);
    void markUnreadLocked(const NCLine* line);
    static NCAnswerSums sumsOfSlots(const std::vector<Slot>& slots, size_t from, size_t to);
    void refreshTreeLocked() const;
    NCAnswerSums sumsOfChunksLocked(size_t from, size_t to) const;
    void refreshStartsLocked() const;

    NCLineCollection& m_lines;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    NCPointerMap<NCLine, Chunk> m_where;
    std::unordered_set<const NCLine*> m_came;  // not placed yet
    uint64_t m_placed = 0;                     // lines in the chunks
    // Every line of the collection waits to be placed anew.
    bool m_rebuild = true;
    // The tree of sums: leaves from m_leaves on, one per chunk; made again when invalid.
    mutable std::vector<NCAnswerSums> m_tree;
    mutable size_t m_leaves = 0;
    mutable bool m_treeValid = false;
    // The first line index of each chunk.
    mutable std::vector<uint64_t> m_starts;
    mutable bool m_startsValid = false;
};

#endif
