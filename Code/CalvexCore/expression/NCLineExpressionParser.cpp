/*
 * Turns each kind of classified line into its token lists and parsed forms. A normal line is
 * parsed whole, and that one parse serves as both its forms. Plain text has all three cleared. For
 * a declaration only the value is tokenised and parsed; the whole-line list is built later by
 * declarationLineTokens from the line's plain tokens, the name range, the "=" index and the
 * value's tokens shifted into line positions.
 */
#include "NCLineExpressionParser.h"

#include "NCExpressionSubstituter.h"
#include "NCExpressionTokenizer.h"

namespace {

NSRange shiftedBy(NSRange range, uint64_t offset) {
    return {range.location + offset, range.length};
}

// Tokens before a declared name keep their kind only when it is one of these three; any other kind
// is recorded as a word with sub-type 0.
bool keepsItsOwnKind(NCExpressionTokenType type) {
    return type == NCExpressionTokenTypeWhitespace || type == NCExpressionTokenTypeWord ||
           type == NCExpressionTokenTypeComment;
}

// A declaration line's tokens: what stands before the name, the name, the "=" and the value's
// tokens moved to their place in the line.
NCExpressionTokenArray declarationLineTokens(
    const std::shared_ptr<NCExpression>& line,
    const std::shared_ptr<NCSimpleTokenizedExpression>& lineTokens,
    const std::shared_ptr<NCLineVariableDeclaration>& declaration,
    const std::shared_ptr<NCParsedExpression>& valueParsed) {
    // No declaration gives an empty range at 0, so nothing is taken before the name and the name
    // token is empty.
    const NSRange name = declaration ? declaration->nameRange() : NSRange{};
    NCExpressionTokenArray tokens;
    auto append = [&](std::shared_ptr<NCExpressionToken> token) {
        // Each token reads its text from the whole line here, so its string() does not depend on
        // the line staying alive.
        token->_setExpression(line);
        tokens.push_back(std::move(token));
    };

    // What stands before the name: kept as text, whitespace or comment.
    if (name.location > 0 && lineTokens) {
        uint64_t covered = 0;
        lineTokens->enumerateTokensWithBlock([&](const NCSimpleToken& token, bool* stop) {
            // Stops at the first token that reaches into the name: with the name at 4, a token
            // ending at 3 is kept and one ending at 5 ends the walk.
            if (NSMaxRange(token.range) > name.location) {
                *stop = true;
                return;
            }
            const bool own = keepsItsOwnKind(token.type);
            append(std::make_shared<NCExpressionToken>(
                token.lowLevelRange, token.range, token.range,
                own ? token.type : NCExpressionTokenTypeWord, own ? token.subType : 0));
            covered = NSMaxRange(token.range);
        });
        // A gap left before the name becomes one word token: a kept token ending at 2 and a name
        // at 4 give {2, 2}, used for all three ranges.
        if (covered < name.location) {
            const NSRange rest{covered, name.location - covered};
            append(std::make_shared<NCExpressionToken>(rest, rest, rest, NCExpressionTokenTypeWord,
                                                       NCExpressionTokenSubTypeNone));
        }
    }
    append(std::make_shared<NCExpressionToken>(name, name, name, NCExpressionTokenTypeVariable,
                                               NCExpressionTokenSubTypeDeclaredVariable));
    // Default-made when there is no "=" index, so the assignment token then has NCSimpleToken's
    // default range.
    NCSimpleToken equals;
    if (lineTokens && declaration && declaration->equalsTokenIndex() >= 0)
        equals = lineTokens->tokenAtIndex(static_cast<uint64_t>(declaration->equalsTokenIndex()));
    append(std::make_shared<NCExpressionToken>(equals.range, equals.range, equals.range,
                                               NCExpressionTokenTypeAssignment,
                                               NCExpressionTokenSubTypeNone));

    if (valueParsed) {
        // The value's text is taken to start right after the "=". The low-level range is shifted
        // by the "="'s end in the evaluation string, the other two by its end in the stored text:
        // with "=" at {2,1}, a value token at {1,1} lands at {4,1}.
        const uint64_t lowOffset = NSMaxRange(equals.lowLevelRange);
        const uint64_t offset = NSMaxRange(equals.range);
        for (const std::shared_ptr<NCExpressionToken>& token : valueParsed->tokens())
            append(std::make_shared<NCExpressionToken>(
                shiftedBy(token->lowLevelRange(), lowOffset), shiftedBy(token->range(), offset),
                shiftedBy(token->highLevelRange(), offset), token->type(), token->subType(),
                token->lineReferenceType(), token->lineReferenceNumber()));
    }
    return tokens;
}

}  // namespace

NCLineExpressionParser::NCLineExpressionParser(std::shared_ptr<NCEnvironment> environment)
    : m_environment(std::move(environment)),
      m_parser(std::make_shared<NCExpressionParser>(m_environment)) {}

void NCLineExpressionParser::processNormalLineExpression(NCNormalLineExpression& lineExpression) {
    // tokenizedExpression() makes the plain tokens now if they were put off; the evaluable part is
    // the whole line, so it shares them.
    lineExpression.setTokenizedEvaluableExpression(lineExpression.tokenizedExpression());
    std::shared_ptr<NCParsedExpression> parsed =
        m_parser ? m_parser->parseExpression(lineExpression.expression(),
                                             lineExpression.tokenizedExpression())
                 : nullptr;
    lineExpression.setEvaluableParsedExpression(parsed);
    lineExpression.setParsedExpression(parsed);
}

void NCLineExpressionParser::processPlainTextLineExpression(
    NCPlainTextLineExpression& lineExpression) {
    lineExpression.setTokenizedEvaluableExpression(nullptr);
    lineExpression.setEvaluableParsedExpression(nullptr);
    lineExpression.setParsedExpression(nullptr);
}

void NCLineExpressionParser::processVarDeclLineExpression(NCVarDeclLineExpression& lineExpression) {
    const std::shared_ptr<NCExpression>& value = lineExpression.evaluableExpression();
    if (value) {
        NCExpressionTokenizer tokenizer(value->locale(),
                                        &NCExpressionSubstituter::defaultSubstituter());
        // The token objects are scanned when the value is evaluated: held from now until then
        // for every declaration of a document, they would outweigh the rest of it.
        lineExpression.setTokenizedEvaluableExpression(tokenizer.tokenRecordsOfExpression(value));
    }
    std::shared_ptr<NCParsedExpression> valueParsed =
        value && m_parser
            ? m_parser->parseExpression(value, lineExpression.tokenizedEvaluableExpression())
            : nullptr;
    lineExpression.setEvaluableParsedExpression(valueParsed);

    // The whole line's tokens are made when first asked for: the value's analysis they need
    // is not otherwise wanted by a change pass.
    const std::shared_ptr<NCExpression>& line = lineExpression.expression();
    // The captures are copies taken now: tokenizedExpression() runs here, making put-off plain
    // tokens at this point, and the list is later built from these copies rather than from the
    // line expression's later state.
    lineExpression.setParsedExpression(std::make_shared<NCDeferredTokenListParsedExpression>(
        line, [line, lineTokens = lineExpression.tokenizedExpression(),
               declaration = lineExpression.variableDeclaration(), valueParsed]() {
            return declarationLineTokens(line, lineTokens, declaration, valueParsed);
        }));
}
