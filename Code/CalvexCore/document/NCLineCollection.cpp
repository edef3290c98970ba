/*
 * Holds a document's lines in order and keeps several side structures in step with that order:
 * per-line text lengths for mapping text locations to lines, a lazily built identifier map,
 * records of the line references written in each text, and optional answer-sum and file-record
 * trackers. Each edit (add, insert, remove, move, remove all) first calls registerPreChange, which
 * may snapshot line references. It then changes m_lines and its parallel structures under the
 * mutex, and finally calls registerChange, which queues the change and runs processChanges unless
 * a batch or a pass is under way. Index changes go through m_indexShiftLog and are settled onto
 * the lines afterwards. Lines are linked back to the collection while held and unlinked when they
 * leave or the collection is destroyed.
 */
#include "NCLineCollection.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <ranges>

#include "Diagnostics.h"
#include "NCAnswerSums.h"
#include "NCExpressionSubstituter.h"
#include "NCFileLineRecords.h"
#include "NCLineEvaluator.h"

namespace {

// Warnings are written only at level 3 or more.
int NCWarnLogLevel = 2;

// Callers pass printf-style formats with indexes cast to unsigned to match %u, so values above the
// unsigned range print truncated.
template <typename... Args>
void warn(const char* format, Args... args) {
    if (NCWarnLogLevel < 3) return;
    // A warning without values is written as it stands, never read as a format.
    if constexpr (sizeof...(Args) == 0)
        Diagnostics::error(format);
    else
        Diagnostics::errorf(format, args...);
}

// The new environment always gets its own empty variable list; with a parent, that list is given
// the parent's list as its parent, and word operators, unit manager and functions are taken from
// the parent.
std::shared_ptr<NCEnvironment> environmentOver(const std::shared_ptr<NCEnvironment>& parent) {
    auto variables = std::make_shared<NCVariableList>();
    auto environment = std::make_shared<NCEnvironment>();
    if (parent) {
        variables->setParentList(parent->variables());
        environment->setWordOperators(parent->wordOperators());
        environment->setUnitManager(parent->unitManager());
        environment->setFunctions(parent->functions());
    }
    environment->setVariables(variables);
    return environment;
}

// m_textLengths stores 32-bit lengths, so longer texts are clamped: a text of 4294967301 units is
// recorded as 4294967295.
uint32_t textLengthOf(const NCLine& line) {
    return static_cast<uint32_t>(
        std::min<size_t>(line.expressionText().size(), std::numeric_limits<uint32_t>::max()));
}

// The word is read from the default substituter on every call; linesThatMayHoldPlacedReferences
// compares it with the stored one to notice a change.
std::optional<std::u16string> currentLineReferenceWord() {
    return NCExpressionSubstituter::defaultSubstituter().lineReferenceWordString();
}

}  // namespace

// With no current environment the document still has its own, holding its line variables:
// without one, a declared name would be no variable and lines reading it would answer as if it
// were a word of text. Units, word operators and the standard variables then are none.
NCLineCollection::NCLineCollection() : NCLineCollection(NCEnvironment::current()) {}

// The reference word is captured here so that noteWrittenReferences parses texts with the same
// word that linesThatMayHoldPlacedReferences later compares against.
NCLineCollection::NCLineCollection(const std::shared_ptr<NCEnvironment>& parentEnvironment)
    : m_lineReferenceWord(currentLineReferenceWord()),
      m_environment(environmentOver(parentEnvironment)) {}

NCLineCollection::~NCLineCollection() {
    // Lines may outlive the collection: none may keep a link to it.
    m_delegate = nullptr;
    // Each scheduled job is cancelled only when it has a queue and a real job id; both happen
    // before the lines are unlinked.
    if (m_pending.queue && m_pending.job != SliceScheduler::kNoJob)
        m_pending.queue->slices().cancel(m_pending.job);
    if (m_loading.active && m_loading.job != SliceScheduler::kNoJob)
        m_loading.budget.queue->slices().cancel(m_loading.job);
    // environment(), lines() and the other readers take this same mutex, so unlinking waits for
    // any reader that is still copying the list.
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& line : m_lines) line->_setLineCollection(nullptr);
}

std::shared_ptr<NCEnvironment> NCLineCollection::environment() const {
    std::lock_guard<std::mutex> lock(mutex);
    return m_environment;
}

void NCLineCollection::setEnvironment(std::shared_ptr<NCEnvironment> environment) {
    std::lock_guard<std::mutex> lock(mutex);
    m_environment = std::move(environment);
}

// setEnvironment may store null, in which case there are no variables to return.
std::shared_ptr<NCVariableList> NCLineCollection::variables() const {
    std::shared_ptr<NCEnvironment> environment = this->environment();
    return environment ? environment->variables() : nullptr;
}

// Without an environment, kNCSimpleLocalDefault supplies the character; the same fallback is used
// for the thousands separator.
char16_t NCLineCollection::decimalPlaceCharacter() const {
    std::shared_ptr<NCEnvironment> environment = this->environment();
    return (environment ? environment->locale() : kNCSimpleLocalDefault).decimalPointChar;
}

char16_t NCLineCollection::thousandsSeparatorCharacter() const {
    std::shared_ptr<NCEnvironment> environment = this->environment();
    return (environment ? environment->locale() : kNCSimpleLocalDefault).groupingChar;
}

// Setting the current mode returns before touching any line. m_trigonometryMode is stored before
// the loop, so lines whose results are invalidated read the new mode when they are evaluated
// again.
void NCLineCollection::setTrigonometryMode(NCTrigonometryMode mode) {
    if (mode == m_trigonometryMode) return;
    if (mustFinishLoading()) finishLoading();
    m_trigonometryMode = mode;
    // lines() returns a copy, so the mutex is not held while each line is called.
    for (const auto& line : lines()) {
        if (line->isTrigonometryModeSet())
            line->setTrigonometryMode(mode);
        else
            line->invalidateResult();
    }
}

// Reading

uint64_t NCLineCollection::countOfLines() const {
    std::lock_guard<std::mutex> lock(mutex);
    return m_lines.size();
}

// An out-of-range index warns and yields nullptr instead of throwing.
std::shared_ptr<NCLine> NCLineCollection::lineAtIndex(uint64_t index) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (index < m_lines.size()) return m_lines[index];
    warn("Warning: asking for line for index out of range (%u)", static_cast<unsigned>(index));
    return nullptr;
}

// The maximum uint64_t value stands for "not held", both for a null line and for a line that is
// not found.
uint64_t NCLineCollection::indexOfLine(const NCLine* line) const {
    if (!line) {
        warn("Warning: asking for index of nil line");
        return std::numeric_limits<uint64_t>::max();
    }
    // A line that left the collection still knows the index it had: it is no longer this
    // collection's line there.
    const uint64_t index = line->index();
    // The check compares the slot's pointer with the line itself, so it costs one lookup instead
    // of a search.
    return holdsLineAtIndex(*line, index) ? index : std::numeric_limits<uint64_t>::max();
}

bool NCLineCollection::containsLine(NCLine& line) const {
    // An identifier is one line's for its life: holding the line is holding its identifier.
    return holdsLineAtIndex(line, line.index());
}

// The map is built on the first lookup; from then on, addLine, insertLine and removeLineAtIndex
// keep it current because m_linesByIdentifierKept stays true, even after removeAllLines empties
// it. When built here, emplace keeps the first line of a repeated identifier.
std::shared_ptr<NCLine> NCLineCollection::lineWithIdentifier(
    const std::u16string& identifier) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (!m_linesByIdentifierKept) {
        m_linesByIdentifier.reserve(m_lines.size());
        for (const std::shared_ptr<NCLine>& line : m_lines)
            m_linesByIdentifier.emplace(line->uniqueIdentifier(), line);
        m_linesByIdentifierKept = true;
    }
    auto found = m_linesByIdentifier.find(identifier);
    return found == m_linesByIdentifier.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<NCLine>> NCLineCollection::lines() const {
    std::lock_guard<std::mutex> lock(mutex);
    return m_lines;
}

// The pointers own nothing: they stay usable only while the lines are held by the collection or by
// someone else.
std::vector<NCLine*> NCLineCollection::unretainedLines() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<NCLine*> lines;
    lines.reserve(m_lines.size());
    for (const std::shared_ptr<NCLine>& line : m_lines) lines.push_back(line.get());
    return lines;
}

// Editing

void NCLineCollection::prepareLine(NCLine& line, uint64_t index) {
    line._setIndex(index);
    if (m_defaultFormattingOptions) line.setCustomFormattingOptions(m_defaultFormattingOptions);
    if (std::shared_ptr<NCEnvironment> environment = this->environment())
        line.setLocale(environment->locale());
    // A line without a mode of its own follows the collection's through its link.
    line._setLineCollection(this);
}

// The caller must hold the mutex. Indexes are written directly from start to the end, without
// going through the shift log.
void NCLineCollection::resetLineIndexesLocked(uint64_t start) {
    for (uint64_t i = start; i < m_lines.size(); ++i) m_lines[i]->_setIndex(i);
}

// The caller must hold the mutex. Once the log is cleared, every line is given its true index
// through _settleIndex.
void NCLineCollection::settleLineIndexesLocked() {
    if (!m_indexShiftLog.wantsSettling()) return;
    m_indexShiftLog.settle();
    for (uint64_t i = 0; i < m_lines.size(); ++i) m_lines[i]->_settleIndex(i);
}

// This locks the mutex itself, so indexOfLine and containsLine call it unlocked.
bool NCLineCollection::holdsLineAtIndex(const NCLine& line, uint64_t index) const {
    std::lock_guard<std::mutex> lock(mutex);
    return index < m_lines.size() && m_lines[index].get() == &line;
}

// Text changes of lines that are not held at their own index are ignored.
void NCLineCollection::lineTextDidChange(NCLine& line) {
    // While loading, the edit's pass joins the loading (joinLoading).
    {
        std::lock_guard<std::mutex> lock(mutex);
        const uint64_t index = line.index();
        if (index >= m_lines.size() || m_lines[index].get() != &line) return;
        m_textLengths.set(index, textLengthOf(line));
        if (m_fileRecords) m_fileRecords->lineChanged(index);
    }
    // The old record is removed before the new one is counted, so the per-reach counts and the
    // placed set never count one line twice.
    forgetWrittenReferences(&line);
    noteWrittenReferences(line);
}

// Lines whose text holds no reference get no record. m_relativeReaches counts lines per reach: two
// lines reaching 3 and one reaching 5 give {3: 2, 5: 1}.
void NCLineCollection::noteWrittenReferences(const NCLine& line) {
    const NCWrittenLineReferences written =
        NCReadWrittenLineReferences(line.expressionText(), m_lineReferenceWord);
    if (!written.any()) return;
    m_writtenReferences[&line] = written;
    if (written.reach) ++m_relativeReaches[written.reach];
    if (written.unreadable) m_linesWithUnreadableOffsets.insert(&line);
    if (written.placed) m_placedReaches.emplace(written.placedReach, &line);
}

// A count that falls to zero is erased, so its largest key is always a reach that some line still
// writes. Forgetting the line that reaches 5 in {3: 2, 5: 1} leaves {3: 2}.
void NCLineCollection::forgetWrittenReferences(const NCLine* line) {
    auto found = m_writtenReferences.find(line);
    if (found == m_writtenReferences.end()) return;
    if (const uint64_t reach = found->second.reach) {
        auto counted = m_relativeReaches.find(reach);
        if (counted != m_relativeReaches.end() && --counted->second == 0)
            m_relativeReaches.erase(counted);
    }
    m_linesWithUnreadableOffsets.erase(line);
    if (found->second.placed) m_placedReaches.erase({found->second.placedReach, line});
    m_writtenReferences.erase(found);
}

// This is the largest key of the ordered count map, or 0 when no line writes a relative reference.
uint64_t NCLineCollection::writtenRelativeReferenceReach() const {
    return m_relativeReaches.empty() ? 0 : m_relativeReaches.rbegin()->first;
}

namespace {

// The collection's lines among the given ones, ascending.
template <typename Lines, typename Line>
std::vector<std::shared_ptr<NCLine>> heldLinesInOrder(
    const std::vector<std::shared_ptr<NCLine>>& lines, const Lines& wanted, Line lineOf) {
    // The caller holds the mutex. Entries whose line is not at its own index in lines are dropped,
    // and the shared_ptr is taken from lines, so the caller gets owning pointers sorted by index.
    std::vector<std::pair<uint64_t, std::shared_ptr<NCLine>>> found;
    for (const auto& entry : wanted) {
        const NCLine* line = lineOf(entry);
        const uint64_t index = line->index();
        if (index < lines.size() && lines[index].get() == line)
            found.emplace_back(index, lines[index]);
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<NCLine>> ordered;
    ordered.reserve(found.size());
    for (auto& entry : found) ordered.push_back(std::move(entry.second));
    return ordered;
}

}  // namespace

// The result is in document order, so callers see the lines as they appear.
std::vector<std::shared_ptr<NCLine>> NCLineCollection::linesWithUnreadableRelativeReferences()
    const {
    std::lock_guard<std::mutex> lock(mutex);
    return heldLinesInOrder(m_lines, m_linesWithUnreadableOffsets,
                            [](const NCLine* line) { return line; });
}

// The word is read before the lock is taken. If it has changed, the placed reach of every line is
// recomputed; then the lines whose placed reach is at least naming are returned in index order.
std::vector<std::shared_ptr<NCLine>> NCLineCollection::linesThatMayHoldPlacedReferences(
    uint64_t naming) const {
    std::optional<std::u16string> word = currentLineReferenceWord();
    std::lock_guard<std::mutex> lock(mutex);
    if (word != m_lineReferenceWord) {
        // Another word for "line": every text is looked at again.
        m_lineReferenceWord = std::move(word);
        m_placedReaches.clear();
        for (const std::shared_ptr<NCLine>& line : m_lines) {
            const std::u16string_view text = line->expressionText();
            const bool placed = NCMayHoldPlacedLineReferences(text, m_lineReferenceWord);
            const uint64_t reach =
                placed ? NCWrittenPlacedLineReferenceReach(text, m_lineReferenceWord) : 0;
            auto found = m_writtenReferences.find(line.get());
            // A line without a record gets an empty one when it now holds placed references,
            // because forgetWrittenReferences only removes placed entries that it finds through
            // m_writtenReferences.
            if (found == m_writtenReferences.end() && placed)
                found = m_writtenReferences.emplace(line.get(), NCWrittenLineReferences()).first;
            if (found != m_writtenReferences.end()) {
                found->second.placed = placed;
                found->second.placedReach = reach;
            }
            if (placed) m_placedReaches.emplace(reach, line.get());
        }
    }
    // The search starts at entries of reach naming or more: with entries (2, A), (4, B), (7, C)
    // and naming 4, lines B and C are returned.
    const auto from = m_placedReaches.lower_bound({naming, nullptr});
    return heldLinesInOrder(m_lines, std::ranges::subrange(from, m_placedReaches.end()),
                            [](const auto& entry) { return entry.second; });
}

// Each line adds one separator after its text: lengths {3, 0, 5} give locations {0, 4, 5}.
std::vector<uint64_t> NCLineCollection::textLocationsOfLines() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint64_t> locations(m_textLengths.size());
    uint64_t location = 0;
    for (size_t i = 0; i < m_textLengths.size(); ++i) {
        locations[i] = location;
        location += m_textLengths[i] + 1;
    }
    return locations;
}

uint64_t NCLineCollection::textLocationOfLineAtIndex(uint64_t index) const {
    std::lock_guard<std::mutex> lock(mutex);
    return m_textLengths.locationOf(static_cast<size_t>(index));
}

uint64_t NCLineCollection::lineIndexAtTextLocation(uint64_t location) const {
    std::lock_guard<std::mutex> lock(mutex);
    return m_textLengths.lineAt(location);
}

// to is clamped to the line count, so an over-long range stops at the last line; an empty or
// reversed range gives 0.
uint64_t NCLineCollection::textLengthOfLines(uint64_t from, uint64_t to) const {
    std::lock_guard<std::mutex> lock(mutex);
    to = std::min<uint64_t>(to, m_textLengths.size());
    if (from >= to) return 0;
    return m_textLengths.locationOf(to) - m_textLengths.locationOf(from);
}

// The tracker is created on first use; edits only feed it once it exists.
NCAnswerSumsTracker& NCLineCollection::answerSums() {
    if (!m_answerSums) m_answerSums = std::make_unique<NCAnswerSumsTracker>(*this);
    return *m_answerSums;
}

void NCLineCollection::lineAnswerDidChange(const NCLine& line) {
    if (m_answerSums) m_answerSums->lineChanged(line);
    if (m_fileRecords) m_fileRecords->lineChanged(line.index());
}

// The records start from the current line count, and later edits reach them only through the
// m_fileRecords checks.
NCFileLineRecords& NCLineCollection::fileRecords() {
    if (!m_fileRecords) m_fileRecords = std::make_unique<NCFileLineRecords>(countOfLines());
    return *m_fileRecords;
}

void NCLineCollection::lineFormattingDidChange(const NCLine& line) {
    if (m_fileRecords) m_fileRecords->lineChanged(line.index());
}

void NCLineCollection::resetLineIndexesStartingAt(uint64_t start) {
    std::lock_guard<std::mutex> lock(mutex);
    resetLineIndexesLocked(start);
}

// The index is taken from the count before the lock, and the pre-change is registered before the
// line joins m_lines, so a snapshot sees the layout without it.
void NCLineCollection::addLine(std::shared_ptr<NCLine> line) {
    if (!line) {
        warn("Warning: trying to add nil line");
        return;
    }
    const uint64_t index = countOfLines();
    prepareLine(*line, index);
    registerPreChange(NCLineCollectionChangeTypeInsertion, static_cast<int64_t>(index));
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_lines.push_back(line);
        m_textLengths.insert(m_textLengths.size(), textLengthOf(*line));
        if (m_fileRecords) m_fileRecords->lineCame(index);
        if (m_linesByIdentifierKept) m_linesByIdentifier[line->uniqueIdentifier()] = line;
    }
    noteWrittenReferences(*line);
    if (m_answerSums) m_answerSums->lineCame(*line);
    registerChange(NCLineCollectionChangeTypeInsertion, static_cast<int64_t>(line->index()));
}

// An index equal to the count is handled as an append, and anything past the count warns and is
// ignored.
void NCLineCollection::insertLine(std::shared_ptr<NCLine> line, uint64_t index) {
    if (!line) {
        warn("Warning: trying to insert nil line");
        return;
    }
    const uint64_t count = countOfLines();
    if (index == count) return addLine(std::move(line));
    if (index > count) {
        warn("Warning: insert index (%u) out of range", static_cast<unsigned>(index));
        return;
    }
    registerPreChange(NCLineCollectionChangeTypeInsertion, static_cast<int64_t>(index));
    {
        // The lines from the index on move down; the new line takes its index after that.
        std::lock_guard<std::mutex> lock(mutex);
        // This happens before prepareLine, which locks the mutex itself, so it needs a lock scope
        // of its own.
        m_indexShiftLog.shift(index, NCIndexShiftLog::kToTheEnd, 1);
    }
    prepareLine(*line, index);
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index), line);
        m_textLengths.insert(index, textLengthOf(*line));
        if (m_fileRecords) m_fileRecords->lineCame(index);
        if (m_linesByIdentifierKept) m_linesByIdentifier[line->uniqueIdentifier()] = line;
        // Settling happens under the same lock as the insertion, so readers never see lines with
        // stale indexes.
        settleLineIndexesLocked();
    }
    noteWrittenReferences(*line);
    if (m_answerSums) m_answerSums->lineCame(*line);
    registerChange(NCLineCollectionChangeTypeInsertion, static_cast<int64_t>(index));
}

// Both NSNotFound and an index past the end warn and leave the collection unchanged.
void NCLineCollection::removeLineAtIndex(uint64_t index) {
    if (index == static_cast<uint64_t>(NSNotFound) || index >= countOfLines()) {
        warn("Warning: trying to remove line not in line collection.");
        return;
    }
    registerPreChange(NCLineCollectionChangeTypeRemoval, static_cast<int64_t>(index));
    std::shared_ptr<NCLine> removed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        removed = std::move(m_lines[index]);
        removed->index();  // caught up before the lines after it move
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(index));
        m_textLengths.erase(index);
        if (m_fileRecords) m_fileRecords->lineLeft(index);
        if (m_linesByIdentifierKept) m_linesByIdentifier.erase(removed->uniqueIdentifier());
        // Every line after the removed one moves up by one index.
        m_indexShiftLog.shift(index + 1, NCIndexShiftLog::kToTheEnd, -1);
        settleLineIndexesLocked();
    }
    // removed keeps the line alive until the end of the function, so the address-keyed sets below
    // can still be cleaned up through its pointer.
    if (m_answerSums) m_answerSums->lineLeft(*removed);
    // A removed line held elsewhere must not reach back into this collection.
    removed->_setLineCollection(nullptr);
    forgetWrittenReferences(removed.get());
    // Every set keyed by a line's address drops it: a line allocated at that address later
    // must not inherit what this one was.
    if (auto declared = m_declarationLines.find(removed.get());
        declared != m_declarationLines.end()) {
        // A removed declaration makes the known declaration lines stale, so they are derived again
        // later.
        m_declarationLinesKnown = false;
        auto byName = m_declarationLinesByName.find(declared->second);
        if (byName != m_declarationLinesByName.end()) std::erase(byName->second, removed.get());
        m_declarationLines.erase(declared);
    }
    m_linesWithUngraphedReferences.erase(removed.get());
    m_linesReferringPastTheGraph.erase(removed.get());
    registerChange(NCLineCollectionChangeTypeRemoval, static_cast<int64_t>(index));
}

// The search runs over a copy with isEqual and removes only the first match; a line that is not
// found is ignored without a warning.
void NCLineCollection::removeLine(const NCLine* line) {
    if (!line) return;
    std::vector<std::shared_ptr<NCLine>> all = lines();
    for (uint64_t i = 0; i < all.size(); ++i)
        if (all[i]->isEqual(line)) return removeLineAtIndex(i);
}

// swap empties m_lines in one step under the lock, and the removed lines are unlinked after the
// lock is released. The variable list is cleared as well. The identifier map stays marked as kept,
// so later adds fill it again.
void NCLineCollection::removeAllLines() {
    registerPreChange(NCLineCollectionChangeTypeRemoveAll, 0);
    std::vector<std::shared_ptr<NCLine>> removed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        removed.swap(m_lines);
        m_textLengths.clear();
        if (m_fileRecords) m_fileRecords->allLinesLeft();
        m_linesByIdentifier.clear();
    }
    if (std::shared_ptr<NCVariableList> list = variables()) list->removeAllVariables();
    if (m_answerSums) m_answerSums->allLinesLeft();
    for (const auto& line : removed) line->_setLineCollection(nullptr);
    m_indexShiftLog.settle();
    m_writtenReferences.clear();
    m_relativeReaches.clear();
    m_linesWithUnreadableOffsets.clear();
    m_placedReaches.clear();
    m_declarationLines.clear();
    m_declarationLinesByName.clear();
    m_declarationLinesKnown = false;
    m_linesWithUngraphedReferences.clear();
    m_linesReferringPastTheGraph.clear();
    registerChange(NCLineCollectionChangeTypeRemoveAll, 0);
}

// Moving a line onto its own index only warns. Both indexes must be below the count, and to is an
// index in the final order.
void NCLineCollection::moveLineAtIndex(uint64_t from, uint64_t to) {
    if (from == to) {
        warn("Warning: no-op line move (%u -> %u)", static_cast<unsigned>(from),
             static_cast<unsigned>(to));
        return;
    }
    const uint64_t count = countOfLines();
    if (from >= count || to >= count) {
        warn("Warning: move indexes out of range. (%u -> %u)", static_cast<unsigned>(from),
             static_cast<unsigned>(to));
        return;
    }
    registerPreChange(NCLineCollectionChangeTypeMove, static_cast<int64_t>(from));
    const std::shared_ptr<NCLine> moved = lineAtIndex(from);
    // The answer-sum tracker sees the line leave here and come back after the move, and the text
    // length moves along with it.
    if (m_answerSums) m_answerSums->lineLeft(*moved);
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::shared_ptr<NCLine> line = std::move(m_lines[from]);
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(from));
        const uint32_t length = m_textLengths[from];
        m_textLengths.erase(from);
        if (m_fileRecords) m_fileRecords->lineLeft(from);
        // The lines between the two places move by one towards the old place.
        if (to > from)
            m_indexShiftLog.shift(from + 1, to, -1);
        else
            m_indexShiftLog.shift(to, from - 1, 1);
        // The moved line is given its final index directly, outside the shift log.
        line->_setIndex(to);
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(to), std::move(line));
        m_textLengths.insert(to, length);
        if (m_fileRecords) m_fileRecords->lineCame(to);
        settleLineIndexesLocked();
    }
    // A move can change the order of declarations, so the known declaration lines are derived
    // again.
    m_declarationLinesKnown = false;
    if (m_answerSums) m_answerSums->lineCame(*moved);
    registerChange(NCLineCollectionChange::changeOfType(
        NCLineCollectionChangeTypeMove, static_cast<int64_t>(from), static_cast<int64_t>(to)));
}

// Registration

void NCLineCollection::registerPreChange(NCLineCollectionChangeType type, int64_t) {
    // During a batch, beginBatchUpdate has already taken the snapshot. Only removals, insertions
    // and moves take one; RemoveAll and expression changes take none.
    if (!m_enableChangeProcessing || m_batchUpdating) return;
    if (type == NCLineCollectionChangeTypeRemoval || type == NCLineCollectionChangeTypeInsertion ||
        type == NCLineCollectionChangeTypeMove)
        takeLineReferenceSnapshot();
}

// The change is queued even during a batch, so endBatchUpdate processes everything at once.
void NCLineCollection::registerChange(const NCLineCollectionChange& change) {
    if (!m_enableChangeProcessing) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_changeTracker.registerChange(change);
    }
    // A change made while a pass runs (by the delegate, say) is picked up by the pass's
    // follow-up round instead of nesting a pass inside it.
    if (!m_batchUpdating && !m_processing) processChanges();
}

// A negative index yields a change without an index.
void NCLineCollection::registerChange(NCLineCollectionChangeType type, int64_t index) {
    registerChange(index < 0 ? NCLineCollectionChange::changeOfType(type)
                             : NCLineCollectionChange::changeOfType(type, index));
}

void NCLineCollection::registerExpressionChangeForLineAtIndex(uint64_t index) {
    registerChange(NCLineCollectionChangeTypeExpression, static_cast<int64_t>(index));
}

void NCLineCollection::enqueEvaluationOfLine(NCLine& line) {
    // An answer asked for while loading: the lines are linked first, and it comes in its turn.
    if (mustFinishLoading()) finishLoading();
    // This applies only when no evaluation is running and the line itself is still pending. If
    // none of the lines it reads came forward, all pending evaluation is finished instead.
    if (!m_evaluating && line.isEvaluationPending() && hasPendingEvaluation()) {
        // What it reads may be pending too: those lines come forward with it and are answered
        // first, in their order; the rest of a long document stays pending.
        if (const size_t forward = bringPendingLinesForward(NSIndexSet(line.index())))
            reportPendingEvaluation(evaluatePendingLines(nullptr, 0, forward));
        else
            finishPendingEvaluation();
        if (line.isEvaluated()) return;
    }
    if (m_processing) {
        // Asked for an answer in the middle of a pass: give it now rather than after the pass.
        std::shared_ptr<NCLine> held = lineAtIndex(line.index());
        // The line is evaluated only if it is still held at its own index; otherwise nothing
        // happens.
        if (held.get() == &line) evaluateLine(held);
        return;
    }
    // Outside a pass, the request becomes an expression change, which registerChange may process
    // at once.
    registerExpressionChangeForLineAtIndex(line.index());
    // Asked for its answer: a pass under a budget may have left it pending.
    if (line.isEvaluationPending() && !line.isEvaluated()) finishPendingEvaluation();
}

void NCLineCollection::beginBatchUpdate() {
    // The snapshot is taken before the flag is set, because registerPreChange takes none while
    // batching.
    takeLineReferenceSnapshot();
    m_batchUpdating = true;
}

void NCLineCollection::endBatchUpdate() {
    // The flag is cleared first so that processChanges runs and so that changes registered during
    // it are processed too.
    m_batchUpdating = false;
    processChanges();
}
