// Several changes of the text made as one edit (Replace All, commenting lines): one step to undo
// and one change pass over the lines they change.
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"

bool NBTextViewController::replaceRanges(std::vector<NBTextReplacement> replacements,
                                         const QString& stepName) {
    if (!m_textView || replacements.empty() || m_gatheredLines) return false;
    QTextDocument* document = m_textView->document();
    const int length = document->characterCount() - 1;
    std::sort(replacements.begin(), replacements.end(),
              [](const NBTextReplacement& a, const NBTextReplacement& b) {
                  return a.from != b.from ? a.from < b.from : a.to < b.to;
              });
    for (size_t i = 0; i < replacements.size(); ++i) {
        const NBTextReplacement& change = replacements[i];
        if (change.from < 0 || change.to < change.from || change.to > length ||
            (i && change.from < replacements[i - 1].to) ||
            change.text.contains(QLatin1Char('\n')) ||
            document->findBlock(change.from) != document->findBlock(change.to))
            return false;
    }
    // One step, each change its own report to Qt's layout and colouring (of its line alone):
    // within one edit block Qt would report one change from the first to the last, and lay out
    // and colour every line between.
    m_pendingUndoActionName = stepName;
    m_gatheredLines.emplace();
    bool first = true;
    for (auto change = replacements.rbegin(); change != replacements.rend(); ++change) {
        QTextCursor cursor = beginEditStep(change->from, !first);
        cursor.setPosition(change->from);
        cursor.setPosition(change->to, QTextCursor::KeepAnchor);
        if (change->text.isEmpty())
            cursor.removeSelectedText();
        else
            cursor.insertText(change->text);
        cursor.endEditBlock();
        first = false;
    }
    m_pendingUndoActionName.clear();
    readGatheredLines();
    return true;
}

bool NBTextViewController::gatherChange(NSRange range, const std::u16string& replacement,
                                        uint64_t firstLine) {
    const std::u16string& before = m_textView->metricsInfo()->mirror().string();
    // The changes gathered so far all lie after this one: the copy of the text and the records
    // still read right up to the first of them.
    if (firstLine == NSUIntegerMax || NSMaxRange(range) > before.size() ||
        (!m_gatheredEdits.empty() && NSMaxRange(range) > m_gatheredEdits.back().range.location) ||
        std::count(before.begin() + static_cast<ptrdiff_t>(range.location),
                   before.begin() + static_cast<ptrdiff_t>(NSMaxRange(range)), u'\n') != 0 ||
        replacement.find(u'\n') != replacement.npos)
        return false;
    // The copy of the text takes the changes, and the records their resets, once all are in:
    // each change made at once would move the text after it, and each reset walk every later
    // line.
    m_gatheredEdits.push_back({range, replacement});
    m_gatheredEditsDelta +=
        static_cast<int64_t>(replacement.size()) - static_cast<int64_t>(range.length);
    m_gatheredResets.push_back(firstLine);
    m_gatheredLines->addIndex(firstLine);
    return true;
}

void NBTextViewController::applyGatheredChanges() {
    if (!m_textView) return;
    NBTextViewMetrics& metrics = *m_textView->metricsInfo();
    if (!m_gatheredEdits.empty()) {
        // In one pass, from the first change to the last; the caret after the first, as the
        // changes made in turn from the last would leave it.
        NBTextViewMirror& mirror = metrics.mirror();
        const std::u16string& before = mirror.string();
        std::u16string after;
        after.reserve(
            static_cast<size_t>(static_cast<int64_t>(before.size()) + m_gatheredEditsDelta));
        uint64_t copied = 0;
        for (auto edit = m_gatheredEdits.rbegin(); edit != m_gatheredEdits.rend(); ++edit) {
            after.append(before, copied, edit->range.location - copied);
            after += edit->replacement;
            copied = NSMaxRange(edit->range);
        }
        after.append(before, copied);
        const GatheredEdit& first = m_gatheredEdits.back();
        const NSRange caret{first.range.location + first.replacement.size(), 0};
        mirror.setString(std::move(after));
        mirror.setSelectedRange(caret);
        m_gatheredEdits.clear();
        m_gatheredEditsDelta = 0;
    }
    if (!m_gatheredResets.empty()) {
        metrics.resetAllCachesOnAndAfterLineIndexes(m_gatheredResets);
        m_gatheredResets.clear();
    }
}

void NBTextViewController::readGatheredLines() {
    if (!m_gatheredLines) return;
    const NSIndexSet lines = std::move(*m_gatheredLines);
    m_gatheredLines.reset();
    applyGatheredChanges();
    if (!m_textView) return;
    // A caret the changes moved is followed now that the copy of the text has them.
    if (std::exchange(m_selectionMovedWhileGathering, false)) selectionDidChange();
    if (lines.empty()) return;
    m_textView->setTextIsBeingEdited(true);
    textDidChange(m_editingSession.rereadLines(lines));
    m_textView->setTextIsBeingEdited(false);
    // Qt coloured each changed block at its report, while its line still held the old text, so
    // with no formats: those blocks alone are coloured again now that their lines are read.
    formatLines(lines);
}
