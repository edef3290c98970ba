// The ordered lines of one document; a line's index always equals its position.
#ifndef NUMBERA_CORE_NC_LINE_COLLECTION_H
#define NUMBERA_CORE_NC_LINE_COLLECTION_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MainQueue.h"
#include "NCDependencyGraph.h"
#include "NCEnvironment.h"
#include "NCIndexShiftLog.h"
#include "NCLine.h"
#include "NCLineCollectionChange.h"
#include "NCLineTextLengths.h"
#include "NCTrigonometryMode.h"
#include "NCWrittenLineReferences.h"
#include "NSIndexSet.h"
#include "NSKeyedArchive.h"

class NCAnswerSumsTracker;
class NCFileLineRecords;
class NCLineCollectionVariable;
class NCFileSnapshot;

// Hears what a change pass did. Every message is optional.
struct NCLineCollectionDelegate {
    virtual ~NCLineCollectionDelegate() = default;
    // The lines evaluated in the pass; never empty.
    virtual void didUpdateLinesAtIndexes(NCLineCollection*, const NSIndexSet&) {}
    // Those of them evaluated without having changed themselves; never empty.
    virtual void didAutomaticallyUpdateLinesAtIndexes(NCLineCollection*, const NSIndexSet&) {}
    // The delegate rewrites the references in the lines' text; shifts are by reference key.
    virtual bool respondsToLineReferenceShift() const { return false; }
    virtual void didNoticeThatLineReferenceOnLines(
        NCLineCollection*, const std::vector<std::shared_ptr<NCLine>>&,
        const std::vector<std::map<std::u16string, int64_t>>&) {}
    // The last pending line of an evaluation in slices was evaluated: every answer is current.
    virtual void didFinishPendingEvaluation(NCLineCollection*) {}
};

// Evaluation in slices, for a caller that must not wait for a long chain of dependents (the
// application's typing): a pass evaluates until its time is spent, and the lines still due wait,
// in dependency order and showing their last answers, for the queue's slices (SliceScheduler.h)
// that go on with them within the budget of each turn. Times are in seconds on the queue's
// clock.
struct NCEvaluationBudget {
    std::shared_ptr<MainQueue> queue;
    NSTimeInterval passSeconds = 0.004;   // the pass an edit runs
    NSTimeInterval sliceSeconds = 0.008;  // each later slice at most, within its turn's budget
};

// Whether a file written of a document whose answers are still being worked out (a long
// document just opened, a long chain after an edit) waits for them, evaluating them at once, or
// leaves them out for a later write (the answers a file keeps are never read back as answers).
enum class NCPendingAnswers { Awaited, LeftOut };

class NCLineCollection {
  public:
    // Over the current environment as it is now; over none when none is set.
    NCLineCollection();
    // Its own variable list over the parent's, with the parent's units, words and functions
    // (none of them for a null parent: the list holds the document's line variables alone).
    explicit NCLineCollection(const std::shared_ptr<NCEnvironment>& parentEnvironment);
    ~NCLineCollection();
    NCLineCollection(const NCLineCollection&) = delete;
    NCLineCollection& operator=(const NCLineCollection&) = delete;

    // The environment its lines are evaluated in; none means the current one.
    std::shared_ptr<NCEnvironment> environment() const;
    void setEnvironment(std::shared_ptr<NCEnvironment> environment);
    std::shared_ptr<NCVariableList> variables() const;
    NCLineCollectionDelegate* delegate() const { return m_delegate; }
    void setDelegate(NCLineCollectionDelegate* delegate) { m_delegate = delegate; }
    NCTrigonometryMode trigonometryMode() const { return m_trigonometryMode; }
    // Lines without a mode of their own follow the collection; every answer is dropped.
    void setTrigonometryMode(NCTrigonometryMode mode);
    const std::shared_ptr<NCResultFormattingOptions>& defaultResultFormattingOptions() const {
        return m_defaultFormattingOptions;
    }
    // Lines added later share this object.
    void setDefaultResultFormattingOptions(std::shared_ptr<NCResultFormattingOptions> options) {
        m_defaultFormattingOptions = std::move(options);
    }
    // Called with each line about to be evaluated, on every collection of the process.
    static void setPreEvaluationBlock(std::function<void(NCLine&)> block);
    // Whether the text may name one of the lower-cased ASCII names, matched without letter case
    // (any text past ASCII may); the test mayUseAnyOf makes of a line's evaluated text.
    static bool textMayNameAnyOf(std::u16string_view text,
                                 const std::vector<std::u16string>& names);
    char16_t decimalPlaceCharacter() const;
    char16_t thousandsSeparatorCharacter() const;

    // Reading.
    uint64_t countOfLines() const;
    // Null outside the collection.
    std::shared_ptr<NCLine> lineAtIndex(uint64_t index) const;
    // The largest unsigned value for no line, or a line not (or no longer) in the collection.
    uint64_t indexOfLine(const NCLine* line) const;
    bool hasLineAtIndex(uint64_t index) const { return index < countOfLines(); }
    bool containsLine(NCLine& line) const;
    std::shared_ptr<NCLine> lineWithIdentifier(const std::u16string& identifier) const;
    std::vector<std::shared_ptr<NCLine>> lines() const;
    // The lines, not retained: for a pass over every line that adds and removes none while it
    // runs. Over a long document, retaining each line (a count changed atomically in memory
    // long out of the cache, one line after the other) costs more than such a pass's own work.
    std::vector<NCLine*> unretainedLines() const;

    // Editing; each edit is processed at once unless a batch is open.
    void addLine(std::shared_ptr<NCLine> line);
    void insertLine(std::shared_ptr<NCLine> line, uint64_t index);
    // The line leaves with its link to the collection cleared, so a copy held elsewhere never
    // reports changes here.
    void removeLineAtIndex(uint64_t index);
    void removeLine(const NCLine* line);
    void removeAllLines();
    void moveLineAtIndex(uint64_t from, uint64_t to);
    void resetLineIndexesStartingAt(uint64_t start);

    // Lines inserted, removed or moved: the lines after them take their new indexes when asked
    // (NCLine::index), not one by one at each edit.
    const NCIndexShiftLog& indexShiftLog() const { return m_indexShiftLog; }
    // Whether this very line stands at the index.
    bool holdsLineAtIndex(const NCLine& line, uint64_t index) const;
    // From a line of the collection: its stored text changed, anew or in place.
    void lineTextDidChange(NCLine& line);

    // What the stored texts show of their line references (NCWrittenLineReferences), kept up
    // to date as texts change, so that an edit visits only the lines it may concern.
    // The farthest any readable written relative offset reaches, in lines.
    uint64_t writtenRelativeReferenceReach() const;
    // Lines with a written relative offset that could not be read, ascending.
    std::vector<std::shared_ptr<NCLine>> linesWithUnreadableRelativeReferences() const;
    // Lines that may hold an absolute reference or one by line number naming a line at or
    // after `naming`, ascending.
    std::vector<std::shared_ptr<NCLine>> linesThatMayHoldPlacedReferences(
        uint64_t naming = 0) const;
    // Where the line starts in the text of every line joined by line breaks; found without
    // adding up every line before it (NCLineTextLengths).
    uint64_t textLocationOfLineAtIndex(uint64_t index) const;
    // The line holding the location of that text (the last line for a location past the end,
    // 0 without lines).
    uint64_t lineIndexAtTextLocation(uint64_t location) const;
    // Where every line starts, in order: a walk over every line.
    std::vector<uint64_t> textLocationsOfLines() const;
    // The length of the lines from `from` up to `to` (excluded), each with its line break.
    uint64_t textLengthOfLines(uint64_t from, uint64_t to) const;

    // The sums of the answers the statistics are made of, kept from the first time they are
    // asked for on (NCAnswerSums.h).
    NCAnswerSumsTracker& answerSums();
    bool keepsAnswerSums() const { return m_answerSums != nullptr; }
    // From a line of the collection: its answer was set, dropped, or left pending.
    void lineAnswerDidChange(const NCLine& line);
    // The lines as the document file holds them, kept from the first write on
    // (NCFileLineRecords.h): each write lays out only the lines changed since the last.
    NCFileLineRecords& fileRecords();
    // Lays out the lines changed since the last write until the clock passes the deadline (a
    // run of lines at least); answers whether every line is laid out, so that the next
    // archiveSnapshot lays out none.
    bool layOutFileRecords(const Clock& clock, NSTimeInterval deadline);
    // From a line of the collection: its formatting or mode changed.
    void lineFormattingDidChange(const NCLine& line);
    // Whether lines tell of their answers and formatting changing (someone keeps sums of the
    // answers, or file records).
    bool tracksLineChanges() const { return m_answerSums || m_fileRecords; }

    // Registration.
    void registerPreChange(NCLineCollectionChangeType type, int64_t index);
    void registerChange(const NCLineCollectionChange& change);
    void registerChange(NCLineCollectionChangeType type, int64_t index);
    void registerExpressionChangeForLineAtIndex(uint64_t index);
    void enqueEvaluationOfLine(NCLine& line);
    bool enableChangeProcessing() const { return m_enableChangeProcessing; }
    void setEnableChangeProcessing(bool on) { m_enableChangeProcessing = on; }
    bool isBatchUpdating() const { return m_batchUpdating; }
    void beginBatchUpdate();
    void endBatchUpdate();
    void processChanges();

    // Evaluation.
    void parseAllLines();
    void unparseAllLines();
    // The given lines and their dependents, in dependency order; answers those evaluated.
    NSIndexSet evaluateLinesAtIndexes(const NSIndexSet& indexes);
    // The same as a pass of its own: under a budget, the lines its time does not reach wait,
    // showing their last answers, for the budget's queue; without one, all of them now.
    NSIndexSet evaluateLinesAtIndexesInPass(const NSIndexSet& indexes);
    // The variable a declaring line declares; none for any other line.
    std::shared_ptr<NCLineCollectionVariable> declaredVariableOf(const NCLine& line) const;
    void evaluateLine(const std::shared_ptr<NCLine>& line);
    void evaluateLines();
    // Mode 1 reports every line as automatically updated too.
    void evaluateAllLinesWithReportingMode(int32_t mode);
    // After variables outside the document changed (a value, a name, enabled or not): every
    // line is read anew and evaluated, reported as updated by itself. A document is cheap to
    // evaluate whole, and reading every line anew cannot miss one whose words changed meaning.
    void reevaluateLinesDependingOnVariables() { evaluateAllLinesWithReportingMode(1); }
    void reevaluateLinesDependingOnVariables(const std::vector<std::shared_ptr<NCVariable>>&) {
        evaluateAllLinesWithReportingMode(1);
    }
    void reevaluateLinesDependingOnVariable(const std::shared_ptr<NCVariable>& variable) {
        reevaluateLinesDependingOnVariables({variable});
    }
    void reevaluateLinesDependingOnUnit() { evaluateAllLinesWithReportingMode(1); }
    void notifyDelegateOfEvaluationOfLines(const NSIndexSet& lines, const NSIndexSet& implicit);
    void notifyDelegateOfAutomaticEvaluationOfLinesAtIndexes(const NSIndexSet& indexes);

    // Evaluation in slices (NCLineCollection+PendingEvaluation.cpp). Without a budget, the
    // default, every pass and every evaluation evaluates all its lines before it returns, the
    // pending ones included. With one, the passes of edits leave what their time did not reach
    // pending; an edit meanwhile joins its lines to the pending ones in one dependency order.
    void setEvaluationBudget(std::optional<NCEvaluationBudget> budget) {
        m_evaluationBudget = std::move(budget);
    }
    bool hasPendingEvaluation() const;
    // The lines still due, ascending.
    NSIndexSet indexesOfPendingLines() const;
    // Evaluates every pending line now and reports them as a slice does: for answers that
    // must be exact (a file, an export, a total). Reading a pending line's result() does so too.
    void finishPendingEvaluation();
    // One slice: pending lines in order until the time is spent (at least one line), reported
    // to the delegate as lines updated by themselves. Answers whether any are left.
    bool continuePendingEvaluation(NSTimeInterval seconds);
    // The pending lines at the indexes, with every pending line they read (directly or through
    // others), come first in the pending order, each group in the order it had: the lines in
    // view get their answers before the rest of a long document. The order stays one in which
    // no line is evaluated before a line it reads. Answers how many lines came forward.
    size_t bringPendingLinesForward(const NSIndexSet& indexes);
    // The pending lines at the indexes that have no answer to show (lines an edit brought in,
    // which never had one) evaluated now, with the pending lines they read, at most `limit` of
    // them: they show their answers with the edit instead of blanks until their slice. Answers
    // the lines evaluated; none while loading. Reported, they are told to the delegate as a
    // slice's lines are (lines a view scrolled to after the edit that brought them, whose
    // edit has been told already).
    NSIndexSet answerPendingLinesWithoutAnswers(const NSIndexSet& indexes, size_t limit,
                                                bool reported = false);

    // Loading in stages (NCLineCollection+Loading.cpp), for a document just read whose window
    // shows before its lines are linked: ends the batch that added every line of a new
    // collection as endBatchUpdate would, with the variables read at once and the rest of the
    // pass (parsing, the dependency graph, the plan of the evaluation) left to tasks on the
    // budget's queue, a slice at a time; the evaluation then goes on in slices, the lines asked
    // for (bringPendingLinesForward) first. Meanwhile every line shows as pending; an edit of
    // the lines joins the loading (its lines are read in, the stages go back where they must)
    // and the loading goes on in slices, while an answer asked for first finishes it. A batch
    // of any other kind, or without a queue, is ended by endBatchUpdate. `linesPerSlice` (0: no
    // such bound) caps a slice besides its time.
    void endBatchUpdateInStages(const NCEvaluationBudget& budget, size_t linesPerSlice = 0);
    bool isLoading() const { return m_loading.active; }
    // The lines the loading has linked so far (its first stage links none); 0 once loaded.
    uint64_t linesLinkedWhileLoading() const;
    // One slice of the loading; answers whether any of it is left.
    bool continueLoading(NSTimeInterval seconds);
    // The rest of the loading now; the evaluation it plans stays pending.
    void finishLoading();

    // Locale: the text is read anew in the new characters, or rewritten into them.
    void setLocaleWithDecimalPoint(char16_t decimalPoint, char16_t thousandsSeparator);
    void convertToLocaleWithDecimalPoint(char16_t decimalPoint, char16_t thousandsSeparator);

    // Line references: where each pointed before an edit, and the shifts the edit asks for.
    void takeLineReferenceSnapshot();
    void clearLineReferenceSnapshot() { m_lineReferencesSnapshot.clear(); }
    void notifyAboutLineReferenceChanges();

    // Line variables (NCLineCollection+Variables.cpp) and the dependency graph
    // (NCDependencyGraph+LineCollection.cpp). The variables are the environment's own list.
    bool updateInternalVariableListWithChangesAtLineIndexes(const NSIndexSet& indexes);
    void updateLineCollectionVariableOwnership(NCLineCollectionVariable& variable);
    void removeVariableIfNeeded(const std::shared_ptr<NCLineCollectionVariable>& variable);
    std::shared_ptr<NCLineCollectionVariable> lineCollectionVariableWithName(
        const std::u16string& name, bool exactCase) const;
    std::vector<std::shared_ptr<NCLine>> linesDeclaringVariableWithName(
        const std::u16string& name) const;
    void rebuildDependencyGraphForLinesAtIndexes(const NSIndexSet& indexes);
    // The same for the lines of `starting`, a line of `rebuilt` being built on its own turn
    // (or having been) rather than when a line reaches it: a rebuild in parts.
    // The lines' owners of each variable, in order, as a rebuild looks them up: kept from one
    // rebuild to the next while no line is added, removed or declares anew.
    using VariableOwnerIndexes =
        std::unordered_map<const NCLineCollectionVariable*, std::vector<uint64_t>>;
    void rebuildDependencyGraphForLinesAtIndexes(const NSIndexSet& starting,
                                                 const NSIndexSet& rebuilt,
                                                 VariableOwnerIndexes* keptOwners = nullptr);
    void rebuildDependencyGraphForLinesOnAndAfterIndex(uint64_t start);
    // Whether a pass that reads every line of the document into the graph (a document read
    // or replaced whole, without a budget) answers each line as soon as it is read, when every
    // line it reads was answered so in the pass: its analysis then serves the graph and the
    // evaluation at once, and the answers are those of evaluating after the whole graph. On
    // unless turned off.
    void setEvaluatesLinesAsRead(bool on) { m_evaluatesLinesAsRead = on; }
    bool evaluatesLinesAsRead() const { return m_evaluatesLinesAsRead; }
    // Whether lines read into the graph now may be answered right after: they keep the tokens
    // they were read from until then.
    bool isAnsweringLinesAsRead() const { return m_answeringAsRead; }
    // Whether each line keeps a compact record of its tokens when it lets them go after its
    // pass (NCLine::forEachParsedToken), for a reader that walks every line's tokens once after
    // the pass: an exported page's colours. Off unless asked for.
    void setKeepsShownTokens(bool on) { m_keepsShownTokens = on; }
    bool keepsShownTokens() const { return m_keepsShownTokens; }
    NSIndexSet indexesOfLinesDependingOnLinesAtIndexes(const NSIndexSet& indexes);
    NSIndexSet indexesOfLinesDependingOnLineAtIndex(uint64_t index);
    // The whole evaluation order of the lines and their dependents; `loopMembers`, when given,
    // receives those of them that lie on a loop of lines reading each other.
    std::vector<uint32_t> dependentEvaluationOrderForLinesAtIndexes(
        const NSIndexSet& indexes, std::vector<uint32_t>* loopMembers = nullptr);
    NSIndexSet lineIndexesDirectlyDependingOnIndexesInRange(NSRange range, uint32_t mask) const;
    NSIndexSet lineIndexesWithDependenciesMatchingTypeMask(uint32_t mask, uint64_t index) const;
    NSIndexSet lineIndexesWithDependenciesMatchingTypeMask(uint32_t mask,
                                                           const NSIndexSet& indexes) const;
    std::vector<std::shared_ptr<NCLine>> linesWithDependenciesMatchingTypeMask(
        uint32_t mask, uint64_t index) const;
    std::vector<std::shared_ptr<NCLine>> linesWithDependenciesCrossingLineIndex(
        uint64_t index) const;
    std::vector<std::shared_ptr<NCLineCollectionVariable>>
    directLineCollectionVariableReferencesForLine(NCLine& line) const;
    void registerVariable(const std::shared_ptr<NCLineCollectionVariable>& variable,
                          uint64_t undeclarationForLineAtIndex);
    NBFDependencyGraphRef dependencyGraph() const { return m_dependencyGraph.get(); }

    // Whole documents: the file, change detection, previews and the sample document.
    // None when the file is missing or unreadable.
    static std::shared_ptr<NCLineCollection> lineCollectionFromPath(const std::string& path);
    // Info values land in the file's misc settings. Atomic; false with the reason on failure.
    // `leftOutAnswers` (may be null) tells whether answers still pending were left out.
    bool archiveToPath(const std::string& path, const std::map<std::string, NSArchiveValue>& info,
                       std::string* errorMessage = nullptr,
                       NCPendingAnswers pending = NCPendingAnswers::Awaited,
                       bool* leftOutAnswers = nullptr);
    // The file as archiveToPath would write it, taken now, to be written later on any thread.
    std::shared_ptr<NCFileSnapshot> archiveSnapshot(
        const std::map<std::string, NSArchiveValue>& info,
        NCPendingAnswers pending = NCPendingAnswers::Awaited);
    bool isEmpty() const;
    // Of the texts and answers, in order: moving a line or repeating one changes it.
    size_t hash() const;
    std::vector<std::shared_ptr<NCResult>> results() const;
    bool resultsDifferFromResults(const std::vector<std::shared_ptr<NCResult>>& other) const;
    std::vector<std::shared_ptr<NCLine>> linesWithIndexes(const NSIndexSet& indexes) const;
    std::u16string fullPreview() const;
    std::u16string stringOfAllExpressionsSeperatedByDivider(const std::u16string& divider) const;
    std::u16string jumpedAnswerStyleStringWithDivider(const std::u16string& divider) const;
    std::u16string expressionAndResultOnLineIndex(uint64_t index,
                                                  const std::u16string& divider) const;
    std::vector<std::optional<std::u16string>> arrayOfExpressions() const;
    bool lineIndexIsValid(int64_t index) const;
    // Whether the line at the index declares what it declared when the declarations were last
    // read: nothing then and now, or the same name (its value may be new). While they are not
    // known, only a line that declares nothing now does.
    bool keepsItsDeclaration(uint64_t index) const;
    bool declarationLinesKnown() const { return m_declarationLinesKnown; }
    std::u16string description() const;
    static std::shared_ptr<NCLineCollection> lineCollectionWithDefaultContent();

  private:
    void prepareLine(NCLine& line, uint64_t index);
    void resetLineIndexesLocked(uint64_t start);
    // Now and then every line takes its index at once, so that catching up stays short.
    void settleLineIndexesLocked();
    // The line's written references counted in (it came, or its text changed) or out.
    void noteWrittenReferences(const NCLine& line);
    void forgetWrittenReferences(const NCLine* line);
    // Whether a pass over these changed lines can leave variables and other lines' edges alone:
    // no line came or went, and each changed one declares nothing and did not, or still
    // declares the same name.
    bool changeTouchesNoDeclaration(const NCLineCollectionChangedIndexes& indexes) const;
    // A line appended after every other one that declares a variable other lines already
    // declare: that variable gains the line as its last owner, and every other variable and
    // every other line's scope stay as they were. False, with nothing done, for any other change.
    // The line the change appended as the last line, when that is all it did and the line
    // declares a name (given in `name`) that it did not declare before; none otherwise.
    std::shared_ptr<NCLine> appendedDeclaration(const NCLineCollectionChangedIndexes& indexes,
                                                std::optional<std::u16string>& name);
    bool appendDeclarationOfDeclaredVariable(const NCLineCollectionChangedIndexes& indexes);
    // A line appended after every other that declares a name no line declared: its variable
    // joins the list, and the lines that may read it (the earlier lines whose text names it)
    // are put in readers; every other line's edges stay as they were. False, with nothing
    // done, for any other change.
    bool appendDeclarationOfNewVariable(const NCLineCollectionChangedIndexes& indexes,
                                        NSIndexSet& readers);
    // The same without going over the variable's other owners: false, with nothing done, when
    // the lines remembered as declaring the name may not be its owners, or the variable cannot
    // tell the values its owners leave.
    bool appendOwnerToDeclaredVariable(NCLineCollectionVariable& variable,
                                       const std::shared_ptr<NCLine>& line,
                                       const std::u16string& name);
    bool keepTheirDeclarations(const NSIndexSet& indexes) const;
    // The changes registered since the last pass, taken away (the tracker starts afresh), as
    // the indexes of the lines they concern, every line when an edit changes what its line
    // declares; textChanged gets the lines whose text changed. Read through the public
    // accessors, without the lock.
    NCLineCollectionChangedIndexes takeChangedLineIndexes(NSIndexSet& textChanged);
    void rememberDeclarationLines();
    void parseLinesAtIndexes(const NSIndexSet& indexes);
    // The pass for any other change: variables read anew when a declaration may be involved,
    // and the graph rebuilt from the first line concerned; adds the lines to evaluate.
    // Answers the line just read into the graph when it reads only lines answered so (see
    // setEvaluatesLinesAsRead); lets its tokens go either way.
    void answerAsRead(const std::shared_ptr<NCLine>& line, bool readsOnlyAnswered);
    void processChangesRebuildingFrom(const NCLineCollectionChangedIndexes& indexes,
                                      const NSIndexSet& textChanged, NSIndexSet& toEvaluate);
    // Lines that declare nothing inserted (delta > 0) or removed (delta < 0, the lines from
    // the index on) at the index: the variables' scopes follow the lines after them.
    void shiftLineVariables(uint64_t index, int32_t delta);
    // The same edit in the dependency graph: answers the lines whose edges are to be rebuilt,
    // and evaluated, since their references now point at other lines.
    NSIndexSet shiftDependencyGraph(uint64_t index, int32_t delta);
    // The lines with a reference too far past the last line to have an edge.
    NSIndexSet linesReferringPastTheGraph() const;
    // Whether a line variable is first declared at or after the index.
    bool governsLinesBefore(uint64_t index) const;
    // The lines at the indexes, the pending ones and every line depending on any of them, in
    // dependency order, become the pending lines, each answer kept only as the last one.
    void planEvaluationOfLinesAtIndexes(const NSIndexSet& indexes);
    // The same while lines are pending: the lines at the indexes and their dependents join the
    // pending lines, ordered anew alone, and come first with the pending lines they read.
    void joinPendingLines(const NSIndexSet& indexes);
    // The lines of the order as planned: each answer due dropped, or kept to show while pending,
    // and the values of the variables declared on loops taken away (see the definition).
    std::vector<std::shared_ptr<NCLine>> linesDueInOrder(const std::vector<uint32_t>& order,
                                                         const std::vector<uint32_t>& loopMembers);
    // Evaluates pending lines in order until the clock passes the deadline (none: all of them),
    // this many at most; answers those evaluated.
    NSIndexSet evaluatePendingLines(const Clock* clock, NSTimeInterval deadline,
                                    size_t limit = SIZE_MAX);
    // The pass of an edit under the budget: answers the lines evaluated within its time, and
    // leaves a task on the queue for the rest.
    NSIndexSet evaluateLinesAtIndexesWithinBudget(const NSIndexSet& indexes);
    void schedulePendingEvaluation();
    void schedulePendingEvaluationUnder(const NCEvaluationBudget& budget);
    void reportPendingEvaluation(const NSIndexSet& evaluated);
    // Once no line is pending any more after lines were left pending: the queue's task goes
    // and the delegate hears that every answer is current.
    void settlePendingEvaluation();
    // Loading in stages: whether an edit or a question must first let it finish (it is under
    // way and this is not its own work); one step of its current stage until the deadline.
    bool mustFinishLoading() const { return m_loading.active && !m_loading.working; }
    void scheduleLoading();
    void loadingStep(const Clock* clock, NSTimeInterval deadline);
    // The change pass while loading: the edits registered are read into what the stages have
    // done so far, and the stages go back to the first line they must read again.
    void joinLoading();
    // The graph built so far is dropped: the stages read the lines again from the index.
    void restartLoadingFrom(uint64_t index);
    // Lines that declare nothing came or went while the lines are being linked.
    void shiftPartlyLinkedGraph(const NCLineCollectionChangedIndexes& indexes);
    void planEvaluationAfterLoading();

    // The document list's line variables, read again only when the list changed (its state
    // counter or its size moved): the change pass asks for them on every edit.
    struct LineVariables {
        std::weak_ptr<const NCVariableList> list;
        uint64_t state = 0;
        std::vector<std::shared_ptr<NCLineCollectionVariable>> variables;
        std::unordered_map<std::u16string, NCLineCollectionVariable*> byExactName;
        // Lower-cased, for a quick test of which lines cannot use any; none when a name is not
        // ASCII (its letter case is not ours to fold).
        std::optional<std::vector<std::u16string>> lowerCaseNames;
    };
    const LineVariables& lineVariables() const;
    // Whether the line's evaluated text could name one of the lower-cased names (any when they
    // are not known): a variable is one word of that text, matched without letter case, so a
    // text holding none of the names (ASCII and folded alike) uses none.
    static bool mayUseAnyOf(NCLine& line, const std::optional<std::vector<std::u16string>>& names);
    // The text with A-Z lowered; none when it holds a character past ASCII, whose case folding
    // is not this simple.
    static std::optional<std::u16string> asciiFolded(std::u16string text);

    NBFDependencyGraphOwner m_dependencyGraph;
    std::map<std::shared_ptr<NCLineCollectionVariable>, uint64_t> m_variablesPendingRemoval;

    mutable std::mutex mutex;  // guards the line array, identifier maps and tracker
    std::vector<std::shared_ptr<NCLine>> m_lines;
    NCIndexShiftLog m_indexShiftLog;
    NCLineTextLengths m_textLengths;  // of each line's stored text, in line order
    std::unique_ptr<NCAnswerSumsTracker> m_answerSums;
    std::unique_ptr<NCFileLineRecords> m_fileRecords;
    // The lines whose text shows a line reference, with what it shows; the farthest reaches of
    // their relative offsets counted, and the lines of the two kinds an edit looks for apart.
    mutable std::unordered_map<const NCLine*, NCWrittenLineReferences> m_writtenReferences;
    std::map<uint64_t, uint64_t> m_relativeReaches;  // reach -> lines
    std::unordered_set<const NCLine*> m_linesWithUnreadableOffsets;
    // The lines that may hold placed references, by the farthest line one of them may name
    // (NCWrittenPlacedLineReferenceReach): an edit looks only at those naming lines it moves.
    mutable std::set<std::pair<uint64_t, const NCLine*>> m_placedReaches;
    // The word for "line" the placed references were looked for with; read again for every
    // line when the word changed.
    mutable std::optional<std::u16string> m_lineReferenceWord;
    // The lines by identifier, made on the first request and kept from then on: a long document
    // is read without an identifier made for each of its lines, which few are ever asked for.
    mutable std::unordered_map<std::u16string, std::shared_ptr<NCLine>> m_linesByIdentifier;
    mutable bool m_linesByIdentifierKept = false;
    bool m_batchUpdating = false;
    bool m_enableChangeProcessing = true;
    bool m_processing = false;
    bool m_evaluating = false;  // inside the loop that evaluates the lines due
    NCTrigonometryMode m_trigonometryMode = 0;
    std::shared_ptr<NCResultFormattingOptions> m_defaultFormattingOptions;
    NCLineCollectionDelegate* m_delegate = nullptr;  // not retained
    NCLineCollectionChangeTracker m_changeTracker;
    std::map<std::u16string, NCLineReferencesSnapshot> m_lineReferencesSnapshot;
    // The declaring lines as the last variable update saw them: a text change of any other
    // line cannot change the variables.
    // The declaring lines when last read, with the name each declared.
    std::unordered_map<const NCLine*, std::u16string> m_declarationLines;
    // The same lines by the name they declared, each name's in line order.
    std::unordered_map<std::u16string, std::vector<const NCLine*>> m_declarationLinesByName;
    bool m_declarationLinesKnown = false;
    mutable LineVariables m_lineVariables;
    // Lines with a reference that has no edge (before the first line, far past the last, or
    // to the line itself): moving such a line can change what the reference reaches.
    std::unordered_set<const NCLine*> m_linesWithUngraphedReferences;
    // Those among them with a reference too far past the last line to have an edge: the bound
    // follows the line count, so a line inserted anywhere, before them too, may bring the
    // reference within it.
    std::unordered_set<const NCLine*> m_linesReferringPastTheGraph;
    // Answering lines as they are read into the graph: allowed, under way, and the lines
    // answered so (by index, and as a set for the pass that answers the others).
    bool m_evaluatesLinesAsRead = true;
    bool m_keepsShownTokens = false;
    bool m_answeringAsRead = false;
    std::vector<bool> m_answeredAsRead;
    NSIndexSet m_linesAnsweredAsRead;
    std::shared_ptr<NCEnvironment> m_environment;
    // Evaluation in slices: the budget of the passes of edits, and the lines due, in order,
    // with the queue that goes on with them and its task.
    std::optional<NCEvaluationBudget> m_evaluationBudget;
    struct PendingEvaluation {
        std::vector<std::shared_ptr<NCLine>> lines;
        size_t next = 0;
        std::shared_ptr<MainQueue> queue;
        NSTimeInterval sliceSeconds = 0;
        SliceScheduler::JobId job = SliceScheduler::kNoJob;  // of the queue's scheduler
    } m_pending;
    // Loading in stages: the stage reached and the next line of it, the budget the evaluation
    // goes on under, the queue's job, and the lines asked to come first meanwhile.
    struct Loading {
        enum class Stage { Parse, Graph, Plan };
        bool active = false;
        bool working = false;  // inside a step of its own
        Stage stage = Stage::Parse;
        uint64_t next = 0;
        NCEvaluationBudget budget;
        size_t linesPerSlice = 0;
        SliceScheduler::JobId job = SliceScheduler::kNoJob;  // of the queue's scheduler
        NSIndexSet forward;
        // Looked up once for the graph's slices, not once a slice: a variable declared in
        // every week of a long document has thousands of owners. Forgotten at each edit.
        VariableOwnerIndexes owners;
    } m_loading;
    // The queue's jobs hold this weakly: a collection gone before its task runs is let be.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    NSTimeInterval m_passStart = 0;  // on the budget's clock
};

#endif
