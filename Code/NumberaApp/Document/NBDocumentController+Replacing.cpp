// Replacing found text: the find panel's Replace and Replace All.
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "NBDocumentController.h"
#include "NBTextView.h"

bool NBDocumentController::replaceText(const std::vector<std::pair<int, int>>& ranges,
                                       const QString& replacement, const QString& stepName) {
    if (!m_textView || !m_textViewController || m_textViewController->answersAreJumped() ||
        ranges.empty())
        return false;
    QTextDocument* document = m_textView->document();
    const int length = document->characterCount() - 1;
    std::vector<std::pair<int, int>> sorted = ranges;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) {
        const auto [from, to] = sorted[i];
        if (from < 0 || to < from || to > length || (i && from < sorted[i - 1].second))
            return false;
    }
    // A token is a reference of its own, never typed text; a line break would make lines.
    QString text = NBNormalizedTextViewString(replacement);
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));

    // The ranges of each line, last line first, so that earlier positions stay where they were.
    std::vector<std::vector<std::pair<int, int>>> lines;
    int lastLine = -1;
    for (const auto& range : sorted) {
        const int line = document->findBlock(range.first).blockNumber();
        if (lines.empty() || line != lastLine) lines.emplace_back();
        lines.back().push_back(range);
        lastLine = line;
    }
    // One edit per line, reported as typing into the line is; the edits after the first join
    // its step, which keeps the name.
    m_textViewController->setPendingUndoActionName(stepName);
    bool first = true;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        QTextCursor cursor = m_textViewController->beginEditStep(line->back().first, !first);
        for (auto range = line->rbegin(); range != line->rend(); ++range) {
            cursor.setPosition(range->first);
            cursor.setPosition(range->second, QTextCursor::KeepAnchor);
            cursor.insertText(text);
        }
        cursor.endEditBlock();
        first = false;
    }
    m_textViewController->setPendingUndoActionName({});
    // The caret after the first replacement: a Find Next goes on from there.
    QTextCursor caret(document);
    caret.setPosition(std::min(sorted.front().first + static_cast<int>(text.size()),
                               document->characterCount() - 1));
    m_textView->setTextCursor(caret);
    m_textView->ensureCursorVisible();
    return true;
}
