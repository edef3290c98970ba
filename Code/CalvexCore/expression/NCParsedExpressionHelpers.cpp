/*
 * Searches and filters token arrays whose ranges lie end to end in text order.
 * NCBinarySearchTokenAtLocation is the core: findTokensInTokens and indexOfToken start from its
 * result. The filters are plain scans that keep the tokens' order, and NCParsedExpression routes
 * its queries here with its own tokens().
 */
#include "NCParsedExpressionHelpers.h"

#include "NCParsedExpression.h"

NCTokenSearchResult NCBinarySearchTokenAtLocation(const NCExpressionTokenArray& tokens,
                                                  size_t first, size_t last, uint64_t location,
                                                  bool highLevel) {
    NCTokenSearchResult result;
    // An empty array or bad bounds answer None instead of indexing outside the array.
    if (tokens.empty() || first > last || last >= tokens.size()) return result;
    auto rangeOf = [&](size_t i) {
        return highLevel ? tokens[i]->highLevelRange() : tokens[i]->range();
    };
    size_t low = first, high = last;
    // Finds the first token in the interval whose end lies past the location, since ends rise with
    // the index. Example with tokens {0,3},{3,2},{5,4} and location 6: middle 1 ends at 5 ≤ 6, so
    // low becomes 2, and {5,4} contains 6, so index 2 is found.
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (NSMaxRange(rangeOf(middle)) <= location)
            low = middle + 1;
        else
            high = middle;
    }
    NSRange range = rangeOf(low);
    if (NSLocationInRange(location, range)) {
        result.kind = NCTokenSearchResult::Found;
        result.index = low;
        result.token = tokens[low];
    } else if (low == tokens.size() - 1 && location >= NSMaxRange(range)) {
        result.kind = NCTokenSearchResult::PastTheEnd;
        result.index = tokens.size();
    }
    return result;
}

uint64_t NCParsedExpressionHelpers::findTokensInTokens(const NCExpressionTokenArray& tokens,
                                                       uint64_t location, int direction,
                                                       NCExpressionTokenArray* found,
                                                       uint64_t maxCount, bool skipCurrentLocation,
                                                       bool highLevelLocation) {
    if (tokens.empty() || maxCount == 0 || (direction != 0 && direction != 1)) return 0;
    NCTokenSearchResult at =
        NCBinarySearchTokenAtLocation(tokens, 0, tokens.size() - 1, location, highLevelLocation);
    if (at.kind == NCTokenSearchResult::None) return 0;
    // Skipping from past the end moves backward onto the last token; going forward it starts at
    // count plus one and collects nothing.
    if (at.kind == NCTokenSearchResult::PastTheEnd && !skipCurrentLocation) return 0;
    const int64_t step = direction == 0 ? 1 : -1;
    int64_t index = static_cast<int64_t>(at.index) + (skipCurrentLocation ? step : 0);
    uint64_t count = 0;
    // Tokens are appended to found without clearing it, and with no array only the count is made.
    // Example with 5 tokens, location inside token 2, backward, maxCount 2 and no skip: tokens 2
    // and 1 are found and the answer is 2.
    while (count < maxCount && index >= 0 && index < static_cast<int64_t>(tokens.size())) {
        if (found) found->push_back(tokens[static_cast<size_t>(index)]);
        ++count;
        index += step;
    }
    return count;
}

NCExpressionTokenArray NCParsedExpressionHelpers::tokensOfType(
    NCExpressionTokenType type, const NCExpressionTokenArray& tokens) {
    NCExpressionTokenArray matching;
    for (const auto& token : tokens)
        if (token->type() == type) matching.push_back(token);
    return matching;
}

std::optional<NCExpressionTokenArray> NCParsedExpressionHelpers::lineReferenceTokensOfType(
    NCLineReferenceType mask, const NCExpressionTokenArray& tokens) {
    NCExpressionTokenArray references;
    for (const auto& token : tokens) {
        bool referenceKind =
            token->type() == NCExpressionTokenTypeLineReference || token->type() == 14;
        if (referenceKind && (token->lineReferenceType() & mask)) references.push_back(token);
    }
    // An empty result is reported as none, so callers test the optional, not the size.
    if (references.empty()) return std::nullopt;
    return references;
}

bool NCParsedExpressionHelpers::hasReferenceToVariableWithName(
    const std::u16string& name, const NCExpressionTokenArray& tokens) {
    // A token with no string compares unequal to the name, so it never matches.
    for (const auto& token : tokens)
        if (token->type() == NCExpressionTokenTypeVariable && token->string() == name) return true;
    return false;
}

std::set<std::u16string> NCParsedExpressionHelpers::findVariableReferencesInTokens(
    const NCExpressionTokenArray& tokens) {
    std::set<std::u16string> names;
    // The set drops repeated names and sorts them; variable tokens without a string are left out.
    for (const auto& token : tokens)
        if (token->type() == NCExpressionTokenTypeVariable)
            if (auto name = token->string()) names.insert(*name);
    return names;
}

uint64_t NCParsedExpressionHelpers::indexOfToken(const NCExpressionToken& token,
                                                 NCParsedExpression& expression) {
    const NCExpressionTokenArray& tokens = expression.tokens();
    if (tokens.empty()) return NSNotFound;
    // The token is matched by its stored start location, not by identity, so whichever of this
    // expression's tokens covers that location answers.
    NCTokenSearchResult at =
        NCBinarySearchTokenAtLocation(tokens, 0, tokens.size() - 1, token.range().location, false);
    return at.kind == NCTokenSearchResult::Found ? at.index : NSNotFound;
}
