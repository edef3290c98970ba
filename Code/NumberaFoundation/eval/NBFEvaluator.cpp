/*
 * Turns an expression, given as a string, as analysed tokens or as a parsed expression, into a new
 * NBFResult. The string path builds a namespace from the evaluator's lists, then tokenizes and
 * contextually analyses the string and hands the tokens to the token path. The token path parses
 * them into a tree. The token path and the parsed-expression path both record debug information
 * when it is on and end in evaluateTree, which evaluates the tree in a fresh context and converts
 * the value with createResult. The one node evaluator kept on the evaluator is lent through
 * acquire and return, so an evaluation nested in another gets a private one.
 */
#include "NBFEvaluator.h"

#include <cstdlib>
#include <vector>

#include "NBFContextualAnalyzer.h"
#include "NBFErrorLog.h"
#include "NBFExpression.h"
#include "NBFExpressionNodeEvaluator.h"
#include "NBFExpressionNodeTreePrinter.h"
#include "NBFExpressionTokenizer.h"
#include "NBFMathLibrary.h"
#include "NBFNamespace.h"

namespace {

// Places of a result's text, and the digits below which a result's value counts as 0.
constexpr int kResultPlaces = 100;

// Releases the retained root and resets both fields. It runs before each recording, when debugging
// is switched off, and on free.
void clearDebugInfo(NBFEvaluatorRef evaluator) {
    NBFExpressionNodeRelease(evaluator->debugInfo.rootNode);
    evaluator->debugInfo = NBFEvaluatorDebugInfo{};
}

// Clearing comes first, so a parse that yields no tree leaves the debug information empty rather
// than showing the previous tree.
void recordDebugInfo(NBFEvaluatorRef evaluator, NBFExpressionTreeRef tree) {
    clearDebugInfo(evaluator);
    if (!tree) return;
    // The root is retained because the tree is released as soon as the evaluation ends, while the
    // debug information must outlive it.
    evaluator->debugInfo.rootNode = NBFExpressionNodeRetain(tree->root());
    auto printer =
        NBF::Ref<NBFExpressionNodeTreePrinter>::adopt(NBFExpressionNodeTreePrinterCreate(tree));
    evaluator->debugInfo.printedTree = NBFExpressionNodeTreePrinterCreateString(printer.get());
}

// The evaluation error is checked before the value, so an error set by any node wins even when a
// value came back. Only with no error and no value is the result null.
NBFResultRef createResult(NBFValueRef value, NBFEvaluationContextRef context) {
    if (context->evaluationError != NBFEvaluationErrorNone) {
        NBFResultRef result = NBFResultCreate();
        NBFResultSetErrorCode(result, NBFEvaluatorErrorCodeNonRecoverableParseError);
        NBFResultSetEvaluationError(result, context->evaluationError);
        return result;
    }
    if (!value) return nullptr;
    NBFNumberRef number = NBFValueGetNumber(value);
    M_APM decimal = NBFNumberGetMAPMReference(number);
    // Infinity of either sign gives an empty result coded as division by zero, and NaN gives an
    // empty result with no code. Any other special type is logged and also gives an empty result.
    if (NBFNumberGetType(number) == NBFNumberTypeSpecial || !decimal) {
        NBFResultRef result = NBFResultCreate();
        switch (NBFNumberGetSpecialType(number)) {
            case NBFNumberSpecialTypeInfinity:
            case NBFNumberSpecialTypeNegativeInfinity:
                NBFResultSetErrorCode(result, NBFEvaluatorErrorCodeDivideByZero);
                break;
            case NBFNumberSpecialTypeNaN:
                break;
            default:
                NBF_LOG_ERROR("Unexpected type %d",
                              static_cast<int>(NBFNumberGetSpecialType(number)));
                break;
        }
        return result;
    }
    // The text is formatted from the value's own decimal, but the number stored in the result is a
    // copy with its tiny digits truncated, which leaves the value's number as it was.
    char* text = NBF_mapm_to_fitted_string(decimal, kResultPlaces);
    M_APM copy = m_apm_init_mt();
    m_apm_copy_mt(copy, decimal);
    NBF_mapm_truncate_tiny_number(copy, kResultPlaces, false);
    NBFResultRef result = NBFResultCreate(std::string(text), copy);
    std::free(text);
    m_apm_free_mt(copy);
    NBFResultSetUnitFraction(result, NBFValueGetUnitFraction(value));
    // Only a percentage number sets a flag; every other number type gets flags 0.
    NBFResultSetFlags(
        result, NBFNumberGetType(number) == NBFNumberTypePercentage ? NBFResultFlagPercentage : 0);
    // Unit name formats are attached only when the context gathered unit metadata during the
    // evaluation.
    if (context->unitAccumulator) {
        NBFResultSetUnitNameFormats(result,
                                    NBFEvalMetadataGetUnitNameFormatMap(context->unitAccumulator));
    }
    return result;
}

// Nulling the pointer makes the next acquire build a fresh node evaluator for the current unit
// collection.
void dropNodeEvaluator(NBFEvaluatorRef evaluator) {
    NBFExpressionNodeEvaluatorRelease(evaluator->nodeEvaluator);
    evaluator->nodeEvaluator = nullptr;
}

// The evaluator's own node evaluator, made on first use; a new one while it is busy with the
// evaluation this one is nested in (a line reference evaluated from inside a line).
NBF::Ref<NBFExpressionNodeEvaluator> acquireNodeEvaluator(NBFEvaluatorRef evaluator) {
    // When the kept node evaluator is busy, the nested evaluation gets an unkept one. It is freed
    // when the returned Ref goes away, and returnNodeEvaluator ignores it.
    if (evaluator->nodeEvaluatorInUse) {
        return NBF::Ref<NBFExpressionNodeEvaluator>::adopt(
            NBFExpressionNodeEvaluatorCreate(evaluator->unitCollection, NBFEvaluatorPrecision));
    }
    if (!evaluator->nodeEvaluator) {
        evaluator->nodeEvaluator =
            NBFExpressionNodeEvaluatorCreate(evaluator->unitCollection, NBFEvaluatorPrecision);
    }
    evaluator->nodeEvaluatorInUse = true;
    // retainOf gives the caller its own reference, while the evaluator keeps the reference it
    // owns.
    return NBF::Ref<NBFExpressionNodeEvaluator>::retainOf(evaluator->nodeEvaluator);
}

// The pointer comparison leaves the mark alone for a private node evaluator. It also leaves the
// mark alone when SetUnitCollection dropped the kept one mid-evaluation, since the mark was
// cleared there already.
void returnNodeEvaluator(NBFEvaluatorRef evaluator, NBFExpressionNodeEvaluator* nodeEvaluator) {
    if (nodeEvaluator == evaluator->nodeEvaluator) evaluator->nodeEvaluatorInUse = false;
}

// The common end of every road: the tree evaluated in a fresh context.
NBFResultRef evaluateTree(NBFEvaluatorRef evaluator, NBFExpressionTreeRef tree) {
    // Each evaluation gets a new context, so errors and unit metadata never carry over. Only the
    // trigonometry mode and the context information are copied in.
    auto context = NBF::Ref<NBFEvaluationContext>::adopt(
        NBFEvaluationContextCreate(evaluator->trigonometryMode));
    context->contextInfo = evaluator->contextInfo;
    NBF::Ref<NBFExpressionNodeEvaluator> nodeEvaluator = acquireNodeEvaluator(evaluator);
    auto value = NBF::Ref<NBF::Value>::adopt(
        NBFExpressionNodeEvaluatorEvaluate(nodeEvaluator.get(), tree, context.get()));
    // The node evaluator is handed back before the result is built, while the Ref still keeps it
    // and the value alive until this function returns.
    returnNodeEvaluator(evaluator, nodeEvaluator.get());
    return createResult(value.get(), context.get());
}

}  // namespace

NBFEvaluatorRef NBFEvaluatorCreate() { return new NBFEvaluator(); }

// Retains the collection. The plain create leaves it null, and node evaluators are then made with
// a null collection.
NBFEvaluatorRef NBFEvaluatorCreate(NBFUnitCollectionRef unitCollection) {
    NBFEvaluatorRef evaluator = new NBFEvaluator();
    evaluator->unitCollection = NBFUnitCollectionRetain(unitCollection);
    return evaluator;
}

// Order: debug information, then the node evaluator, then the unit collection the node evaluator
// was made for.
void NBFEvaluatorFree(NBFEvaluatorRef evaluator) {
    if (!evaluator) return;
    clearDebugInfo(evaluator);
    dropNodeEvaluator(evaluator);
    NBFUnitCollectionRelease(evaluator->unitCollection);
    delete evaluator;
}

void NBFEvaluatorSetIgnoresUndefinedTokens(NBFEvaluatorRef evaluator, bool flag) {
    if (evaluator) evaluator->ignoresUndefinedTokens = flag;
}

bool NBFEvaluatorGetIgnoresUndefinedTokens(NBFEvaluatorRef evaluator) {
    return evaluator && evaluator->ignoresUndefinedTokens;
}

// The list is not retained. The standard list becomes its auxiliary unless the list is the
// standard list itself, which would otherwise be made its own auxiliary.
void NBFEvaluatorSetWordOperatorList(NBFEvaluatorRef evaluator, NBFWordOperatorListRef list) {
    if (!evaluator) return;
    evaluator->wordOperatorList = list;
    NBFWordOperatorListRef standard = NBFStandardWordOperatorsGetSharedListReference();
    if (list && list != standard) NBFWordOperatorListSetAuxiliaryListReference(list, standard);
}

void NBFEvaluatorSetFunctionList(NBFEvaluatorRef evaluator, NBFFunctionListRef list) {
    if (evaluator) evaluator->functionList = list;
}

void NBFEvaluatorSetUnitCollection(NBFEvaluatorRef evaluator, NBFUnitCollectionRef collection) {
    // Setting the same collection keeps the current node evaluator; a different one discards it
    // because it was built for the old collection.
    if (!evaluator || evaluator->unitCollection == collection) return;
    // A node evaluator still busy is let go by its evaluation.
    dropNodeEvaluator(evaluator);
    // The mark is cleared because any busy node evaluator is no longer the kept one.
    evaluator->nodeEvaluatorInUse = false;
    NBFUnitCollectionRetain(collection);
    NBFUnitCollectionRelease(evaluator->unitCollection);
    evaluator->unitCollection = collection;
}

void NBFEvaluatorSetVariableList(NBFEvaluatorRef evaluator, NBFVariableListRef list) {
    if (evaluator) evaluator->variableList = list;
}

void NBFEvaluatorSetTrigonometryMode(NBFEvaluatorRef evaluator, NBFTrigonometryMode mode) {
    if (evaluator) evaluator->trigonometryMode = mode;
}

void NBFEvaluatorSetContextInfo(NBFEvaluatorRef evaluator, void* contextInfo) {
    if (evaluator) evaluator->contextInfo = contextInfo;
}

// Switching debugging on records nothing until the next evaluation.
void NBFEvaluatorSetDebug(NBFEvaluatorRef evaluator, bool flag) {
    if (!evaluator) return;
    evaluator->debug = flag;
    if (!flag) clearDebugInfo(evaluator);
}

const NBFEvaluatorDebugInfo* NBFEvaluatorGetDebugInfo(NBFEvaluatorRef evaluator) {
    return evaluator ? &evaluator->debugInfo : nullptr;
}

NBFResultRef NBFEvaluatorEvaluateString(NBFEvaluatorRef evaluator, NBFStringRef string) {
    return NBFEvaluatorEvaluateStringInScope(evaluator, string, NBFEvaluatorNoScope);
}

NBFResultRef NBFEvaluatorEvaluateString(NBFEvaluatorRef evaluator, const std::string& text) {
    auto string = NBF::Ref<NBF::String>::adopt(NBFStringCreateWithUTF8(text.c_str()));
    return NBFEvaluatorEvaluateString(evaluator, string.get());
}

// The namespace and analyzer are created here and released by hand at the end. The analysed tokens
// are released one by one only after the token path has evaluated them.
NBFResultRef NBFEvaluatorEvaluateStringInScope(NBFEvaluatorRef evaluator, NBFStringRef string,
                                               int32_t scope) {
    if (!evaluator) return nullptr;
    auto expression = NBF::Ref<NBF::Expression>::adopt(NBFExpressionCreateWithString(string));
    NBFNamespaceRef ns = NBFNamespaceCreate();
    NBFNamespaceSetFunctionList(ns, evaluator->functionList);
    NBFNamespaceSetVariableList(ns, evaluator->variableList);
    NBFNamespaceSetUnitCollection(ns, evaluator->unitCollection);
    NBFNamespaceSetWordOperatorList(ns, evaluator->wordOperatorList);
    auto tokenizer =
        NBF::Ref<NBF::ExpressionTokenizer>::adopt(NBFExpressionTokenizerCreate(kNBFLocaleDefault));
    auto tokenized = NBF::Ref<NBF::TokenizedExpression>::adopt(
        NBFExpressionTokenizerTokenize(tokenizer.get(), expression.get()));
    NBFContextualAnalyzerRef analyzer = NBFContextualAnalyzerCreate();
    NBFContextualAnalyzerSetNamespace(analyzer, ns);
    // The scope is converted to unsigned, so NBFEvaluatorNoScope (-1) reaches the analyzer as
    // 4294967295.
    NBFExpressionTokenVector tokens = NBFContextualAnalyzerAnalyzeTokenizedExpression(
        analyzer, tokenized.get(), static_cast<uint32_t>(scope));
    NBFResultRef result = NBFEvaluatorEvaluateExpressionTokensInScope(evaluator, tokens, scope);
    for (NBFExpressionTokenRef token : tokens) NBFExpressionTokenRelease(token);
    NBFContextualAnalyzerRelease(analyzer);
    NBFNamespaceRelease(ns);
    return result;
}

// The scope is not used past analysis. Debug information is recorded before the tree is checked,
// so a parse that yields no tree also replaces the old debug information.
NBFResultRef NBFEvaluatorEvaluateExpressionTokensInScope(NBFEvaluatorRef evaluator,
                                                         const NBFExpressionTokenVector& tokens,
                                                         int32_t) {
    if (!evaluator) return nullptr;
    auto parser = NBF::Ref<NBFParser>::adopt(NBFParserCreate());
    auto tree = NBF::Ref<NBF::ExpressionTree>::adopt(
        NBFParserCreateExpressionTreeByParsingExpressionTokens(parser.get(), &tokens));
    if (evaluator->debug) recordDebugInfo(evaluator, tree.get());
    return tree ? evaluateTree(evaluator, tree.get()) : nullptr;
}

NBFResultRef NBFEvaluatorEvaluateExpressionTokensInScope(NBFEvaluatorRef evaluator,
                                                         NBFArrayRef tokens, int32_t scope) {
    if (!evaluator) return nullptr;
    // Copies the array's token pointers into a vector without retaining them. An empty array skips
    // NBFArrayGetItems.
    NBFExpressionTokenVector vector(static_cast<size_t>(NBFArrayCount(tokens)));
    if (!vector.empty()) {
        NBFArrayGetItems(tokens, reinterpret_cast<void**>(vector.data()),
                         static_cast<int32_t>(vector.size()));
    }
    return NBFEvaluatorEvaluateExpressionTokensInScope(evaluator, vector, scope);
}

NBFResultRef NBFEvaluatorEvaluateParsedExpressionInScope(NBFEvaluatorRef evaluator,
                                                         NBFParsedExpressionRef parsedExpression,
                                                         int32_t) {
    if (!evaluator) return nullptr;
    // The tree is borrowed from the parsed expression, not adopted, so it is not released here.
    NBFExpressionTreeRef tree = NBFParsedExpressionGetExpressionTree(parsedExpression);
    if (evaluator->debug) recordDebugInfo(evaluator, tree);
    return tree ? evaluateTree(evaluator, tree) : nullptr;
}

// Example: error 5, code 3, mask 7 give masked values 5 and 3, which differ. The code has bits
// under the mask, and 5 & 7 & 3 is 1, so the result is true.
bool NBFErrorContainsErrorMask(uint32_t error, uint32_t code, uint32_t mask) {
    if ((error & mask) == (code & mask)) return true;
    if ((code & mask) == 0) return false;
    return (error & mask & code) == 1;
}
