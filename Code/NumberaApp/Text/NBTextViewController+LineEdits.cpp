// Several changes of the text made as one edit (Replace All, commenting lines): one step to undo
// and one change pass over the lines they change.
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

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
    NBTextViewMetrics& metrics = *m_textView->metricsInfo();
    NBTextViewMirror& mirror = metrics.mirror();
    const std::u16string& before = mirror.string();
    if (firstLine == NSUIntegerMax || NSMaxRange(range) > before.size() ||
        std::count(before.begin() + static_cast<ptrdiff_t>(range.location),
                   before.begin() + static_cast<ptrdiff_t>(NSMaxRange(range)), u'\n') != 0 ||
        replacement.find(u'\n') != replacement.npos)
        return false;
    mirror.setSelectedRange(range);
    mirror.replaceCharactersInRange(range, replacement);
    metrics.resetAllCachesOnAndAfterLineIndex(firstLine);
    m_gatheredLines->addIndex(firstLine);
    return true;
}

void NBTextViewController::readGatheredLines() {
    if (!m_gatheredLines) return;
    const NSIndexSet lines = std::move(*m_gatheredLines);
    m_gatheredLines.reset();
    if (lines.empty() || !m_textView) return;
    m_textView->setTextIsBeingEdited(true);
    textDidChange(m_editingSession.rereadLines(lines));
    m_textView->setTextIsBeingEdited(false);
}
