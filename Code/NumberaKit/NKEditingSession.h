// The road of one edit of the calculation text through the kit and the lines: the edit is
// classified against the text as it stood (the text action generator), made in the copy of the
// text the metrics read, given the text of every line it changes, checked and applied to the
// line collection (the line collection controller, which rewrites references whose target
// moved), and summed up once, as what the views are to show. The text view makes the edit
// itself and tells the session; it shows what the session answers, and reloads the lines whose
// references the lines rewrote when the session hands them over.
#ifndef NUMBERA_KIT_NK_EDITING_SESSION_H
#define NUMBERA_KIT_NK_EDITING_SESSION_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NCLineCollection.h"
#include "NKLineCollectionController.h"
#include "NKTextAction.h"
#include "NKTextActionGenerator.h"
#include "NKTextViewMetrics.h"
#include "NSIndexSet.h"

// The lines of a change that keeps its count of lines (`before` the text it replaces, from the
// start of line `firstLine`'s part in it): those whose shown texts it changed, and those whose
// shown texts it left that hold a token, whose character is the same whatever line it names.
struct NKLinesOfChangeInPlace {
    NSIndexSet changed;
    NSIndexSet holdingTokens;
};
// None when lines come or go, or the change lies within one line and changes its characters.
std::optional<NKLinesOfChangeInPlace> NKLinesOfChangeInPlaceOf(std::u16string_view before,
                                                               std::u16string_view after,
                                                               uint64_t firstLine);
// The lines of such a change taken as changed, unknown what their tokens name: both sets.
std::optional<NSIndexSet> NKLinesChangedInPlace(std::u16string_view before,
                                                std::u16string_view after, uint64_t firstLine);

// What the session needs of the text view besides the metrics.
class NKEditingSessionTextView {
  public:
    virtual ~NKEditingSessionTextView() = default;
    // The copy of the text the metrics read takes the edit, the caret after its new text.
    virtual void replaceCharactersInRange(NSRange range, const std::u16string& replacement) = 0;
    // The copy of the text takes the selection an edit is classified against.
    virtual void setSelectedRangeOfEdit(NSRange range) = 0;
    // The lines' texts as the line collection keeps them (references in their stored form, no
    // line break), in the order of the indexes; "" for a line beyond the text. Only the view
    // knows the stored form of a reference it shows as a token.
    virtual std::vector<std::u16string> storedStringsOfLinesAtIndexes(
        const NSIndexSet& indexes) = 0;
};

// What one edit changed, as the views are to show it.
struct NKEditChanges {
    // The edit's actions as they were classified, given their lines' texts and applied.
    std::vector<NKTextAction> textActions;
    // The edit could not be classified, or its action did not fit the lines and was dropped:
    // nothing is to be shown, and the next edit's check finds lines that went astray.
    bool isNone = false;
    // The lines no longer follow the text: every line is to be read from it again.
    bool needsFullSynchronization = false;
    // Lines were appended, inserted or removed.
    bool linesCameOrWent = false;
    NSIndexSet linesAdded, linesInserted, linesRemoved;
    // The lines whose text or answer is to be drawn again: those the edit touched, and those
    // the collection evaluated again because they read a changed one.
    NSIndexSet linesToRedraw;
    // Of those, the lines evaluated again; none when the collection evaluated none.
    std::optional<NSIndexSet> reevaluatedLines;
    // Lines that took pasted text, whose typed line numbers are to become references.
    NSIndexSet pastedLines;
    // Lines whose references the lines rewrote, in this edit or an earlier one, and that the
    // text view has yet to reload (takeRewrittenLines).
    NSIndexSet rewrittenLines;
    // An undo made the edit: the text undone to holds its references as they were, so the
    // references the lines rewrote were dropped and the lines are to be read again at its end.
    bool droppedRewrittenLines = false;
    // An undo or redo that kept the count of lines, or a change of no character: the lines
    // whose texts it changed, as the lines hold them (a line whose tokens name what they named
    // is not among them).
    std::optional<NSIndexSet> linesChangedInPlace;
};

class NKEditingSession {
  public:
    NKEditingSession() = default;
    NKEditingSession(const NKEditingSession&) = delete;
    NKEditingSession& operator=(const NKEditingSession&) = delete;

    // The metrics read the copy of the text that `textView` edits.
    void setMetrics(std::shared_ptr<NKTextViewMetrics> metrics);
    // Not retained.
    void setTextView(NKEditingSessionTextView* textView) { m_textView = textView; }
    void setLineCollection(std::shared_ptr<NCLineCollection> collection) {
        m_generator.setLineCollection(std::move(collection));
    }
    const std::shared_ptr<NCLineCollection>& lineCollection() const {
        return m_generator.lineCollection();
    }
    // The document's controller of its lines; not retained.
    void setLineCollectionController(NKLineCollectionController* controller) {
        m_controller = controller;
    }
    NKLineCollectionController* lineCollectionController() const { return m_controller; }
    // A document longer than `linesEvaluatedWhole` lines evaluates each edit's own pass within
    // the budget, the rest in later slices: typing never waits for a long chain of answers. A
    // budget without a queue takes the main queue of each edit's moment.
    void setEvaluationBudget(std::optional<NCEvaluationBudget> budget,
                             uint64_t linesEvaluatedWhole) {
        m_budget = std::move(budget);
        m_linesEvaluatedWhole = linesEvaluatedWhole;
    }

    // One edit: the range of the text replaced by the replacement, told before the copy of the
    // text holds it (its selection as the view had it). `isUndo` tells an edit made by undo or
    // redo.
    NKEditChanges edit(NSRange range, const std::u16string& replacement, bool isUndo = false);
    // Lines whose texts changed without lines coming or going (several changes of the text made
    // as one edit, each already in the copy of the text): each is read again from the text,
    // all of them in one change pass, as one edit typed into them would be.
    NKEditChanges rereadLines(const NSIndexSet& lines);
    // A change the edit road cannot describe (a token changed in place, an undo the lines no
    // longer follow): every line is to be read again.
    NKEditChanges fullSynchronization();
    // The lines whose references the lines rewrote and the text view has not reloaded yet,
    // where they stand now; the view takes them to reload them.
    std::optional<NSIndexSet> takeRewrittenLines();
    // While set, the view is being given texts its lines hold already (references the lines
    // rewrote): an edit that only re-reads lines into the very texts they hold is not applied to
    // them, so the user's edit costs one change pass, not a second for its rewrites.
    void setWritingTextsTheLinesHold(bool writing) { m_writingTextsTheLinesHold = writing; }
    // The actions of the last edit, for diagnosing the generator: a replay transcript of each.
    std::vector<std::u16string> transcriptsOfLastEdit();

    // The action names no line beyond the text or the lines, and its removals leave as many
    // lines as the text has. One that is not is dropped, and the lines wait for the next check.
    bool isApplicable(const NKTextAction& action);

  private:
    // The edit's actions, classified and made in the copy of the text, applied to the lines and
    // summed up.
    NKEditChanges changesOfActions(bool isUndo);
    // A change of lines in place (an undo's or redo's, or one of no character): only the lines
    // whose texts changed, as the lines keep them, are read again.
    NKEditChanges editInPlace(const NKLinesOfChangeInPlace& lines, NSRange range,
                              const std::u16string& replacement, uint64_t firstLine, bool isUndo);
    bool requiresFullSynchronization(const NKTextAction& action);
    // An undo's or redo's actions rewrite no reference: its text holds them as they stood.
    void apply(std::vector<NKTextAction>& actions, bool asTheTextHoldsThem);
    // The action only re-reads lines, each into the text it holds.
    bool readsLinesIntoTheirOwnTexts(const NKTextAction& action) const;

    NKTextActionGenerator m_generator;
    NKEditingSessionTextView* m_textView = nullptr;
    NKLineCollectionController* m_controller = nullptr;
    std::optional<NCEvaluationBudget> m_budget;
    uint64_t m_linesEvaluatedWhole = 0;
    std::vector<NKTextAction> m_lastTextActions;
    bool m_writingTextsTheLinesHold = false;
};

#endif
