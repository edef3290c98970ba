// The kit's metrics over the calculation text. The kit reads a mirror of the editor's text and
// selection, not the editor: Qt reports an edit only after making it, and the kit must
// classify each edit against the text as it stood before. The text view controller keeps the
// mirror one edit behind the editor until it has classified the edit, then brings it level.
#ifndef NUMBERA_APP_NB_TEXT_VIEW_METRICS_H
#define NUMBERA_APP_NB_TEXT_VIEW_METRICS_H

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NKEditingSession.h"
#include "NKTextViewMetrics.h"
#include "NKTextViewMetricsTextView.h"
#include "NSIndexSet.h"

class QTextEdit;

// Lines are separated by "\n" (a block break); a Shift+Return line break inside a block is
// U+2028, as the editor's raw text holds it.
// It keeps a journal of its edits, so the metrics follow an edit in the middle of a long text
// instead of splitting every line after it again.
class NBTextViewMirror : public NKPlainTextSource {
  public:
    // A text set whole; the selection is kept within it.
    void setString(std::u16string text);
};

class NBTextViewMetrics : public NKTextViewMetrics, public NKEditingSessionTextView {
  public:
    // The editor is not owned; it must outlive the metrics.
    explicit NBTextViewMetrics(QTextEdit* textView);

    NBTextViewMirror& mirror() { return *m_mirror; }
    QTextEdit* textView() const { return m_textView; }

    std::optional<std::u16string> stringForLineAtIndex(uint64_t index, bool includeEndOfLine,
                                                       bool substituteTokens);
    // The lines' texts as the line collection keeps them (tokens in their stored form, no line
    // break), in the order of the indexes; "" for a line beyond the text.
    std::vector<std::u16string> storedStringsOfLinesAtIndexes(const NSIndexSet& indexes) override;
    // The mirror takes an edit the editor made.
    void replaceCharactersInRange(NSRange range, const std::u16string& replacement) override {
        m_mirror->replaceCharactersInRange(range, replacement);
    }
    void setSelectedRangeOfEdit(NSRange range) override { m_mirror->setSelectedRange(range); }
    std::u16string currentLineString();
    NSRange rangeOfAllText();
    NSIndexSet linesInCurrentSelection();
    NSIndexSet allLines();
    NSIndexSet indexesOfLinesContainingRanges(const std::vector<NSRange>& ranges);
    std::u16string characterAtCharIndex(uint64_t index);
    // The height of the line's block, its paragraph spacing included; 0 beyond the text.
    double paragraphHeightOfLineAtIndex(uint64_t index) const;

  private:
    NBTextViewMetrics(QTextEdit* textView, std::shared_ptr<NBTextViewMirror> mirror);
    NBTextViewMetrics(QTextEdit* textView, std::shared_ptr<NBTextViewMirror> mirror,
                      std::shared_ptr<NKTextViewLineMetrics> lineMetrics);

    QTextEdit* m_textView;
    std::shared_ptr<NBTextViewMirror> m_mirror;
};

#endif
