// Loading in stages: the pass that ends the batch of a document just read, spread over tasks
// on the main queue so that its window shows and takes keys before its lines are linked. The
// variables are read at once (what a line's text is read as depends on them); then the lines
// are parsed, the dependency graph built and the evaluation planned, each a slice at a time,
// and the evaluation goes on in slices as after any pass under a budget. Each stage does what
// the whole pass does for a batch that added every line, in the same order, so the lines end
// as that pass leaves them. Until it is done every line shows as pending. An edit meanwhile
// joins it (joinLoading): its lines are read in as the change pass would read them, and the
// stages go back to the first line they must read again, or, for a line that declares nothing
// coming or going, move what they linked with the lines; a question for an answer first
// finishes it.
#include <algorithm>
#include <limits>
#include <utility>

#include "NCLineCollection.h"
#include "NCLineExpressionParser.h"

namespace {

// Lines between two looks at the clock.
constexpr uint64_t kLinesBetweenClockReadings = 64;

}  // namespace

void NCLineCollection::endBatchUpdateInStages(const NCEvaluationBudget& budget,
                                              size_t linesPerSlice) {
    const uint64_t count = countOfLines();
    if (!budget.queue || m_loading.active || m_processing || count < 2 ||
        count > std::numeric_limits<uint32_t>::max())
        return endBatchUpdate();
    NCLineCollectionChangeTracker changes;
    {
        std::lock_guard<std::mutex> lock(mutex);
        changes = m_changeTracker;
    }
    NCLineCollectionChangedIndexes indexes;
    changes.getChangedLineIndexesInLineCollection(*this, indexes);
    // Only a batch that added every line of a collection without a graph yet: its pass reads
    // every line anew and rebuilds the whole graph, which the stages do in parts.
    const NSIndexSet all(NSRange{0, count});
    const bool everyLineCame = indexes.lineShift > 0 && indexes.inserted == all;
    if ((indexes.lineShift && !everyLineCame) || !indexes.removed.empty() ||
        !indexes.externalDependencyChanged.empty() || indexes.rebuildStartIndex != 0 ||
        !(indexes.changed == all) || NBFDependencyGraphGetNodeCount(dependencyGraph()) != 0)
        return endBatchUpdate();
    {
        std::lock_guard<std::mutex> lock(mutex);
        m_changeTracker.reset();
    }
    m_batchUpdating = false;
    m_loading = Loading();
    m_loading.active = m_loading.working = true;
    m_loading.budget = budget;
    m_loading.linesPerSlice = linesPerSlice;
    // Nothing shows an answer not yet worked out, nor works one out before the lines are linked.
    for (NCLine* line : unretainedLines())
        if (line) line->setEvaluationPending();
    // The variables first, as the pass reads them: the text of a line is read in their light,
    // by the stages and by whoever reads a line meanwhile (the text shown, its colours).
    const bool listChanged = updateInternalVariableListWithChangesAtLineIndexes(all);
    if (listChanged) unparseAllLines();
    rememberDeclarationLines();
    m_loading.working = false;
    scheduleLoading();
}

void NCLineCollection::scheduleLoading() {
    if (!m_loading.active || m_loading.job != SliceScheduler::kNoJob) return;
    std::weak_ptr<bool> alive = m_alive;
    m_loading.job = m_loading.budget.queue->slices().add(
        SliceKind::Loading, [this, alive](const SliceDeadline& deadline) {
            if (alive.expired()) return false;
            // A pass in progress, or a step of its own, lets the next turn go on with it.
            if (m_processing || m_loading.working) return true;
            const NSTimeInterval seconds =
                std::min(m_loading.budget.sliceSeconds, deadline.secondsLeft());
            // Once loaded, the collection has let the job go (and the evaluation has its own).
            return continueLoading(seconds) && !alive.expired();
        });
}

bool NCLineCollection::continueLoading(NSTimeInterval seconds) {
    if (!mustFinishLoading()) return m_loading.active;
    const Clock& clock = m_loading.budget.queue->clock();
    loadingStep(&clock, clock.now() + seconds);
    return m_loading.active;
}

void NCLineCollection::finishLoading() {
    while (mustFinishLoading()) loadingStep(nullptr, 0);
}

void NCLineCollection::loadingStep(const Clock* clock, NSTimeInterval deadline) {
    // Changes made meanwhile (a delegate told of references) wait for a pass after the step.
    const bool wasProcessing = std::exchange(m_processing, true);
    m_loading.working = true;
    const uint64_t count = countOfLines();
    const uint64_t limit = clock && m_loading.linesPerSlice ? m_loading.linesPerSlice
                                                            : std::numeric_limits<uint64_t>::max();
    // A run of lines at a time until the deadline, at least one run.
    const auto runs = [&](const auto& doLines) {
        uint64_t done = 0;
        while (m_loading.next < count && done < limit) {
            const uint64_t run =
                std::min({kLinesBetweenClockReadings, count - m_loading.next, limit - done});
            doLines(m_loading.next, m_loading.next + run);
            m_loading.next += run;
            done += run;
            if (clock && clock->now() >= deadline) break;
        }
    };
    switch (m_loading.stage) {
        case Loading::Stage::Parse: {
            std::shared_ptr<NCEnvironment> environment = this->environment();
            std::optional<NCLineExpressionParser> parser;
            runs([&](uint64_t from, uint64_t to) {
                for (uint64_t index = from; index < to; ++index) {
                    const std::shared_ptr<NCLine> line = lineAtIndex(index);
                    if (!line || line->isParsed() || !line->lineExpression()) continue;
                    if (!parser)
                        parser.emplace(environment ? environment : NCEnvironment::current());
                    parser->parseLineExpression(*line->lineExpression());
                }
            });
            if (m_loading.next >= count) {
                m_loading.stage = Loading::Stage::Graph;
                m_loading.next = 0;
            }
            break;
        }
        case Loading::Stage::Graph: {
            const NSIndexSet all(NSRange{0, count});
            runs([&](uint64_t from, uint64_t to) {
                rebuildDependencyGraphForLinesAtIndexes(NSIndexSet(NSRange{from, to - from}), all,
                                                        &m_loading.owners);
            });
            if (m_loading.next >= count) {
                notifyAboutLineReferenceChanges();
                m_loading.stage = Loading::Stage::Plan;
            }
            break;
        }
        case Loading::Stage::Plan:
            planEvaluationAfterLoading();
            break;
    }
    m_loading.working = false;
    m_processing = wasProcessing;
    if (m_processing) return;
    bool changed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        changed = !m_changeTracker.changes().empty();
    }
    if (changed && !m_batchUpdating) processChanges();
}

void NCLineCollection::planEvaluationAfterLoading() {
    // Every line was changed by the batch: every line is due, in dependency order, the lines
    // asked for first. The evaluation goes on from the queue; this step has had its time.
    const uint64_t count = countOfLines();
    const NCEvaluationBudget budget = m_loading.budget;
    const NSIndexSet forward = m_loading.forward;
    if (m_loading.job != SliceScheduler::kNoJob) budget.queue->slices().cancel(m_loading.job);
    m_loading = Loading();
    const std::optional<NCEvaluationBudget> before = m_evaluationBudget;
    m_evaluationBudget = budget;
    planEvaluationOfLinesAtIndexes(NSIndexSet(NSRange{0, count}));
    m_evaluationBudget = before;
    bringPendingLinesForward(forward);
    schedulePendingEvaluationUnder(budget);
    settlePendingEvaluation();
}

void NCLineCollection::restartLoadingFrom(uint64_t index) {
    // The graph is made whole by the stages alone: what was linked is dropped, and the lines
    // are linked again once every one is parsed. Parsing skips the lines parsed already.
    NBFDependencyGraphRemoveAllDependenciesForLinesOnAndAfterIndex(dependencyGraph(), 0);
    m_loading.owners.clear();
    m_linesWithUngraphedReferences.clear();
    m_linesReferringPastTheGraph.clear();
    if (m_loading.stage == Loading::Stage::Parse) {
        m_loading.next = std::min(m_loading.next, index);
    } else {
        m_loading.stage = Loading::Stage::Parse;
        m_loading.next = index;
    }
}

void NCLineCollection::shiftPartlyLinkedGraph(const NCLineCollectionChangedIndexes& indexes) {
    // A run of lines that declare nothing came or went (a Return, a join, lines pasted or
    // cut): the lines linked so far keep their edges, moved with their lines as the change pass
    // moves them, and the stages go on from the line they were at, wherever it now stands (the
    // line after the run, when it went). Only the lines linked already whose edges the move may
    // have changed are linked again; the others come in their turn.
    const uint64_t at = indexes.shiftIndex;
    NSIndexSet relink = shiftDependencyGraph(at, indexes.lineShift);
    if (m_loading.next > at)
        m_loading.next = static_cast<uint64_t>(std::max<int64_t>(
            static_cast<int64_t>(m_loading.next) + indexes.lineShift, static_cast<int64_t>(at)));
    relink.addIndexes(indexes.changed);
    parseLinesAtIndexes(indexes.changed);
    const uint64_t count = countOfLines();
    const uint64_t linked = std::min(m_loading.next, count);
    relink.removeIndexesInRange(NSRange{linked, static_cast<uint64_t>(NSNotFound) - linked});
    if (!relink.empty())
        rebuildDependencyGraphForLinesAtIndexes(relink, NSIndexSet(NSRange{0, count}));
}

uint64_t NCLineCollection::linesLinkedWhileLoading() const {
    if (!m_loading.active || m_loading.stage == Loading::Stage::Parse) return 0;
    return std::min(m_loading.next, countOfLines());
}

void NCLineCollection::joinLoading() {
    // The steps of the loading wait while the edit is read in.
    const bool wasProcessing = std::exchange(m_processing, true);
    m_loading.working = true;
    // Lines may come, go or declare anew: their owners are looked up again.
    m_loading.owners.clear();
    for (;;) {
        // The variables as the change pass reads them (NCLineCollection::processChanges).
        NSIndexSet textChanged;
        NCLineCollectionChangedIndexes indexes = takeChangedLineIndexes(textChanged);
        const uint64_t count = countOfLines();
        bool reparse = false;
        if (indexes.lineShift && m_declarationLinesKnown) {
            shiftLineVariables(indexes.shiftIndex, indexes.lineShift);
        } else if (!changeTouchesNoDeclaration(indexes)) {
            reparse = updateInternalVariableListWithChangesAtLineIndexes(textChanged);
            if (reparse) unparseAllLines();
            rememberDeclarationLines();
        }
        // The first line the stages must read again: any line may read a new variable list;
        // otherwise the first line that changed, came or went.
        uint64_t first = reparse ? 0 : indexes.changed.firstIndex();
        first = std::min({first, indexes.inserted.firstIndex(), indexes.removed.firstIndex(),
                          indexes.shiftIndex, indexes.rebuildStartIndex, count});
        const bool linesMoved =
            indexes.lineShift || !indexes.inserted.empty() || !indexes.removed.empty();
        if (m_loading.stage == Loading::Stage::Parse) {
            m_loading.next = std::min(m_loading.next, first);
        } else if (indexes.lineShift && m_declarationLinesKnown) {
            shiftPartlyLinkedGraph(indexes);
        } else if (reparse || linesMoved || !changeTouchesNoDeclaration(indexes)) {
            // The graph holds the indexes of before the edit, and perhaps edges of lines whose
            // scopes moved: it is built again.
            restartLoadingFrom(first);
        } else {
            // Texts edited in place, their declarations kept: the lines linked already are
            // linked again, the others in their turn.
            NSIndexSet linked;
            for (uint64_t index : textChanged.indexes())
                if (index < m_loading.next) linked.addIndex(index);
            parseLinesAtIndexes(textChanged);
            if (!linked.empty())
                rebuildDependencyGraphForLinesAtIndexes(linked, NSIndexSet(NSRange{0, count}));
        }
        // Lines that came show as pending with the others.
        for (uint64_t index : indexes.changed.indexes())
            if (const std::shared_ptr<NCLine> line = lineAtIndex(index))
                line->setEvaluationPending();
        // A delegate that rewrites references reads where they pointed before the edit; the
        // parsing this asks for is the loading's own, and the graph follows again.
        if (m_delegate && m_delegate->respondsToLineReferenceShift() &&
            !m_lineReferencesSnapshot.empty()) {
            notifyAboutLineReferenceChanges();
            restartLoadingFrom(0);
        } else {
            clearLineReferenceSnapshot();
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (m_changeTracker.changes().empty()) break;
    }
    m_loading.working = false;
    m_processing = wasProcessing;
}
