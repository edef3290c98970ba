/*
 * Answers line-reference and variable questions for a whole line by taking one of its stored forms
 * and passing it on. Line-reference tokens come from the line's tokenised expression, reference
 * indexes and ranges from its parsed expression, and variable names from its evaluable parse.
 */
#include "NCExpressionParser.h"
#include "NCLine.h"

std::optional<NCExpressionTokenArray> NCExpressionParser::lineReferenceTokensOfType(
    NCLineReferenceType mask, const NCLine& line) {
    std::shared_ptr<NCTokenizedExpression> tokenized = line.tokenizedExpression();
    if (!tokenized) return std::nullopt;
    return NCParsedExpressionHelpers::lineReferenceTokensOfType(mask, tokenized->tokens());
}

void NCExpressionParser::findLineReferencesInLine(const NCLine& line, NCLineReferenceType mask,
                                                  std::optional<std::vector<int64_t>>* indexes,
                                                  std::optional<std::vector<NSRange>>* ranges,
                                                  bool useHighLevelRange) {
    std::shared_ptr<NCParsedExpression> parsed = line.parsedExpression();
    // With no parsed form yet, both outputs are reset to none, the same as a parsed line with no
    // references at all.
    if (!parsed) {
        if (indexes) indexes->reset();
        if (ranges) ranges->reset();
        return;
    }
    findLineReferencesInParsedExpression(*parsed, mask, indexes, ranges, useHighLevelRange);
}

std::set<std::u16string> NCExpressionParser::findVariableReferencesInLine(const NCLine& line) {
    // The evaluable parse is used here, not the plain parsed form; if it is absent the set is
    // empty.
    std::shared_ptr<NCParsedExpression> parsed = line.evaluableParsedExpression();
    if (!parsed) return {};
    return NCParsedExpressionHelpers::findVariableReferencesInTokens(parsed->tokens());
}
