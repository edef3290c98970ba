// What an edit changed, shown in the text and the answers, and the full synchronisation of
// the document with its text.
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <set>
#include <string>
#include <utility>

#include "Diagnostics.h"
#include "MainQueue.h"
#include "NBAnswerPaletteController.h"
#include "NBDocumentController.h"
#include "NBTextView.h"
#include "NBTextViewMetrics.h"
#include "NBViewController.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResult.h"
#include "NKNameFinder.h"

namespace {

// The documents whose rewrite of references waits for the event loop.
std::set<NBDocumentController*>& queuedExpressionRewrites() {
    static std::set<NBDocumentController*> documents;
    return documents;
}

}  // namespace

NCEvaluationBudget NBDocumentController::evaluationBudget(double passSeconds) {
    NCEvaluationBudget budget;
    budget.queue = MainQueue::shared();
    budget.passSeconds = passSeconds;
    budget.sliceSeconds = 0.008;
    return budget;
}

void NBDocumentController::tvcTextDidChange(NBTextViewController* controller,
                                            const NKEditChanges& changes) {
    updateKettraViewFromEdit(changes);
    // A full synchronisation may have moved references of its own.
    const std::optional<NSIndexSet> rewritten =
        changes.needsFullSynchronization
            ? m_lineCollectionController.linesWhoseExpressionsHaveChanged()
            : changes.rewrittenLines;
    if (rewritten && !rewritten->empty() && !m_expressionUpdateQueued) {
        // The text cannot change while Qt reports a change of it: the rewrite follows, as part
        // of the edit's own step to undo unless another edit came between. Undone on its own,
        // the rewrite would leave references to the lines as they stood before the edit.
        m_expressionUpdateQueued = true;
        m_expressionUpdateRevision = m_textView ? m_textView->document()->revision() : -1;
        queuedExpressionRewrites().insert(this);
        QMetaObject::invokeMethod(
            this, [this] { rewriteQueuedExpressions(); }, Qt::QueuedConnection);
    }
    if (controller->currentLineNumber() != m_keyLineNumber)
        setKeyLineNumber(controller->currentLineNumber());
    setKeyLineNumbers(controller->selectedLineNumbers());
    // A visible palette follows the current line through every edit: the line it showed may be
    // gone, or hold other values now.
    if (m_keyLineNumber >= 0 && answerPaletteIsVisible())
        m_answerColumnController->answerPaletteController().showAnswerPaletteOnLineIndex(
            static_cast<uint64_t>(m_keyLineNumber), true);
}

void NBDocumentController::updateKettraViewFromEdit(const NKEditChanges& changes) {
    m_textViewController->printUnitTestOfLastTextAction();
    if (changes.needsFullSynchronization) {
        forceSynchronize();
        m_lineCollectionController.resetLinesToRedrawCache();
        return;
    }
    const bool linesCameOrWent = changes.linesCameOrWent;
    if (linesCameOrWent) {
        // Every row is drawn again once the number of rows changed: the rows queued by earlier
        // edits no longer name the lines they were queued for (and some are gone).
        m_cellsToRedraw = NSIndexSet();
        m_answerColumnController->numberOfCellsHasChanged();
    }
    // The rows' heights come from the text's layout, which takes in an edit only after Qt
    // has reported it: the cells are redrawn once it has.
    m_cellsToRedraw.addIndexes(changes.linesToRedraw);
    m_cellsToRedraw.addIndexes(changes.linesAdded);
    m_cellsToRedraw.addIndexes(changes.linesInserted);
    if (!m_cellRedrawQueued) {
        m_cellRedrawQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_cellRedrawQueued = false;
                const NSIndexSet cells = m_cellsToRedraw;
                m_cellsToRedraw = NSIndexSet();
                m_answerColumnController->redrawCellsAtIndexes(cells);
            },
            Qt::QueuedConnection);
    }
    if (linesCameOrWent) {
        // The lines after those that came or went moved: their tokens naming a line by its
        // place show it anew.
        uint64_t moved =
            std::min(changes.linesInserted.firstIndex(), changes.linesRemoved.firstIndex());
        moved = std::min(moved, changes.linesAdded.firstIndex());
        if (moved != NSNotFound) m_textViewController->redrawTokensFollowingTheirPlace(moved);
    }
    if (const std::optional<NSIndexSet>& lines = changes.reevaluatedLines) {
        if (linesCameOrWent)
            m_textViewController->redrawLinesAtIndexes(*lines, false);
        else
            m_textViewController->redrawReevaluatedLines(*lines);
    }
}

void NBDocumentController::forceSynchronize(bool afterLoading) {
    const std::shared_ptr<NCLineCollection>& collection = lineCollection();
    if (!collection) return;
    // Whether the synchronisation edits the document is not asked after a load: the caller
    // decides. Lines still without an answer get it here, in order, as reading their answers
    // for that question did: far cheaper than reading them again from the text below. Lines
    // whose answers are due from the read's evaluation in slices are left to it: the window
    // shows before they come.
    const size_t hash = afterLoading ? 0 : collection->hash();
    // Neither pass below adds or removes a line: the lines need not be retained one by one.
    if (afterLoading)
        for (NCLine* line : collection->unretainedLines())
            if (line && !line->isEvaluationPending() && !line->hasResult()) line->result();
    const std::optional<NSIndexSet> loaded = m_textViewController->takeLoadedText();
    const bool formattedByLoading = loaded.has_value();
    if (!m_viewIsSetup)
        Diagnostics::errorf("Warning: %s [Line %d] Firing before view is setup",
                            "-[NBDocumentController(Syncing) forceSynchronize]", 149);
    m_textViewController->printUnitTestOfLastTextAction();
    const NKNotifyMode mode = m_lineCollectionController.notifyMode();
    m_lineCollectionController.setNotifyMode(NKNotifyModeSilent);
    const uint64_t count = collection->countOfLines();
    const uint64_t lines = textLineCount();
    if (count < lines)
        m_lineCollectionController.addLinesAtIndexes(NSIndexSet(NSRange{count, lines - count}),
                                                     true);
    else if (count > lines)
        m_lineCollectionController.removeLinesAtIndexes(NSIndexSet(NSRange{lines, count - lines}));
    // Only lines whose text differs from the text view's, or that have no answer yet, are read
    // again: the collection re-evaluates the lines depending on those by itself, and an
    // evaluated line whose text is unchanged would get the same answer. Re-reading every line
    // would evaluate a document just opened a second time.
    // Just after a load that put the lines in, the text of a line it put in as stored is that
    // line's: reading a hundred thousand texts back to compare them is no small part of opening.
    const bool onlyLoadedOtherwise = afterLoading && loaded && count == lines;
    NSIndexSet stale;
    std::vector<std::u16string> staleTexts;
    NBTextViewMetrics* textMetrics = metrics();
    const std::vector<NCLine*> unretained = collection->unretainedLines();
    for (uint64_t index = 0; index < lines; ++index) {
        NCLine* line = index < unretained.size() ? unretained[index] : nullptr;
        const bool unanswered = !line || (!line->isEvaluated() && !line->isEvaluationPending());
        if (onlyLoadedOtherwise && !unanswered && !loaded->containsIndex(index)) continue;
        std::u16string text =
            textMetrics ? textMetrics->stringForLineAtIndex(index, false, true).value_or(u"")
                        : std::u16string();
        if (unanswered || line->expressionText() != text) {
            stale.addIndex(index);
            staleTexts.push_back(std::move(text));
        }
    }
    if (!stale.empty()) m_lineCollectionController.reevaluateLinesAtIndexes(stale, staleTexts);
    m_lineCollectionController.setNotifyMode(
        mode == NKNotifyModeSilent && m_viewIsSetup ? NKNotifyModeAutomaticUpdates : mode);
    m_answerColumnController->numberOfCellsHasChanged();
    // Every row is drawn: none waits to be, least of all a row that went.
    m_cellsToRedraw = NSIndexSet();
    m_answerColumnController->redrawAllCells();
    // Lines the load formatted, none of them read again, look as they did.
    if (!(afterLoading && formattedByLoading && count == lines && stale.empty()))
        m_textViewController->redrawLinesAtIndexes(NSIndexSet(NSRange{0, lines}), true);
    m_textViewController->updateTextViewFont();
    m_keyLineNumber = -1;
    m_keyLineNumbers = NSIndexSet();
    setKeyLineNumber(m_textViewController->currentLineNumber());
    setKeyLineNumbers(m_textViewController->selectedLineNumbers());
    // Undo and redo keep the text's own edited state; anything else that changed the lines
    // is an edit of the document.
    if (!afterLoading && collection->hash() != hash && !m_textViewController->isUndoing())
        makeDocumentDirty();
}

void NBDocumentController::lineCollectionControllerLineCollectionDidReevaluateLines(
    NKLineCollectionController*, NCLineCollection*, const NSIndexSet& lines) {
    if (m_textViewController->textIsBeingEdited()) return;
    if (m_lineCollectionController.countOfLines() != textLineCount()) {
        forceSynchronize();
    } else {
        m_textViewController->redrawReevaluatedLines(lines);
        m_answerColumnController->redrawCellsAtIndexes(lines);
    }
    m_lineCollectionController.resetLinesToRedrawCache();
}

void NBDocumentController::lineCollectionControllerDidFinishPendingEvaluation(
    NKLineCollectionController*, NCLineCollection*) {
    // The statistic kept its value while answers were pending; now it follows them, and so do
    // the draft and the saved file that left them out.
    if (m_viewController) m_viewController->answersDidChange();
    writeAnswersLeftOut();
    // A long document is told of once every answer is in: what it took to open shows
    // in the log.
    if (const uint64_t lines = std::exchange(m_linesLoading, 0))
        Diagnostics::error("Every answer of the " + std::to_string(lines) + " lines of " +
                           (m_fileURL.isEmpty() ? std::string("a draft")
                                                : QFileInfo(m_fileURL).fileName().toStdString()) +
                           " is in");
}

void NBDocumentController::rewriteQueuedExpressions() {
    if (!m_expressionUpdateQueued) return;
    forgetQueuedExpressions();
    if (m_textView)
        rewriteChangedExpressions(m_textView->document()->revision() == m_expressionUpdateRevision);
}

void NBDocumentController::forgetQueuedExpressions() {
    m_expressionUpdateQueued = false;
    queuedExpressionRewrites().erase(this);
}

void NBDocumentController::rewriteQueuedExpressionsBeforeInput() {
    std::set<NBDocumentController*>& queued = queuedExpressionRewrites();
    while (!queued.empty()) (*queued.begin())->rewriteQueuedExpressions();
}

void NBDocumentController::rewriteChangedExpressions(bool joinPreviousEdit) {
    if (!m_textView) return;
    if (const std::optional<NSIndexSet> lines =
            m_textViewController->editingSession().takeRewrittenLines())
        updateTextViewForChangedExpressions(*lines, joinPreviousEdit);
}

// The key's rewrite of references is written as the key's handling ends rather than after the
// window has painted the key's edit: one paint shows both.
void NBDocumentController::tvcKeyWasTaken(NBTextViewController*) { rewriteQueuedExpressions(); }

void NBDocumentController::tvcTextEditContinues(NBTextViewController*) {
    rewriteChangedExpressions(true);
}

void NBDocumentController::updateTextViewForChangedExpressions(const NSIndexSet& lines,
                                                               bool joinPreviousEdit) {
    if (!m_textView || lines.empty()) return;
    // The lines are found in the whole text.
    m_textViewController->finishLoadingText();
    const NSRange selection = m_textView->selectedRange();
    const std::vector<uint64_t> indexes = lines.indexes();
    // Every line rewritten in one edit, one step to undo.
    const QTextBlock last = m_textView->document()->findBlockByNumber(static_cast<int>(
        std::min<uint64_t>(lines.lastIndex(), std::max<uint64_t>(textLineCount(), 1) - 1)));
    QTextCursor step = m_textViewController->beginEditStep(last.position(), joinPreviousEdit);
    // The lines hold these texts already, and were answered from them with the edit.
    NKEditingSession& session = m_textViewController->editingSession();
    session.setWritingTextsTheLinesHold(true);
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        const uint64_t index = *it;
        std::shared_ptr<NCLine> line = lineCollection()->lineAtIndex(index);
        if (!line) continue;
        if (index >= textLineCount()) {
            Diagnostics::error("Screw up");
            continue;
        }
        // References are shown as tokens.
        m_textViewController->setTextViewTokenizedTextTo(line->expressionString().value_or(u""),
                                                         index);
    }
    step.endEditBlock();
    session.setWritingTextsTheLinesHold(false);
    const uint64_t length = static_cast<uint64_t>(m_textView->document()->characterCount() - 1);
    if (NSMaxRange(selection) <= length) m_textView->setSelectedRange(selection);
    // The lines' references follow their lines: what their tokens show is the same, and the
    // lines written anew are laid out anew.
    m_textViewController->redrawLinesAtIndexes(lines, false);
    m_lineCollectionController.resetLinesWhoseExpressionsChangedCache();
}

void NBDocumentController::makeLineAtIndexHaveExpression(uint64_t index,
                                                         const std::u16string& expression) {
    std::shared_ptr<NCLine> line =
        lineCollection() ? lineCollection()->lineAtIndex(index) : nullptr;
    if (!line) return;
    line->setExpressionString(expression);
    updateTextViewForChangedExpressions(NSIndexSet(index));
}

double NBDocumentController::paragraphHeightForLineIndex(uint64_t index) {
    NBTextViewMetrics* lines = metrics();
    if (!lines || index >= textLineCount()) {
        Diagnostics::errorf("Out of range call for the height of paragraph %ld",
                            static_cast<long>(index));
        return 16.0;
    }
    const double height = lines->paragraphHeightOfLineAtIndex(index);
    if (height < 1.0) {
        Diagnostics::errorf("Warning calculated height of paragraph %ld is %f",
                            static_cast<long>(index), height);
        return 16.0;
    }
    return height;
}

double NBDocumentController::answerColumnControllerHeightForRowAtIndex(NBAnswerColumnController*,
                                                                       uint64_t index) {
    return paragraphHeightForLineIndex(index);
}

void NBDocumentController::relayoutTableCellsForTextViewBoundsChange() {
    if (NBTextViewMetrics* lines = metrics()) lines->resetAllGeometricCaches();
    m_answerColumnController->redrawAllCells();
}

void NBDocumentController::setLinesNeedRedraw(const NSIndexSet& lines) {
    m_textViewController->redrawLinesAtIndexes(lines, true);
    m_answerColumnController->redrawCellsAtIndexes(lines);
}

void NBDocumentController::updateDocumentForChangedGlobalVariables(
    const std::vector<std::shared_ptr<NCVariable>>& variables,
    const NBChangedVariableNames& changed) {
    const std::shared_ptr<NCLineCollection>& collection = lineCollection();
    if (!collection) return;
    if (!changed.empty()) {
        updateLinesNamingGlobalVariables(changed);
        return;
    }
    const size_t hash = collection->hash();
    collection->reevaluateLinesDependingOnVariables(variables);
    m_answerColumnController->redrawAllCells();
    if (collection->hash() != hash) makeDocumentDirty();
    // The statistic is of the answers just changed.
    if (m_viewController) m_viewController->updateStatsButtonWithReevaluation(true);
}

void NBDocumentController::updateDocumentForChangedValues(const NBChangedVariableNames& changed) {
    const std::shared_ptr<NCLineCollection>& collection = lineCollection();
    if (!collection) return;
    // A statistic over answers in several currencies converts them at the new rates, although
    // each answer may read as before.
    if (updateLinesNamingGlobalVariables(changed) == NamedLinesUpdate::Evaluated &&
        m_viewController)
        m_viewController->answersDidChange();
    // The palette shows the answer in the favourite currencies at the rates of the moment.
    if (answerPaletteIsVisible())
        m_answerColumnController->answerPaletteController().setNeedsPositionUpdate();
}

NBDocumentController::NamedLinesUpdate NBDocumentController::updateLinesNamingGlobalVariables(
    const NBChangedVariableNames& changed) {
    const std::shared_ptr<NCLineCollection>& collection = lineCollection();
    // A line's words can only mean a variable or unit whose name it holds, in any case (some
    // unit names in theirs alone): the others read as they did. Holding the name is taken
    // broadly (inside a longer word too), so that no line that could read it is missed.
    NKNameFinder finder;
    for (const std::u16string& name : changed.names) finder.addName(name);
    for (const std::u16string& name : changed.exactCaseNames) finder.addName(name, true);
    NSIndexSet naming;
    if (!finder.empty()) {
        const uint64_t count = collection->countOfLines();
        for (uint64_t index = 0; index < count; ++index) {
            const std::shared_ptr<NCLine> line = collection->lineAtIndex(index);
            if (line && finder.isFoundIn(line->expressionText())) naming.addIndex(index);
        }
    }
    if (naming.empty()) return NamedLinesUpdate::None;
    // Their answers, and those of the lines depending on them, before: an answer that changed
    // is an edit of the document.
    const std::vector<uint32_t> order =
        collection->dependentEvaluationOrderForLinesAtIndexes(naming);
    std::vector<std::optional<std::u16string>> before;
    before.reserve(order.size());
    for (uint32_t index : order) before.push_back(completeAnswerOfLine(index));
    // As the whole document would be: the lines are read anew (each parsed as it is evaluated),
    // with their texts, variables and edges as they are.
    const bool processing = collection->enableChangeProcessing();
    collection->setEnableChangeProcessing(false);
    for (uint64_t index : naming.indexes())
        if (const std::shared_ptr<NCLine> line = collection->lineAtIndex(index))
            line->clearCaches();
    collection->setEnableChangeProcessing(processing);
    const NSIndexSet evaluated = collection->evaluateLinesAtIndexes(naming);
    if (changed.wordsChangedMeaning) {
        // Their words may be coloured otherwise: the lines are formatted and drawn anew.
        collection->notifyDelegateOfEvaluationOfLines(evaluated, evaluated);
    }
    m_answerColumnController->redrawCellsAtIndexes(evaluated);
    bool answersChanged = false;
    for (size_t i = 0; i < order.size() && !answersChanged; ++i)
        answersChanged = completeAnswerOfLine(order[i]) != before[i];
    if (!answersChanged) return NamedLinesUpdate::Evaluated;
    makeDocumentDirty();
    // A statistic slow to work out waits for a pause, as while typing.
    if (m_viewController) m_viewController->answersDidChange();
    return NamedLinesUpdate::AnswersChanged;
}

std::optional<std::u16string> NBDocumentController::completeAnswerOfLine(uint64_t index) const {
    const std::shared_ptr<NCLine> line = lineCollection()->lineAtIndex(index);
    const std::shared_ptr<NCResult> result = line ? line->result() : nullptr;
    return result ? result->completeStringValue() : std::nullopt;
}

void NBDocumentController::refreshForEnvironmentChange() {
    const std::shared_ptr<NCLineCollection>& collection = lineCollection();
    if (!collection) return;
    const NKLocale locale = defaultLocale();
    const bool newSigns = collection->decimalPlaceCharacter() != locale.decimalPointChar ||
                          collection->thousandsSeparatorCharacter() != locale.groupingChar;
    // The file keeps the signs it was written in and reads back in the user's: new signs edit
    // nothing of the document, which stays as edited as it was.
    const bool wasEdited = isDocumentEdited();
    if (newSigns) {
        // The lines' numbers are rewritten in the new signs; the text shows the lines anew.
        const NSRange selection = m_textView ? m_textView->selectedRange() : NSRange{0, 0};
        m_lineCollectionController.setLocale(locale);
        m_textViewController->loadTextFromLineCollection();
        if (m_textView && NSMaxRange(selection) <=
                              static_cast<uint64_t>(m_textView->document()->characterCount() - 1))
            m_textView->setSelectedRange(selection);
    }
    updateDocumentForChangedGlobalVariables({}, NBChangedVariableNames());
    // Every view of the lines shows them anew: answers, statistic, palette.
    if (m_viewIsSetup) forceSynchronize();
    if (newSigns && isDocumentEdited() != wasEdited)
        updateChangeCount(wasEdited ? NBChangeDone : NBChangeCleared);
}
