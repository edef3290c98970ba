/*
 * Evaluates expressions and document lines through the foundation parser and evaluator. Text is
 * tokenized with the default substituter, parsed with the environment's function, variable, word
 * and unit lists, and run on an evaluator borrowed from the environment, which is set with the
 * same lists, a trigonometry mode and an NCEvaluationContext that the line-reference functions
 * read. evaluateLine pushes the line's index onto the caller's index path for the length of the
 * evaluation and pops it after. The built-in function list is made once per process and stands in
 * whenever an environment supplies no functions.
 */
#include "NCEvaluator.h"

#include <cstdio>

#include "Diagnostics.h"
#include "NBFEvaluator.h"
#include "NBFExpressionParser.h"
#include "NCBuiltins.h"
#include "NCExpressionSubstituter.h"
#include "NCExpressionTokenizer.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCParsedExpression.h"
#include "NCUtilityFunctions.h"

NCEvaluator::NCEvaluator(std::shared_ptr<NCUnitCollection> units,
                         std::shared_ptr<NCVariableList> variables,
                         std::shared_ptr<NCWordOperatorList> wordOperators)
    : m_variableList(std::move(variables)),
      m_unitManager(std::move(units)),
      m_wordOperators(std::move(wordOperators)) {
    // Builds the static built-in function list at construction, so later calls only read it.
    builtInFunctions();
}

std::shared_ptr<NCEvaluator> NCEvaluator::sharedEvaluator() {
    auto environment = NCEnvironment::current();
    // Null when no environment is current.
    return environment ? environment->sharedEvaluator() : nullptr;
}

NBFFunctionListRef NCEvaluator::builtInFunctions() {
    // A function-local static: built once, with thread-safe initialisation, and kept for the rest
    // of the program.
    static const std::shared_ptr<NCFunctionList> functions = NCBuiltins::functions();
    return functions->nbfFunctionList();
}

std::optional<std::u16string> NCEvaluator::evaluateString(const std::u16string& text) {
    auto result = evaluateExpression(NCExpression::expressionWithString(text));
    // A null result gives no string.
    return result ? result->completeStringValue() : std::nullopt;
}

std::shared_ptr<NCResult> NCEvaluator::evaluateExpression(
    const std::shared_ptr<NCExpression>& expression) {
    // A temporary environment made of this evaluator's lists, so no current environment is needed.
    NCEnvironment environment;
    environment.setVariables(m_variableList);
    environment.setWordOperators(m_wordOperators);
    environment.setUnitManager(m_unitManager);
    // Wraps the same built-in foundation list once, for every call.
    static const std::shared_ptr<NCFunctionList> functions =
        std::make_shared<NCFunctionList>(builtInFunctions());
    environment.setFunctions(functions);
    std::shared_ptr<NCSimpleTokenizedExpression> tokenized;
    // A null expression leaves the tokens empty, which evaluateInMode answers with the empty
    // result.
    if (expression)
        tokenized = NCExpressionTokenizer(expression->locale(),
                                          &NCExpressionSubstituter::defaultSubstituter())
                        .tokenizeExpression(expression);
    // No context is passed, so line-reference functions in the text yield no value and no error is
    // reported back.
    return evaluateTokenizedExpression(tokenized.get(), environment, nullptr, nullptr);
}

namespace {

int32_t scopeOf(const NCEvaluationContext* context) {
    // No context, or a negative scope index, evaluates without a variable scope.
    if (!context || context->variableScopeIndex() < 0) return NBFEvaluatorNoScope;
    // Indices beyond the int32 range clamp to INT32_MAX: 5000000000 becomes 2147483647.
    return context->variableScopeIndex() > INT32_MAX
               ? INT32_MAX
               : static_cast<int32_t>(context->variableScopeIndex());
}

// One of the environment's evaluators, set up with the lists, mode and context of one
// evaluation; the caller hands it back with returnEvaluator.
NBFEvaluatorRef preparedEvaluator(const NCEnvironment& environment, NBFUnitCollectionRef units,
                                  NBFFunctionListRef functions, NBFVariableListRef variables,
                                  NBFWordOperatorListRef wordOperators, NCTrigonometryMode mode,
                                  NCEvaluationContext* context) {
    // The evaluator is borrowed from the environment for these units; the caller must hand it back
    // through returnEvaluator once the result is in.
    NBFEvaluatorRef evaluator = environment.acquireEvaluator(units);
    NBFEvaluatorSetFunctionList(evaluator, functions);
    NBFEvaluatorSetVariableList(evaluator, variables);
    NBFEvaluatorSetWordOperatorList(evaluator, wordOperators);
    NBFEvaluatorSetTrigonometryMode(evaluator, NCTrigonometryModeToNBFTrigonometryMode(mode));
    // The context pointer is stored as it is, so the context must outlive the evaluation;
    // line-reference functions read it back as context info.
    NBFEvaluatorSetContextInfo(evaluator, context);
    return evaluator;
}

}  // namespace

std::shared_ptr<NCResult> NCEvaluator::evaluateTokenizedExpression(
    const NCSimpleTokenizedExpression* tokenized, const NCEnvironment& environment,
    NCEvaluationContext* context, int64_t* error) {
    // Uses the evaluator's current trigonometry mode, read atomically once.
    return evaluateInMode(tokenized, environment, context, error, m_trigMode.load());
}

std::shared_ptr<NCResult> NCEvaluator::evaluateInMode(const NCSimpleTokenizedExpression* tokenized,
                                                      const NCEnvironment& environment,
                                                      NCEvaluationContext* context, int64_t* error,
                                                      NCTrigonometryMode mode,
                                                      NCTokenizedExpression* analysisTarget) {
    // Missing or unscanned tokens give the empty result without reaching the foundation.
    if (!tokenized || !tokenized->isScanned()) return NCResult::emptyResult();
    auto units = environment.unitManager();
    auto functions = environment.functions();
    auto variables = environment.variables();
    auto wordOperators = environment.wordOperators();
    NBFUnitCollectionRef nbfUnits = units ? units->nbfUnitCollection() : nullptr;
    // Without environment functions the built-in list serves.
    NBFFunctionListRef nbfFunctions = functions ? functions->nbfFunctionList() : builtInFunctions();
    NBFVariableListRef nbfVariables = variables ? variables->nbfVariableList() : nullptr;
    NBFWordOperatorListRef standardWords = NBFStandardWordOperatorsGetSharedListReference();
    // The standard list is attached as auxiliary to the environment's own list object, so the link
    // outlasts this call for every holder of that list.
    NBFWordOperatorListRef nbfWords =
        wordOperators ? wordOperators->nbfWordOperatorList() : nullptr;
    // The foundation's own words stay known behind the environment's, as in tokenisation.
    if (nbfWords)
        NBFWordOperatorListSetAuxiliaryListReference(nbfWords, standardWords);
    else
        nbfWords = standardWords;

    const int32_t scope = scopeOf(context);
    NBFExpressionParserRef parser =
        NBFExpressionParserCreate(nbfFunctions, nbfVariables, nbfWords, nbfUnits);
    NBFExpressionParserSetMakesDisplayTokens(parser, false);
    // The line's own tokens and the evaluation's are one analysis of one text: whichever is
    // made first serves both.
    const NBFExpressionTokenVector* analysed =
        analysisTarget ? analysisTarget->analysisIn(nbfFunctions, nbfVariables, nbfWords, nbfUnits)
                       : nullptr;
    // A negative scope maps to the parser's no-line-index value; otherwise the scope doubles as
    // the line index.
    const uint32_t lineIndex =
        scope < 0 ? NBFExpressionParserNoLineIndex : static_cast<uint32_t>(scope);
    NBFParsedExpressionRef parsed = nullptr;
    // With a kept analysis the text is not tokenized again, and the parse starts from those
    // tokens.
    if (analysed) {
        // Made for every line (the dependency graph reads it): its variables are read here in
        // this line's scope.
        parsed = NCTokenizedExpression::holdsVariable(*analysed)
                     ? NBFExpressionParserParseAnalysedTokensInScope(parser, *analysed, lineIndex)
                     : NBFExpressionParserParseAnalysedTokens(parser, *analysed);
    } else {
        // Without a kept analysis the foundation tokens are parsed in this line's scope, and the
        // resulting tokens are offered to the line as its analysis.
        parsed = NBFExpressionParserParseTokenizedExpressionInScope(
            parser, tokenized->nbfTokenizedExpression(), lineIndex);
        // Once the line keeps the analysis, its plain tokens are only a cache of its text:
        // they go, and are scanned again should the analysis ever be made anew.
        if (analysisTarget && parsed &&
            analysisTarget->adoptAnalysis(NBFParsedExpressionGetExpressionTokens(parsed),
                                          nbfFunctions, nbfVariables, nbfWords, nbfUnits))
            tokenized->releaseFoundationTokens();
    }
    // The parser can go now; the parsed expression is released separately after evaluation.
    NBFExpressionParserRelease(parser);

    NBFEvaluatorRef evaluator = preparedEvaluator(environment, nbfUnits, nbfFunctions, nbfVariables,
                                                  nbfWords, mode, context);
    // Line-reference functions called during this evaluation may set the context's error and look
    // up other lines' answers.
    NBFResultRef nbfResult = NBFEvaluatorEvaluateParsedExpressionInScope(evaluator, parsed, scope);
    // The evaluator goes back as soon as the result is in, before any wrapping.
    environment.returnEvaluator(evaluator);
    NBFParsedExpressionRelease(parsed);
    // The error is reported only when both an out-pointer and a context exist; it carries whatever
    // the reference functions set during evaluation.
    if (error && context) *error = context->evaluatorError();
    // A failed evaluation gives the empty result rather than null.
    if (!nbfResult) return NCResult::emptyResult();
    auto result = std::make_shared<NCResult>(nbfResult);
    NBFResultRelease(nbfResult);
    return result;
}

std::shared_ptr<NCResult> NCEvaluator::evaluateLine(NCLine& line, NCIndexPath* path,
                                                    int64_t* error) {
    // Unlike the other paths, a missing path gives null, not the empty result.
    if (!path) {
        Diagnostics::error("Error: index path can not be nil");
        return nullptr;
    }
    NCLineCollection* collection = line._lineCollection();
    // The collection's environment comes first, then the current one; with neither, the fallback
    // below applies.
    std::shared_ptr<NCEnvironment> environment = collection && collection->environment()
                                                     ? collection->environment()
                                                     : NCEnvironment::current();
    const int64_t index = static_cast<int64_t>(line.index());
    // The path object is the caller's; the context shares it without owning it.
    std::shared_ptr<NCIndexPath> sharedPath(std::shared_ptr<NCIndexPath>(), path);
    // This line goes on the path before evaluation so that lookups reached from it see it as in
    // progress.
    path->pushIndex(index);
    NCEvaluationContext context(sharedPath, collection, index);
    // Variables are read in the line's variable scope, which may differ from its index.
    context.setVariableScopeIndex(static_cast<int64_t>(line.variableScopeIndex()));
    // Without any environment the evaluator's own lists serve.
    NCEnvironment own;
    // Functions stay unset here, so evaluateInMode falls back to the built-ins.
    if (!environment) {
        own.setVariables(m_variableList);
        own.setWordOperators(m_wordOperators);
        own.setUnitManager(m_unitManager);
    }
    std::shared_ptr<NCSimpleTokenizedExpression> tokens = line.tokenizedEvaluableExpression();
    // The parsed form of the evaluated text, when the line has one made from that same text.
    NCTokenizedExpression* analysisTarget = nullptr;
    // The analysis is shared only when the line's parsed expression is backed by tokens made from
    // an expression equal to the one evaluated; otherwise the evaluation parses on its own.
    if (auto* parsed = dynamic_cast<NCTokenizedExpressionBackedParsedExpression*>(
            line.evaluableParsedExpression().get()))
        if (parsed->tokenizedExpression() &&
            parsed->tokenizedExpression()->expression() == line.evaluableExpression())
            analysisTarget = parsed->tokenizedExpression().get();
    // A mode of 0 falls back to the evaluator's current mode.
    const NCTrigonometryMode mode = line.trigonometryMode();
    std::shared_ptr<NCResult> result =
        evaluateInMode(tokens.get(), environment ? *environment : own, &context, error,
                       mode != 0 ? mode : m_trigMode.load(), analysisTarget);
    // Popped after evaluation, leaving the path as the caller passed it in.
    path->popIndex();
    return result;
}

// Evaluates tokens that are already analysed, without creating a parser.
std::shared_ptr<NCResult> NCEvaluator::evaluateTokenizedExpression(NCTokenizedExpression* tokenized,
                                                                   const NCEnvironment& environment,
                                                                   NCEvaluationContext* context) {
    if (!tokenized) return NCResult::emptyResult();
    const NBFExpressionTokenVector& tokens = tokenized->nbfExpressionTokens();

    auto units = environment.unitManager();
    auto functions = environment.functions();
    auto variables = environment.variables();
    auto wordOperators = environment.wordOperators();
    // The environment's word list is passed as it is: no standard list is attached, and none
    // stands in when the environment has no list.
    NBFEvaluatorRef evaluator = preparedEvaluator(
        environment, units ? units->nbfUnitCollection() : nullptr,
        functions ? functions->nbfFunctionList() : builtInFunctions(),
        variables ? variables->nbfVariableList() : nullptr,
        wordOperators ? wordOperators->nbfWordOperatorList() : nullptr, m_trigMode.load(), context);
    const int32_t scope = scopeOf(context);
    NBFResultRef nbfResult = NBFEvaluatorEvaluateExpressionTokensInScope(evaluator, tokens, scope);
    environment.returnEvaluator(evaluator);
    // A failed evaluation gives the empty result; any error set during evaluation stays on the
    // context for the caller to read.
    if (!nbfResult) return NCResult::emptyResult();
    auto result = std::make_shared<NCResult>(nbfResult);
    NBFResultRelease(nbfResult);
    return result;
}
