/*
 * The plain source counts a revision for every change and journals the last 64 replacements, so
 * that editsSince can hand the metrics the edits made after a revision they read. Setting the
 * whole text empties the journal, which makes every earlier revision unanswerable.
 */
#include "NKTextViewMetricsTextView.h"

#include <algorithm>

namespace {
// Edits remembered: enough for the edits made between two readings of the metrics.
constexpr size_t kJournalLength = 64;
}  // namespace

void NKPlainTextSource::setString(std::u16string text) {
    m_text = std::move(text);
    ++m_revision;
    // With the journal empty, any earlier revision now differs by more than the journal's size, so
    // editsSince refuses it.
    m_journal.clear();
}

void NKPlainTextSource::replaceCharactersInRange(NSRange range, const std::u16string& replacement) {
    uint64_t start = std::min<uint64_t>(range.location, m_text.size());
    uint64_t end = std::min<uint64_t>(NSMaxRange(range), m_text.size());
    m_text.replace(start, end - start, replacement);
    m_selection = {start + replacement.size(), 0};
    // The range is recorded as clamped, so a replay sees exactly what was replaced.
    m_journal.push_back({{start, end - start}, replacement.size()});
    // The oldest edit is dropped past 64, and revisions older than that are then refused.
    if (m_journal.size() > kJournalLength) m_journal.pop_front();
    ++m_revision;
}

bool NKPlainTextSource::editsSince(uint64_t revision, std::vector<NKTextEdit>& edits) const {
    // A revision ahead of the text, or further back than the journal reaches, is refused. For
    // example, at revision 13 a request for 10 returns the last 3 edits, and a request for 13
    // returns none and succeeds.
    if (revision > m_revision || m_revision - revision > m_journal.size()) return false;
    edits.assign(m_journal.end() - static_cast<std::ptrdiff_t>(m_revision - revision),
                 m_journal.end());
    return true;
}
