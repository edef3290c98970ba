/*
 * Keeps one line of a document: its expression, the line expression that classifying its text
 * yields, its answer and its formatting options. Construction and every text or locale change
 * reclassify the text and note whether it may hold line references, so later queries can skip
 * parsing; a new expression also drops the cached answer and reference indexes and tells the
 * owning collection. Answers come from result(), which evaluates at once or queues the line with
 * its collection, while setEvaluationPending keeps the previous answer on show until the new one
 * arrives. Reference and variable queries parse on demand and cache what they read from tokens,
 * keyed on the parsed forms and the variable list's state. The index is stored with a stamp of the
 * collection's index shift log, and owningCollection checks that the collection still holds this
 * line at that index.
 */
#include "NCLine.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "NCBuiltins.h"
#include "NCEvaluator.h"
#include "NCExpressionParser.h"
#include "NCExpressionSubstituter.h"
#include "NCExpressionTokenizer.h"
#include "NCLineCollection.h"
#include "NCLineEvaluator.h"
#include "NCLineExpressionParser.h"
#include "NCResultFormatter.h"
#include "NCResultFormattingOptionsContextualizer.h"
#include "NCTokenRecords.h"
#include "NCTokenizedExpression.h"
#include "NCUtilityFunctions.h"

namespace {

// std::to_chars writes the digits with no terminator; a uint64_t has at most 20 decimal digits, so
// 24 bytes always fit, and each ASCII digit widens to one char16_t, e.g. 42 gives u"42".
std::u16string decimalText(uint64_t value) {
    char buffer[24];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::u16string(buffer, end);
}

// Which line reference functions the plain tokens name.
struct NamedLineReferences {
    // Set when some token names any line reference function; byLineNumber is only ever set
    // together with it.
    bool any = false;
    bool byLineNumber = false;
};

// Whether any plain token names a line reference function: without one the line has no
// reference, and the analysis that finds them can be skipped; and whether one names the
// function of references by line number, the only form a typed reference takes. The tokens are
// read as records over the scanned text, without the foundation's token objects.
NamedLineReferences namedLineReferences(const NCSimpleTokenizedExpression& tokens) {
    // A token shorter than the shortest function name cannot be one, so it is skipped without a
    // lookup; the length is computed once per process.
    static const size_t shortest =
        std::min({NCExpression::relativeLineReferenceFunctionName().size(),
                  NCExpression::absoluteLineReferenceFunctionName().size(),
                  NCExpression::absoluteLineReferenceByLineNumberFunctionName().size(),
                  NCExpression::fixedRelativeLineReferenceFunctionName().size(),
                  NCExpression::nullLineReferenceFunctionName().size()});
    const std::u16string_view text = tokens.scannedText();
    NamedLineReferences found;
    const auto note = [&found](NCLineReferenceType kind) {
        if (kind == NCLineReferenceTypeNone) return;
        found.any = true;
        if (kind == NCLineReferenceTypeByLineNumber) found.byLineNumber = true;
    };
    tokens.enumerateTokensWithBlock([&](const NCSimpleToken& token, bool* stop) {
        const NSRange range = token.lowLevelRange;
        // An empty scanned text makes every token fail this test, which leads to the fallback
        // below.
        if (range.length < shortest || range.location >= text.size()) return;
        // Compared in place: every word of every line of a document is looked at.
        note(NCExpression::lineReferenceTypeForFunctionName(
            text.substr(range.location, range.length)));
        // byLineNumber implies any, so both answers are final and the walk can end early.
        if (found.byLineNumber) *stop = true;
    });
    // The records are trusted whenever they found a name or had text to read; only an empty
    // scanned text with nothing found falls through to the foundation's token objects.
    if (found.any || !text.empty()) return found;
    // Tokens made without their text: read each token's own.
    NBFTokenizedExpressionRef tokenized = tokens.nbfTokenizedExpression();
    if (!tokenized) return found;
    for (NBFExpressionTokenRef token : tokenized->tokens()) {
        const NBFRange range = NBFExpressionTokenGetRange(token);
        // A negative length does not rule a token out: its name is read and compared instead.
        if (range.length >= 0 && static_cast<size_t>(range.length) < shortest) continue;
        const std::u16string* name =
            NCNSStringFromNBFStringReference(NBFExpressionTokenGetStringReference(token));
        if (name) note(NCExpression::lineReferenceTypeForFunctionName(*name));
    }
    return found;
}

// Seconds since the epoch when the first identifier was made, so that identifiers of
// different runs differ.
uint64_t processStartTime() {
    // Fixed by the first call, so every identifier made in one process shares the same prefix.
    static const uint64_t start = static_cast<uint64_t>(std::time(nullptr));
    return start;
}

// Never wraps within a process.
std::atomic<uint64_t> s_identifierCounter{0};

}  // namespace

// LF, CR, VT, FF, NEL and the Unicode line and paragraph separators; every one is a single UTF-16
// unit.
bool NCIsLineBreakCharacter(char16_t character) {
    return character == u'\n' || character == u'\r' || character == u'\v' || character == u'\f' ||
           character == 0x85 || character == 0x2028 || character == 0x2029;
}

// Each break becomes exactly one space, so the length of the text and the positions of all other
// characters stay the same.
void NCReplaceLineBreaksWithSpaces(std::u16string& text) {
    std::replace_if(text.begin(), text.end(), NCIsLineBreakCharacter, u' ');
}

// The given line expression is used as it stands, without classifying. The line starts with its
// own formatting options, not shared ones, and the expression is pointed back at this line.
NCLine::NCLine(std::shared_ptr<NCExpression> expression,
               std::shared_ptr<NCLineExpression> lineExpression)
    : m_customFormattingOptions(std::make_shared<NCResultFormattingOptions>()),
      m_expression(std::move(expression)),
      m_lineExpression(std::move(lineExpression)) {
    if (m_expression) m_expression->setLine(this);
}

// Delegates with no line expression, then classifies the text and records what the classification
// learned about references.
NCLine::NCLine(std::shared_ptr<NCExpression> expression) : NCLine(expression, nullptr) {
    TextReferences references;
    m_lineExpression = classify(m_expression, &references);
    noteWhetherReferencesMayBeHeld(references);
}

NCLine::~NCLine() {
    // The back pointer is cleared only while it still names this line, so an expression that now
    // belongs to another line keeps its owner.
    if (m_expression && m_expression->line() == this) m_expression->setLine(nullptr);
}

std::shared_ptr<NCLine> NCLine::lineWithExpressionString(
    const std::optional<std::u16string>& string) {
    // No string gives a line without an expression, which lineType reports as plain text.
    return std::make_shared<NCLine>(string ? NCExpression::expressionWithString(*string) : nullptr);
}

std::shared_ptr<NCLine> NCLine::lineWithPlainText(const std::u16string& string) {
    auto expression = NCExpression::expressionWithString(string);
    // Plain text whatever the text says; a text too long to evaluate gets no tokens, as in
    // classify.
    auto lineExpression = std::make_shared<NCPlainTextLineExpression>(
        expression,
        NCLineEvaluator::isOverlongText(string) ? nullptr : NCLinePlainTokens(expression));
    return std::make_shared<NCLine>(expression, lineExpression);
}

// Text

std::optional<std::u16string> NCLine::expressionString() const {
    return m_expression ? m_expression->originalString() : std::nullopt;
}

std::u16string_view NCLine::expressionText() const {
    if (!m_expression || !m_expression->originalString()) return {};
    return *m_expression->originalString();
}

std::optional<std::u16string> NCLine::delocalizedExpressionString() const {
    return m_expression ? m_expression->delocalizedString() : std::nullopt;
}

void NCLine::setExpressionString(const std::optional<std::u16string>& string) {
    _setExpression(NCExpression::expressionWithString(string));
}

void NCLine::_setExpression(std::shared_ptr<NCExpression> expression) {
    // Setting the same expression object again changes nothing and tells no one.
    if (expression == m_expression) return;
    if (m_expression && m_expression->line() == this) m_expression->setLine(nullptr);
    m_expression.reset();
    // Read again from its text, which an edit may not have changed (or changed only in the
    // line numbers its references name): the answer it had shows, should the line wait in a
    // pending evaluation, until the new one comes, as a line waiting on the lines it reads does.
    std::shared_ptr<NCResult> shown = m_result ? m_result : m_lastResult;
    invalidateResult();
    // invalidateResult clears m_lastResult, so the shown answer has to be put back after it.
    m_lastResult = std::move(shown);
    // The cached reference targets are keyed only on the index, so a new text must drop them
    // explicitly.
    m_directLineReferences.reset();
    m_expression = std::move(expression);
    if (m_expression) {
        m_expression->setLine(this);
        // The new expression reads numbers with this line's decimal and grouping characters.
        m_expression->setLocaleWithDecimalPoint(
            m_customFormattingOptions->decimalPlaceCharacter,
            m_customFormattingOptions->thousandsSeparatorCharacter);
    }
    // Reclassified before the collection hears of the change, so what it asks next sees the new
    // classification.
    expressionDidChange();
    if (NCLineCollection* collection = owningCollection()) {
        collection->lineTextDidChange(*this);
        collection->registerExpressionChangeForLineAtIndex(index());
    }
}

void NCLine::textDidChange() {
    if (NCLineCollection* collection = owningCollection()) collection->lineTextDidChange(*this);
}

void NCLine::expressionDidChange() {
    // All three caches belong to the old text; noteWhetherReferencesMayBeHeld sets the two flags
    // again in both of its branches.
    m_directLineReferences.reset();
    m_mayHoldLineReferences.reset();
    m_mayHoldTypedLineReferences.reset();
    TextReferences references;
    m_lineExpression = classify(m_expression, &references);
    noteWhetherReferencesMayBeHeld(references);
}

void NCLine::setLocale(NCSimpleLocale locale) {
    // Nothing to do when both characters already match.
    if (m_customFormattingOptions->decimalPlaceCharacter == locale.decimalPointChar &&
        m_customFormattingOptions->thousandsSeparatorCharacter == locale.groupingChar)
        return;
    // Copies options shared with other lines before writing, so those lines keep their characters.
    const std::shared_ptr<NCResultFormattingOptions>& options = ownCustomFormattingOptions();
    options->decimalPlaceCharacter = locale.decimalPointChar;
    options->thousandsSeparatorCharacter = locale.groupingChar;
    if (m_expression)
        m_expression->setLocaleWithDecimalPoint(locale.decimalPointChar, locale.groupingChar);
    // The tokens depend on the decimal and grouping characters, so the text is classified again
    // and the old answer is dropped.
    expressionDidChange();
    invalidateResult();
}

void NCLine::convertToLocale(NCSimpleLocale locale) {
    // Compared with the line's options, not with the text, so a line already in this locale leaves
    // its text untouched.
    if (m_customFormattingOptions->decimalPlaceCharacter == locale.decimalPointChar &&
        m_customFormattingOptions->thousandsSeparatorCharacter == locale.groupingChar)
        return;
    if (m_expression) {
        // The text is rewritten first; setLocale then stores the characters and reclassifies the
        // converted text.
        m_expression->convertToLocaleWithDecimalPoint(locale.decimalPointChar, locale.groupingChar);
        textDidChange();
    }
    setLocale(locale);
}

// Classification (NCLine+Classification.cpp)

NCLineType NCLine::lineType() const {
    if (!m_lineExpression) return NCLineExpressionTypePlainText;
    const NCLineExpressionType type = m_lineExpression->expressionType();
    // Any type outside the range from Normal to PlainText is reported as 0.
    return type >= NCLineExpressionTypeNormal && type <= NCLineExpressionTypePlainText ? type : 0;
}

uint64_t NCLine::variableScopeIndex() const {
    const uint64_t at = index();
    // A declaration's scope is the line before it: a declaration at index 5 reads scope 4, while
    // one at index 0 stays at 0.
    return at > 0 && lineType() == NCLineExpressionTypeVariableDeclaration ? at - 1 : at;
}

std::shared_ptr<NCLineVariableDeclaration> NCLine::variableDeclaration() const {
    return m_lineExpression ? m_lineExpression->variableDeclaration() : nullptr;
}

std::shared_ptr<NCSimpleTokenizedExpression> NCLine::simpleTokenizedExpression() const {
    return m_lineExpression ? m_lineExpression->tokenizedExpression() : nullptr;
}

std::shared_ptr<NCSimpleTokenizedExpression> NCLine::tokenizedEvaluableExpression() const {
    return m_lineExpression ? m_lineExpression->tokenizedEvaluableExpression() : nullptr;
}

std::shared_ptr<NCParsedExpression> NCLine::parsedExpression() const {
    return m_lineExpression ? m_lineExpression->parsedExpression() : nullptr;
}

std::shared_ptr<NCParsedExpression> NCLine::evaluableParsedExpression() const {
    return m_lineExpression ? m_lineExpression->evaluableParsedExpression() : nullptr;
}

std::shared_ptr<NCExpression> NCLine::evaluableExpression() const {
    return m_lineExpression ? m_lineExpression->evaluableExpression() : nullptr;
}

std::shared_ptr<NCTokenizedExpression> NCLine::tokenizedExpression() const {
    if (!m_expression) return nullptr;
    std::shared_ptr<NCTokenizedExpression> tokenized = m_expression->tokenizedExpression();
    // In a document the line's words are read in the document's namespace, asked anew each
    // time: a changed variable list makes the tokens stale.
    if (tokenized && owningCollection()) {
        // Set on every call, since a cached tokenization may hold an older variable list, unit
        // manager, word operators or functions.
        if (std::shared_ptr<NCEnvironment> environment =
                NCLineEvaluator::environmentForLine(*this)) {
            std::shared_ptr<NCEvaluator> shared = NCEvaluator::sharedEvaluator();
            tokenized->setVariableList(environment->variables());
            // Falls back from the environment's unit manager to the shared evaluator's, and to
            // none when neither exists; word operators below follow the same order.
            tokenized->setUnitManager(environment->unitManager() ? environment->unitManager()
                                      : shared                   ? shared->unitManager()
                                                                 : nullptr);
            tokenized->setWordOperators(environment->wordOperators() ? environment->wordOperators()
                                        : shared                     ? shared->wordOperators()
                                                                     : nullptr);
            tokenized->setFunctions(environment->functions());
        }
    }
    return tokenized;
}

bool NCLine::isParsed() const { return m_lineExpression && m_lineExpression->parsedExpression(); }

void NCLine::unparse() {
    if (m_lineExpression) m_lineExpression->reset();
}

// Results

std::shared_ptr<NCResult> NCLine::result() {
    // A cached answer is returned as is. Otherwise the line is evaluated at most once until
    // invalidated; inside a collection evaluation is only queued, so null can still come back.
    if (m_result) return m_result;
    if (m_expression && !m_evaluated) {
        evaluate();
        return m_result;
    }
    return nullptr;
}

void NCLine::evaluate() {
    // In a collection the queue decides when the line is evaluated, in order with the lines it
    // reads.
    if (NCLineCollection* collection = owningCollection())
        collection->enqueEvaluationOfLine(*this);
    else
        _evaluate();
}

void NCLine::_evaluate() { NCLineEvaluator::evaluateLine(*this); }

void NCLine::setResult(std::shared_ptr<NCResult> result) {
    // Marks the line answered even when the answer is the same object, and drops the answer kept
    // from before the pending evaluation.
    m_evaluated = true;
    m_evaluationPending = false;
    m_lastResult.reset();
    if (result == m_result) return;
    m_result = std::move(result);
    // Only an owned answer takes the line's options: the shared empty answer must not carry one
    // line's formats to others.
    if (ownsResult()) m_result->setResultFormattingOptions(m_customFormattingOptions);
    answerDidChange();
}

void NCLine::answerDidChange() {
    // Nothing is reported unless the collection tracks changes and still holds this line where it
    // stands.
    if (!m_lineCollection || !m_lineCollection->tracksLineChanges()) return;
    if (NCLineCollection* collection = owningCollection()) collection->lineAnswerDidChange(*this);
}

void NCLine::formattingDidChange() {
    if (!m_lineCollection || !m_lineCollection->tracksLineChanges()) return;
    if (NCLineCollection* collection = owningCollection())
        collection->lineFormattingDidChange(*this);
}

const std::shared_ptr<NCExpressionFormattingOptions>& NCLine::expressionFormattingOptions() const {
    // Made on first use from a const method, so the members it sets must be mutable.
    if (!m_expressionFormattingOptionsMade) {
        m_expressionFormattingOptions = std::make_shared<NCExpressionFormattingOptions>();
        m_expressionFormattingOptionsMade = true;
    }
    return m_expressionFormattingOptions;
}

int32_t NCLine::textAlignment() const {
    // Before the options exist the default alignment is read from a temporary, so a mere query
    // allocates nothing; options that were made but are null answer 0.
    if (!m_expressionFormattingOptionsMade) return NCExpressionFormattingOptions().textAlignment();
    return m_expressionFormattingOptions ? m_expressionFormattingOptions->textAlignment() : 0;
}

void NCLine::setTextAlignment(int32_t alignment) {
    if (!m_expressionFormattingOptionsMade || !m_expressionFormattingOptions)
        m_expressionFormattingOptions = std::make_shared<NCExpressionFormattingOptions>();
    m_expressionFormattingOptionsMade = true;
    m_expressionFormattingOptions->setTextAlignment(alignment);
    formattingDidChange();
}

bool NCLine::ownsResult() const {
    // The empty answer is one object shared by every line: it takes no line's options.
    return m_result && m_result != NCResult::emptyResult();
}

bool NCLine::hasResultValue() {
    // May evaluate the line, or queue it, as result() does.
    std::shared_ptr<NCResult> answer = result();
    return answer && answer->resultType() == NCResultTypeValue;
}

void NCLine::invalidateResult() {
    // Notifies only when there was an answer or an evaluation to lose, so clearing an already
    // cleared line reports nothing.
    const bool answered = m_result || m_evaluated;
    // A change of the line's state (mode, locale, formats) makes any answer it had a wrong
    // one: none shows until the new one comes.
    m_lastResult.reset();
    m_result.reset();
    m_evaluated = false;
    if (answered) answerDidChange();
}

void NCLine::setEvaluationPending() {
    // A line pending again keeps the answer it showed before its first pending evaluation.
    if (m_result) m_lastResult = std::move(m_result);
    m_result.reset();
    m_evaluated = false;
    m_evaluationPending = true;
    answerDidChange();
}

std::shared_ptr<NCResult> NCLine::shownResult() {
    // A current answer, a line not pending or a line outside a collection goes through result(),
    // which may evaluate; otherwise the kept answer, possibly null, is shown.
    if (m_result || !m_evaluationPending || !owningCollection()) return result();
    return m_lastResult;
}

std::shared_ptr<NCResult> NCLine::_resultAlongPath(NCIndexPath* path, int64_t* error) {
    if (m_result) {
        // An answer that came of a cycle carries the cycle on.
        if (error && (m_evaluationError == NCLineReferenceCycleError ||
                      m_evaluationError == NCLineReferenceTooDeepError))
            *error = m_evaluationError;
        return m_result;
    }
    // Without a path or an expression nothing is evaluated, and the answer here is null.
    if (!path || !m_expression) return m_result;
    const int64_t index = static_cast<int64_t>(this->index());
    if (path->containsIndex(index)) {
        if (error) *error = NCLineReferenceCycleError;
        return nullptr;
    }
    // Deeper chains are the collection's to evaluate in dependency order; evaluating them here
    // would nest without bound.
    if (path->count() >= NCLineEvaluator::maximumEvaluationDepth()) {
        if (error) *error = NCLineReferenceTooDeepError;
        return nullptr;
    }
    int64_t nestedError = 0;
    NCLineEvaluator::evaluateLine(*this, path, &nestedError);
    // A nested error is passed up only when one occurred, so an error the caller already holds is
    // not overwritten with 0.
    if (error && nestedError) *error = nestedError;
    return m_result;
}

void NCLine::clearCaches() {
    // Run first so that _setExpression finds neither a current nor a last answer and keeps none on
    // show.
    invalidateResult();
    setExpressionString(m_expression ? m_expression->originalString() : std::nullopt);
}

// Formatting

std::shared_ptr<NCResultFormattingOptions> NCLine::formattingOptions() {
    // Contextual options are worked out anew on each call from the custom options and the answer
    // on show.
    return m_automaticContextualFormattingEnabled ? contextualizedFormattingOptions()
                                                  : m_customFormattingOptions;
}

std::shared_ptr<NCResultFormattingOptions> NCLine::contextualizedFormattingOptions() {
    NCResultFormattingOptionsContextualizer contextualizer;
    contextualizer.setEnableAutoPrecision(m_automaticallyAdjustsOutputPrecision);
    // Of the answer shown: options asked for while the evaluation is pending never wait for it.
    return contextualizer.contextualizedOptions(m_customFormattingOptions, shownResult().get());
}

// Only value answers are formatted; asking may evaluate the line.
std::optional<std::u16string> NCLine::formattedResult() {
    std::shared_ptr<NCResult> answer = result();
    if (!answer || answer->resultType() != NCResultTypeValue) return std::nullopt;
    return NCResultFormatter::sharedInstance().stringValueForResult(answer.get(),
                                                                    formattingOptions().get());
}

void NCLine::setCustomFormattingOptions(std::shared_ptr<NCResultFormattingOptions> options) {
    // A null value is ignored, so the line always has options.
    if (!options) return;
    m_customFormattingOptions = std::move(options);
    m_sharesCustomFormattingOptions = false;
    // The current answer takes the new options at once, so it formats with them without a new
    // evaluation.
    if (ownsResult()) m_result->setResultFormattingOptions(m_customFormattingOptions);
    formattingDidChange();
}

void NCLine::shareCustomFormattingOptions(std::shared_ptr<NCResultFormattingOptions> options) {
    if (!options) return;
    // Flagged as shared after setting, because setCustomFormattingOptions clears the flag.
    setCustomFormattingOptions(std::move(options));
    m_sharesCustomFormattingOptions = true;
}

// Copy on write: missing options are made, shared ones are copied before the caller writes, and
// owned ones are returned as they are. Every path reports a formatting change, since the caller is
// about to alter them.
const std::shared_ptr<NCResultFormattingOptions>& NCLine::ownCustomFormattingOptions() {
    if (!m_customFormattingOptions)
        setCustomFormattingOptions(std::make_shared<NCResultFormattingOptions>());
    else if (m_sharesCustomFormattingOptions)
        setCustomFormattingOptions(
            std::make_shared<NCResultFormattingOptions>(*m_customFormattingOptions));
    else
        formattingDidChange();
    return m_customFormattingOptions;
}

// References

std::shared_ptr<NCParsedExpression> NCLine::parsedExpressionForReferences() {
    // Parses on demand in the line's environment, so reference queries work on lines never
    // evaluated.
    if (!isParsed() && m_lineExpression)
        NCLineExpressionParser(NCLineEvaluator::environmentForLine(*this))
            .parseLineExpression(*m_lineExpression);
    return parsedExpression();
}

// The line's parsed forms that hold no tokens now: tokens made while reading them go after.
class NCLine::TokensHeld {
  public:
    // Nothing goes when the tokens are to serve an evaluation that follows.
    TokensHeld(const NCLine& line, bool kept) {
        // Kept: the tokens made now serve the evaluation that follows, so nothing is let go
        // afterwards.
        if (kept) return;
        m_parsed = line.parsedExpression();
        m_evaluable = line.evaluableParsedExpression();
        // Forms that already held tokens before the read are not touched; only tokens made during
        // it go.
        if (m_parsed && m_parsed->holdsTokens()) m_parsed.reset();
        if (m_evaluable && m_evaluable->holdsTokens()) m_evaluable.reset();
    }
    ~TokensHeld() {
        if (m_parsed) m_parsed->letTokensGo();
        // The two forms can be one object, which is let go only once.
        if (m_evaluable && m_evaluable != m_parsed) m_evaluable->letTokensGo();
    }
    TokensHeld(const TokensHeld&) = delete;
    TokensHeld& operator=(const TokensHeld&) = delete;

  private:
    std::shared_ptr<NCParsedExpression> m_parsed, m_evaluable;
};

std::optional<NCIndexSet> NCLine::lineReferenceIndexes(NCLineReferenceType mask) {
    // Asked several times per change pass; the plain tokens only change with the text.
    if (!m_mayHoldLineReferences) noteNamedLineReferences();
    if (!*m_mayHoldLineReferences) return std::nullopt;
    if (!parsedExpressionForReferences()) return std::nullopt;
    const ReadFromTokens& read = readFromTokens();
    if (!read.anyLineReference) return std::nullopt;
    // Each reference read is filtered by the types in the mask, e.g. the relative mask keeps
    // relative offsets as offsets and drops absolute indexes.
    std::vector<int64_t> indexes;
    for (const auto& [type, index] : read.lineReferences)
        if (type & mask) indexes.push_back(index);
    return NCIndexSet::indexSetWithIndexes(indexes);
}

std::set<std::u16string> NCLine::variableReferences() {
    // Only the evaluable form names variables; without it there are none.
    if (!evaluableParsedExpression()) return {};
    const ReadFromTokens& read = readFromTokens();
    return {read.variableNames.begin(), read.variableNames.end()};
}

const NCLine::ReadFromTokens& NCLine::readFromTokens() {
    std::shared_ptr<NCParsedExpression> parsed = parsedExpression();
    std::shared_ptr<NCParsedExpression> evaluable = evaluableParsedExpression();
    std::shared_ptr<NCEnvironment> environment = NCLineEvaluator::environmentForLine(*this);
    std::shared_ptr<NCVariableList> variables = environment ? environment->variables() : nullptr;
    // A record keeps its parsed forms' and list's memory from being reused by others.
    if (m_readFromTokens && m_readFromTokens->parsed.lock() == parsed &&
        m_readFromTokens->evaluable.lock() == evaluable &&
        m_readFromTokens->variables.lock() == variables &&
        (!variables || variables->stateIndicator() == m_readFromTokens->variablesState))
        return *m_readFromTokens;
    // The collection answering the line right after reading it keeps the analysis for that.
    const TokensHeld held(*this, !m_evaluated && m_lineCollection &&
                                     m_lineCollection->isAnsweringLinesAsRead() &&
                                     owningCollection());
    auto read = std::make_unique<ReadFromTokens>();
    read->parsed = parsed;
    read->evaluable = evaluable;
    read->variables = variables;
    read->variablesState = variables ? variables->stateIndicator() : 0;
    // A line whose plain tokens name no reference function holds no reference.
    // Read in one walk each, without a token object kept for every token. A declaration's
    // line tokens are its value's moved past the "=", after text that holds no reference:
    // its references are its value's, read without making the line's tokens.
    std::shared_ptr<NCParsedExpression> referring = parsed;
    // The deferred parse would make the line's tokens; the value's own tokens hold the same
    // references.
    if (lineType() == NCLineExpressionTypeVariableDeclaration &&
        dynamic_cast<NCDeferredTokenListParsedExpression*>(parsed.get()))
        referring = evaluable;
    const auto readReference = [&read](const NCExpressionToken& token) {
        if (token.type() != NCExpressionTokenTypeLineReference) return;
        read->anyLineReference = true;
        const bool byLineNumber =
            token.subType() == NCExpressionTokenSubTypeLineReferenceByLineNumber;
        read->lineReferences.emplace_back(token.lineReferenceType(),
                                          token.lineReferenceNumber() - (byLineNumber ? 1 : 0));
    };
    // Named once each, in order of the names.
    std::set<std::u16string> names;
    const auto readName = [&names](const NCExpressionToken& token) {
        if (token.type() == NCExpressionTokenTypeVariable)
            if (std::optional<std::u16string> name = token.string()) names.insert(std::move(*name));
    };
    // When it is not yet known whether references may be held, they are read.
    const bool readsReferences = referring && m_mayHoldLineReferences.value_or(true);
    if (readsReferences && referring == evaluable) {
        // One walk reads both from the same tokens.
        evaluable->makeTokens();
        evaluable->forEachToken([&](const NCExpressionToken& token) {
            readReference(token);
            readName(token);
        });
    } else {
        if (readsReferences) {
            referring->makeTokens();
            referring->forEachToken(readReference);
        }
        if (evaluable) {
            evaluable->makeTokens();
            evaluable->forEachToken(readName);
        }
    }
    // The set leaves each name once and in sorted order; a line without an evaluable form keeps
    // its empty list.
    if (evaluable) read->variableNames.assign(names.begin(), names.end());
    m_readFromTokens = std::move(read);
    return *m_readFromTokens;
}

struct NCLine::ShownTokens {
    // Keyed like the readFromTokens record: the parse and the variable list with its state.
    std::weak_ptr<NCParsedExpression> parsed;
    std::weak_ptr<NCVariableList> variables;
    uint64_t variablesState = 0;
    NCTokenRecords records;
};

// Records each token of the parse compactly, so later visits need no token objects; any older
// records go first.
void NCLine::keepShownTokens() {
    m_shownTokens.reset();
    std::shared_ptr<NCParsedExpression> parsed = parsedExpression();
    if (!parsed) return;
    std::shared_ptr<NCEnvironment> environment = NCLineEvaluator::environmentForLine(*this);
    std::shared_ptr<NCVariableList> variables = environment ? environment->variables() : nullptr;
    auto kept = std::make_unique<ShownTokens>();
    kept->parsed = parsed;
    kept->variables = variables;
    kept->variablesState = variables ? variables->stateIndicator() : 0;
    parsed->forEachToken([&](const NCExpressionToken& token) { kept->records.append(token); });
    kept->records.shrink();
    m_shownTokens = std::move(kept);
}

void NCLine::forEachParsedToken(const std::function<void(const NCExpressionToken&)>& visit) {
    // May parse the line first, as the reference queries do.
    std::shared_ptr<NCParsedExpression> parsed = parsedExpressionForReferences();
    if (!parsed) return;
    if (m_shownTokens && m_shownTokens->parsed.lock() == parsed) {
        std::shared_ptr<NCEnvironment> environment = NCLineEvaluator::environmentForLine(*this);
        std::shared_ptr<NCVariableList> variables =
            environment ? environment->variables() : nullptr;
        // A variable named or renamed since may change what a word is.
        if (m_shownTokens->variables.lock() == variables &&
            (!variables || variables->stateIndicator() == m_shownTokens->variablesState)) {
            // Replayed from the records over the expression's text, without making tokens.
            m_shownTokens->records.forEach(parsed->expression(), visit);
            return;
        }
    }
    parsed->forEachToken(visit);
}

void NCLine::letTokensGo() {
    if (!m_lineExpression) return;
    // An answered line's tokens are final until its text, parse or variables change.
    if (m_evaluated && m_lineCollection && m_lineCollection->keepsShownTokens()) keepShownTokens();
    // Tokens put off are not made to be let go.
    if (m_lineExpression->holdsPlainTokens())
        m_lineExpression->tokenizedExpression()->releaseFoundationTokens();
    if (const auto& value = m_lineExpression->tokenizedEvaluableExpression())
        value->releaseFoundationTokens();
    if (const auto& parsed = m_lineExpression->parsedExpression()) parsed->letTokensGo();
    if (const auto& evaluable = m_lineExpression->evaluableParsedExpression())
        evaluable->letTokensGo();
    if (m_expression) m_expression->letTokensGo();
    const std::shared_ptr<NCExpression>& value = m_lineExpression->evaluableExpression();
    // The evaluable expression may be the line's own, which has just been let go.
    if (value && value != m_expression) value->letTokensGo();
}

std::optional<NCIndexSet> NCLine::directAbsoluteLineReferenceIndexes() {
    // By-line-number references name fixed lines too, so they count as absolute.
    return lineReferenceIndexes(NCLineReferenceTypeAbsolute | NCLineReferenceTypeByLineNumber);
}

void NCLine::noteNamedLineReferences(const NCSimpleTokenizedExpression* plain) {
    std::shared_ptr<NCSimpleTokenizedExpression> held;
    if (!plain) {
        held = simpleTokenizedExpression();
        plain = held.get();
    }
    const NamedLineReferences named =
        plain ? namedLineReferences(*plain) : NamedLineReferences{true, true};
    m_mayHoldLineReferences = named.any;
    m_mayHoldTypedLineReferences = named.byLineNumber;
}

bool NCLine::mayHoldTypedLineReferences() {
    if (!m_mayHoldTypedLineReferences) noteNamedLineReferences();
    return *m_mayHoldTypedLineReferences;
}

std::optional<NCIndexSet> NCLine::directTypedLineReferenceIndexes() {
    return lineReferenceIndexes(NCLineReferenceTypeByLineNumber);
}

std::optional<NCIndexSet> NCLine::directRelativeLineReferenceIndexes() {
    return lineReferenceIndexes(NCLineReferenceTypeRelative | NCLineReferenceTypeFixedRelative);
}

std::optional<NCIndexSet> NCLine::directLineReferenceIndexes() {
    // The cache holds absolute targets worked out for one index, so a line that has moved works
    // them out again.
    const uint64_t at = index();
    if (m_directLineReferences && m_directLineReferences->index == at)
        return m_directLineReferences->targets;
    m_directLineReferences.reset();
    std::optional<NCIndexSet> relative = directRelativeLineReferenceIndexes();
    // None only when the line holds no reference of any type; a line with absolute references
    // alone gets an empty relative set here and goes on.
    if (!relative) return std::nullopt;
    NCIndexSet all;
    for (const auto& offset : *relative) all.addIndex(offset->integerValue());
    // Offsets become indexes by adding the line's own: at index 7, an offset of -2 gives 5.
    // Absolute indexes are added after, unchanged.
    all.addOffset(static_cast<int64_t>(at));
    if (std::optional<NCIndexSet> absolute = directAbsoluteLineReferenceIndexes())
        all.addIndexesFromIndexSet(*absolute);
    m_directLineReferences = std::make_unique<DirectLineReferences>(DirectLineReferences{all, at});
    return all;
}

// Position and mode

void NCLine::setIndex(uint64_t index) {
    m_index = index;
    // Stamped with the log's current point, so catching up later applies only shifts made after
    // this.
    m_indexStamp = m_indexLog ? m_indexLog->stamp() : 0;
    m_directLineReferences.reset();
}

void NCLine::catchUpIndex() const {
    // Needs an index log; replays the shifts logged since the stamp and restamps.
    m_index = m_indexLog->caughtUp(m_index, m_indexStamp);
    m_indexStamp = m_indexLog->stamp();
}

void NCLine::_setLineCollection(NCLineCollection* collection) {
    // The index as it stands now, before the moves of another log (or none) apply.
    const uint64_t at = index();
    m_lineCollection = collection;
    m_indexLog = collection ? &collection->indexShiftLog() : nullptr;
    // Only the collection that has the line pending evaluates it.
    m_evaluationPending = false;
    m_lastResult.reset();
    m_index = at;
    m_indexStamp = m_indexLog ? m_indexLog->stamp() : 0;
}

NCLineCollection* NCLine::owningCollection() const {
    if (!m_lineCollection) return nullptr;
    // A line removed from its collection keeps the pointer but is no longer owned: the collection
    // must hold this very line at its index.
    return m_lineCollection->holdsLineAtIndex(*this, index()) ? m_lineCollection : nullptr;
}

NCTrigonometryMode NCLine::trigonometryMode() const {
    // 0 means unset: the collection's mode applies, and 0 again without a collection.
    if (m_trigonometryMode != 0) return m_trigonometryMode;
    return m_lineCollection ? m_lineCollection->trigonometryMode() : 0;
}

void NCLine::setTrigonometryMode(NCTrigonometryMode mode) {
    if (mode == m_trigonometryMode) return;
    m_trigonometryMode = mode;
    formattingDidChange();
    // The mode changes what the text evaluates to, so the old answer is wrong.
    invalidateResult();
}

// Identity

NCLineIdentifierKey NCLineIdentifierKey::ofNumber(uint64_t number) {
    char digits[20];
    size_t count = 0;
    // Digits are collected least significant first; 20 places hold any uint64_t.
    do {
        digits[count++] = static_cast<char>(number % 10);
        number /= 10;
    } while (number > 0);
    NCLineIdentifierKey key;
    // Twenty places, most significant first, each a digit plus 1 in base 11, with unused places 0
    // and the first ten in high. For 42 place 0 is 5 and place 1 is 3, so high is 5*11^9 + 3*11^8
    // and low stays 0; high is never 0, because place 0 is at least 1.
    for (size_t place = 0; place < 20; ++place) {
        const uint64_t value =
            place < count ? static_cast<uint64_t>(digits[count - 1 - place]) + 1 : 0;
        uint64_t& word = place < 10 ? key.high : key.low;
        // 11^10 is below 2^64, so neither word overflows.
        word = word * 11 + value;
    }
    return key;
}

NCLineIdentifierKey NCLine::identifierKey() {
    // Given on first request; the relaxed increment still gives each line its own number.
    if (m_identifierKey == NCLineIdentifierKey()) {
        m_identifierNumber = s_identifierCounter.fetch_add(1, std::memory_order_relaxed);
        m_identifierKey = NCLineIdentifierKey::ofNumber(m_identifierNumber);
    }
    return m_identifierKey;
}

const std::u16string& NCLine::uniqueIdentifier() {
    if (!uniqueID) {
        identifierKey();
        // The process start seconds, a dot, then the line's number, e.g. the 42nd line gets
        // "<seconds>.42".
        uniqueID = std::make_unique<std::u16string>(decimalText(processStartTime()) + u"." +
                                                    decimalText(m_identifierNumber));
    }
    return *uniqueID;
}

// Follows the expression, so lines with equal expressions can hash alike; a line without one
// hashes to 0.
size_t NCLine::hash() const { return m_expression ? m_expression->hash() : 0; }

bool NCLine::isEqual(const NCLine* other) const {
    if (!other) return false;
    if (other == this) return true;
    // Two lines without expressions are equal; one with and one without are not.
    if (!m_expression || !other->m_expression) return m_expression == other->m_expression;
    return m_expression->isEqual(other->m_expression.get());
}

std::u16string NCLine::description() const {
    char address[32];
    // The address tells apart lines whose expressions and answers print the same.
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return u"<NCLine: " + NBFUTF8ToUTF16(address) + u", expression: " +
           (m_expression ? m_expression->description() : u"(null)") + u", result: " +
           (m_result ? m_result->description() : u"(null)") + u">";
}
