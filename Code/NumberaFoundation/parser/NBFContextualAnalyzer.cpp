/*
 * Builds an analysis tree whose root holds one leaf per expression token, runs the numbered
 * analysis steps over that root in enumeration order up to a requested step, then flattens the
 * tree back into expression tokens that carry each node's types, units, function, word operator
 * and variable. The analyser holds a namespace and a settings object; the setters retain them and
 * the destructor releases them. The settings choose the scope index used to resolve words and
 * which high-priority operator pass runs. The intended order is: create the analyser, set its
 * namespace and settings, then call NBFContextualAnalyzerAnalyzeTokenizedExpression, which
 * creates, walks and releases its own tree.
 */
#include "NBFContextualAnalyzer.h"

#include "NBFContextualAnalyzerInternal.h"
#include "NBFErrorLog.h"
#include "NBFExpressionNode.h"
#include "NBFOperatorPrecedence.h"
#include "NBFRagelMatcher.h"
#include "NBFSyntaxTree.h"

namespace NBF::analysis {

// Turns a node into an ordinary word: type Word, both subtypes None, no word operator and no
// operator options. The clean-up passes use it to demote a node whose context does not fit its
// kind; some of them also clear the node's mutable flag afterwards.
void makePlainWord(NBFEPExpressionTreeNodeRef node) {
    NBFExpressionTreeNodeSetTokenType(node, kNBFTokenTypeWord);
    NBFExpressionTreeNodeSetTokenSubType(node, kNBFTokenSubTypeNone);
    NBFExpressionTreeNodeSetRepresentedTokenSubType(node, kNBFTokenSubTypeNone);
    // A word names nothing and takes no arguments.
    NBFExpressionTreeNodeSetWordOperator(node, nullptr);
    NBFExpressionTreeNodeSetOperatorOptions(node, NBFOperatorOptionsNone);
}

// Returns a new node whose children are the given parts in order. Only the type and the actual
// subtype are set here; the represented subtype is left as NBFEPExpressionTreeNodeCreate made it.
NBFEPExpressionTreeNodeRef createNodeOver(const NBFEPExpressionTreeNodeVector& parts,
                                          token_type type, NBFTokenSubType subType) {
    NBFEPExpressionTreeNodeRef node = NBFEPExpressionTreeNodeCreate();
    for (NBFEPExpressionTreeNodeRef part : parts) NBFExpressionTreeNodeAddChild(node, part);
    NBFExpressionTreeNodeSetTokenType(node, type);
    NBFExpressionTreeNodeSetTokenSubType(node, subType);
    return node;
}

// The caller's references to the created nodes are given up only after ReplaceChildren has run, so
// any created node that is also in kept reaches the group first.
void replaceChildren(NBFEPExpressionTreeNodeRef group, const NBFEPExpressionTreeNodeVector& kept,
                     const NBFEPExpressionTreeNodeVector& created) {
    NBFExpressionTreeNodeReplaceChildren(group, kept);
    for (NBFEPExpressionTreeNodeRef node : created) NBFEPExpressionTreeNodeRelease(node);
}

}  // namespace NBF::analysis

using namespace NBF::analysis;

namespace {

// Uses the analyser's own settings when it has some, and otherwise the default value for the name.
bool settingIsOn(NBFContextualAnalyzerRef analyzer, const char* name) {
    return analyzer->settings ? analyzer->settings->get(name) : NBFSettingsGetBoolOrDefault(name);
}

// Step 13: operators that bind tighter than their precedence says, and (in the older
// configuration) signs that become unary.
void markHighPriorityOperators(NBFContextualAnalyzerRef analyzer, NBFEPExpressionTreeNodeRef root) {
    // The matcher is built once, on the first call that takes this branch, and is then shared by
    // every analyser. The other branch initialises the standard syntax trees before each crawl.
    if (settingIsOn(analyzer, NBFSettingUsesNewEvaluatorImpl)) {
        static NBFRagelMatcherRef s_matcher = NBFStandardRagelMatchersCreateHighPriorityOperators();
        ragel_matcher_crawl(s_matcher, root);
    } else {
        NBFStandardSyntaxTreesInit();
        syntax_tree_crawl_expression_node(NBFStandardSyntaxTreesGetUnaryOperatorsTreeReference(),
                                          root);
    }
}

}  // namespace

// The special-word table is a function-local static, so it is built once and each analyser keeps
// only a pointer to it, never a copy.
NBFContextualAnalyzerRef NBFContextualAnalyzerCreate() {
    // An analyser is made for every expression parsed; the table is the same for all.
    static const std::map<std::u16string, NBFSpecialWordKind> specialWords = {
        {u";", kNBFSpecialWordStatementSeparator}, {u"%", kNBFSpecialWordPercent},
        {u"!", kNBFSpecialWordFactorial},          {u"__uc", kNBFSpecialWordUnitConversion},
        {u"e", kNBFSpecialWordExponent},           {u"^", kNBFSpecialWordPower},
        {u"__mod", kNBFSpecialWordModulo},
    };
    auto* analyzer = new NBFContextualAnalyzer();
    analyzer->specialWords = &specialWords;
    return analyzer;
}

// Balances the retains done by the two setters; whatever namespace and settings the analyser still
// holds are released exactly once here.
NBFContextualAnalyzer::~NBFContextualAnalyzer() {
    NBFNamespaceRelease(ns);
    NBFSettingsRelease(settings);
}

NBFContextualAnalyzerRef NBFContextualAnalyzerRetain(NBFContextualAnalyzerRef analyzer) {
    return NBF::retain(analyzer);
}

void NBFContextualAnalyzerRelease(NBFContextualAnalyzerRef analyzer) { NBF::release(analyzer); }

// A null analyser is ignored. The equality check prevents releasing and then re-storing the same
// namespace, and the new one is retained before the old one is released.
void NBFContextualAnalyzerSetNamespace(NBFContextualAnalyzerRef analyzer, NBFNamespaceRef ns) {
    if (!analyzer || analyzer->ns == ns) return;
    NBFNamespaceRetain(ns);
    NBFNamespaceRelease(analyzer->ns);
    analyzer->ns = ns;
}

// Same retain-then-release pattern as the namespace setter, applied to the settings.
void NBFContextualAnalyzerSetSettings(NBFContextualAnalyzerRef analyzer, NBFSettingsRef settings) {
    if (!analyzer || analyzer->settings == settings) return;
    NBF::retain(settings);
    NBFSettingsRelease(analyzer->settings);
    analyzer->settings = settings;
}

// Null tokens are skipped, so the root gets one leaf per non-null token, in the tokens' order.
// Each leaf is passed as both kept and created, so the root takes it and the creation reference is
// then released.
NBFEPExpressionTreeRef NBFContextualAnalyzerCreateAnalysisTree(
    const NBFExpressionTokenVector& tokens) {
    NBFEPExpressionTreeRef tree = NBFEPExpressionTreeCreate();
    NBFEPExpressionTreeNodeVector leaves;
    leaves.reserve(tokens.size());
    for (NBFExpressionTokenRef token : tokens) {
        if (!token) continue;
        NBFEPExpressionTreeNodeRef leaf = NBFEPExpressionTreeNodeCreate();
        NBFExpressionTreeNodeSetExpressionToken(leaf, token);
        leaves.push_back(leaf);
    }
    replaceChildren(NBFEPExpressionTreeGetRootNode(tree), leaves, leaves);
    return tree;
}

// A null analyser or root leaves the tree as it was. Example of the scope index: with
// redefinitions allowed and lineIndex 3, words resolve in scope 3; with redefinitions off, or with
// a lineIndex above INT32_MAX, they resolve in scope INT32_MAX.
void NBFContextualAnalyzerRunSteps(NBFContextualAnalyzerRef analyzer,
                                   NBFEPExpressionTreeNodeRef root, uint32_t lineIndex,
                                   NBFAnalysisStep lastStep) {
    if (!analyzer || !root) return;
    // Variables take the scope of this line only when a line may redefine them; an expression
    // outside any line reads the value after all lines.
    uint32_t scopeIndex = settingIsOn(analyzer, NBFSettingAllowsVariableRedefinitions) &&
                                  lineIndex <= static_cast<uint32_t>(INT32_MAX)
                              ? lineIndex
                              : static_cast<uint32_t>(INT32_MAX);
    // Runs every step from NumberRuns up to lastStep, but never Flattening or any step after it,
    // even when lastStep is later. Each pass sees the tree exactly as the earlier passes left it.
    for (NBFAnalysisStep step = kNBFAnalysisStepNumberRuns;
         step <= lastStep && step < kNBFAnalysisStepFlattening; ++step) {
        switch (step) {
            case kNBFAnalysisStepNumberRuns:
                number_run_grouper(root);
                break;
            case kNBFAnalysisStepBrackets:
                bracket_grouper2(root);
                break;
            case kNBFAnalysisStepSpecialWords:
                pre_pass_5a_recognize_important_word_types_crawler(analyzer, root);
                break;
            case kNBFAnalysisStepAssignmentTarget:
                assignment_target_locker(root);
                break;
            case kNBFAnalysisStepWordResolution:
                word_resolver(analyzer->ns, root, scopeIndex, true);
                break;
            case kNBFAnalysisStepLonelyNumbers:
                lonely_number_crawler(root);
                break;
            case kNBFAnalysisStepWordyNumbers:
                wordy_number_grouper(root);
                break;
            case kNBFAnalysisStepWordResolutionAgain:
                // The second resolution runs after lonely and wordy numbers have regrouped nodes,
                // and passes false where the first passed true.
                word_resolver(analyzer->ns, root, scopeIndex, false);
                break;
            case kNBFAnalysisStepUnitCleanup:
                unit_cleanup(root);
                break;
            case kNBFAnalysisStepWordOperatorCleanup:
                word_operator_cleanup(root);
                break;
            case kNBFAnalysisStepFactorialCleanup:
                cleanup_postfix_unary_operators_without_operands(root);
                break;
            case kNBFAnalysisStepHighPriorityOperators:
                markHighPriorityOperators(analyzer, root);
                sign_after_words_marker(root);
                break;
            // Repeats the unit, lonely-number and wordy-number passes after the high-priority and
            // sign marking, which may have changed node kinds those passes depend on.
            case kNBFAnalysisStepSecondCleanup:
                unit_cleanup(root);
                lonely_number_crawler(root);
                wordy_number_grouper(root);
                break;
            case kNBFAnalysisStepWordGrouping:
                word_grouper(root);
                break;
            default:
                break;
        }
    }
}

// Returns an empty vector for a null analyser or expression. All steps through word grouping are
// run, and the tokens are built before the tree is released.
NBFExpressionTokenVector NBFContextualAnalyzerAnalyzeTokenizedExpression(
    NBFContextualAnalyzerRef analyzer, NBFTokenizedExpressionRef tokenizedExpression,
    uint32_t lineIndex) {
    if (!analyzer || !tokenizedExpression) return {};
    NBFEPExpressionTreeRef tree =
        NBFContextualAnalyzerCreateAnalysisTree(tokenizedExpression->tokens());
    NBFEPExpressionTreeNodeRef root = NBFEPExpressionTreeGetRootNode(tree);
    NBFContextualAnalyzerRunSteps(analyzer, root, lineIndex, kNBFAnalysisStepWordGrouping);
    NBFExpressionTokenVector tokens = expression_tokens_crawler(root);
    NBFEPExpressionTreeRelease(tree);
    return tokens;
}

// Groups produce no token; every other node produces one. Children are pushed in reverse so that
// they pop left to right. Example: root [a, G[b, c], d] pushes d, G, a; a pops and is emitted; G
// pushes c, b; then b, c and d follow, giving a, b, c, d.
NBFExpressionTokenVector expression_tokens_crawler(NBFEPExpressionTreeNodeRef node) {
    NBFExpressionTokenVector tokens;
    if (!node) return tokens;
    // Depth first with an explicit stack; children are pushed last first.
    std::vector<NBFEPExpressionTreeNodeRef> pending;
    pending.reserve(16);
    pending.push_back(node);
    tokens.reserve(16);
    while (!pending.empty()) {
        NBFEPExpressionTreeNodeRef current = pending.back();
        pending.pop_back();
        if (isGroup(current)) {
            const NBFEPExpressionTreeNodeVector& children =
                NBFExpressionTreeNodeGetChildren(current);
            pending.insert(pending.end(), children.rbegin(), children.rend());
            continue;
        }
        // A leaf's own basic-token list is used when it has one; otherwise the node's basic tokens
        // are used. A node whose token cannot be created is skipped.
        const NBF::BasicTokenList* leafTokens = NBFExpressionTreeNodeGetLeafBasicTokens(current);
        NBFExpressionTokenRef token =
            leafTokens ? NBFExpressionTokenCreateWithBasicTokenVector(leafTokens->span())
                       : NBFExpressionTokenCreateWithBasicTokenVector(
                             NBFExpressionTreeNodeGetBasicTokens(current));
        if (!token) continue;
        token->setType(typeOf(current));
        // The token's subtype receives the node's represented subtype, while its actual subtype
        // receives the node's own subtype; the two can differ.
        token->setSubType(NBFExpressionTreeNodeGetRepresentedTokenSubType(current));
        token->setActualSubType(subTypeOf(current));
        token->setUnitFraction(NBFExpressionTreeNodeGetUnitFraction(current));
        token->setUnitContainer(NBFExpressionTreeNodeGetUnitContainer(current));
        token->setAmbiguousUnit(NBFExpressionTreeNodeGetAmbiguousUnit(current));
        token->setFunction(NBFExpressionTreeNodeGetFunction(current));
        token->setWordOperator(NBFExpressionTreeNodeGetWordOperator(current));
        token->setVariable(NBFExpressionTreeNodeGetScopedVariable(current));
        token->setUnitFormatType(NBFExpressionTreeNodeGetUnitFormatType(current));
        tokens.push_back(token);
    }
    return tokens;
}

// Numbers, variables, functions and groups count as values. Operators count only when they are
// postfix, and every other type counts as not numeric.
bool NBFContextualAnalyzerNodeIsNumeric(NBFEPExpressionTreeNodeRef node) {
    switch (typeOf(node)) {
        case kNBFTokenTypeNumber:
        case kNBFTokenTypeVariable:
        case kNBFTokenTypeFunction:
        case kNBFTokenTypeGroup:
            return true;
        case kNBFTokenTypeOperator:
            break;
        default:
            return false;
    }
    NBFTokenSubType subType = subTypeOf(node);
    // A word operator is numeric only when its argument type is postfix.
    if (subType == kNBFTokenSubTypeWordOperator)
        return NBFWordOperatorGetArgumentType(NBFExpressionTreeNodeGetWordOperator(node)) ==
               kNBFWordOperatorArgumentTypePostfix;
    // Only subtypes between Plus and HighPriorityUnitConversion can be mapped to an operator type,
    // so anything outside that range is logged and treated as not numeric.
    if (subType < kNBFTokenSubTypePlus || subType > kNBFTokenSubTypeHighPriorityUnitConversion) {
        NBF_LOG_ERROR("Unexpected operator type %d", subType);
        return false;
    }
    NBFOperatorType operatorType = NBFOperatorTypeForNBFTokenSubType(subType);
    return NBFOperatorGetNotation(operatorType) == NBFOperatorNotationPostfix;
}
