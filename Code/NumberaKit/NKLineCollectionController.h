// Keeps a document's line collection in step with the calculation text: applies the text
// actions of each edit (lines appended, inserted, removed, and given the text each action
// carries for them), rewrites line references (relative, absolute and by line number) whose
// target moved, turns references to removed lines into null references, and reports which
// lines to redraw and which lines' text it rewrote.
#ifndef NUMBERA_KIT_NK_LINE_COLLECTION_CONTROLLER_H
#define NUMBERA_KIT_NK_LINE_COLLECTION_CONTROLLER_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NCLine.h"
#include "NCLineCollection.h"
#include "NKFunctions.h"
#include "NKLineCollectionControllerDelegate.h"
#include "NKTextAction.h"

// The references of one line that point at lines being removed.
struct NKLineReferencesToNullify {
    std::vector<NSRange> rangesInTheLine;  // "rangesInTheLine"
    std::shared_ptr<NCLine> lineObject;    // "lineObject"
    // The stored text under each range when it was found: a range is only replaced while it
    // still holds that text.
    std::vector<std::u16string> tokenTexts;
    // Whether each reference stands after the edited characters, so that it moves with the
    // end of its line when the line is re-read; the others stand before them and keep their
    // place.
    std::vector<bool> followsTheEdit;
    // The length of the line's text the ranges were found in.
    uint64_t originalLength = 0;
};

// Which re-evaluation reports of the collection reach the delegate.
typedef int64_t NKNotifyMode;
enum : NKNotifyMode {
    NKNotifyModeAutomaticUpdates = 0,  // lines evaluated without being changed themselves
    NKNotifyModeAllUpdates = 1,        // every line evaluated in the pass
    NKNotifyModeSilent = 2,            // none (while the document rebuilds every line)
};

class NKLineCollectionController {
  public:
    NKLineCollectionController();
    ~NKLineCollectionController();
    NKLineCollectionController(const NKLineCollectionController&) = delete;
    NKLineCollectionController& operator=(const NKLineCollectionController&) = delete;

    const std::shared_ptr<NCLineCollection>& lineCollection() const { return m_lineCollection; }
    void setLineCollection(std::shared_ptr<NCLineCollection> collection);
    NKLineCollectionControllerDelegate* delegate() const { return m_delegate; }
    // Not retained.
    void setDelegate(NKLineCollectionControllerDelegate* delegate) { m_delegate = delegate; }
    NKNotifyMode notifyMode() const { return m_notifyMode; }
    void setNotifyMode(NKNotifyMode mode) { m_notifyMode = mode; }
    NKLocale locale() const { return m_locale; }
    void setLocale(NKLocale locale);

    const std::optional<NSIndexSet>& linesToRedraw() const { return m_linesToRedraw; }
    // Where the lines whose text the controller rewrote stand now; none when no line of the
    // collection waits for the text view to take its rewritten text.
    std::optional<NSIndexSet> linesWhoseExpressionsHaveChanged() const;
    void resetLinesToRedrawCache() { m_linesToRedraw.reset(); }
    // The text view took the rewritten lines.
    void resetLinesWhoseExpressionsChangedCache() { m_linesWhoseExpressionsChanged.clear(); }
    uint64_t countOfLines() const;

    // The lines evaluated by the action's own pass are kept in linesToRedraw for the edit's
    // changes; the delegate hears only of later passes. With `asTheTextHoldsThem` (an undo or
    // redo, whose text gives back references as they stood) no reference is rewritten: the
    // lines take the text's lines as they are, and move and answer as for any other edit.
    void updateLineCollectionFromTextAction(const NKTextAction& action,
                                            bool asTheTextHoldsThem = false);

    // The index values of the set are not used: one line is appended per index.
    void addLinesAtIndexes(const NSIndexSet& indexes, bool withFormattingOfPreviousLine);
    void insertLinesAtIndexes(const NSIndexSet& indexes, bool withFormattingOfPreviousLine);
    void removeLinesAtIndexes(const NSIndexSet& indexes);
    // Each line gets its text from `expressions`, given in the order of the indexes (as the
    // text view holds it: references in their stored form, no line break); setting it is what
    // makes the collection read and evaluate the line again. A line without a text in it keeps
    // its own.
    void reevaluateLinesAtIndexes(const NSIndexSet& indexes,
                                  const std::vector<std::u16string>& expressions,
                                  bool batchMode = true);

    // The ranges of the line's relative references to the referred line, last first.
    std::vector<NSRange> rangesOfTokensOnLine(uint64_t lineIndex, uint64_t referredLineIndex);
    std::vector<NKLineReferencesToNullify> linesWithReferencesToNullifyFromTextAction(
        const NKTextAction& action);
    void nullifyLines(const std::vector<NKLineReferencesToNullify>& lines);
    // Adds the change to every relative reference within the range of the line's text; a
    // reference that would point at its own line or above line 0 becomes a null reference.
    void adjustTokensOnLine(uint64_t lineIndex, NSRange range, int64_t offsetChange);
    // As above, but each reference gets the exact offset to its old target's new place: the
    // references stood on `sourceLineIndex` before an edit that removed `removed` (old
    // indexes) and then inserted `inserted` (new indexes); a removed target gives a null
    // reference.
    void adjustTokensOnLine(uint64_t lineIndex, NSRange range, uint64_t sourceLineIndex,
                            const NSIndexSet& removed, const NSIndexSet& inserted);
    void addIndexesToReloadInTextView(const NSIndexSet& indexes);

    // A reference held by one line to another, noted before text holding the other is moved
    // elsewhere in the document (dragged): the move takes the lines away and puts their text
    // in anew, and the reference is to follow the text.
    struct HeldReference {
        uint64_t holderIndex = 0;  // of the line holding it, before the move
        size_t ordinal = 0;        // among the holder's reference tokens
        size_t tokenCount = 0;     // of the holder's reference tokens, when noted
        NCLineReferenceType kind = NCLineReferenceTypeRelative;
        std::weak_ptr<NCLine> target;
        uint64_t placeInMove = 0;  // the target's place among the moved lines, from 0
    };
    // The references that lines outside `moved` (line indexes) hold to lines inside it.
    std::vector<HeldReference> referencesToLines(NSRange moved) const;
    // The text that spanned the lines `moved` was taken away and now stands from line
    // `firstLine` on (put in at that line's start, or further in). Each noted reference whose
    // target was taken away (a null reference now) refers to the line that holds its target's
    // text, and is noted for the text view to reload. A holder the move cut (it holds another
    // count of references) is left as it is.
    void followMovedLines(const std::vector<HeldReference>& held, NSRange moved, uint64_t firstLine,
                          bool atLineStart);

    void formatLineFromDefaults(NCLine& line);
    // The line takes the other's alignment, trigonometry mode and formatting options.
    static void formatLine(NCLine& line, const NCLine& fromLine);

    // Reports of the line collection.
    void lineCollectionDidUpdateLinesAtIndexes(NCLineCollection* collection,
                                               const NSIndexSet& indexes);
    void lineCollectionDidAutomaticallyUpdateLinesAtIndexes(NCLineCollection* collection,
                                                            const NSIndexSet& indexes);
    // For each line, its references (by identifier, "%d%+d" of kind and number) and how far
    // each must move. A reference by line number keeps its word as the user wrote it.
    void lineCollectionDidNoticeThatLineReferenceOnLinesShouldShiftBy(
        NCLineCollection* collection, const std::vector<std::shared_ptr<NCLine>>& lines,
        const std::vector<std::map<std::u16string, int64_t>>& shifts);

    void cacheLinesNeedingRedrawAndNotifyDelegate(const NSIndexSet& indexes);

    // A transcript of the collection's lines, for diagnosing.
    void printLineCollectionStateIntoUnitTest();
    const std::u16string& unitTestFromTextAction() const { return m_unitTestFromTextAction; }

  private:
    struct CollectionDelegate;
    // An absolute reference or one by line number as it stood before an action.
    struct PlacedReference {
        uint64_t location = 0;  // in the whole text
        std::u16string text;
        NCLineReferenceType kind = NCLineReferenceTypeAbsolute;
        uint64_t lineIndex = 0;    // of the line holding it
        uint64_t targetIndex = 0;  // of the line it names
        std::shared_ptr<NCLine> target;
    };
    // The ordinal-th absolute or numbered reference of a line, which must still read `text`,
    // becomes `replacement`.
    struct PlacedReferenceRewrite {
        size_t ordinal = 0;
        std::u16string text, replacement;
    };
    typedef std::vector<std::pair<std::shared_ptr<NCLine>, std::vector<PlacedReferenceRewrite>>>
        PlacedReferenceRewrites;

    std::shared_ptr<NCLine> newEmptyLine();
    // The lines, with their indexes before the action and ascending, that may hold relative
    // references the action concerns: the lines within reach of one it inserts, removes or
    // re-reads (the farthest written offset of the collection), and those whose written
    // offsets cannot be read. No other line's relative references can change.
    std::vector<std::pair<std::shared_ptr<NCLine>, uint64_t>> linesWithRelativeReferencesNear(
        const NKTextAction& action) const;
    // Rewrites the relative references of the lines that held some before the action, from the
    // indexes each line and its targets had then (the collection's own announcements of moved
    // references are not taken).
    void followMovedReferences(
        const NKTextAction& action,
        const std::vector<std::pair<std::shared_ptr<NCLine>, uint64_t>>& placesBefore);
    // Absolute references and references by line number name their target by its place, not
    // by their own line: they are found by where they stand in the whole text before the
    // action, found again after it (wherever their text went) and given their target's new
    // place. The rewrites are planned while the lines hold the text view's text and made after
    // the relative references were rewritten, which never adds or removes one of these.
    // Only references naming a line at or after `firstLine` (the first the action touches)
    // can be moved by it: the lines above stay where they were.
    std::vector<PlacedReference> placedReferencesBeforeAction(uint64_t firstLine) const;
    // The first line an action inserts, removes or edits.
    static uint64_t firstLineOf(const NKTextAction& action);
    PlacedReferenceRewrites planPlacedReferenceRewrites(
        const NKTextAction& action, const std::vector<PlacedReference>& before) const;
    void rewritePlacedReferences(const PlacedReferenceRewrites& rewrites);
    void setExpressionOfLine(NCLine& line, const std::u16string& text);
    void noteExpressionChanged(uint64_t index);
    void noteExpressionChanged(const std::shared_ptr<NCLine>& line);

    std::shared_ptr<NCLineCollection> m_lineCollection;
    std::unique_ptr<CollectionDelegate> m_collectionDelegate;
    std::optional<NSIndexSet> m_linesToRedraw;
    // The lines whose texts the action being applied gives: the pass reports them as edited.
    NSIndexSet m_linesOfTheAction;
    // Kept as lines rather than places, and kept until the text view takes them: an edit that
    // comes before it does (keys delivered together, a step of several actions) moves them,
    // and a rewrite forgotten leaves the view showing references the lines no longer hold.
    std::vector<std::weak_ptr<NCLine>> m_linesWhoseExpressionsChanged;
    NKNotifyMode m_notifyMode = NKNotifyModeAutomaticUpdates;
    bool m_applyingTextAction = false;
    std::u16string m_unitTestFromTextAction;
    NKLocale m_locale = standardLocale();
    NKLineCollectionControllerDelegate* m_delegate = nullptr;
};

#endif
