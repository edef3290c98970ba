/*
 * Builds the calculator's tokens from the foundation's expression tokens. The low-level range,
 * type and subtype come from those tokens, and line-reference tokens also get a kind and a number
 * from them. A token's text is read lazily from its expression's original string and cached;
 * setting a new expression clears the cache and reads the text again.
 */
#include "NCExpressionToken.h"

#include <charconv>

#include "NBFErrorLog.h"
#include "NCExpression.h"
#include "NCUtilityFunctions.h"

namespace {

// Starts at the first token's location and adds up every token's length, so gaps between tokens
// are not counted; negative values count as 0. For example, tokens at 4 with length 2 and at 9
// with length 3 give {4, 5}. With no tokens the range is empty at 0.
NSRange lowLevelRangeOf(const NBFExpressionTokenRef* tokens, size_t count) {
    if (count == 0) return {0, 0};
    NBFRange first = NBFExpressionTokenGetRange(tokens[0]);
    uint64_t length = 0;
    for (size_t i = 0; i < count; ++i)
        length += static_cast<uint64_t>(std::max(NBFExpressionTokenGetRange(tokens[i]).length, 0));
    return {static_cast<uint64_t>(std::max(first.location, 0)), length};
}

// The integer at the start of decimal text ("-2" -> -2, "3.7" -> 3); 0 for anything else.
int64_t leadingInteger(const std::string& text) {
    int64_t value = 0;
    const char* begin = text.data();
    // from_chars does not take a leading plus sign, so it is skipped; when nothing parses, value
    // stays 0, and parsing stops at the first non-digit, so "3.7" gives 3.
    if (!text.empty() && text[0] == '+') ++begin;
    std::from_chars(begin, text.data() + text.size(), value);
    return value;
}

}  // namespace

NCExpressionToken::NCExpressionToken(NSRange nbfRange, NSRange range, NSRange highLevelRange,
                                     NCExpressionTokenType type, NCExpressionTokenSubType subType,
                                     NCLineReferenceType lineReferenceType,
                                     int64_t lineReferenceNumber)
    : m_nbfRange(nbfRange),
      m_highLevelRange(highLevelRange),
      m_range(range),
      m_lineReferenceType(lineReferenceType),
      m_lineReferenceNumber(lineReferenceNumber),
      m_type(type),
      m_subType(subType) {}

std::shared_ptr<NCExpressionToken> NCExpressionToken::withNBFToken(NBFExpressionTokenRef token,
                                                                   NSRange range,
                                                                   NSRange highLevelRange) {
    return withNBFTokens(&token, 1, range, highLevelRange);
}

std::shared_ptr<NCExpressionToken> NCExpressionToken::withNBFTokens(
    const NBFExpressionTokenRef* tokens, size_t count, NSRange range, NSRange highLevelRange,
    NCExpressionTokenType type, NCExpressionTokenSubType subType) {
    return std::make_shared<NCExpressionToken>(
        fromNBFTokens(tokens, count, range, highLevelRange, type, subType));
}

NCExpressionToken NCExpressionToken::fromNBFTokens(const NBFExpressionTokenRef* tokens,
                                                   size_t count, NSRange range,
                                                   NSRange highLevelRange,
                                                   NCExpressionTokenType type,
                                                   NCExpressionTokenSubType subType) {
    // A type of 0 means none was given: the first token then supplies both type and subtype,
    // replacing any subtype passed in.
    if (type == 0 && count > 0) {
        type = NCExpressionTokenTypeFromNBFTokenType(NBFExpressionTokenGetType(tokens[0]));
        subType =
            NCExpressionTokenSubTypeFromNBFTokenSubType(NBFExpressionTokenGetSubType(tokens[0]));
    }
    NCLineReferenceType kind = NCLineReferenceTypeNone;
    int64_t number = 0;
    // Only line-reference tokens are parsed; every other token keeps the kind None and the number
    // 0.
    if (type == NCExpressionTokenTypeLineReference) {
        parseLineReferenceTokens(tokens, count, [&](NCLineReferenceType k, int64_t n) {
            kind = k;
            number = n;
        });
    }
    return NCExpressionToken(lowLevelRangeOf(tokens, count), range, highLevelRange, type, subType,
                             kind, number);
}

void NCExpressionToken::parseLineReferenceTokens(
    const NBFExpressionTokenRef* tokens, size_t count,
    const std::function<void(NCLineReferenceType, int64_t)>& handler) {
    NCLineReferenceType kind = NCLineReferenceTypeNone;
    int64_t number = 0;
    // A later name token replaces the kind set by an earlier one. The loop stops at the first
    // number token, so names after it are never read; without a number token the number stays 0.
    for (size_t i = 0; i < count; ++i) {
        token_type tokenType = NBFExpressionTokenGetType(tokens[i]);
        if (isNameToken(tokens[i])) {
            NBFStringRef name = NBFExpressionTokenGetStringReference(tokens[i]);
            kind = name ? NCExpression::lineReferenceTypeForFunctionName(name->units())
                        : NCLineReferenceTypeNone;
        } else if (tokenType == kNBFTokenTypeNumber) {
            NBFStringRef digits = NBFExpressionTokenGetDecimalStringReference(tokens[i]);
            number = leadingInteger(NBFStringGetCppString(digits));
            break;
        }
    }
    // The handler is called once even for zero tokens, then with None and 0.
    if (handler) handler(kind, number);
}

bool NCExpressionToken::isNameToken(NBFExpressionTokenRef token) {
    token_type type = NBFExpressionTokenGetType(token);
    return type == kNBFTokenTypeFunction || type == kNBFTokenTypeWord;
}

void NCExpressionToken::_setExpression(std::weak_ptr<NCExpression> expression) {
    m_expression = std::move(expression);
    // Clearing the cache first makes string() reread the text from the new expression instead of
    // returning the old one's, and the call fills the cache at once.
    m_string.reset();
    string();
}

std::optional<std::u16string> NCExpressionToken::string() const {
    // Only a found string is cached; a missing result is looked up again on every call.
    if (m_string) return m_string;
    std::shared_ptr<NCExpression> expression = m_expression.lock();
    if (!expression || m_range.location == NSNotFound) return std::nullopt;
    const std::optional<std::u16string>& text = expression->originalString();
    if (!text) return std::nullopt;
    // A range running past the original text is logged and yields nothing rather than a shortened
    // substring.
    if (NSMaxRange(m_range) > text->size()) {
        OX_logErr_bigHeader(false, "Warning!", __func__,
                            "Code/CalvexCore/expression/NCExpressionToken", __LINE__,
                            "Warning! The expression parser has given this token an incorrect "
                            "range in expression: %s",
                            NBFUTF16ToUTF8(*text).c_str());
        return std::nullopt;
    }
    m_string = text->substr(m_range.location, m_range.length);
    return m_string;
}
