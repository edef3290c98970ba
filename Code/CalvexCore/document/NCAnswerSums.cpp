/*
 * Keeps running totals of the document's line answers, including exact sums, sums of squares,
 * counts by decimals and exponent, and per-unit sums, so totals for all lines or any set of
 * indexes come back without rereading every answer. NCExactDecimal wraps a MAPM number, and
 * NCAnswerSums folds terms or later sums in document order. The tracker groups lines into ordered
 * chunks of slots that hold each line's term and read state. Line events only queue lines or mark
 * slots unread under the mutex. bringUpToDate places and reads lines and refreshes a segment tree
 * of chunk sums, which queries combine with partial chunks.
 */
#include "NCAnswerSums.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResult.h"
#include "mapm/m_apm.h"

namespace {

// Lines read between two looks at the clock.
constexpr size_t kLinesPerLook = 256;

// An answer's text as the evaluator writes it: a sign, digits, at most one point with digits
// on both sides. Anything else is read as the evaluator reads it, not by the arithmetic layer.
bool isPlainDecimal(const std::u16string& text) {
    // The leading minus is skipped only when something follows it, so a lone "-" reaches the loop
    // as a non-digit and is refused.
    size_t i = text.size() > 1 && text[0] == u'-' ? 1 : 0;
    bool digits = false, point = false, afterPoint = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
            if (point) afterPoint = true;
        } else if (c == u'.' && digits && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A trailing point leaves afterPoint false: "7." is refused while "7.0" and "-12" pass.
    return digits && (!point || afterPoint);
}

NCAnswerTerm termOf(const std::u16string& value, std::optional<std::u16string> unit,
                    bool percentage) {
    NCAnswerTerm term;
    term.percentage = percentage;
    if (unit) term.unit = std::move(*unit);
    // Text the plain-decimal test refuses makes the term unreadable.
    std::optional<NCExactDecimal> exact = NCExactDecimal::withPlainText(value);
    if (!exact) {
        term.unreadable = true;
        return term;
    }
    term.value = *exact;
    M_APM number = term.value.get();
    // MAPM's exponent is that of scientific notation, so the decimals are significant digits minus
    // one minus the exponent: 12.345 has 5 digits and exponent 1, giving 3; 1200 has 2 digits and
    // exponent 3, giving -2, clamped to 0. For zero the computation is skipped.
    term.exponent = m_apm_exponent(number);
    if (m_apm_sign(number) != 0)
        term.decimals = std::max(0, m_apm_significant_digits(number) - 1 - term.exponent);
    return term;
}

// operator[] inserts a zero count for a new key before adding.
void countIn(std::map<int, uint64_t>& counts, int key, uint64_t times = 1) { counts[key] += times; }

void addTo(NCExactDecimal& total, const NCExactDecimal& value) { total.add(value); }

// The term of a line's answer; none for a line without one.
std::optional<NCAnswerTerm> termOfResult(const std::shared_ptr<NCResult>& result) {
    if (!result) return std::nullopt;
    std::optional<std::u16string> value = result->completeStringValue();
    // A missing or empty answer text means the line contributes nothing, not even to the value
    // count.
    if (!value || value->empty()) return std::nullopt;
    std::optional<std::u16string> unit = result->unitString();
    // An empty unit string is treated as no unit, so the term takes append's unitless path.
    if (unit && unit->empty()) unit.reset();
    // The flags must equal the percentage flag exactly; a result that also carries any other bit
    // is not counted as a percentage.
    return termOf(*value, std::move(unit), result->flags() == NCResultFlagPercentage);
}

}  // namespace

// Each object owns one MAPM number, created here and freed in the destructor; copying creates a
// separate number and copies the value into it.
NCExactDecimal::NCExactDecimal() : m_value(m_apm_init()) {}

std::optional<NCExactDecimal> NCExactDecimal::withPlainText(const std::u16string& text) {
    if (!isPlainDecimal(text)) return std::nullopt;
    NCExactDecimal value;
    // The plain-decimal test has already limited the text to digits, '-' and '.', so narrowing
    // each UTF-16 unit to char loses nothing.
    const std::string ascii(text.begin(), text.end());
    m_apm_set_string(value.m_value, ascii.c_str());
    return value;
}

NCExactDecimal::~NCExactDecimal() { m_apm_free(m_value); }

NCExactDecimal::NCExactDecimal(const NCExactDecimal& other) : m_value(m_apm_init()) {
    m_apm_copy(m_value, other.m_value);
}

NCExactDecimal& NCExactDecimal::operator=(const NCExactDecimal& other) {
    if (this != &other) m_apm_copy(m_value, other.m_value);
    return *this;
}

void NCExactDecimal::add(const NCExactDecimal& other) {
    if (m_apm_sign(other.m_value) != 0) m_apm_add(m_value, m_value, other.m_value);
}

std::u16string NCExactDecimal::text() const {
    // Writes exactly as many decimals as the significant digits need, computed as in termOf: 12.5
    // gives "12.5" and 1200 gives "1200". The buffer allows for the digits, the exponent's zeros,
    // the decimals, and the sign, point and terminator.
    const int digits = m_apm_significant_digits(m_value);
    const int exponent = m_apm_exponent(m_value);
    const int decimals = m_apm_sign(m_value) == 0 ? 0 : std::max(0, digits - 1 - exponent);
    std::vector<char> buffer(static_cast<size_t>(digits) + static_cast<size_t>(std::abs(exponent)) +
                             static_cast<size_t>(decimals) + 8);
    m_apm_to_fixpt_string(buffer.data(), decimals, m_value);
    const std::string ascii(buffer.data());
    return std::u16string(ascii.begin(), ascii.end());
}

void NCAnswerSums::append(const NCAnswerTerm& term) {
    // Every term counts toward values and percentages, readable or not; only readable terms reach
    // the sums and counts below.
    ++values;
    if (term.percentage) ++percentages;
    if (term.unreadable) {
        ++unreadable;
        return;
    }
    addTo(sum, term.value);
    NCExactDecimal square;
    m_apm_multiply(square.get(), term.value.get(), term.value.get());
    addTo(squares, square);
    countIn(decimals, term.decimals);
    countIn(exponents, term.exponent);
    if (term.unit.empty()) {
        // A unitless value joins the run of the last unit seen, or head before any unit: for 5 m,
        // 3, 2 kg, 4, the m run gets 5 and 3 and the kg run gets 2 and 4.
        addTo(lastUnit.empty() ? head : unitRuns[lastUnit], term.value);
        return;
    }
    // Per-unit sums count only terms that carry the unit, while unitRuns also take the unitless
    // values that follow it.
    UnitSum& unit = units[term.unit];
    ++unit.count;
    addTo(unit.sum, term.value);
    addTo(unitRuns[term.unit], term.value);
    if (firstUnit.empty()) firstUnit = term.unit;
    lastUnit = term.unit;
}

void NCAnswerSums::append(const NCAnswerSums& later) {
    // A later run with no values is empty in every field, so it changes nothing, not even
    // lastUnit.
    if (later.values == 0) return;
    values += later.values;
    percentages += later.percentages;
    unreadable += later.unreadable;
    addTo(sum, later.sum);
    addTo(squares, later.squares);
    for (const auto& [name, theirs] : later.units) {
        UnitSum& unit = units[name];
        unit.count += theirs.count;
        addTo(unit.sum, theirs.sum);
    }
    for (const auto& [key, times] : later.decimals) countIn(decimals, key, times);
    for (const auto& [key, times] : later.exponents) countIn(exponents, key, times);
    // The later run's first values without a unit count in the unit this run ends in.
    addTo(lastUnit.empty() ? head : unitRuns[lastUnit], later.head);
    for (const auto& [name, run] : later.unitRuns) addTo(unitRuns[name], run);
    // The merged run starts in this run's first unit unless this run has none, and ends in the
    // later run's last unit unless that one has none, which keeps the merge in document order.
    if (firstUnit.empty()) firstUnit = later.firstUnit;
    if (!later.lastUnit.empty()) lastUnit = later.lastUnit;
}

NCAnswerSumsTracker::NCAnswerSumsTracker(NCLineCollection& lines) : m_lines(lines) {}

NCAnswerSumsTracker::~NCAnswerSumsTracker() = default;

void NCAnswerSumsTracker::lineCame(const NCLine& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // While a rebuild is pending, nothing is queued, since the rebuild takes every line from the
    // collection. A placed line is only marked unread; any other line waits in m_came until it is
    // placed.
    if (m_rebuild) return;
    if (m_where.contains(&line))
        markUnreadLocked(&line);
    else
        m_came.insert(&line);
}

void NCAnswerSumsTracker::lineChanged(const NCLine& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    markUnreadLocked(&line);
}

void NCAnswerSumsTracker::lineLeft(const NCLine& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erasing from m_came first covers a line that came and left before it was placed.
    m_came.erase(&line);
    Chunk* where = m_where.find(&line);
    if (!where) return;
    Chunk& chunk = *where;
    m_where.erase(&line);
    for (auto slot = chunk.slots.begin(); slot != chunk.slots.end(); ++slot) {
        if (slot->line != &line) continue;
        if (!slot->read) --chunk.unreadCount;
        chunk.slots.erase(slot);
        break;
    }
    --m_placed;
    chunk.sumsValid = false;
    m_startsValid = false;
    // An emptied chunk is dropped, and later chunks are renumbered so positions keep matching
    // m_chunks indexes and tree leaves.
    if (chunk.slots.empty()) removeChunkLocked(chunk);
}

// Reads nothing now: m_rebuild makes the next bringUpToDate rebuild from the collection, and until
// then lineCame ignores arrivals.
void NCAnswerSumsTracker::allLinesLeft() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_chunks.clear();
    m_where.clear();
    m_came.clear();
    m_placed = 0;
    m_rebuild = true;
    m_treeValid = false;
    m_startsValid = false;
}

// Unplaced lines are ignored, since they are read once placed. A slot that is already unread is
// left alone, so unreadCount counts each line once. The slot keeps its old term until it is read
// again.
void NCAnswerSumsTracker::markUnreadLocked(const NCLine* line) {
    Chunk* where = m_where.find(line);
    if (!where) return;
    Chunk& chunk = *where;
    for (Slot& slot : chunk.slots) {
        if (slot.line != line) continue;
        if (slot.read) {
            slot.read = false;
            ++chunk.unreadCount;
        }
        return;
    }
}

// Cuts the collection's lines, in order, into chunks of kChunkLines with the last one possibly
// shorter, and leaves every slot unread so bringUpToDate reads each line afresh; with kChunkLines
// at 1000, 2500 lines give chunks of 1000, 1000 and 500.
void NCAnswerSumsTracker::rebuildLocked() {
    m_chunks.clear();
    m_where.clear();
    m_came.clear();
    const std::vector<NCLine*> lines = m_lines.unretainedLines();
    m_where.reserve(lines.size());
    for (size_t start = 0; start < lines.size(); start += kChunkLines) {
        auto chunk = std::make_unique<Chunk>();
        chunk->position = m_chunks.size();
        const size_t end = std::min(lines.size(), start + kChunkLines);
        chunk->slots.resize(end - start);
        for (size_t i = start; i < end; ++i) {
            chunk->slots[i - start].line = lines[i];
            m_where.assign(lines[i], chunk.get());
        }
        chunk->unreadCount = end - start;
        m_chunks.push_back(std::move(chunk));
    }
    m_placed = lines.size();
    m_rebuild = false;
    m_treeValid = false;
    m_startsValid = false;
}

bool NCAnswerSumsTracker::placeCameLinesLocked() {
    if (m_came.empty()) return true;
    // Many lines at once (a document read, a long paste): placing every line anew is quicker.
    if (m_came.size() * 4 > m_placed + m_came.size()) return false;
    std::vector<std::pair<uint64_t, const NCLine*>> came;
    came.reserve(m_came.size());
    for (const NCLine* line : m_came) came.emplace_back(line->index(), line);
    m_came.clear();
    // In the lines' order, so that each line's predecessor is placed before it.
    std::sort(came.begin(), came.end());
    for (const auto& [index, line] : came) {
        const std::shared_ptr<NCLine> previous = index ? m_lines.lineAtIndex(index - 1) : nullptr;
        // A missing or unplaced predecessor makes placement fail. m_came is already cleared at
        // that point, and the caller's rebuild then places every line.
        if (index && (!previous || !m_where.contains(previous.get()))) return false;
        insertAfterLocked(line, previous.get());
    }
    return true;
}

void NCAnswerSumsTracker::insertAfterLocked(const NCLine* line, const NCLine* previous) {
    Chunk* chunk = nullptr;
    size_t at = 0;
    // With no predecessor the line goes to the front of the first chunk, which is created if none
    // exists.
    if (!previous) {
        if (m_chunks.empty()) {
            m_chunks.push_back(std::make_unique<Chunk>());
            m_treeValid = false;
        }
        chunk = m_chunks.front().get();
    } else {
        chunk = m_where.find(previous);
        while (chunk->slots[at].line != previous) ++at;
        ++at;
    }
    Slot slot;
    slot.line = line;
    chunk->slots.insert(chunk->slots.begin() + static_cast<std::ptrdiff_t>(at), std::move(slot));
    ++chunk->unreadCount;
    chunk->sumsValid = false;
    m_where.assign(line, chunk);
    ++m_placed;
    m_startsValid = false;
    // A chunk that passes twice kChunkLines is split at once.
    if (chunk->slots.size() > 2 * kChunkLines) splitLocked(*chunk);
}

// The upper half of the slots moves to a new chunk inserted right after this one, so a chunk of
// 2k+1 slots keeps k and hands on k+1. The unread counts are recounted on both sides, and the
// moved lines are pointed at the new chunk.
void NCAnswerSumsTracker::splitLocked(Chunk& chunk) {
    auto later = std::make_unique<Chunk>();
    const size_t half = chunk.slots.size() / 2;
    later->slots.assign(
        std::make_move_iterator(chunk.slots.begin() + static_cast<std::ptrdiff_t>(half)),
        std::make_move_iterator(chunk.slots.end()));
    chunk.slots.resize(half);
    chunk.unreadCount = 0;
    for (const Slot& slot : chunk.slots)
        if (!slot.read) ++chunk.unreadCount;
    for (const Slot& slot : later->slots) {
        if (!slot.read) ++later->unreadCount;
        m_where.assign(slot.line, later.get());
    }
    chunk.sumsValid = false;
    m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(chunk.position + 1),
                    std::move(later));
    // Positions index m_chunks and the tree's leaves, so every chunk after the new one shifts up
    // by one.
    for (size_t i = chunk.position + 1; i < m_chunks.size(); ++i) m_chunks[i]->position = i;
    m_treeValid = false;
    m_startsValid = false;
}

void NCAnswerSumsTracker::removeChunkLocked(Chunk& chunk) {
    const size_t position = chunk.position;
    // erase destroys the chunk that the reference names; only the saved position is used after
    // this.
    m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(position));
    for (size_t i = position; i < m_chunks.size(); ++i) m_chunks[i]->position = i;
    m_treeValid = false;
    m_startsValid = false;
}

// Works in batches. Under the lock it repairs placement, rebuilding when a rebuild is pending,
// placement fails or the placed count differs from the collection's. It then gathers unread lines
// whole chunk by whole chunk, so a batch can exceed kLinesPerLook. Answers are read without the
// lock, and each term is stored under a short relock. It returns true after refreshing the tree
// once nothing is unread, and false when the deadline has passed with work left.
bool NCAnswerSumsTracker::bringUpToDate(Clock::time_point deadline) {
    for (;;) {
        // The next lines to read, in the lines' order.
        std::vector<const NCLine*> batch;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_rebuild || !placeCameLinesLocked() || m_placed != m_lines.countOfLines())
                rebuildLocked();
            for (const auto& chunk : m_chunks) {
                if (!chunk->unreadCount) continue;
                for (const Slot& slot : chunk->slots)
                    if (!slot.read) batch.push_back(slot.line);
                if (batch.size() >= kLinesPerLook) break;
            }
            if (batch.empty()) {
                refreshTreeLocked();
                return true;
            }
        }
        for (const NCLine* line : batch) {
            // Reading the answer may answer the line (and the lines it reads) first; those
            // whose answers change come back unread, to be read in turn.
            std::optional<NCAnswerTerm> term = termOfResult(const_cast<NCLine*>(line)->result());
            std::lock_guard<std::mutex> lock(m_mutex);
            // A split may have moved the slot to another chunk while the answer was read, so the
            // line is looked up again.
            Chunk* where = m_where.find(line);
            if (!where) continue;  // gone meanwhile
            Chunk& chunk = *where;
            for (Slot& slot : chunk.slots) {
                if (slot.line != line) continue;
                slot.term = std::move(term);
                if (!slot.read) {
                    slot.read = true;
                    --chunk.unreadCount;
                }
                chunk.sumsValid = false;
                break;
            }
        }
        // The deadline is checked only between batches, so a call can run past it by up to one
        // batch of reads.
        if (Clock::now() >= deadline) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_came.empty() || m_rebuild) return false;
            for (const auto& chunk : m_chunks)
                if (chunk->unreadCount) return false;
        }
    }
}

// Sums slots from through to-1 in order; slots with no term add nothing, not even to the value
// count.
NCAnswerSums NCAnswerSumsTracker::sumsOfSlots(const std::vector<Slot>& slots, size_t from,
                                              size_t to) {
    NCAnswerSums sums;
    for (size_t i = from; i < to; ++i)
        if (slots[i].term) sums.append(*slots[i].term);
    return sums;
}

// Recomputes stale chunk sums, then rebuilds the tree or patches it. The leaf count is the
// smallest power of two at or above the chunk count, so 5 chunks give 8 leaves with chunk i at
// node 8 + i, and unused leaves hold empty sums.
void NCAnswerSumsTracker::refreshTreeLocked() const {
    std::vector<size_t> changed;
    for (const auto& chunk : m_chunks) {
        if (chunk->sumsValid) continue;
        chunk->sums = sumsOfSlots(chunk->slots, 0, chunk->slots.size());
        chunk->sumsValid = true;
        changed.push_back(chunk->position);
    }
    // A full rebuild happens when the tree is invalid or more than one chunk in eight changed;
    // otherwise each changed leaf's path to the root is recomputed.
    if (!m_treeValid || changed.size() * 8 > m_chunks.size()) {
        m_leaves = 1;
        while (m_leaves < m_chunks.size()) m_leaves *= 2;
        m_tree.assign(2 * m_leaves, NCAnswerSums());
        for (const auto& chunk : m_chunks) m_tree[m_leaves + chunk->position] = chunk->sums;
        // Node n joins children 2n and 2n+1 in that order, so node 1 holds every chunk in document
        // order.
        for (size_t node = m_leaves - 1; node >= 1; --node) {
            m_tree[node] = m_tree[2 * node];
            m_tree[node].append(m_tree[2 * node + 1]);
        }
        m_treeValid = true;
        return;
    }
    for (size_t position : changed) {
        m_tree[m_leaves + position] = m_chunks[position]->sums;
        for (size_t node = (m_leaves + position) / 2; node >= 1; node /= 2) {
            m_tree[node] = m_tree[2 * node];
            m_tree[node].append(m_tree[2 * node + 1]);
        }
    }
}

NCAnswerSums NCAnswerSumsTracker::sumsOfChunksLocked(size_t from, size_t to) const {
    // In order: what stands left of the range's middle is added from the left, what stands
    // right of it from the right.
    NCAnswerSums left, right;
    // Bottom-up query over chunk positions from through to-1. With 8 leaves, from 1 and to 6: l=9
    // is odd and node 9 is taken; then l=5, r=7, so node 5 (chunks 2 and 3) goes left and node 6
    // (chunks 4 and 5) goes right; then l=r=3 and the loop stops.
    for (size_t l = from + m_leaves, r = to + m_leaves; l < r; l /= 2, r /= 2) {
        if (l & 1) left.append(m_tree[l++]);
        if (r & 1) {
            NCAnswerSums before = m_tree[--r];
            before.append(right);
            right = std::move(before);
        }
    }
    left.append(right);
    return left;
}

// m_starts[i] is the placement index of chunk i's first line: chunks of 3, 5 and 2 lines give 0, 3
// and 8.
void NCAnswerSumsTracker::refreshStartsLocked() const {
    if (m_startsValid) return;
    m_starts.resize(m_chunks.size());
    uint64_t start = 0;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        m_starts[i] = start;
        start += m_chunks[i]->slots.size();
    }
    m_startsValid = true;
}

NCAnswerSums NCAnswerSumsTracker::sumsOfEveryLine() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    refreshTreeLocked();
    return m_chunks.empty() ? NCAnswerSums() : m_tree[1];
}

// Indexes count placed lines in placement order, so ranges starting at or past m_placed are
// skipped and a range crossing the end is cut there.
NCAnswerSums NCAnswerSumsTracker::sumsOfLinesAtIndexes(const NSIndexSet& indexes) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    refreshTreeLocked();
    refreshStartsLocked();
    NCAnswerSums sums;
    const uint64_t count = m_placed;
    // The chunk holding the line at the index.
    const auto chunkOf = [this](uint64_t index) {
        // upper_bound finds the first chunk that starts past the index, and the chunk before it
        // holds the index: with starts 0, 3, 8, index 5 lands on chunk 1.
        return static_cast<size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), index) -
                                   m_starts.begin() - 1);
    };
    for (const NSRange& range : indexes.ranges()) {
        if (range.location >= count) continue;
        const uint64_t from = range.location, to = std::min(NSMaxRange(range), count);
        const size_t first = chunkOf(from), last = chunkOf(to - 1);
        const auto part = [&](size_t chunk, uint64_t a, uint64_t b) {
            sums.append(sumsOfSlots(m_chunks[chunk]->slots,
                                    static_cast<size_t>(a - m_starts[chunk]),
                                    static_cast<size_t>(b - m_starts[chunk])));
        };
        // A range inside one chunk is summed slot by slot. Otherwise the partial first and last
        // chunks are summed slot by slot and the whole chunks between them come from the tree,
        // appended in that order to keep document order.
        if (first == last) {
            part(first, from, to);
            continue;
        }
        part(first, from, m_starts[first] + m_chunks[first]->slots.size());
        if (first + 1 < last) sums.append(sumsOfChunksLocked(first + 1, last));
        part(last, m_starts[last], to);
    }
    return sums;
}
