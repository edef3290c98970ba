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
    // A token is a reference of its own, never typed text; a line break would make lines.
    QString text = NBNormalizedTextViewString(replacement);
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // One edit: one step to undo, and the changed lines read again in one pass.
    std::vector<NBTextReplacement> changes;
    changes.reserve(ranges.size());
    for (const auto& [from, to] : ranges) changes.push_back({from, to, text});
    if (!m_textViewController->replaceRanges(std::move(changes), stepName)) return false;
    const int first = std::min_element(ranges.begin(), ranges.end())->first;
    QTextDocument* document = m_textView->document();
    // The caret after the first replacement: a Find Next goes on from there.
    QTextCursor caret(document);
    caret.setPosition(
        std::min(first + static_cast<int>(text.size()), document->characterCount() - 1));
    m_textView->setTextCursor(caret);
    m_textView->ensureCursorVisible();
    return true;
}
