// The delegate of the calculation text view. Every change of the text reaches it after Qt made
// it, as QTextDocument::contentsChange(position, removed, added); it hands the change to the
// kit's editing session, which classifies it against the mirror of the text before the edit,
// brings the mirror level and applies it to the line collection, and tells its own delegate,
// the document, once what the edit changed. It also loads the text from the lines, keeps the
// current and selected lines, and exchanges lines and text with the clipboard in its two private
// types.
#ifndef NUMBERA_APP_NB_TEXT_VIEW_CONTROLLER_H
#define NUMBERA_APP_NB_TEXT_VIEW_CONTROLLER_H

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QStringList>
#include <QTextCursor>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Clock.h"
#include "NBDisplayedText.h"
#include "NBSyntaxHighlighter.h"
#include "NBTextAttachment.h"
#include "NBTokenEditorController.h"

#include "NBTextView.h"
#include "NKEditingSession.h"
#include "NKPasteboardHelper.h"
#include "NSAttributedString.h"
#include "NSIndexSet.h"
#include "NotificationCenter.h"
#include "SliceScheduler.h"

class NBSyntaxHighlighter;
class NBTextViewController;
class NBTextViewMetrics;
class NBTokenCell;
class NBTokenObjectHandler;
class NCExpression;
class NCLine;
class NCLineCollection;
class QAction;
class QCompleter;
class QTextBlock;
class QTimer;

inline constexpr const char* NBTextAttachmentPboardType = "NBTextAttachmentPboardType";
inline constexpr const char* NBTextDidChange = "NBTextDidChange";

// The document. Every message is optional.
struct NBTextViewControllerDelegate {
    virtual ~NBTextViewControllerDelegate() = default;
    virtual void tvcLineNumberDidChange(NBTextViewController*, int64_t /*previous*/,
                                        int64_t /*current*/) {}
    virtual void tvcSelectedLinesDidChange(NBTextViewController*, const NSIndexSet& /*old*/,
                                           const NSIndexSet& /*new*/) {}
    virtual void tvcTextSelectionDidChange(NBTextViewController*) {}
    // Once per edit, after the lines took it: what it changed.
    virtual void tvcTextDidChange(NBTextViewController*, const NKEditChanges&) {}
    virtual void tvcFormattingDidChange(NBTextViewController*) {}
    // Lines whose formatting came from the clipboard.
    virtual void setLinesNeedRedraw(const NSIndexSet&) {}
    // Undo and redo change the text without text actions: the document rebuilds afterwards.
    virtual void tvcUndoDidChangeText(NBTextViewController*) {}
    // A token's type or reference changed in place.
    virtual void tvcTokenWasAlteredOnLine(NBTextViewController*, uint64_t /*line*/) {}
    // The answers were jumped into the text, or the text came back.
    virtual void tvcDidJumpAnswers(NBTextViewController*) {}
    // The edit just reported goes on in the same step to undo: whatever the text is to follow
    // from it is rewritten now, as part of the step.
    virtual void tvcTextEditContinues(NBTextViewController*) {}
    // A key press was handled and its edits reported: what follows from them in the text may
    // be written now, before anything is painted.
    virtual void tvcKeyWasTaken(NBTextViewController*) {}
    // The document's commands that the text's menu offers ("copyExpressionAndResult:").
    virtual bool tvcValidateCommand(const QString& /*command*/, int /*tag*/) { return false; }
    virtual void tvcPerformCommand(const QString& /*command*/, int /*tag*/) {}
    // Why speech cannot be heard; empty when nothing is known against it.
    virtual QString tvcSpeechProblem() { return QString(); }
    // Escape in the text: a window of the document that floats beside it (the answer palette)
    // closes; false when none was open.
    virtual bool tvcCloseFloatingWindow(NBTextViewController*) { return false; }
};

// One change of several made as one edit: the text between the positions replaced.
struct NBTextReplacement {
    int from = 0, to = 0;
    QString text;
};

// A follow-up of a typing aid: the next typed trigger is swallowed, or a brace flashes.
struct NBPostMacroAction {
    std::u16string trigger;
    bool preventsInput = false;
    int smartTextAction = 0;
    bool repeats = false;
    NSTimeInterval expiryDate = 0;
};

// What a typing aid inserts in place of the typed text, and where the selection goes.
struct NBMacro {
    NBTokenizedString newTextValue;
    int rangeChangeStyle = 0;
    std::string defaultsKey;
    std::optional<NBPostMacroAction> postMacroAction;
    // A closing bracket or quotation mark put after the caret, not typed.
    bool insertsClosingCharacter = false;
};

class NBTextViewController : public QObject,
                             public NBTextViewDelegate,
                             public NKPasteboardHelperDelegate,
                             public NBTokenEditorControllerDelegate {
    Q_OBJECT

  public:
    explicit NBTextViewController(QObject* parent = nullptr);
    ~NBTextViewController() override;

    // Not owned. Connects the edit handler first, before anything else that watches the text.
    void setTextView(NBTextView* textView);
    NBTextView* textView() const { return m_textView; }
    std::shared_ptr<NBTextViewMetrics> metrics() const;
    // Loads the text from the lines (no text actions, the undo stack empty).
    void setLineCollection(std::shared_ptr<NCLineCollection> collection);
    const std::shared_ptr<NCLineCollection>& lineCollection() const { return m_lineCollection; }
    void setDelegate(NBTextViewControllerDelegate* delegate) { m_delegate = delegate; }
    // The road every edit of the text takes to the lines; the document gives it the
    // controller of its lines.
    NKEditingSession& editingSession() { return m_editingSession; }

    int64_t currentLineNumber() const { return m_currentLineNumber; }
    const NSIndexSet& selectedLineNumbers() const { return m_selectedLineNumbers; }
    bool textIsBeingEdited() const { return m_textView && m_textView->textIsBeingEdited(); }
    // True while undo or redo change the text.
    bool isUndoing() const { return m_undoing; }
    // The lines no longer follow the text of the undo being made: it ends in a full
    // synchronisation.
    void undoNeedsSynchronizing() {
        if (m_undoing) m_undoNeedsSynchronizing = true;
    }

    // The lines' text put in the view, every line formatted.
    void loadTextFromLineCollection();
    // Once after the text was loaded, when it is still as loaded (its lines need no formatting
    // again): the lines the load could not put in as the document holds them (texts changed
    // on the way in, or holding characters the text stores otherwise); every other line reads
    // back as its line's text. None when the text changed since, or was taken. Forgets the load.
    std::optional<NSIndexSet> takeLoadedText();
    // A long document's text goes in by parts: its first screens at once, the rest in slices
    // from the event loop. Any input (a key, a click, a drop), and any edit made here, first
    // puts the rest in: it meets the whole text, in the order it came. Nothing once whole.
    void finishLoadingText();
    bool isLoadingText() const { return m_textStillLoading != nullptr; }
    // Whether long texts load by parts (on by default): off, they go in at once.
    void setLoadsTextByParts(bool byParts) { m_loadsTextByParts = byParts; }
    // While answers are still due (a long document just opened), the lines in view, and the
    // lines they read, are evaluated before the rest; asked again as the view scrolls or
    // changes size.
    void evaluateLinesInViewFirst();
    // The same in the next turn of the event loop, once the view has settled.
    void evaluateLinesInViewFirstSoon();
    // The same after more lines became due: the lines in view come first even when they were
    // asked for before.
    void evaluateLinesInViewFirstAgain();
    // The lines in view that an edit brought in and that have no answer yet (a long paste
    // scrolled to its end) answered now, whatever their number: a user never sees the blanks
    // the slices would fill. The lines out of view wait for their slices.
    void answerLinesInViewWithoutAnswers();
    // Formatting of lines comes with syntax colouring; redrawing is Qt's own.
    void redrawLinesAtIndexes(const NSIndexSet& lines, bool updateTokenPositions);
    // Lines evaluated again with their text as it was: each is formatted anew, so that its
    // tokens are measured with the answers they now show. The lines in view are formatted at
    // once when the layout allows; the others when they come into view, so that a long chain
    // of new answers never holds up typing.
    void redrawReevaluatedLines(const NSIndexSet& lines);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  public:
    void updateTextViewFont();
    // Aligns the lines' blocks (0 left, 1 right, 2 centre, 3 justified, 4 natural) and
    // stores the alignment with each line.
    void setAlignment(int32_t alignment, const NSIndexSet& lines);
    // A cursor at the place of an edit's first change that opens the edit as one step to undo,
    // or joins it to the step before (which keeps its name). Qt notes where the cursor that
    // opens a step stands and puts the caret back there when the step is undone: a step opened
    // anywhere else, such as at the text's start, would take the caret away from the change.
    // The caller ends the step (endEditBlock).
    QTextCursor beginEditStep(int position, bool joinPrevious = false);
    // Several changes of the text as one edit, one step to undo named `stepName`: each range
    // (in the text as it stands, within one line, apart from the others) replaced by its text,
    // which holds no line break. Qt takes them one by one from the last up, laying out and
    // colouring only its line each time; the lines they change are read again afterwards in
    // one change pass, told to the document once, as an edit typed into them is. False, with
    // nothing changed, for a range outside the text, across a line break or overlapping another.
    bool replaceRanges(std::vector<NBTextReplacement> replacements, const QString& stepName);
    // In place of the selection, as one edit.
    void insertText(const QString& text);
    void setTextViewTextTo(const QString& text, uint64_t line);
    void printUnitTestOfLastTextAction();

    // NBTextViewDelegate
    QStringList supportedPasteboardTypes() const override;
    void writeSelectionToPasteboard(QMimeData& data) override;
    bool readSelectionFromPasteboard(const QMimeData& data) override;
    void undo() override;
    void redo() override;
    // The names of the steps Undo and Redo would take ("Typing", "Modify Answer Token"),
    // localized; empty when the step has no name or there is none.
    QString undoActionName() const;
    QString redoActionName() const;
    void setPendingUndoActionName(const QString& name) override { m_pendingUndoActionName = name; }
    // Cut through the text, as one step named so.
    void cut();

    // NKPasteboardHelperDelegate
    std::shared_ptr<NCResultFormattingOptions> defaultResultFormattingOptions() override;

    // Line-reference tokens
    NBTextAttachmentController* textAttachmentController() { return m_attachmentController.get(); }
    NBTokenEditorController& tokenEditorController() { return *m_tokenEditorController; }
    // Puts a reference of the type (1 absolute, 2 relative by line) from the line onLine to
    // the line referringToLine in place of the selection, as one edit; with the flag the
    // default operator goes in front of it where the line needs one.
    void insertLineReference(int type, int64_t onLine, int64_t referringToLine,
                             bool addOperatorIfNecessary);
    // In place of the selection, as one edit: a stored text with its references as tokens.
    // False when it was refused (the lines it would add pass the most a document holds).
    bool insertTokenizedText(const std::u16string& stored);
    // The line's references typed as the line-reference word and a number become tokens; a
    // stored reference still shown as text becomes its token too.
    void tokenizeLineWithTextualLineReferences(int64_t lineIndex);
    // The same for many lines, as one edit (joined to the previous one when asked: the paste
    // that brought the lines and their tokens are one step to undo).
    void tokenizeLinesWithTextualLineReferences(const NSIndexSet& lines,
                                                bool joinPreviousEdit = false);
    // The line's text rewritten from its stored expression when they differ.
    void setTextViewTokenizedTextTo(const std::u16string& stored, uint64_t line);
    // The token at the position; none where the character is no token.
    std::optional<NBTextAttachment> textAttachmentAt(int position) const;
    // Type and reference of the token at the position, as one undo step.
    void configureTextAttachment(int position, int64_t referenceIndex, int32_t type);
    void changeTokenType(int position, int32_t type);
    // The token replaced by its answer text.
    void untokenize(int position);
    void showEditorForTextAttachment(int position);
    // Edit..., Reference by Offset/Line, Untokenize; each acting on the token at the position.
    QList<QAction*> contextualMenuItemsForTextAttachment(int position, QObject* parent);
    // Every token measured and drawn again, in one relayout of the text. While the document is
    // mid-edit (its change being reported) or laying tokens out, the pass follows the edit.
    void redrawAllTokens();
    // Lines came or went at the line: the tokens from there on that show no answer (the line
    // they name, "⚠" or "∞") follow their place and are measured and drawn again, as is done
    // for all of them after the edit. A token showing an answer shows another only when that
    // line is answered anew, which formats its readers.
    void redrawTokensFollowingTheirPlace(uint64_t fromLine);
    void highlightLineAtIndex(uint64_t index, const QColor& color);
    void removeHighlighting();
    // Where the mouse rests: its token shows its description and its line is highlighted.
    void setHoveredCharacter(int position);
    int hoveredTokenPosition() const { return m_hoveredToken; }

    // Syntax colouring
    void formatLines(const NSIndexSet& lines);
    NBSyntaxHighlighter* syntaxHighlighter() const { return m_highlighter; }

    // Typing aids
    // The clock that post-macro actions expire on; the main queue's by default.
    void setClock(std::shared_ptr<const Clock> clock) { m_clock = std::move(clock); }
    // The typed text's replacement put in, true; false leaves the typing to the view.
    bool insertTypedString(const std::u16string& typed);
    // A typed closing character that the aids inserted right after the caret moves the caret
    // past it instead (true).
    bool stepOverInsertedClosingCharacter(const std::u16string& typed);
    // Before a line break at the caret: the caret moves past the closing characters the aids
    // put right after it, so that the pair ends on the line the break ends.
    void stepOverInsertedClosersBeforeLineBreak();
    // Digits and signs made superscript characters; false when there was none.
    static bool raiseTypedText(std::u16string& typed);
    std::optional<NBMacro> macroForString(const std::u16string& typed);
    bool smartDelete();
    // Backspace at a line's start or Delete at its end: the two lines joined as a step to undo
    // of its own. False when the key joins no lines.
    bool joinLines(bool backward);
    bool insertDefaultOperator();
    // The operator that goes before a reference put at the caret where it would otherwise be
    // read as a product with what stands before it (after a number, a reference or a
    // variable); empty where none goes, or over a selection.
    std::u16string defaultOperatorAtSelection() const;
    void insertSubTotalLineForLines(const NSIndexSet& lines);
    // The range of the bracket matching a ")" the caret just passed; none without one.
    std::optional<NSRange> rangeForMatchingBraceForOldSelectionPoint(NSRange oldSelection);
    void setupMacros();
    const std::vector<NBPostMacroAction>& postMacroActions() const { return m_postMacroActions; }
    // The replacement of a key combination, while "NBMathKeyEnabled" is on.
    std::optional<std::u16string> stringForEvent(const QKeyEvent& event) const;

    // NBTextViewDelegate: keys, mouse and menu
    bool textViewKeyPress(QKeyEvent& event) override;
    bool textViewClaimsShortcut(const QKeyEvent& event) override;
    // After typed text went in: an operator turns the line's typed line numbers into tokens.
    void insertTextFinished(const std::u16string& typed) override;
    void textViewMouseMoved(int position) override;
    bool textViewMousePress(int position, int clicks) override;
    // The text's own menu: Undo and Redo, the clicked token's items, then the text's and the
    // speech's items under their headings.
    void textViewContextMenu(QMenu& menu, int position) override;
    void textViewMoveBegins(int from, int to) override;
    void textViewMovedTextLanded(int position) override;
    void textViewDropEnded() override;
    void textViewEditContinues() override;
    void textViewKeyTaken() override;
    void textViewNeedsWholeText() override { finishLoadingText(); }
    // Refuses an edit that would give the document more lines than it may hold.
    bool textViewMayReplace(int from, int to, std::u16string_view text) override;
    QString textViewTokenTitle(int position) const override;
    // Word completion: the names of the document's variables, then the global ones, that
    // begin with the partial word; Ctrl+Space (or Escape, where free) lists them.
    std::vector<std::u16string> completionsForPartialWord(const std::u16string& partialWord) const;
    void complete();
    bool textViewLeavesKeyToCompletion(const QKeyEvent& event) const override;
    // While on, typed digits and signs go in as their superscript characters, which read as
    // an exponent ("3" then "2" raised is 3²).
    void toggleSuperScriptMode() { m_superscriptMode = !m_superscriptMode; }
    bool superscriptMode() const { return m_superscriptMode; }
    // "Undo Typing", "Redo Paste", or the plain verb for a step without a name.
    QString undoMenuTitle(bool undo) const;

    // NBTokenEditorControllerDelegate
    void tokenEditorDidModifyType(NBTokenEditorController&, int32_t oldType,
                                  int32_t newType) override;
    void tokenEditorDidModifyReferenceIndex(NBTokenEditorController&, int64_t oldIndex,
                                            int64_t newIndex) override;
    void tokenEditorDidFinishEditingToken(NBTokenEditorController&) override;

    // Answers written into the text: each line's expression (tokens as the answers they
    // show), " = " and its answer, lines joined by "\n". The styled form colours expressions
    // and answers as the text is coloured and the separator orange; the HTML is that form, and
    // is made only when asked for.
    // The part of each line the selection touches, tokens as their core text (conversion 0) or
    // their answers (1); an empty last part when the selection ends with a line break.
    std::vector<std::u16string> selectedLinePartsWithTokensInRepType(int conversion) const;
    // The same for the text between the positions.
    std::vector<std::u16string> linePartsWithTokensInRepType(int start, int end,
                                                             int conversion) const;
    // Every type of the clipboard's data for the text between the positions (`ranges` the
    // same in the metrics' terms).
    void writeRangeToPasteboard(QMimeData& data, int start, int end,
                                const std::vector<NSRange>& ranges);
    // The lines joined by line breaks, each coloured as the text colours a line, its words read
    // in the environment's vocabulary.
    static NSAttributedString colouredLines(const std::vector<std::u16string>& lines,
                                            const std::shared_ptr<NCEnvironment>& environment);
    // The lines' texts are read when this is made; their styled forms are made from what was
    // read, when asked for (colouring parses every line again).
    struct AnswersText {
        QString plain;
        std::function<NSAttributedString()> styled = [] { return NSAttributedString(); };
        // Null unless the styled string was asked for.
        std::function<QString()> html;
    };
    AnswersText stringWithAnswersOnLinesWithIndexes(const NSIndexSet& lines,
                                                    bool includeExpressions,
                                                    bool usesFormattedAnswers, bool styleString);
    // Swaps the editor's document for a read-only one showing every line with its answer, and
    // back: the document typed into is never changed, so its text, undo stack and modified
    // state come back exactly.
    void jumpAnswers();
    // The line's text without its end, each token as the answer it shows (none for a token
    // without one).
    std::u16string detokenizedTextOfLine(uint64_t index);
    bool answersAreJumped() const { return m_answersAreJumped; }

  private:
    void contentsChange(int position, int removed, int added);
    // A change made within replaceRanges that keeps its lines: taken into the copy of the text,
    // its lines gathered; false for one that makes or joins lines, which is taken on its own.
    bool gatherChange(NSRange range, const std::u16string& replacement, uint64_t firstLine);
    // The gathered changes made in the copy of the text, and the records of their lines reset
    // as one reset per change.
    void applyGatheredChanges();
    // The lines the changes of replaceRanges changed, read again in one pass.
    void readGatheredLines();
    void textDidChange(const NKEditChanges& changes);
    void finishUndo();
    bool isCompletionKey(const QKeyEvent& event) const;
    NSRange partialWordRangeAtCaret() const;
    void insertCompletion(const QString& name);
    void undoCommandAdded();
    // Follows the caret: the one an edit starts from, and the one it leaves while it goes on.
    void noteCaret();
    // Puts back the user's caret of the step an undo (its caret before) or a redo (after) went
    // over, else the caret at the step's last change. The text takes the step with a cursor of
    // its own: the view's caret would go to the last change first, and bring it into view.
    void putCaretBack(std::optional<int> caret, QTextCursor changed);
    void selectionDidChange();
    void setCurrentLineNumber(int64_t line);
    void setSelectedLineNumbers(const NSIndexSet& lines);
    // Line separators and thin spaces that came in by a path that did not normalise them.
    void normalizeTextAround(int position, int length);
    bool readLines(const QByteArray& bytes);
    bool readTextAttachment(const QByteArray& bytes);
    // A pasted or dropped stored text that is one reference alone gets the default operator in
    // front of it, as part of the same insertion.
    std::u16string withDefaultOperatorBeforeLoneReference(const std::u16string& stored) const;
    // Of the lines from `from` to `to` (their blocks in the text).
    void applyAlignmentOfLinesToBlocks(uint64_t from, uint64_t to);
    void keepLayoutsOfOverlongLines(int fromBlock);
    // The next lines of the text still loading put in, at its end: answers whether any remain.
    bool putInMoreLines(uint64_t count);
    // The text is whole: the undo steps and the edits from now on are the user's.
    void endLoadingText();
    // The rest no longer put in, the input no longer watched.
    void stopLoadingText();
    // Lines wrap anywhere while the text holds a line too long to evaluate, at their word
    // boundaries otherwise; after an edit the text is looked at again where it may have changed.
    void wrapLinesAnywhere(bool anywhere);
    void followOverlongLines(int position, int added, bool removed);
    // The whole text looked at once Qt has laid the edit out.
    void queueWrapCheck();
    // Before the text between the positions is replaced: the wrapping the lines will need.
    void wrapForReplacement(int from, int to, std::u16string_view text);
    // Before an undo or a redo, which may bring back a line too long to evaluate.
    void wrapForUndo();
    bool m_wrapCheckQueued = false;
    // The text has held such a line since it was loaded: an undo may bring it back.
    bool m_heldOverlongLines = false;
    // The text as the document holds it, with block breaks as "\n".
    std::u16string documentText(int from, int to) const;
    void setupTextAttachmentSupport();
    // The block's text with its references as tokens; none when that is how it stands.
    std::optional<NBTokenizedString> tokenizedLineWithTextualLineReferences(
        const QTextBlock& block) const;
    void configureTokenCell(NBTokenCell& cell, int position, bool forDrawing);
    // Replaces a range of the text with tokenized text as one edit; the caret goes after it
    // unless told otherwise. False, with nothing changed, for an edit that would pass the most
    // lines a document holds.
    bool replaceRangeWithTokenizedString(int from, int to, const NBTokenizedString& text,
                                         bool joinPreviousEdit = false);
    // Tells the document that a token changed in place: it reads the line again.
    void tokenWasAltered(int position);
    void applyMacro(const NBMacro& macro);
    NSRange selectionLocalToCurrentLine() const;
    std::shared_ptr<NCExpression> currentLineExpression() const;
    void flashMatchingBrace(NSRange oldSelection);
    void updateExtraSelections();
    // A token selected alone draws its own selected capsule, without the view's highlight.
    void updateTokenSelectionLook();
    // Whether the document's layout may be touched now: not while Qt reports an edit it has not
    // laid out yet, nor while a token is being measured or drawn.
    bool layoutIsSettled() const {
        return !m_inContentsChange && m_tokenLayoutDepth == 0 && !dropIsBeingPutIn();
    }
    // Qt holds a drop's edit unreported until the drop ends: marking any of the text for layout
    // meanwhile would lose the report, and the lines do not hold the drop yet.
    bool dropIsBeingPutIn() const { return m_textView && m_textView->isDropping(); }
    // The redrawing and formatting asked for while the layout was not settled, once it is.
    void scheduleDeferredRedraw();
    void performDeferredRedraw();
    // The lines left to redrawReevaluatedLines that are in view now, in one relayout.
    // Answers whether the lines wait for the layout to settle, to be tried again.
    bool formatReevaluatedLinesInView();
    // The block numbers of the first and last lines in view.
    std::pair<uint64_t, uint64_t> linesInView();

    NBTextView* m_textView = nullptr;
    std::shared_ptr<NCLineCollection> m_lineCollection;
    NBTextViewControllerDelegate* m_delegate = nullptr;
    NKEditingSession m_editingSession;
    NKPasteboardHelper m_pasteboardHelper;
    int64_t m_currentLineNumber = -1;
    NSIndexSet m_selectedLineNumbers;
    bool m_loading = false;
    // The text's revision when it was last loaded, -1 once taken; and the lines it put in
    // otherwise than as stored.
    int m_loadedRevision = -1;
    NSIndexSet m_linesLoadedOtherwise;
    // The rest of a long document's text, put in after its first screens.
    struct TextStillLoading {
        NBDisplayedText displayed;       // the whole text
        std::vector<size_t> lineStarts;  // where each line starts in it
        uint64_t nextLine = 0;           // the first line not in yet
        bool layoutsToKeep = false;
        std::shared_ptr<MainQueue> queue;
        SliceScheduler::JobId job = SliceScheduler::kNoJob;
        QObject* inputWatch = nullptr;  // the application's filter, until the text is whole
    };
    std::unique_ptr<TextStillLoading> m_textStillLoading;
    bool m_loadsTextByParts = true;
    bool m_inContentsChange = false;
    int m_tokenLayoutDepth = 0;
    bool m_deferredRedrawQueued = false;
    bool m_deferredTokenRedraw = false;
    NSIndexSet m_deferredFormatting;
    // The lines whose tokens, when last measured, showed no answer (a superset: a line leaves
    // only when it is measured again); they follow the text's edits. And the first line from
    // which those are still to be measured again, NSNotFound when none is.
    NSIndexSet m_linesOfTokensFollowingTheirPlace;
    uint64_t m_tokensToFollowFrom = NSNotFound;
    // Lines came or went through the edit of the text at the line.
    void followLinesOfTokens(uint64_t line, uint64_t removedBreaks, uint64_t addedBreaks);
    // Lines evaluated again, to be formatted in view, that hold no laid-out lines leave the
    // lines following their place.
    void forgetPlacesOfLinesToFormat(const NSIndexSet& lines);
    // Lines evaluated again that are formatted once they are in view (by identity: lines come
    // and go meanwhile). A line formatted by other means leaves it; one removed from the
    // document is dropped once nothing in view is left to format.
    std::unordered_map<const NCLine*, std::weak_ptr<NCLine>> m_linesToFormatInView;
    ScheduledSlices m_formatInView{
        SliceKind::View, [this](const SliceDeadline&) { return formatReevaluatedLinesInView(); }};
    bool m_watchingViewport = false;
    // The lines in view last brought forward in the pending evaluation, and the slice that asks
    // again, in the next turn of the event loop, when the view moved.
    std::pair<uint64_t, uint64_t> m_linesInViewEvaluatedFirst{1, 0};
    ScheduledSlices m_evaluateInView{SliceKind::View, [this](const SliceDeadline&) {
                                         evaluateLinesInViewFirst();
                                         return false;
                                     }};
    int m_firstLineInViewHint = 0;
    bool m_undoing = false;
    // While replaceRanges makes its changes: the lines they changed so far.
    std::optional<NSIndexSet> m_gatheredLines;
    // The gathered changes not yet made in the copy of the text, from the last to the first,
    // and what they add to its length.
    struct GatheredEdit {
        NSRange range;
        std::u16string replacement;
    };
    std::vector<GatheredEdit> m_gatheredEdits;
    int64_t m_gatheredEditsDelta = 0;
    // The line of each gathered change whose records are still to be reset, in turn.
    std::vector<uint64_t> m_gatheredResets;
    // The caret moved with the gathered changes: followed once they are all in.
    bool m_selectionMovedWhileGathering = false;
    // Each step of the text's undo stack by the stack's count of steps where it ends: undo
    // and redo move between these ends, and a new step drops those past it.
    std::map<int, QString> m_undoActionNames;
    QString m_pendingUndoActionName;
    // Where the step being joined ended: it keeps its name as it grows.
    std::optional<int> m_joinedStepEnd;
    // The user's caret before and after each step, kept by the step's end as its name is. Qt
    // would put the caret at the last change a redo makes, which may be a line whose references
    // the edit rewrote; the caret is the user's edit's own. It is kept, and put back, as a caret
    // where the user's selection ended: a selection put back (a token selected for its editor,
    // text typed over) would be replaced by the next key.
    struct StepCarets {
        int before = 0, after = 0;
    };
    std::map<int, StepCarets> m_stepCarets;
    // The caret as last seen, and whether the edit of this turn of the event
    // loop (the user's edit and what it rewrote) is still moving it.
    int m_caret = 0;
    bool m_editMovesCaret = false;
    // The stack's count of steps as the last step, undo or redo left it (typing merged into a
    // step leaves it as it was).
    int m_knownStepEnd = 0;
    QCompleter* m_completer = nullptr;
    bool m_superscriptMode = false;
    bool m_undoChangedText = false;
    bool m_undoNeedsSynchronizing = false;

    std::unique_ptr<NBTextAttachmentController> m_attachmentController;
    std::unique_ptr<NBTokenEditorController> m_tokenEditorController;
    NBTokenObjectHandler* m_tokenHandler = nullptr;
    // Owned by the view's document, which may go first.
    QPointer<NBSyntaxHighlighter> m_highlighter;
    int m_hoveredToken = -1;
    std::optional<QPalette> m_paletteBeforeTokenSelection;
    std::optional<std::pair<uint64_t, QColor>> m_highlightedLine;
    std::optional<NSRange> m_flashedBrace;
    QTimer* m_flashTimer = nullptr;
    // What a drop leaves to do once the lines hold it.
    std::vector<std::function<void()>> m_afterDrop;
    // Text dragged inside the view: the references other lines hold to the lines it takes
    // away, and those lines, to follow it where it lands.
    std::vector<NKLineCollectionController::HeldReference> m_movedReferences;
    NSRange m_movedLines{0, 0};
    int m_editedTokenPosition = -1;
    bool m_tokenEditJoinsPrevious = false;
    NSRange m_lastSelection{0, 0};
    // Closing characters the aids put after the caret, each followed as the text changes.
    struct InsertedCloser {
        QTextCursor cursor;
        QChar character;
    };
    std::vector<InsertedCloser> m_insertedClosers;
    void forgetStaleInsertedClosers();
    // Moves the caret past the closer the aids put right after it (when given, only one that
    // is that character); false when there is none.
    bool stepOverInsertedCloserAtCaret(std::optional<QChar> typed);
    bool m_lastKeyWasNewline = false;
    bool m_lastKeyWasMoveRight = false;
    std::vector<NBPostMacroAction> m_postMacroActions;
    std::shared_ptr<const Clock> m_clock;
    NotificationObserver m_colorObserver;

    bool m_answersAreJumped = false;
    QTextDocument* m_unjumpedDocument = nullptr;
};

#endif
