// Evaluation in slices: the lines a pass did not reach in its time wait, in dependency order and
// showing their last answers, for later slices run by the main queue's scheduler, within the
// budget of a turn of the event loop that they share with every other kind of slice. Each pass or
// slice
// evaluates at least one line, so that the lines always come through. An edit meanwhile orders
// its lines and their dependents and joins them to the pending ones, so that no line is
// evaluated before a line it reads, none is missed, and none keeps an answer made of inputs
// that changed since.
#include <algorithm>
#include <unordered_set>

#include "NCLineCollection.h"
#include "NCLineCollectionVariable.h"
#include "NCLineEvaluator.h"

bool NCLineCollection::hasPendingEvaluation() const {
    return m_loading.active || m_pending.next < m_pending.lines.size();
}

NSIndexSet NCLineCollection::indexesOfPendingLines() const {
    // While loading, every line is due.
    if (m_loading.active) {
        const uint64_t count = countOfLines();
        return count ? NSIndexSet(NSRange{0, count}) : NSIndexSet();
    }
    NSIndexSet indexes;
    for (size_t i = m_pending.next; i < m_pending.lines.size(); ++i)
        if (m_pending.lines[i]->owningCollection() == this)
            indexes.addIndex(m_pending.lines[i]->index());
    return indexes;
}

void NCLineCollection::planEvaluationOfLinesAtIndexes(const NSIndexSet& indexes) {
    if (hasPendingEvaluation() && !indexes.empty()) return joinPendingLines(indexes);
    NSIndexSet due = indexes;
    due.addIndexes(indexesOfPendingLines());
    std::vector<std::shared_ptr<NCLine>> lines;
    if (!due.empty()) {
        std::vector<uint32_t> loopMembers;
        const std::vector<uint32_t> order =
            dependentEvaluationOrderForLinesAtIndexes(due, &loopMembers);
        lines = linesDueInOrder(order, loopMembers);
    }
    m_pending.lines = std::move(lines);
    m_pending.next = 0;
}

std::vector<std::shared_ptr<NCLine>> NCLineCollection::linesDueInOrder(
    const std::vector<uint32_t>& order, const std::vector<uint32_t>& loopMembers) {
    std::vector<std::shared_ptr<NCLine>> lines, onLoops;
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.reserve(order.size());
        for (uint32_t index : order)
            if (index < m_lines.size()) lines.push_back(m_lines[index]);
        for (uint32_t index : loopMembers)
            if (index < m_lines.size()) onLoops.push_back(m_lines[index]);
    }
    // Every answer due is dropped before any is computed: a line never reads an old answer of
    // a line evaluated after it, and a reference cycle among them is found. Under a budget,
    // where lines may wait, each keeps its answer to show meanwhile.
    const bool keepLastAnswers = m_evaluationBudget.has_value();
    for (const auto& line : lines) {
        if (keepLastAnswers)
            line->setEvaluationPending();
        else
            line->invalidateResult();
    }
    // So is every value a declaration on a loop gave its variable: the members of the loop
    // evaluated before it read no value, as when the text is read afresh, not the one of the
    // pass before, which each pass would carry further round the loop.
    for (const auto& line : onLoops)
        if (const auto variable = declaredVariableOf(*line)) variable->clearValueOfOwnerLine(*line);
    return lines;
}

void NCLineCollection::joinPendingLines(const NSIndexSet& indexes) {
    // The lines at the indexes with every line depending on them, in dependency order. No line
    // outside them reads one of them (a reader depends on it), so after the lines still pending
    // (which keep their order) they stand in an order of the whole; then they come forward
    // with the pending lines they read, so that the edit is answered before the rest of a long
    // document. Only the lines the edit reaches are ordered anew, not every line still due.
    std::vector<uint32_t> loopMembers;
    const std::vector<uint32_t> order =
        dependentEvaluationOrderForLinesAtIndexes(indexes, &loopMembers);
    std::vector<std::shared_ptr<NCLine>> joining = linesDueInOrder(order, loopMembers);
    std::unordered_set<const NCLine*> joined;
    joined.reserve(joining.size());
    for (const auto& line : joining) joined.insert(line.get());
    std::vector<std::shared_ptr<NCLine>> lines;
    lines.reserve(m_pending.lines.size() - m_pending.next + joining.size());
    for (size_t i = m_pending.next; i < m_pending.lines.size(); ++i)
        if (!joined.count(m_pending.lines[i].get())) lines.push_back(std::move(m_pending.lines[i]));
    NSIndexSet forward;
    for (auto& line : joining) {
        forward.addIndex(line->index());
        lines.push_back(std::move(line));
    }
    m_pending.lines = std::move(lines);
    m_pending.next = 0;
    bringPendingLinesForward(forward);
}

NSIndexSet NCLineCollection::evaluatePendingLines(const Clock* clock, NSTimeInterval deadline,
                                                  size_t limit) {
    NSIndexSet evaluated;
    const bool wasProcessing = m_processing, wasEvaluating = m_evaluating;
    m_processing = m_evaluating = true;
    for (size_t taken = 0; m_pending.next < m_pending.lines.size() && taken < limit; ++taken) {
        const std::shared_ptr<NCLine> line = m_pending.lines[m_pending.next++];
        if (line->owningCollection() != this) continue;  // removed since it was planned
        if (!line->isEvaluated()) {
            evaluateLine(line);
        } else if (auto variable = declaredVariableOf(*line)) {
            // Evaluated early as another line's reference target: its variable still needs
            // the answer.
            variable->setValueResult(*line->result(), NCLineEvaluator::evaluationPrecision(), line);
        }
        evaluated.addIndex(line->index());
        // Its tokens served the pass; kept for every line of a long document they would be
        // most of what it holds. A pass run from inside another keeps them: the outer one may
        // be reading them.
        if (!wasEvaluating) line->letTokensGo();
        if (clock && clock->now() >= deadline) break;
    }
    m_processing = wasProcessing;
    m_evaluating = wasEvaluating;
    if (!hasPendingEvaluation()) {
        m_pending.lines.clear();
        m_pending.next = 0;
    }
    return evaluated;
}

NSIndexSet NCLineCollection::evaluateLinesAtIndexes(const NSIndexSet& indexes) {
    if (mustFinishLoading()) finishLoading();
    if (indexes.empty() && !hasPendingEvaluation()) return NSIndexSet();
    planEvaluationOfLinesAtIndexes(indexes);
    const NSIndexSet evaluated = evaluatePendingLines(nullptr, 0);
    settlePendingEvaluation();
    return evaluated;
}

NSIndexSet NCLineCollection::evaluateLinesAtIndexesInPass(const NSIndexSet& indexes) {
    if (mustFinishLoading()) finishLoading();
    if (!m_evaluationBudget || !m_evaluationBudget->queue) return evaluateLinesAtIndexes(indexes);
    m_passStart = m_evaluationBudget->queue->now();
    return evaluateLinesAtIndexesWithinBudget(indexes);
}

NSIndexSet NCLineCollection::evaluateLinesAtIndexesWithinBudget(const NSIndexSet& indexes) {
    const NCEvaluationBudget budget = *m_evaluationBudget;
    if (!budget.queue) return evaluateLinesAtIndexes(indexes);
    // Pending lines alone keep their order: nothing new depends on them.
    if (!indexes.empty()) planEvaluationOfLinesAtIndexes(indexes);
    const Clock& clock = budget.queue->clock();
    const NSIndexSet evaluated = evaluatePendingLines(&clock, m_passStart + budget.passSeconds);
    if (hasPendingEvaluation()) {
        schedulePendingEvaluationUnder(budget);
    }
    return evaluated;
}

void NCLineCollection::schedulePendingEvaluationUnder(const NCEvaluationBudget& budget) {
    // The pending lines go on from the budget's queue: a job left on another one goes.
    if (m_pending.queue != budget.queue && m_pending.job != SliceScheduler::kNoJob) {
        m_pending.queue->slices().cancel(m_pending.job);
        m_pending.job = SliceScheduler::kNoJob;
    }
    m_pending.queue = budget.queue;
    m_pending.sliceSeconds = budget.sliceSeconds;
    schedulePendingEvaluation();
}

void NCLineCollection::schedulePendingEvaluation() {
    if (!hasPendingEvaluation() || !m_pending.queue || m_pending.job != SliceScheduler::kNoJob)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_pending.job = m_pending.queue->slices().add(
        SliceKind::Evaluation, [this, alive](const SliceDeadline& deadline) {
            if (alive.expired()) return false;
            // A pass in progress (or a batch open) takes the pending lines in when it
            // evaluates.
            if (m_processing || m_batchUpdating) return true;
            const NSTimeInterval seconds = std::min(m_pending.sliceSeconds, deadline.secondsLeft());
            // Once none is left the collection has let the job go (and may have a new one).
            return continuePendingEvaluation(seconds) && !alive.expired();
        });
}

size_t NCLineCollection::bringPendingLinesForward(const NSIndexSet& indexes) {
    // While loading, the lines asked for last come first once the evaluation is planned.
    if (m_loading.active) {
        m_loading.forward = indexes;
        return 0;
    }
    if (!hasPendingEvaluation() || indexes.empty()) return 0;
    const uint64_t count = countOfLines();
    // The asked-for lines still due and, through the graph, the lines still due they read. A
    // line with a current answer reads no line still due (its answer would not be current), so
    // the walk stops there. A line due is one without an answer, pending or not: the lines an
    // edit joins without a budget are not marked pending, yet they come before their readers.
    std::unordered_set<const NCLine*> forward;
    std::vector<uint64_t> toVisit;
    indexes.enumerateIndexes([&](uint64_t index, bool& stop) {
        if (index >= count) {
            stop = true;
            return;
        }
        toVisit.push_back(index);
    });
    while (!toVisit.empty()) {
        const uint64_t index = toVisit.back();
        toVisit.pop_back();
        const std::shared_ptr<NCLine> line = lineAtIndex(index);
        if (!line || line->isEvaluated() || !forward.insert(line.get()).second ||
            index > UINT32_MAX)
            continue;
        for (uint32_t dependency : NBFDependencyGraphGetDirectDependencies(
                 dependencyGraph(), static_cast<uint32_t>(index)))
            toVisit.push_back(dependency);
    }
    if (forward.empty()) return 0;
    // Both groups keep their order: every line still follows the lines it reads, as those of a
    // line brought forward came forward with it.
    std::vector<std::shared_ptr<NCLine>> rest;
    rest.reserve(m_pending.lines.size() - m_pending.next);
    size_t moved = m_pending.next;
    for (size_t i = m_pending.next; i < m_pending.lines.size(); ++i) {
        std::shared_ptr<NCLine>& line = m_pending.lines[i];
        // Looked up first: whether a line is still in the collection costs far more to ask.
        if (forward.count(line.get()) && line->owningCollection() == this)
            m_pending.lines[moved++] = std::move(line);
        else
            rest.push_back(std::move(line));
    }
    std::move(rest.begin(), rest.end(),
              m_pending.lines.begin() + static_cast<std::ptrdiff_t>(moved));
    return moved - m_pending.next;
}

NSIndexSet NCLineCollection::answerPendingLinesWithoutAnswers(const NSIndexSet& indexes,
                                                              size_t limit, bool reported) {
    if (m_loading.active || !hasPendingEvaluation() || m_processing || m_batchUpdating) return {};
    NSIndexSet blank;
    const uint64_t count = countOfLines();
    for (uint64_t index : indexes.indexes()) {
        if (index >= count || blank.count() >= limit) break;
        const std::shared_ptr<NCLine> line = lineAtIndex(index);
        // A pending line's shown answer is its last one: asking evaluates nothing.
        if (line && line->isEvaluationPending() && !line->shownResult()) blank.addIndex(index);
    }
    if (blank.empty()) return {};
    // Brought to the front with the lines they read, in an order that evaluates no line before
    // a line it reads: evaluating that many from the front answers them all.
    const size_t ahead = bringPendingLinesForward(blank);
    const NSIndexSet evaluated = evaluatePendingLines(nullptr, 0, ahead);
    if (reported)
        reportPendingEvaluation(evaluated);
    else
        settlePendingEvaluation();
    return evaluated;
}

bool NCLineCollection::continuePendingEvaluation(NSTimeInterval seconds) {
    // While loading, a slice of the loading.
    if (m_loading.active) {
        if (!m_loading.working) continueLoading(seconds);
        return hasPendingEvaluation();
    }
    if (!hasPendingEvaluation()) {
        settlePendingEvaluation();
        return false;
    }
    const Clock* clock = m_pending.queue ? &m_pending.queue->clock() : nullptr;
    reportPendingEvaluation(evaluatePendingLines(clock, clock ? clock->now() + seconds : 0));
    return hasPendingEvaluation();
}

void NCLineCollection::finishPendingEvaluation() {
    if (mustFinishLoading()) finishLoading();
    if (!hasPendingEvaluation()) {
        settlePendingEvaluation();
        return;
    }
    reportPendingEvaluation(evaluatePendingLines(nullptr, 0));
}

void NCLineCollection::reportPendingEvaluation(const NSIndexSet& evaluated) {
    // Lines of a later slice are reported as updated by themselves: the edit that made them due
    // was reported long before, and they are drawn anew only for this report.
    notifyDelegateOfEvaluationOfLines(evaluated, evaluated);
    settlePendingEvaluation();
}

void NCLineCollection::settlePendingEvaluation() {
    if (hasPendingEvaluation() || !m_pending.queue) return;
    if (m_pending.job != SliceScheduler::kNoJob) m_pending.queue->slices().cancel(m_pending.job);
    m_pending = PendingEvaluation();
    if (m_delegate) m_delegate->didFinishPendingEvaluation(this);
}
