// What the line metrics need of the text view: its whole text, in which each document line
// is one text line ended by "\n" except the last, and its selection (location NSNotFound
// when there is none). The text must be current whenever a cache rebuild runs.
#ifndef NUMBERA_KIT_NK_TEXT_VIEW_METRICS_TEXT_VIEW_H
#define NUMBERA_KIT_NK_TEXT_VIEW_METRICS_TEXT_VIEW_H

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "NSRange.h"

// One replacement of characters: the range replaced, in the text as it stood, and the length
// of what replaced it.
struct NKTextEdit {
    NSRange range;
    uint64_t replacementLength = 0;
};

class NKTextViewMetricsTextView {
  public:
    virtual ~NKTextViewMetricsTextView() = default;
    virtual const std::u16string& string() const = 0;
    virtual NSRange selectedRange() const = 0;
    virtual std::vector<NSRange> selectedRanges() const { return {selectedRange()}; }

    // A view may keep a journal of its recent edits: the metrics then follow the edits since
    // they last read the text instead of splitting the rest of it again, so that an edit in a
    // long text costs what it changed. As with every view, the metrics are told from which line
    // the text changed after each edit, before anything is read of them.
    // The text's revision, changing with every edit; 0 for a view that keeps no journal.
    virtual uint64_t revision() const { return 0; }
    // The edits from the revision on, in order; false when they are not all known.
    virtual bool editsSince(uint64_t, std::vector<NKTextEdit>&) const { return false; }
};

// A text view that is only a string and a selection, for callers without a window (the
// previewer, tests).
class NKPlainTextSource : public NKTextViewMetricsTextView {
  public:
    NKPlainTextSource() = default;
    explicit NKPlainTextSource(std::u16string text, NSRange selection = {0, 0})
        : m_text(std::move(text)), m_selection(selection) {}

    const std::u16string& string() const override { return m_text; }
    NSRange selectedRange() const override { return m_selection; }
    // A text set whole is a new text: the edits before it are forgotten.
    void setString(std::u16string text);
    void setSelectedRange(NSRange selection) { m_selection = selection; }
    // Replaces the range (clamped to the text) and puts the caret after the new text.
    void replaceCharactersInRange(NSRange range, const std::u16string& replacement);

    uint64_t revision() const override { return m_revision; }
    bool editsSince(uint64_t revision, std::vector<NKTextEdit>& edits) const override;

  private:
    std::u16string m_text;
    NSRange m_selection{0, 0};
    uint64_t m_revision = 1;
    std::deque<NKTextEdit> m_journal;  // the edits that made the last revisions
};

#endif
