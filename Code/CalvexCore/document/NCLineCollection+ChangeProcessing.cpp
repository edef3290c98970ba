// The change pass: variables, parsed forms, the dependency graph and line references brought
// up to date after the registered edits, then exactly the lines that need it evaluated in
// dependency order.
#include <limits>

#include "NCLineCollection.h"
#include "NCLineCollectionVariable.h"
#include "NCLineEvaluator.h"
#include "NCLineExpressionParser.h"
#include "NCParsedExpression.h"
#include "NCUtilityFunctions.h"

namespace {

std::function<void(NCLine&)>& preEvaluationBlock() {
    static std::function<void(NCLine&)> block;
    return block;
}

bool isDeclaration(const NCLine& line) {
    return line.lineType() == NCLineExpressionTypeVariableDeclaration;
}

std::optional<std::u16string> declaredName(const NCLine& line) {
    if (!isDeclaration(line)) return std::nullopt;
    std::shared_ptr<NCLineVariableDeclaration> declaration = line.variableDeclaration();
    if (!declaration || !declaration->name()) return std::nullopt;
    return declaration->name();
}

std::optional<NCExpressionTokenArray> lineReferenceTokens(NCLine& line) {
    std::shared_ptr<NCParsedExpression> parsed = line.evaluableParsedExpression();
    if (!parsed) return std::nullopt;
    std::optional<NCExpressionTokenArray> tokens =
        parsed->lineReferenceTokensOfType(NCLineReferenceTypeAll);
    if (!tokens || tokens->empty()) return std::nullopt;
    return tokens;
}

}  // namespace

void NCLineCollection::setPreEvaluationBlock(std::function<void(NCLine&)> block) {
    preEvaluationBlock() = std::move(block);
}

// Evaluation

void NCLineCollection::parseAllLines() {
    std::shared_ptr<NCEnvironment> environment = this->environment();
    std::optional<NCLineExpressionParser> parser;
    // Parsing adds and removes no line.
    for (NCLine* line : unretainedLines()) {
        if (!line || line->isParsed() || !line->lineExpression()) continue;
        if (!parser) parser.emplace(environment ? environment : NCEnvironment::current());
        parser->parseLineExpression(*line->lineExpression());
    }
}

void NCLineCollection::parseLinesAtIndexes(const NSIndexSet& indexes) {
    std::shared_ptr<NCEnvironment> environment = this->environment();
    std::optional<NCLineExpressionParser> parser;
    for (uint64_t index : indexes.indexes()) {
        std::shared_ptr<NCLine> line = lineAtIndex(index);
        if (!line || line->isParsed() || !line->lineExpression()) continue;
        if (!parser) parser.emplace(environment ? environment : NCEnvironment::current());
        parser->parseLineExpression(*line->lineExpression());
    }
}

void NCLineCollection::unparseAllLines() {
    for (NCLine* line : unretainedLines())
        if (line) line->unparse();
}

std::shared_ptr<NCLineCollectionVariable> NCLineCollection::declaredVariableOf(
    const NCLine& line) const {
    if (!isDeclaration(line)) return nullptr;
    const std::shared_ptr<NCLineVariableDeclaration> declaration = line.variableDeclaration();
    return declaration && declaration->name()
               ? lineCollectionVariableWithName(*declaration->name(), true)
               : nullptr;
}

void NCLineCollection::evaluateLine(const std::shared_ptr<NCLine>& line) {
    if (!line) return;
    if (const auto& block = preEvaluationBlock()) block(*line);
    const std::shared_ptr<NCLineCollectionVariable> variable = declaredVariableOf(*line);
    if (variable) variable->clearValueReadByOwnerLine(*line);
    NCLineEvaluator::evaluateLine(*line);
    if (variable && line->hasResult())
        variable->setValueResult(*line->result(), NCLineEvaluator::evaluationPrecision(), line);
}

void NCLineCollection::evaluateLines() {
    const uint64_t count = countOfLines();
    if (count) evaluateLinesAtIndexes(NSIndexSet(NSRange{0, count}));
}

void NCLineCollection::evaluateAllLinesWithReportingMode(int32_t mode) {
    if (mustFinishLoading()) finishLoading();
    // Every line is evaluated below: a pass per cleared line would evaluate the document once
    // per line. The texts stay the same, so variables and edges stand; only parsing is redone.
    const bool enabled = m_enableChangeProcessing;
    m_enableChangeProcessing = false;
    for (const auto& line : lines()) line->clearCaches();
    m_enableChangeProcessing = enabled;
    parseAllLines();
    const uint64_t count = countOfLines();
    NSIndexSet all = count ? NSIndexSet(NSRange{0, count}) : NSIndexSet();
    evaluateLinesAtIndexes(all);
    notifyDelegateOfEvaluationOfLines(all, mode == 1 ? all : NSIndexSet());
}

void NCLineCollection::notifyDelegateOfEvaluationOfLines(const NSIndexSet& lines,
                                                         const NSIndexSet& implicit) {
    if (m_delegate && !lines.empty()) m_delegate->didUpdateLinesAtIndexes(this, lines);
    notifyDelegateOfAutomaticEvaluationOfLinesAtIndexes(implicit);
}

void NCLineCollection::notifyDelegateOfAutomaticEvaluationOfLinesAtIndexes(
    const NSIndexSet& indexes) {
    if (m_delegate && !indexes.empty())
        m_delegate->didAutomaticallyUpdateLinesAtIndexes(this, indexes);
}

// Locale

void NCLineCollection::setLocaleWithDecimalPoint(char16_t decimalPoint, char16_t separator) {
    std::shared_ptr<NCEnvironment> environment = this->environment();
    if (decimalPoint == separator || !environment) return;
    const NCSimpleLocale locale{decimalPoint, separator};
    if (environment->locale() == locale) return;
    if (mustFinishLoading()) finishLoading();
    environment->setLocale(locale);
    for (const auto& line : lines()) line->setLocale(locale);
    parseAllLines();
    evaluateLines();
}

void NCLineCollection::convertToLocaleWithDecimalPoint(char16_t decimalPoint, char16_t separator) {
    std::shared_ptr<NCEnvironment> environment = this->environment();
    if (decimalPoint == separator || !environment) return;
    const NCSimpleLocale locale{decimalPoint, separator};
    if (environment->locale() == locale) return;
    if (mustFinishLoading()) finishLoading();
    for (const auto& line : lines()) line->convertToLocale(locale);
    setLocaleWithDecimalPoint(decimalPoint, separator);
}

// Line references

void NCLineCollection::takeLineReferenceSnapshot() {
    m_lineReferencesSnapshot.clear();
    // Only a delegate that rewrites references reads the snapshot: without one, an edit need
    // not walk every line's references first.
    if (!m_delegate || !m_delegate->respondsToLineReferenceShift()) return;
    for (const auto& line : lines()) {
        std::optional<NCExpressionTokenArray> tokens = lineReferenceTokens(*line);
        if (!tokens) continue;
        NCLineReferencesSnapshot snapshot =
            NCLineReferencesSnapshot::snapshotForLineAtIndex(line->index());
        for (const auto& token : *tokens) {
            const int64_t target =
                NCLineReferenceIndex(token->lineReferenceType(), token->lineReferenceNumber(),
                                     static_cast<int64_t>(line->index()));
            if (target < 0) continue;
            std::shared_ptr<NCLine> targetLine;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (static_cast<uint64_t>(target) < m_lines.size()) targetLine = m_lines[target];
            }
            if (!targetLine) continue;
            snapshot.addIdentifier(targetLine->uniqueIdentifier(), static_cast<uint64_t>(target),
                                   NCLineReferenceIdentifier(token->lineReferenceType(),
                                                             token->lineReferenceNumber()));
        }
        m_lineReferencesSnapshot.emplace(line->uniqueIdentifier(), std::move(snapshot));
    }
}

void NCLineCollection::notifyAboutLineReferenceChanges() {
    if (!m_delegate || !m_delegate->respondsToLineReferenceShift() ||
        m_lineReferencesSnapshot.empty()) {
        clearLineReferenceSnapshot();
        return;
    }
    std::vector<std::shared_ptr<NCLine>> shiftedLines;
    std::vector<std::map<std::u16string, int64_t>> shifts;
    NSIndexSet shiftedIndexes;
    std::vector<std::shared_ptr<NCLine>> all = lines();
    for (auto line = all.rbegin(); line != all.rend(); ++line) {
        auto snapshot = m_lineReferencesSnapshot.find((*line)->uniqueIdentifier());
        if (snapshot == m_lineReferencesSnapshot.end()) continue;
        std::optional<NCExpressionTokenArray> tokens = lineReferenceTokens(**line);
        if (!tokens) continue;
        std::map<std::u16string, int64_t> lineShifts;
        for (const auto& token : *tokens) {
            const std::u16string key =
                NCLineReferenceIdentifier(token->lineReferenceType(), token->lineReferenceNumber());
            std::optional<std::u16string> identifier =
                snapshot->second.identifierForLineReference(key);
            std::optional<uint64_t> oldTarget = snapshot->second.lineIndexForLineReference(key);
            if (!identifier || !oldTarget) continue;
            std::shared_ptr<NCLine> target = lineWithIdentifier(*identifier);
            if (!target) continue;  // the target is gone: the reference is left alone
            int64_t shift =
                static_cast<int64_t>(target->index()) - static_cast<int64_t>(*oldTarget);
            const NCLineReferenceType type = token->lineReferenceType();
            if (type == NCLineReferenceTypeRelative || type == NCLineReferenceTypeFixedRelative)
                shift += static_cast<int64_t>(snapshot->second.lineIndex()) -
                         static_cast<int64_t>((*line)->index());
            if (shift) lineShifts[key] = shift;
        }
        if (lineShifts.empty()) continue;
        shiftedLines.push_back(*line);
        shifts.push_back(std::move(lineShifts));
        shiftedIndexes.addIndex((*line)->index());
    }
    // The delegate's rewrites of the texts are this pass's own doing, not new edits.
    const bool enabled = m_enableChangeProcessing;
    m_enableChangeProcessing = false;
    if (!shiftedLines.empty())
        m_delegate->didNoticeThatLineReferenceOnLines(this, shiftedLines, shifts);
    m_enableChangeProcessing = enabled;
    parseAllLines();
    rebuildDependencyGraphForLinesAtIndexes(shiftedIndexes);
    clearLineReferenceSnapshot();
}

// The pass

void NCLineCollection::rememberDeclarationLines() {
    m_declarationLines.clear();
    m_declarationLinesByName.clear();
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& line : m_lines)
        if (std::optional<std::u16string> name = declaredName(*line)) {
            m_declarationLinesByName[*name].push_back(line.get());
            m_declarationLines.emplace(line.get(), std::move(*name));
        }
    m_declarationLinesKnown = true;
}

bool NCLineCollection::keepsItsDeclaration(uint64_t index) const {
    std::shared_ptr<NCLine> line = lineAtIndex(index);
    if (!line) return false;
    if (!m_declarationLinesKnown) return !isDeclaration(*line);
    auto declared = m_declarationLines.find(line.get());
    if (!isDeclaration(*line)) return declared == m_declarationLines.end();
    // A new value for the same name: the scopes stand, and the lines reading the variable are
    // the declaration's dependents in the graph.
    std::optional<std::u16string> name = declaredName(*line);
    return name && declared != m_declarationLines.end() && declared->second == *name;
}

bool NCLineCollection::keepTheirDeclarations(const NSIndexSet& indexes) const {
    for (uint64_t index : indexes.indexes())
        if (!keepsItsDeclaration(index)) return false;
    return true;
}

bool NCLineCollection::changeTouchesNoDeclaration(
    const NCLineCollectionChangedIndexes& indexes) const {
    // Insertions, removals and moves shift every later line's variable scope.
    if (!m_declarationLinesKnown || !indexes.inserted.empty() || !indexes.removed.empty() ||
        indexes.changed.empty() || (indexes.changed.count() > 1 && !indexes.textsEditedInPlace))
        return false;
    return keepTheirDeclarations(indexes.changed);
}

bool NCLineCollection::governsLinesBefore(uint64_t index) const {
    // A line depends on the declaration governing it, and the lines above a variable's first
    // declaration are governed by it: when that declaration is at or after the index, lines
    // before the index may have to follow it, so their edges are rebuilt as well.
    if (index == 0 || index == static_cast<uint64_t>(NSNotFound)) return false;
    std::shared_ptr<NCEnvironment> environment = this->environment();
    std::shared_ptr<NCVariableList> variables = environment ? environment->variables() : nullptr;
    if (!variables) return false;
    for (const std::shared_ptr<NCVariable>& member : variables->variables()) {
        auto variable = std::dynamic_pointer_cast<NCLineCollectionVariable>(member);
        if (!variable) continue;
        bool declaredBefore = false;
        for (const std::shared_ptr<NCLine>& owner : variable->owners())
            if (owner->index() < index) declaredBefore = true;
        if (!declaredBefore) return true;
    }
    return false;
}

void NCLineCollection::processChangesRebuildingFrom(const NCLineCollectionChangedIndexes& indexes,
                                                    const NSIndexSet& textChanged,
                                                    NSIndexSet& toEvaluate) {
    // Text changes of lines that neither declare nor declared a variable, or that give the
    // variables they declare new values, leave the variables and every other line's edges as
    // they are: only those lines are rebuilt.
    const bool narrow = changeTouchesNoDeclaration(indexes);
    uint64_t rebuildStart = indexes.rebuildStartIndex;
    NSIndexSet readers;
    if (!narrow && appendDeclarationOfDeclaredVariable(indexes)) {
        // A new last line redefining a variable: the list and every other scope stand, and no
        // variable is first declared at or after it, so the lines above keep their edges. As
        // with a narrow change, lines not parsed here are parsed when first read.
        parseLinesAtIndexes(indexes.changed);
    } else if (!narrow && appendDeclarationOfNewVariable(indexes, readers)) {
        // A new last line declaring a new name: the list changed, so every line is parsed
        // again, but only the lines that may read the name get other edges.
        unparseAllLines();
        parseAllLines();
    } else if (!narrow) {
        const bool listChanged = updateInternalVariableListWithChangesAtLineIndexes(textChanged);
        if (listChanged) unparseAllLines();
        rememberDeclarationLines();
        if (listChanged || governsLinesBefore(rebuildStart)) rebuildStart = 0;
        parseAllLines();
    } else {
        // Lines not parsed here are parsed when first read.
        parseLinesAtIndexes(indexes.changed);
    }
    // The graph still has the indexes from before the edit: a line inserted or removed moves
    // the dependents after it. The removed line's dependents (the lines its declaration
    // governed) must be answered again although no line of the new graph leads to them. A
    // narrow change keeps every edge into the line, so its evaluation order finds the same
    // dependents on the rebuilt graph.
    // With every line's text changed every line is evaluated already: the lines depending
    // on them add none.
    const uint64_t lineCount = countOfLines();
    const bool everyLine =
        lineCount > 0 && textChanged.containsIndexesInRange(NSRange{0, lineCount});
    const NSIndexSet before =
        narrow || everyLine ? NSIndexSet() : indexesOfLinesDependingOnLinesAtIndexes(textChanged);
    const int64_t shift = static_cast<int64_t>(indexes.inserted.count()) -
                          static_cast<int64_t>(indexes.removed.count());
    const uint64_t movedFrom =
        std::min(indexes.inserted.firstIndex(), indexes.removed.firstIndex());
    const uint64_t countAfter = countOfLines();
    for (uint64_t index : before.indexes()) {
        if (shift && indexes.changed.count() == 1 && index >= movedFrom) {
            if (shift < 0 && index == movedFrom) continue;
            index = static_cast<uint64_t>(static_cast<int64_t>(index) + shift);
        }
        if (index < countAfter) toEvaluate.addIndex(index);
    }
    // Lines that came in may bring references far past the last line within the graph's bound.
    const NSIndexSet pastTheGraph =
        indexes.inserted.empty() ? NSIndexSet() : linesReferringPastTheGraph();
    // A document read or replaced whole, evaluated at once: each line is answered as it is
    // read, when the lines it reads were.
    m_answeringAsRead = m_evaluatesLinesAsRead && everyLine && !narrow && rebuildStart == 0 &&
                        readers.empty() && !m_evaluationBudget && !m_evaluating &&
                        !hasPendingEvaluation();
    if (m_answeringAsRead) m_answeredAsRead.assign(lineCount, false);
    if (narrow)
        rebuildDependencyGraphForLinesAtIndexes(textChanged);
    else
        rebuildDependencyGraphForLinesOnAndAfterIndex(rebuildStart);
    m_answeringAsRead = false;
    std::vector<bool>().swap(m_answeredAsRead);
    if (!pastTheGraph.empty()) {
        rebuildDependencyGraphForLinesAtIndexes(pastTheGraph);
        toEvaluate.addIndexes(pastTheGraph);
    }
    if (!readers.empty()) rebuildDependencyGraphForLinesAtIndexes(readers);
    notifyAboutLineReferenceChanges();
    // And the lines that depend on the edited ones through the rebuilt graph: those an
    // inserted or renamed declaration now governs.
    if (!narrow && !everyLine)
        toEvaluate.addIndexes(indexesOfLinesDependingOnLinesAtIndexes(textChanged));

    // Lines whose references moved with the lines: none left out when every line is due.
    if (!everyLine) {
        const uint64_t count = countOfLines();
        const uint64_t firstInserted = indexes.inserted.firstIndex();
        const uint64_t firstRemoved = indexes.removed.firstIndex();
        const uint64_t first = std::min(firstInserted, firstRemoved);
        if (first != static_cast<uint64_t>(NSNotFound)) {
            const int64_t excess = static_cast<int64_t>(indexes.removed.count()) -
                                   static_cast<int64_t>(indexes.inserted.count());
            const uint64_t extra = excess > 0 ? static_cast<uint64_t>(excess) : 0;
            if (count + extra > first)
                toEvaluate.addIndexes(lineIndexesDirectlyDependingOnIndexesInRange(
                    NSRange{first, count - first + extra}, NBFDependencyTypeQueryAbsolute));
            // A reference that now reaches no line, or its own, has no edge to be found by.
            for (const NCLine* line : m_linesWithUngraphedReferences)
                if (line->index() >= first && line->index() < count)
                    toEvaluate.addIndex(line->index());
        }
        NSIndexSet moved = indexes.inserted;
        moved.addIndexes(indexes.removed);
        toEvaluate.addIndexes(
            lineIndexesWithDependenciesMatchingTypeMask(NBFDependencyTypeQueryRelative, moved));
    }
    // Answered already, from lines answered in this pass: final.
    toEvaluate.removeIndexes(m_linesAnsweredAsRead);
}

NCLineCollectionChangedIndexes NCLineCollection::takeChangedLineIndexes(NSIndexSet& textChanged) {
    NCLineCollectionChangeTracker changes;
    {
        std::lock_guard<std::mutex> lock(mutex);
        changes = m_changeTracker;
        m_changeTracker.reset();
    }
    // The fold reads lines through the public accessors, which take the lock.
    NCLineCollectionChangedIndexes indexes;
    changes.getChangedLineIndexesInLineCollection(*this, indexes);
    textChanged = indexes.changed;
    textChanged.removeIndexes(indexes.externalDependencyChanged);
    // The texts edited besides the lines that came or went must declare what they declared
    // before: nothing, or the same names with new values (a Return after a declaration writes
    // its line again, a Return inside one cuts its value short). Otherwise every line is read,
    // and so it is when several lines came or went while the declarations are not known (one
    // that went declared something): only one line is followed through the rebuilding pass.
    NSIndexSet edited = indexes.changed;
    edited.removeIndex(indexes.shiftIndex);
    if (indexes.lineShift > 0) edited.removeIndexes(indexes.inserted);
    const bool severalLines = indexes.lineShift > 1 || indexes.lineShift < -1;
    if (indexes.lineShift && (severalLines || !edited.empty()) &&
        (!m_declarationLinesKnown || !keepTheirDeclarations(edited))) {
        const uint64_t count = countOfLines();
        indexes = NCLineCollectionChangedIndexes();
        if (count) indexes.changed.addIndexesInRange(NSRange{0, count});
        indexes.rebuildStartIndex = 0;
        textChanged = indexes.changed;
    }
    return indexes;
}

void NCLineCollection::processChanges() {
    // While loading, the edit joins the loading, which goes on in slices.
    if (mustFinishLoading()) return joinLoading();
    // A pass with no change recorded (an empty batch) has nothing to read: taken all the same,
    // it would parse every line left unparsed and rebuild every variable's scope. The batch's
    // snapshot of references goes, as the pass would have let it go.
    bool nothingRecorded;
    {
        std::lock_guard<std::mutex> lock(mutex);
        nothingRecorded = m_changeTracker.changes().empty();
    }
    if (nothingRecorded) return clearLineReferenceSnapshot();
    // Changes registered while the pass runs (the delegate editing, say) get a round of their
    // own after it, never a pass nested inside it.
    m_processing = true;
    for (;;) {
        // A budget counts from the start of the pass: reading the edit in is part of it.
        if (m_evaluationBudget && m_evaluationBudget->queue)
            m_passStart = m_evaluationBudget->queue->now();
        NSIndexSet textChanged;
        NCLineCollectionChangedIndexes indexes = takeChangedLineIndexes(textChanged);

        NSIndexSet toEvaluate = indexes.changed;
        if (indexes.lineShift && m_declarationLinesKnown) {
            // A run of lines that declare nothing came or went: the declarations stand, and
            // the lines after it only moved. The variables' scopes and the graph's nodes follow
            // them at once; only the lines whose references now reach other lines, and the
            // edited ones, are rebuilt, and evaluated with the lines at the index.
            const uint64_t at = indexes.shiftIndex;
            shiftLineVariables(at, indexes.lineShift);
            NSIndexSet rebuild = shiftDependencyGraph(at, indexes.lineShift);
            toEvaluate.addIndexes(rebuild);
            rebuild.addIndexes(indexes.changed);
            parseLinesAtIndexes(indexes.changed);
            rebuildDependencyGraphForLinesAtIndexes(rebuild);
            notifyAboutLineReferenceChanges();
        } else {
            processChangesRebuildingFrom(indexes, textChanged, toEvaluate);
        }

        NSIndexSet evaluated = m_evaluationBudget ? evaluateLinesAtIndexesWithinBudget(toEvaluate)
                                                  : evaluateLinesAtIndexes(toEvaluate);
        evaluated.addIndexes(m_linesAnsweredAsRead);
        m_linesAnsweredAsRead.removeAllIndexes();
        if (m_delegate) {
            NSIndexSet implicit = evaluated;
            implicit.removeIndexes(textChanged);
            notifyDelegateOfEvaluationOfLines(evaluated, implicit);
        }
        settlePendingEvaluation();
        std::lock_guard<std::mutex> lock(mutex);
        if (m_changeTracker.changes().empty()) break;
    }
    m_processing = false;
}
