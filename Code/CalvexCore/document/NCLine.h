// One line of a document: its text, the text classified (expression, declaration or plain
// text), its answer and the options the answer is shown with, its trigonometry mode, its place
// in the collection that holds it, and an identifier that survives moves. A free line evaluates
// itself when asked for its answer; a line in a collection registers every change with the
// collection and leaves evaluation to it.
#ifndef NUMBERA_CORE_NC_LINE_H
#define NUMBERA_CORE_NC_LINE_H

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NCExpression.h"
#include "NCExpressionFormattingOptions.h"
#include "NCIndex.h"
#include "NCIndexShiftLog.h"
#include "NCLineExpression.h"
#include "NCResult.h"
#include "NCResultFormattingOptions.h"
#include "NCSimpleLocale.h"
#include "NCTrigonometryMode.h"

// Orders lines as their unique identifiers compare, without reading them: every identifier of a
// process shares its start-time prefix, then the counter's decimal digits compare from the left,
// a number before a longer one it begins. Each of the 20 digit places holds its digit plus one,
// or 0 past the end, in base 11 over two words.
struct NCLineIdentifierKey {
    uint64_t high = 0;
    uint64_t low = 0;
    auto operator<=>(const NCLineIdentifierKey&) const = default;
    static NCLineIdentifierKey ofNumber(uint64_t number);
};

class NCLineCollection;
class NCTokenizedExpression;
class NCVariableList;

// Whether the character ends a line wherever text is shown or printed: line feed, carriage
// return, vertical tab, form feed, next line, and the line and paragraph separators.
bool NCIsLineBreakCharacter(char16_t character);
// Each such character read as a space: one line of a document is one line of any output.
void NCReplaceLineBreaksWithSpaces(std::u16string& text);

// Values of lineType: the line expression's type, 3 without one, 0 for an unknown one.
typedef int32_t NCLineType;

class NCLine {
  public:
    // Takes both as given.
    NCLine(std::shared_ptr<NCExpression> expression,
           std::shared_ptr<NCLineExpression> lineExpression);
    // Classifies the expression.
    explicit NCLine(std::shared_ptr<NCExpression> expression = nullptr);
    ~NCLine();
    NCLine(const NCLine&) = delete;
    NCLine& operator=(const NCLine&) = delete;
    // No text for a null string.
    static std::shared_ptr<NCLine> lineWithExpressionString(
        const std::optional<std::u16string>& string);
    // Plain text however it reads, until its text changes.
    static std::shared_ptr<NCLine> lineWithPlainText(const std::u16string& string);

    // Text.
    const std::shared_ptr<NCExpression>& expression() const { return m_expression; }
    std::optional<std::u16string> expressionString() const;
    // The same text without a copy (empty when none): valid until the line's text is set.
    std::u16string_view expressionText() const;
    std::optional<std::u16string> delocalizedExpressionString() const;
    void setExpressionString(const std::optional<std::u16string>& string);
    // Nothing for the current expression. Otherwise drops the answer, reclassifies and, in a
    // collection, registers an expression change of this line.
    void _setExpression(std::shared_ptr<NCExpression> expression);
    void expressionDidChange();
    // The characters numbers are read with; the text is not rewritten.
    void setLocale(NCSimpleLocale locale);
    // Rewrites the text into the new characters, then takes them.
    void convertToLocale(NCSimpleLocale locale);

    // Classification: plain text for no text and for a malformed declaration. A text without
    // an "=" (after substitution) declares nothing: it is a normal expression, and its plain
    // tokens are made only when first asked for (by its parse, as a rule), not as it is read.
    std::shared_ptr<NCLineExpression> lineTypeForExpression(
        const std::shared_ptr<NCExpression>& expression) const;
    // Whether lines put their plain tokens off so (on unless turned off, for a check).
    static void setPutsOffPlainTokens(bool putOff);
    static bool putsOffPlainTokens();
    // How many plain tokens the line has (0 for text never tokenised), counted from its text
    // without making them when they were put off.
    uint64_t countOfPlainTokens() const;
    // The same count, the plain tokens' records made on the way for a line that is parsed
    // (parsing makes them): a reader that parses every line it counts scans each text once.
    uint64_t countOfPlainTokensForParsing() const;
    NCLineType lineType() const;
    const std::shared_ptr<NCLineExpression>& lineExpression() const { return m_lineExpression; }
    std::shared_ptr<NCLineVariableDeclaration> variableDeclaration() const;
    std::shared_ptr<NCSimpleTokenizedExpression> simpleTokenizedExpression() const;
    std::shared_ptr<NCSimpleTokenizedExpression> tokenizedEvaluableExpression() const;
    std::shared_ptr<NCParsedExpression> parsedExpression() const;
    std::shared_ptr<NCParsedExpression> evaluableParsedExpression() const;
    std::shared_ptr<NCExpression> evaluableExpression() const;
    // The expression's own tokenisation, analysed in its namespace.
    std::shared_ptr<NCTokenizedExpression> tokenizedExpression() const;
    bool isParsed() const;
    void unparse();
    // Lets every token object of the line go: they are made again from its text when asked
    // for. What the dependency graph reads of them (references and variables) stays.
    void letTokensGo();
    // The names of the variables the evaluated part reads, as its tokens name them; kept until
    // the parse or the variable list changes.
    std::set<std::u16string> variableReferences();
    // The tokens of the line's parsed form (parsed first when it is not), in order, as its
    // parsed form walks them (NCParsedExpression::forEachToken): from the compact record the
    // line kept of them when it let them go, in a collection that keeps such records and while
    // the parse and the variables stand, else made for the walk.
    void forEachParsedToken(const std::function<void(const NCExpressionToken&)>& visit);

    // The stored answer; when there is none yet and the line has text, evaluates first (in a
    // collection, by the collection).
    std::shared_ptr<NCResult> result();
    void evaluate();
    void _evaluate();
    // Marks the line evaluated; a new answer takes the line's own options.
    void setResult(std::shared_ptr<NCResult> result);
    void _setResult(std::shared_ptr<NCResult> result) { setResult(std::move(result)); }
    // Drops the answer, and the last one with it (the line's state changed).
    void invalidateResult();
    // Due in its collection's pending evaluation (evaluation in slices): the answer is dropped,
    // so that nothing reads it as current, and kept as the last one until the new one comes.
    void setEvaluationPending();
    bool isEvaluationPending() const { return m_evaluationPending; }
    // The answer to show without waiting for evaluation: while the line's evaluation is pending
    // in its collection, the last answer it had, its text read again since or not (none when
    // it had none); otherwise result().
    std::shared_ptr<NCResult> shownResult();
    bool hasResult() const { return m_result != nullptr; }
    // Whether the answer (evaluated first when due) is a value: not empty, not an error.
    bool hasResultValue();
    bool needsEvaluation() const { return !hasResult(); }
    bool isEvaluated() const { return m_evaluated; }
    // The answer for a line reference met while evaluating the lines on the path: the stored
    // answer, else the line evaluated along the path. A line already on the path is a reference
    // cycle: no answer, and the error slot (may be null) names the cycle.
    std::shared_ptr<NCResult> _resultAlongPath(NCIndexPath* path, int64_t* error);
    // The evaluator error of the last evaluation (0 for none).
    int64_t evaluationError() const { return m_evaluationError; }
    void setEvaluationError(int64_t error) { m_evaluationError = error; }
    // Drops the answer and makes the text anew (a new classification and, in a collection, a
    // registered change).
    void clearCaches();

    // Formatting.
    std::shared_ptr<NCResultFormattingOptions> formattingOptions();
    std::shared_ptr<NCResultFormattingOptions> contextualizedFormattingOptions();
    // None without a value.
    std::optional<std::u16string> formattedResult();
    const std::shared_ptr<NCResultFormattingOptions>& customFormattingOptions() const {
        return m_customFormattingOptions;
    }
    // Keeps the object itself: lines of a collection may share one, and a change to it is a
    // change to each of them.
    void setCustomFormattingOptions(std::shared_ptr<NCResultFormattingOptions> options);
    // Options other lines with the same values hold too (from a pool): a change to this
    // line's options then copies them first, through ownCustomFormattingOptions.
    void shareCustomFormattingOptions(std::shared_ptr<NCResultFormattingOptions> options);
    // The options to change for this line alone: copied first when they are shared, made
    // when there are none; the line counts as reformatted. Changed through any other
    // reference, they may change other lines unheard of.
    const std::shared_ptr<NCResultFormattingOptions>& ownCustomFormattingOptions();
    bool automaticContextualFormattingEnabled() const {
        return m_automaticContextualFormattingEnabled;
    }
    void setAutomaticContextualFormattingEnabled(bool on) {
        m_automaticContextualFormattingEnabled = on;
    }
    bool automaticallyAdjustsOutputPrecision() const {
        return m_automaticallyAdjustsOutputPrecision;
    }
    void setAutomaticallyAdjustsOutputPrecision(bool on) {
        m_automaticallyAdjustsOutputPrecision = on;
    }
    // A line's expression formatting options are made when first asked for (or set): until
    // then the line has the default ones, which take no room (a long document's lines mostly
    // keep them). Asked for on the thread that changes the line.
    const std::shared_ptr<NCExpressionFormattingOptions>& expressionFormattingOptions() const;
    void setExpressionFormattingOptions(std::shared_ptr<NCExpressionFormattingOptions> options) {
        m_expressionFormattingOptions = std::move(options);
        m_expressionFormattingOptionsMade = true;
        formattingDidChange();
    }
    // Without making the options: whether the line has any, whether they were made (unmade,
    // they are the default, watched by no one), and their text alignment (0 without any).
    bool hasExpressionFormattingOptions() const {
        return !m_expressionFormattingOptionsMade || m_expressionFormattingOptions;
    }
    bool expressionFormattingOptionsMade() const { return m_expressionFormattingOptionsMade; }
    int32_t textAlignment() const;
    // The alignment of the line's text, in its expression formatting options (made when it has
    // none). Set here, not on the options, so that the collection hears of the change.
    void setTextAlignment(int32_t alignment);

    // Line references. None when the line has no reference at all; an empty set when it has
    // only the other kind.
    std::optional<NCIndexSet> directAbsoluteLineReferenceIndexes();
    // Of those, the references by a line number typed as a word ("line3").
    std::optional<NCIndexSet> directTypedLineReferenceIndexes();
    // Whether the text may hold references by line number (the only kind typed words make),
    // from its plain tokens alone; without, directTypedLineReferenceIndexes finds none and the
    // line need not be parsed to say so.
    bool mayHoldTypedLineReferences();
    // The signed offsets.
    std::optional<NCIndexSet> directRelativeLineReferenceIndexes();
    // Target indexes of both kinds; cached.
    std::optional<NCIndexSet> directLineReferenceIndexes();

    // Position and mode.
    uint64_t index() const {
        if (m_indexLog && m_indexStamp != m_indexLog->stamp()) catchUpIndex();
        return m_index;
    }
    void setIndex(uint64_t index);
    void _setIndex(uint64_t index) { setIndex(index); }
    // The collection renumbering every line after settling its move log; caches stay.
    void _settleIndex(uint64_t index) {
        m_index = index;
        m_indexStamp = m_indexLog ? m_indexLog->stamp() : 0;
    }
    // The line index whose variable values the line reads. A declaration reads those of the
    // line above, so that "t = t + 1" takes t as the previous declaration left it; no other
    // variable's governing declaration differs there, since a line declares one variable.
    uint64_t variableScopeIndex() const;
    NCLineCollection* _lineCollection() const { return m_lineCollection; }
    NCLineCollection* lineCollection() const { return m_lineCollection; }
    // Not retained; the collection clears it when the line leaves. The line's index follows
    // the collection's recorded moves from then on.
    void _setLineCollection(NCLineCollection* collection);
    // The line's own mode, else its collection's, else 0.
    NCTrigonometryMode trigonometryMode() const;
    bool isTrigonometryModeSet() const { return m_trigonometryMode != 0; }
    void setTrigonometryMode(NCTrigonometryMode mode);

    // Identity: made on first request, unique within the process and kept for the line's life.
    const std::u16string& uniqueIdentifier();
    // Compares as uniqueIdentifier() does, and is as unique.
    // Numbers the line as uniqueIdentifier() would, without making the text.
    NCLineIdentifierKey identifierKey();
    size_t hash() const;
    // Equal expressions.
    bool isEqual(const NCLine* other) const;
    std::u16string description() const;
    // The collection holding this line at its index; none for a free line or a stale link.
    NCLineCollection* owningCollection() const;

  private:
    // What a text whose tokens were put off says of its references, from the names it holds:
    // false where it names no reference function (of that kind) at all, none where only its
    // tokens can tell.
    struct TextReferences {
        std::optional<bool> any;
        std::optional<bool> byLineNumber;
    };
    static std::shared_ptr<NCLineExpression> classify(
        const std::shared_ptr<NCExpression>& expression, TextReferences* references = nullptr);
    bool ownsResult() const;
    // Tell the collection that keeps sums of its answers or its lines' file records.
    void answerDidChange();
    void formattingDidChange();
    std::shared_ptr<NCParsedExpression> parsedExpressionForReferences();
    std::optional<NCIndexSet> lineReferenceIndexes(NCLineReferenceType mask);
    // Whether the plain tokens of the current line expression name a line reference function;
    // the plain token objects then go, their records kept. Of tokens put off, what the text
    // told (the rest asked of the tokens when they are made).
    void noteWhetherReferencesMayBeHeld(const TextReferences& references);
    // From the plain tokens given, or made for it.
    void noteNamedLineReferences(const NCSimpleTokenizedExpression* plain = nullptr);
    // What the dependency graph reads of the tokens, for the parsed forms and the state of the
    // variable list it was read from: line references (kind and the number they name, a line
    // number made an index) and the variables the evaluated part reads. Both are read from one
    // tokenisation.
    struct ReadFromTokens {
        std::weak_ptr<NCParsedExpression> parsed, evaluable;
        std::weak_ptr<NCVariableList> variables;
        uint64_t variablesState = 0;
        bool anyLineReference = false;
        std::vector<std::pair<NCLineReferenceType, int64_t>> lineReferences;
        std::vector<std::u16string> variableNames;
    };
    // The record, read anew when the parsed forms or the variables changed since.
    const ReadFromTokens& readFromTokens();
    class TokensHeld;
    // The line's tokens recorded as they were when let go, for the parse and the state of the
    // variables they were made in.
    struct ShownTokens;
    void keepShownTokens();
    void catchUpIndex() const;
    // Tells the holding collection that the stored text changed.
    void textDidChange();

    // Every line of a long document has one: small fields are packed together, and what few
    // lines have (references' targets, an identifier) is held apart.
    std::shared_ptr<NCResultFormattingOptions> m_customFormattingOptions;
    bool m_sharesCustomFormattingOptions = false;
    bool m_automaticContextualFormattingEnabled = true;
    bool m_automaticallyAdjustsOutputPrecision = true;
    bool m_evaluated = false;
    NCTrigonometryMode m_trigonometryMode = 0;
    mutable std::shared_ptr<NCExpressionFormattingOptions> m_expressionFormattingOptions;
    std::shared_ptr<NCExpression> m_expression;
    std::shared_ptr<NCLineExpression> m_lineExpression;
    std::shared_ptr<NCResult> m_result;
    std::shared_ptr<NCResult> m_lastResult;  // shown while the evaluation is pending
    // The targets of both kinds of reference, and the index they were computed at.
    struct DirectLineReferences {
        NCIndexSet targets;
        uint64_t index = 0;
    };
    std::unique_ptr<DirectLineReferences> m_directLineReferences;
    // Whether the plain tokens name a line reference function, for the current line expression.
    std::optional<bool> m_mayHoldLineReferences;
    // Whether one of them is the function of references by line number.
    std::optional<bool> m_mayHoldTypedLineReferences;
    bool m_evaluationPending = false;
    // Whether the expression formatting options were made or set (beside the flags above, in
    // room the line has anyway).
    mutable bool m_expressionFormattingOptionsMade = false;
    // Made when the graph first asks.
    std::unique_ptr<ReadFromTokens> m_readFromTokens;
    // Kept only in a collection that asks for it.
    std::unique_ptr<ShownTokens> m_shownTokens;
    std::unique_ptr<std::u16string> uniqueID;
    // The identifier's counter and its key, taken on first request of either; a key is never
    // all zero.
    uint64_t m_identifierNumber = 0;
    NCLineIdentifierKey m_identifierKey;
    int64_t m_evaluationError = 0;
    // The index as of the stamp of the collection's move log; caught up when read.
    mutable uint64_t m_index = 0;
    mutable uint64_t m_indexStamp = 0;
    const NCIndexShiftLog* m_indexLog = nullptr;   // the collection's
    NCLineCollection* m_lineCollection = nullptr;  // not retained
};

#endif
