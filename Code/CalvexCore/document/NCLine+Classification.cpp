// Classifying a line's text. A declaration needs an "=" token, and the scanner makes one of
// each "=" of the text it scans (the text after substitution), and of nothing else: a text
// without one is a normal expression, told without its tokens. Another is told from its
// tokens' kinds and places, scanned without making them, where substitution moved no token.
// The tokens are made when first asked for, which for most lines of a document being opened
// is when the loading parses them, after its window shows; the token limit counts them from
// the same text without making them.
#include <algorithm>
#include <atomic>
#include <string_view>

#include "NBFExpressionTokenizer.h"
#include "NCExpressionParser.h"
#include "NCLine.h"
#include "NCLineEvaluator.h"
#include "NCUtilityFunctions.h"

namespace {

std::atomic<bool> s_putsOffPlainTokens{true};

std::u16string trimmed(const std::u16string& text) {
    const char16_t* space = u" \t\r\n\u00a0";
    size_t first = text.find_first_not_of(space);
    if (first == std::u16string::npos) return u"";
    size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::u16string substring(const std::u16string& text, NSRange range) {
    if (range.location >= text.size()) return u"";
    return text.substr(range.location,
                       std::min<uint64_t>(range.length, text.size() - range.location));
}

// The text the plain tokens are scanned from, when it is the expression's own evaluation
// string (as NCExpressionTokenizer takes it); none otherwise.
const std::u16string* scannedText(NCExpression& expression) {
    const std::u16string* text = nullptr;
    const NCExpressionMappings* mappings = nullptr;
    return expression.substitutedBySharedSubstituter(&text, &mappings) ? text : nullptr;
}

bool holds(std::u16string_view text, std::u16string_view name) {
    return text.find(name) != std::u16string_view::npos;
}

// One tokenizer a thread, for the locale last asked for: a document's lines share one.
NBFExpressionTokenizerRef tokenizerFor(NCSimpleLocale simpleLocale) {
    struct Held {
        NBFLocale locale = 0;
        NBFExpressionTokenizerRef tokenizer = nullptr;
        ~Held() { NBFExpressionTokenizerRelease(tokenizer); }
    };
    thread_local Held held;
    const NBFLocale locale = NCNBFLocaleFromNCSimpleLocale(simpleLocale);
    if (!held.tokenizer || held.locale != locale) {
        NBFExpressionTokenizerRelease(held.tokenizer);
        held.tokenizer = NBFExpressionTokenizerCreate(locale);
        held.locale = locale;
    }
    return held.tokenizer;
}

std::shared_ptr<NCVarDeclLineExpression> declarationLine(
    const std::shared_ptr<NCExpression>& expression,
    std::shared_ptr<NCSimpleTokenizedExpression> tokens, const NCVarDecl& declaration) {
    const std::u16string& text = *expression->originalString();
    std::optional<std::u16string> name;
    if (declaration.nameRange.length) name = trimmed(substring(text, declaration.nameRange));
    std::shared_ptr<NCExpression> value;
    if (declaration.valueRange.length)
        value = NCExpression::create(substring(text, declaration.valueRange), expression->locale());
    return std::make_shared<NCVarDeclLineExpression>(
        expression, std::move(tokens),
        std::make_shared<NCLineVariableDeclaration>(declaration.equalsTokenIndex,
                                                    declaration.nameRange, name, value));
}

// Classified from the kinds and places of its tokens, scanned without making them, when they
// stand where its tokens would place them on the line's text: a text without an "=" is a normal
// expression, and one that substitution did not lengthen or shorten is scanned in place. None
// when only its tokens can tell.
std::shared_ptr<NCAbstractLineExpression> classifiedWithoutTokens(
    const std::shared_ptr<NCExpression>& expression, const std::u16string& scanned) {
    if (scanned.find(u'=') == std::u16string::npos)
        return std::make_shared<NCNormalLineExpression>(expression, nullptr);
    if (expression->expressionMappings()->count() != 0) return nullptr;
    thread_local std::vector<NBFTokenKind> kinds;
    NBFExpressionTokenizerCountTokens(tokenizerFor(expression->locale()), scanned, &kinds);
    thread_local std::vector<NCExpressionParser::TokenKind> tokens;
    tokens.clear();
    for (const NBFTokenKind& kind : kinds)
        tokens.push_back(
            {NCExpressionTokenTypeFromNBFTokenType(kind.type),
             {static_cast<uint64_t>(kind.location), static_cast<uint64_t>(kind.length)}});
    NCVarDecl declaration;
    bool bad = false;
    if (NCExpressionParser::findVariableDeclarationInTokens(
            tokens, expression->originalString()->size(), &declaration, &bad))
        return declarationLine(expression, nullptr, declaration);
    if (bad) return std::make_shared<NCPlainTextLineExpression>(expression, nullptr);
    return std::make_shared<NCNormalLineExpression>(expression, nullptr);
}

}  // namespace

void NCLine::setPutsOffPlainTokens(bool putOff) { s_putsOffPlainTokens = putOff; }

bool NCLine::putsOffPlainTokens() { return s_putsOffPlainTokens; }

std::shared_ptr<NCLineExpression> NCLine::lineTypeForExpression(
    const std::shared_ptr<NCExpression>& expression) const {
    return classify(expression);
}

std::shared_ptr<NCLineExpression> NCLine::classify(const std::shared_ptr<NCExpression>& expression,
                                                   TextReferences* references) {
    // A text too long to evaluate is not even tokenised: it is shown as it stands.
    if (!expression || !expression->originalString() ||
        NCLineEvaluator::isOverlongText(expression->originalString()))
        return std::make_shared<NCPlainTextLineExpression>(expression, nullptr);
    const std::u16string* text = s_putsOffPlainTokens ? scannedText(*expression) : nullptr;
    if (std::shared_ptr<NCAbstractLineExpression> line =
            text ? classifiedWithoutTokens(expression, *text) : nullptr) {
        line->putOffTokens();
        // A token names a reference function only where the scanned text holds its name.
        if (references) {
            const std::u16string_view scanned = *text;
            const bool byLineNumber =
                holds(scanned, NCExpression::absoluteLineReferenceByLineNumberFunctionName());
            if (!byLineNumber) references->byLineNumber = false;
            if (!byLineNumber &&
                !holds(scanned, NCExpression::relativeLineReferenceFunctionName()) &&
                !holds(scanned, NCExpression::absoluteLineReferenceFunctionName()) &&
                !holds(scanned, NCExpression::fixedRelativeLineReferenceFunctionName()) &&
                !holds(scanned, NCExpression::nullLineReferenceFunctionName()))
                references->any = false;
        }
        return line;
    }
    std::shared_ptr<NCSimpleTokenizedExpression> tokens = NCLinePlainTokens(expression);
    NCVarDecl declaration;
    const NCExpressionType type =
        NCExpressionParser::expressionTypeOfTokenizedExpression(*tokens, &declaration);
    if (type == NCExpressionTypeVariableDeclaration)
        return declarationLine(expression, tokens, declaration);
    if (type == NCExpressionTypeBadVariableDeclaration)
        return std::make_shared<NCPlainTextLineExpression>(expression, tokens);
    return std::make_shared<NCNormalLineExpression>(expression, tokens);
}

void NCLine::noteWhetherReferencesMayBeHeld(const TextReferences& references) {
    if (m_lineExpression && !m_lineExpression->holdsPlainTokens()) {
        // Put off: what the text told; the rest when the tokens are made.
        m_mayHoldLineReferences = references.any;
        m_mayHoldTypedLineReferences = references.byLineNumber;
        return;
    }
    // Looked for while the tokens just made are at hand: the change pass asks it of every line
    // of a document being read, long after its tokens were made.
    std::shared_ptr<NCSimpleTokenizedExpression> plain = simpleTokenizedExpression();
    noteNamedLineReferences(plain.get());
    // The records answer what classifying asks; a parse scans the text again when it comes.
    if (plain) plain->releaseFoundationTokens();
}

uint64_t NCLine::countOfPlainTokens() const {
    if (!m_lineExpression) return 0;
    if (m_lineExpression->holdsPlainTokens())
        return m_lineExpression->tokenizedExpression()->countOfTokens();
    if (!m_lineExpression->plainTokensPutOff() || !m_expression) return 0;
    const std::u16string* text = scannedText(*m_expression);
    if (!text) return simpleTokenizedExpression()->countOfTokens();
    return NBFExpressionTokenizerCountTokens(tokenizerFor(m_expression->locale()), *text);
}

uint64_t NCLine::countOfPlainTokensForParsing() const {
    // Plain text is never parsed: its tokens are only counted.
    if (!m_lineExpression || !m_lineExpression->plainTokensPutOff() ||
        m_lineExpression->expressionType() == NCLineExpressionTypePlainText)
        return countOfPlainTokens();
    const std::shared_ptr<NCSimpleTokenizedExpression>& tokens =
        m_lineExpression->tokenizedExpression();
    return tokens ? tokens->countOfTokens() : 0;
}
