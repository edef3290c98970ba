/*
 * Answers token questions for every parsed-expression kind by going through the virtual tokens(),
 * so a subclass only supplies its token array and the searches, filters and walks here work the
 * same over all of them. Location lookups use NCBinarySearchTokenAtLocation. Stepping from token
 * to token asks for the token at the current token's end, or just before its start, which works
 * because tokens lie end to end.
 */
#include "NCParsedExpression.h"

#include "NBFErrorLog.h"
#include "NCLine.h"

// The base kind holds no tokens, so it hands out one shared empty array that lives for the whole
// run.
const NCExpressionTokenArray& NCParsedExpression::tokens() {
    static const NCExpressionTokenArray none;
    return none;
}

void NCParsedExpression::forEachToken(const std::function<void(const NCExpressionToken&)>& visit) {
    // A copy: what the visitor does may have the expression tokenised afresh.
    const NCExpressionTokenArray all = tokens();
    for (const std::shared_ptr<NCExpressionToken>& token : all) visit(*token);
}

std::shared_ptr<NCExpressionToken> NCParsedExpression::tokenAtLocation(uint64_t location,
                                                                       int locationType) {
    if (locationType != 0 && locationType != 1) {
        OX_logErr_bigHeader(false, "Error!", __func__,
                            "Code/CalvexCore/expression/NCParsedExpression", __LINE__,
                            "Unexpected type %d", locationType);
        locationType = 0;
    }
    // An empty array is answered before the search, which needs a valid last index; size() - 1 on
    // an empty array would wrap.
    const NCExpressionTokenArray& all = tokens();
    if (all.empty()) return nullptr;
    // Only the result's token is returned, and a past-the-end or between-tokens result carries
    // none, so both come back as null.
    return NCBinarySearchTokenAtLocation(all, 0, all.size() - 1, location, locationType == 1).token;
}

NCExpressionTokenArray NCParsedExpression::tokensOfType(NCExpressionTokenType type) {
    return NCParsedExpressionHelpers::tokensOfType(type, tokens());
}

std::optional<NCExpressionTokenArray> NCParsedExpression::lineReferenceTokensOfType(
    NCLineReferenceType mask) {
    return NCParsedExpressionHelpers::lineReferenceTokensOfType(mask, tokens());
}

bool NCParsedExpression::hasReferenceToVariableWithName(const std::u16string& name) {
    return NCParsedExpressionHelpers::hasReferenceToVariableWithName(name, tokens());
}

std::set<std::u16string> NCParsedExpression::variableReferences() {
    return NCParsedExpressionHelpers::findVariableReferencesInTokens(tokens());
}

std::shared_ptr<NCExpressionToken> NCParsedExpression::tokenAfter(
    const std::shared_ptr<NCExpressionToken>& token, int direction) {
    // With no token, the range {0,0} makes direction 0 look up location 0, which is the first
    // token. Direction 1 then finds nothing, since there is no location before 0. Both lookups
    // search stored ranges.
    NSRange range = token ? token->range() : NSRange{0, 0};
    if (direction == 0) return tokenAtLocation(NSMaxRange(range));
    if (direction == 1 && range.location > 0) return tokenAtLocation(range.location - 1);
    return nullptr;
}

void NCParsedExpression::enumerateTokensAfterToken(
    const std::shared_ptr<NCExpressionToken>& token, int direction,
    const std::function<void(const std::shared_ptr<NCExpressionToken>&, bool*)>& block) {
    std::shared_ptr<NCExpressionToken> current = token;
    bool stop = false;
    while (!stop) {
        std::shared_ptr<NCExpressionToken> next = tokenAfter(current, direction);
        // A token of no length would be found again and again.
        if (!next || next == current) break;
        // Each step is a fresh location search from the current token, so the walk follows
        // whatever tokens() holds at that moment.
        block(next, &stop);
        current = next;
    }
}

const NCExpressionTokenArray& NCTokenizedExpressionBackedParsedExpression::tokens() {
    if (!m_tokenizedExpression) return NCParsedExpression::tokens();
    return m_tokenizedExpression->tokens();
}

void NCTokenizedExpressionBackedParsedExpression::forEachToken(
    const std::function<void(const NCExpressionToken&)>& visit) {
    // The tokenized expression walks its own tokens, so it decides whether they are made and kept
    // for the walk.
    if (!m_tokenizedExpression) return NCParsedExpression::forEachToken(visit);
    m_tokenizedExpression->forEachToken(visit);
}

std::shared_ptr<NCExpression> NCLineBackedParsedExpression::expression() const {
    return m_line ? m_line->expression() : nullptr;
}

const NCExpressionTokenArray& NCLineBackedParsedExpression::tokens() {
    // The line is asked again on every call, so a line tokenised afresh is seen; storing its
    // answer in the member is what keeps the returned array alive.
    m_tokenizedExpression = m_line ? m_line->tokenizedExpression() : nullptr;
    if (!m_tokenizedExpression) return NCParsedExpression::tokens();
    return m_tokenizedExpression->tokens();
}
