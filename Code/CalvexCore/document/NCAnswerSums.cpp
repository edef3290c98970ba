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
    return digits && (!point || afterPoint);
}

NCAnswerTerm termOf(const std::u16string& value, std::optional<std::u16string> unit,
                    bool percentage) {
    NCAnswerTerm term;
    term.percentage = percentage;
    if (unit) term.unit = std::move(*unit);
    std::optional<NCExactDecimal> exact = NCExactDecimal::withPlainText(value);
    if (!exact) {
        term.unreadable = true;
        return term;
    }
    term.value = *exact;
    M_APM number = term.value.get();
    term.exponent = m_apm_exponent(number);
    if (m_apm_sign(number) != 0)
        term.decimals = std::max(0, m_apm_significant_digits(number) - 1 - term.exponent);
    return term;
}

void step(uint64_t& count, int sign) { count = sign > 0 ? count + 1 : count - 1; }

void countIn(std::map<int, uint64_t>& counts, int key, int sign, uint64_t times = 1) {
    if (sign > 0) {
        counts[key] += times;
        return;
    }
    auto found = counts.find(key);
    if (found == counts.end()) return;
    found->second -= std::min(found->second, times);
    if (found->second == 0) counts.erase(found);
}

void step(uint64_t& count, int sign, uint64_t times) {
    count = sign > 0 ? count + times : count - std::min(count, times);
}

void addOrSubtract(M_APM total, M_APM value, int sign) {
    if (sign > 0)
        m_apm_add(total, total, value);
    else
        m_apm_subtract(total, total, value);
}

}  // namespace

NCExactDecimal::NCExactDecimal() : m_value(m_apm_init()) {}

std::optional<NCExactDecimal> NCExactDecimal::withPlainText(const std::u16string& text) {
    if (!isPlainDecimal(text)) return std::nullopt;
    NCExactDecimal value;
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

std::u16string NCExactDecimal::text() const {
    const int digits = m_apm_significant_digits(m_value);
    const int exponent = m_apm_exponent(m_value);
    const int decimals = m_apm_sign(m_value) == 0 ? 0 : std::max(0, digits - 1 - exponent);
    std::vector<char> buffer(static_cast<size_t>(digits) + static_cast<size_t>(std::abs(exponent)) +
                             static_cast<size_t>(decimals) + 8);
    m_apm_to_fixpt_string(buffer.data(), decimals, m_value);
    const std::string ascii(buffer.data());
    return std::u16string(ascii.begin(), ascii.end());
}

void NCAnswerSums::add(const NCAnswerTerm& term, int sign) {
    step(values, sign);
    if (term.percentage) step(percentages, sign);
    if (term.unreadable) {
        step(unreadable, sign);
        return;
    }
    addOrSubtract(sum.get(), term.value.get(), sign);
    NCExactDecimal square;
    m_apm_multiply(square.get(), term.value.get(), term.value.get());
    addOrSubtract(squares.get(), square.get(), sign);
    if (!term.unit.empty()) {
        UnitSum& unit = units[term.unit];
        step(unit.count, sign);
        addOrSubtract(unit.sum.get(), term.value.get(), sign);
        if (unit.count == 0) units.erase(term.unit);
    }
    countIn(decimals, term.decimals, sign);
    countIn(exponents, term.exponent, sign);
}

void NCAnswerSums::add(const NCAnswerSums& other, int sign) {
    step(values, sign, other.values);
    step(percentages, sign, other.percentages);
    step(unreadable, sign, other.unreadable);
    addOrSubtract(sum.get(), other.sum.get(), sign);
    addOrSubtract(squares.get(), other.squares.get(), sign);
    for (const auto& [name, theirs] : other.units) {
        UnitSum& unit = units[name];
        step(unit.count, sign, theirs.count);
        addOrSubtract(unit.sum.get(), theirs.sum.get(), sign);
        if (unit.count == 0) units.erase(name);
    }
    for (const auto& [key, times] : other.decimals) countIn(decimals, key, sign, times);
    for (const auto& [key, times] : other.exponents) countIn(exponents, key, sign, times);
}

NCAnswerSumsTracker::NCAnswerSumsTracker(NCLineCollection& lines) : m_lines(lines) {
    for (const std::shared_ptr<NCLine>& line : lines.lines()) m_changed.insert(line.get());
}

NCAnswerSumsTracker::~NCAnswerSumsTracker() = default;

void NCAnswerSumsTracker::lineCame(const NCLine& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.insert(&line);
    m_blocksValid = false;
}

void NCAnswerSumsTracker::lineChanged(const NCLine& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.insert(&line);
}

void NCAnswerSumsTracker::lineMoved() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocksValid = false;
}

void NCAnswerSumsTracker::lineLeft(const NCLine& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_blocksValid = false;
    m_changed.erase(&line);
    auto counted = m_counted.find(&line);
    if (counted == m_counted.end()) return;
    m_everyLine.add(counted->second, -1);
    m_counted.erase(counted);
}

void NCAnswerSumsTracker::allLinesLeft() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed.clear();
    m_counted.clear();
    m_everyLine = NCAnswerSums();
    m_blocksValid = false;
}

bool NCAnswerSumsTracker::bringUpToDate(Clock::time_point deadline) {
    for (;;) {
        std::vector<const NCLine*> batch;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_changed.empty()) return true;
            batch.assign(m_changed.begin(), m_changed.end());
        }
        // In the lines' order, as reading the answers line by line would answer them.
        std::sort(batch.begin(), batch.end(),
                  [](const NCLine* a, const NCLine* b) { return a->index() < b->index(); });
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i > 0 && i % kLinesPerLook == 0 && Clock::now() >= deadline) return false;
            const NCLine* line = batch[i];
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Read already, or gone.
                if (!m_changed.erase(line)) continue;
            }
            // Reading the answer may answer the line (and the lines it reads) first; they
            // come back here as changed, to be read in turn.
            count(line, const_cast<NCLine*>(line)->result());
        }
        if (Clock::now() >= deadline) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_changed.empty()) return false;
        }
    }
}

void NCAnswerSumsTracker::count(const NCLine* line, const std::shared_ptr<NCResult>& result) {
    std::optional<NCAnswerTerm> term;
    if (result) {
        std::optional<std::u16string> value = result->completeStringValue();
        if (value && !value->empty()) {
            std::optional<std::u16string> unit = result->unitString();
            if (unit && unit->empty()) unit.reset();
            term = termOf(*value, std::move(unit), result->flags() == NCResultFlagPercentage);
        }
    }
    // The run the line is in, while the runs stand for the lines' present order.
    const uint64_t index = line->index();
    const std::shared_ptr<NCLine> atIndex = m_lines.lineAtIndex(index);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_blocksValid && atIndex.get() != line) m_blocksValid = false;
    NCAnswerSums* block = m_blocksValid && index / kBlockLines < m_blocks.size()
                              ? &m_blocks[index / kBlockLines]
                              : nullptr;
    auto counted = m_counted.find(line);
    if (counted != m_counted.end()) {
        m_everyLine.add(counted->second, -1);
        if (block) block->add(counted->second, -1);
        m_counted.erase(counted);
    }
    if (!term) return;
    m_everyLine.add(*term, 1);
    if (block) block->add(*term, 1);
    m_counted.emplace(line, std::move(*term));
}

const NCAnswerTerm* NCAnswerSumsTracker::countedTerm(uint64_t index) const {
    const std::shared_ptr<NCLine> line = m_lines.lineAtIndex(index);
    if (!line) return nullptr;
    auto counted = m_counted.find(line.get());
    return counted == m_counted.end() ? nullptr : &counted->second;
}

void NCAnswerSumsTracker::makeBlocks() const {
    const uint64_t count = m_lines.countOfLines();
    m_blocks.assign(static_cast<size_t>((count + kBlockLines - 1) / kBlockLines), NCAnswerSums());
    for (uint64_t index = 0; index < count; ++index)
        if (const NCAnswerTerm* term = countedTerm(index))
            m_blocks[static_cast<size_t>(index / kBlockLines)].add(*term, 1);
    m_blocksValid = true;
}

void NCAnswerSumsTracker::addLinesInRange(NCAnswerSums& sums, uint64_t from, uint64_t to) const {
    uint64_t index = from;
    while (index < to) {
        const uint64_t block = index / kBlockLines;
        if (index % kBlockLines == 0 && index + kBlockLines <= to) {
            sums.add(m_blocks[static_cast<size_t>(block)], 1);
            index += kBlockLines;
            continue;
        }
        const uint64_t end = std::min(to, (block + 1) * kBlockLines);
        for (; index < end; ++index)
            if (const NCAnswerTerm* term = countedTerm(index)) sums.add(*term, 1);
    }
}

NCAnswerSums NCAnswerSumsTracker::sumsOfLinesAtIndexes(const NSIndexSet& indexes) const {
    const uint64_t count = m_lines.countOfLines();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_blocksValid || m_blocks.size() != (count + kBlockLines - 1) / kBlockLines) makeBlocks();
    NCAnswerSums sums;
    for (const NSRange& range : indexes.ranges()) {
        if (range.location >= count) continue;
        addLinesInRange(sums, range.location, std::min(NSMaxRange(range), count));
    }
    return sums;
}
