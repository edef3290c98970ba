/*
 * Stores UTF-16 text with a list of runs, each a length and the attributes of that many code
 * units; the run lengths add up to the text length. An edit first calls splitAt at both ends of
 * its range, so the range covers exactly runs first up to end. It then changes or replaces those
 * runs, and mergeRuns drops empty runs and joins neighbours whose attributes are equal.
 */
#include "NSAttributedString.h"

NSAttributedString::NSAttributedString(std::u16string string, NSAttributes attributes)
    : m_string(std::move(string)) {
    // Empty text gets no run, so its run list is empty.
    if (!m_string.empty()) m_runs.push_back({m_string.size(), std::move(attributes)});
}

// Linear in the number of runs: adds up run lengths until it reaches the run that covers index.
NSAttributes NSAttributedString::attributesAtIndex(uint64_t index, NSRange* effectiveRange) const {
    uint64_t start = 0;
    for (const Run& run : m_runs) {
        if (index < start + run.length) {
            if (effectiveRange) *effectiveRange = {start, run.length};
            return run.attributes;
        }
        start += run.length;
    }
    // Past the end, or on empty text: no attributes, and an empty range at the end of the text.
    if (effectiveRange) *effectiveRange = {m_string.size(), 0};
    return {};
}

void NSAttributedString::enumerateRuns(
    const std::function<void(NSRange range, const NSAttributes&)>& block) const {
    uint64_t start = 0;
    for (const Run& run : m_runs) {
        block({start, run.length}, run.attributes);
        start += run.length;
    }
}

// Answers the index of the first run that starts at location, cutting a run in two when location
// falls inside it: runs [5 A] with location 2 become [2 A][3 A], answering 1. A location at the
// end answers the run count.
size_t NSAttributedString::splitAt(uint64_t location) {
    uint64_t start = 0;
    for (size_t i = 0; i < m_runs.size(); ++i) {
        if (location == start) return i;
        if (location < start + m_runs[i].length) {
            Run tail{start + m_runs[i].length - location, m_runs[i].attributes};
            m_runs[i].length = location - start;
            m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return i + 1;
        }
        start += m_runs[i].length;
    }
    return m_runs.size();
}

// Rebuilds the list: for example, [2 A][0 B][3 A] becomes [5 A].
void NSAttributedString::mergeRuns() {
    std::vector<Run> merged;
    for (Run& run : m_runs) {
        if (run.length == 0) continue;
        if (!merged.empty() && merged.back().attributes == run.attributes)
            merged.back().length += run.length;
        else
            merged.push_back(std::move(run));
    }
    m_runs = std::move(merged);
}

void NSAttributedString::setAttributes(const NSAttributes& attributes, NSRange range) {
    // An out-of-bounds or empty range changes nothing.
    if (NSMaxRange(range) > m_string.size() || range.length == 0) return;
    size_t first = splitAt(range.location);
    // The end is split after the start because splitting the start may insert a run, which would
    // shift an index found earlier.
    size_t end = splitAt(NSMaxRange(range));
    for (size_t i = first; i < end; ++i) m_runs[i].attributes = attributes;
    mergeRuns();
}

void NSAttributedString::addAttribute(const std::string& name, const NSAttributeValue& value,
                                      NSRange range) {
    if (NSMaxRange(range) > m_string.size() || range.length == 0) return;
    size_t first = splitAt(range.location);
    size_t end = splitAt(NSMaxRange(range));
    for (size_t i = first; i < end; ++i) m_runs[i].attributes[name] = value;
    mergeRuns();
}

bool NSAttributedString::replaceCharactersInRange(NSRange range, const std::u16string& string) {
    // Written as length > size − location, so that a huge length cannot overflow location +
    // length.
    if (range.location > m_string.size() || range.length > m_string.size() - range.location)
        return false;
    // Inserted text takes the attributes of the first replaced unit; for a pure insertion, those
    // of the unit before it, or at the very start those of the unit after it; on empty text it
    // takes none.
    NSAttributes attributes;
    if (range.length > 0)
        attributes = attributesAtIndex(range.location);
    else if (range.location > 0)
        attributes = attributesAtIndex(range.location - 1);
    else
        attributes = attributesAtIndex(0);
    return replaceCharactersInRange(range, NSAttributedString(string, attributes));
}

bool NSAttributedString::replaceCharactersInRange(NSRange range, const NSAttributedString& string) {
    if (range.location > m_string.size() || range.length > m_string.size() - range.location)
        return false;
    size_t first = splitAt(range.location);
    size_t end = splitAt(NSMaxRange(range));
    m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(first),
                 m_runs.begin() + static_cast<std::ptrdiff_t>(end));
    // The new string's runs take the place of the runs that covered the range.
    m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(first), string.m_runs.begin(),
                  string.m_runs.end());
    m_string.replace(range.location, range.length, string.m_string);
    mergeRuns();
    return true;
}

void NSAttributedString::appendAttributedString(const NSAttributedString& string) {
    // Both strings' runs are merged already: only the two meeting at the end may join, so a
    // text built by appending costs its length, not its length times its runs.
    for (const Run& run : string.m_runs) {
        if (run.length == 0) continue;
        if (!m_runs.empty() && m_runs.back().attributes == run.attributes)
            m_runs.back().length += run.length;
        else
            m_runs.push_back(run);
    }
    m_string += string.m_string;
}

NSAttributedString NSAttributedString::attributedSubstringFromRange(NSRange range) const {
    // A start past the end answers an empty string; an end past the text is clamped.
    NSAttributedString copy = *this;
    if (range.location > m_string.size()) return {};
    uint64_t end = std::min<uint64_t>(NSMaxRange(range), m_string.size());
    // The tail is cut first, so the offsets of the head cut at 0..location stay valid.
    copy.replaceCharactersInRange({end, copy.length() - end}, std::u16string());
    copy.replaceCharactersInRange({0, range.location}, std::u16string());
    return copy;
}
