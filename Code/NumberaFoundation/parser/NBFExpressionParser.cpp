/*
 * Parses a line into a parsed expression by building a namespace from the four retained lists,
 * running the contextual analyser over the tokenized line, and passing the analysed tokens to
 * NBFParser to build the expression tree. When display tokens are on, each analysed token is also
 * matched to the tree node built from it. That turns it into a coloured token: an operator, its
 * own kind, or a plain word. The C functions only check for null and forward to the class, and the
 * text entry point tokenizes first with a new tokenizer.
 */
#include "NBFExpressionParser.h"

#include <unordered_map>

#include "NBFContextualAnalyzer.h"
#include "NBFExpressionTokenizer.h"
#include "NBFParser.h"
#include "NBFSettings.h"

namespace {

// What a token turned out to be: the operator its node became, the token's own kind for any
// other node, and a word for text that took no part (whitespace and brackets stay).
NBF::Token* createDisplayToken(NBFExpressionTokenRef token, NBFExpressionNodeRef node) {
    token_type type = token->type();
    NBFTokenSubType subType = token->subType();
    // A token the parser turned into an operator node shows as that operator, even when its own
    // type differs (for instance a word read as an operator).
    if (node && NBFExpressionNodeGetType(node) == kNBFExpressionNodeTypeOperator) {
        type = kNBFTokenTypeOperator;
        subType = NBFTokenSubTypeForNBFOperatorType(NBFExpressionNodeGetOperatorType(node));
    } else if (!node && type != kNBFTokenTypeWhitespace && type != kNBFTokenTypeBracket) {
        type = kNBFTokenTypeWord;
        subType = kNBFTokenSubTypeNone;
    }
    return NBF::Token::createOver(token->range(), type, subType, token);
}

}  // namespace

namespace NBF {

// The parser holds one reference to each list from here until the destructor releases it.
ExpressionParser* ExpressionParser::create(NBFFunctionListRef functionList,
                                           NBFVariableListRef variableList,
                                           NBFWordOperatorListRef wordOperatorList,
                                           NBFUnitCollectionRef unitCollection) {
    auto* parser = new ExpressionParser();
    parser->m_functionList = NBFFunctionListRetain(functionList);
    parser->m_variableList = NBFVariableListRetain(variableList);
    parser->m_wordOperatorList = NBFWordOperatorListRetain(wordOperatorList);
    parser->m_unitCollection = NBFUnitCollectionRetain(unitCollection);
    return parser;
}

ExpressionParser::~ExpressionParser() {
    NBFFunctionListRelease(m_functionList);
    NBFVariableListRelease(m_variableList);
    NBFWordOperatorListRelease(m_wordOperatorList);
    NBFUnitCollectionRelease(m_unitCollection);
}

// Order matters: the namespace must carry all four lists before the analyser is given it, and the
// analysis runs before anything is parsed.
ParsedExpression* ExpressionParser::parse(TokenizedExpression* tokenizedExpression,
                                          uint32_t lineIndex) const {
    if (!tokenizedExpression) return nullptr;
    NBFNamespaceRef ns = NBFNamespaceCreate();
    NBFNamespaceSetFunctionList(ns, m_functionList);
    NBFNamespaceSetVariableList(ns, m_variableList);
    NBFNamespaceSetUnitCollection(ns, m_unitCollection);
    NBFNamespaceSetWordOperatorList(ns, m_wordOperatorList);
    NBFContextualAnalyzerRef analyzer = NBFContextualAnalyzerCreate();
    NBFContextualAnalyzerSetNamespace(analyzer, ns);
    NBFExpressionTokenVector tokens =
        NBFContextualAnalyzerAnalyzeTokenizedExpression(analyzer, tokenizedExpression, lineIndex);
    // The analyser and namespace are dropped once the tokens exist; parsing from here on reads
    // only the tokens.
    NBFContextualAnalyzerRelease(analyzer);
    NBFNamespaceRelease(ns);
    ParsedExpression* parsed = parseAnalysedTokens(tokens);
    // Each analysed token comes back with a reference owned here, dropped only after the parsed
    // expression has been made from the tokens.
    for (NBFExpressionTokenRef token : tokens) token->release();
    return parsed;
}

ParsedExpression* ExpressionParser::parseAnalysedTokens(
    const NBFExpressionTokenVector& tokens) const {
    // A null scope leaves the parser's variable scope at whatever NBFParserCreate gives it.
    return parseAnalysed(tokens, nullptr);
}

ParsedExpression* ExpressionParser::parseAnalysedTokensInScope(
    const NBFExpressionTokenVector& tokens, uint32_t lineIndex) const {
    // The scope the analysis gives a variable read at the line (NBFContextualAnalyzerRunSteps).
    const uint32_t scope = NBFSettingsGetBoolOrDefault(NBFSettingAllowsVariableRedefinitions) &&
                                   lineIndex <= static_cast<uint32_t>(INT32_MAX)
                               ? lineIndex
                               : static_cast<uint32_t>(INT32_MAX);
    return parseAnalysed(tokens, &scope);
}

ParsedExpression* ExpressionParser::parseAnalysed(const NBFExpressionTokenVector& tokens,
                                                  const uint32_t* variableScope) const {
    // The Ref adopts the creation reference, so the parser and the tree are released when this
    // method returns.
    auto parser = Ref<NBFParser>::adopt(NBFParserCreate());
    if (variableScope) NBFParserSetVariableScope(parser.get(), *variableScope);
    // The tree is null when parsing fails, and the parsed expression then gets a null root.
    auto tree = Ref<ExpressionTree>::adopt(
        NBFParserCreateExpressionTreeByParsingExpressionTokens(parser.get(), &tokens));

    TokenVector displayTokens;
    // Without display tokens, the parsed expression gets an empty token vector.
    if (!m_makesDisplayTokens) {
        ParsedExpression* parsed =
            ParsedExpression::create(displayTokens, tree ? tree->root() : nullptr);
        parsed->keepExpressionTokens(tokens);
        return parsed;
    }
    // This maps each analysed token to the node built from it; emplace keeps the first node when
    // two nodes name the same token.
    std::unordered_map<NBFExpressionTokenRef, NBFExpressionNodeRef> nodeOfToken;
    if (tree) {
        for (NBFExpressionNodeRef node : tree->nodes())
            if (NBFExpressionTokenRef token = NBFExpressionNodeGetExpressionToken(node))
                nodeOfToken.emplace(token, node);
    }
    // There is exactly one display token per analysed token, in the same order, so the display
    // tokens cover the whole line.
    displayTokens.reserve(tokens.size());
    for (NBFExpressionTokenRef token : tokens) {
        auto found = nodeOfToken.find(token);
        displayTokens.push_back(
            createDisplayToken(token, found == nodeOfToken.end() ? nullptr : found->second));
    }
    ParsedExpression* parsed =
        ParsedExpression::create(displayTokens, tree ? tree->root() : nullptr);
    parsed->keepExpressionTokens(tokens);
    // Each display token was created with a reference owned here, dropped once the parsed
    // expression has been made from them.
    for (Token* token : displayTokens) token->release();
    return parsed;
}

}  // namespace NBF

NBFExpressionParserRef NBFExpressionParserCreate(NBFFunctionListRef functionList,
                                                 NBFVariableListRef variableList,
                                                 NBFWordOperatorListRef wordOperatorList,
                                                 NBFUnitCollectionRef unitCollection) {
    return NBF::ExpressionParser::create(functionList, variableList, wordOperatorList,
                                         unitCollection);
}

NBFExpressionParserRef NBFExpressionParserRetain(NBFExpressionParserRef parser) {
    return NBF::retain(parser);
}

void NBFExpressionParserRelease(NBFExpressionParserRef parser) { NBF::release(parser); }

void NBFExpressionParserSetEnableContextualAnalysis(NBFExpressionParserRef, bool) {}

void NBFExpressionParserSetMakesDisplayTokens(NBFExpressionParserRef parser, bool makes) {
    if (parser) parser->setMakesDisplayTokens(makes);
}

// A fresh tokenizer with the default locale is used for each call; it and the tokenized expression
// are released when the Refs go out of scope.
NBFParsedExpressionRef NBFExpressionParserParseExpression(NBFExpressionParserRef parser,
                                                          NBFExpressionRef expression) {
    if (!parser || !expression) return nullptr;
    auto tokenizer = NBF::Ref<NBF::ExpressionTokenizer>::adopt(
        NBF::ExpressionTokenizer::create(kNBFLocaleDefault));
    auto tokenized = NBF::Ref<NBF::TokenizedExpression>::adopt(tokenizer->tokenize(expression));
    return parser->parse(tokenized.get(), NBFExpressionParserNoLineIndex);
}

NBFParsedExpressionRef NBFExpressionParserParseTokenizedExpression(
    NBFExpressionParserRef parser, NBFTokenizedExpressionRef tokenizedExpression) {
    return NBFExpressionParserParseTokenizedExpressionInScope(parser, tokenizedExpression,
                                                              NBFExpressionParserNoLineIndex);
}

NBFParsedExpressionRef NBFExpressionParserParseAnalysedTokens(
    NBFExpressionParserRef parser, const NBFExpressionTokenVector& tokens) {
    return parser ? parser->parseAnalysedTokens(tokens) : nullptr;
}

NBFParsedExpressionRef NBFExpressionParserParseAnalysedTokensInScope(
    NBFExpressionParserRef parser, const NBFExpressionTokenVector& tokens, uint32_t lineIndex) {
    return parser ? parser->parseAnalysedTokensInScope(tokens, lineIndex) : nullptr;
}

NBFParsedExpressionRef NBFExpressionParserParseTokenizedExpressionInScope(
    NBFExpressionParserRef parser, NBFTokenizedExpressionRef tokenizedExpression,
    uint32_t lineIndex) {
    return parser ? parser->parse(tokenizedExpression, lineIndex) : nullptr;
}
