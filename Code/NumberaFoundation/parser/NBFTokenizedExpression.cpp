/*
 * Shares a list of expression tokens, keeping one reference to each token for as long as the
 * expression lives and releasing them all when it is destroyed.
 */
#include "NBFTokenizedExpression.h"

namespace NBF {

TokenizedExpression* TokenizedExpression::create(const NBFExpressionTokenVector& tokens) {
    NBFExpressionTokenVector retained(tokens);
    // The copied vector holds the same pointers, so each token is retained once here to balance
    // the release in the destructor.
    for (ExpressionToken* token : retained) NBF::retain(token);
    return new TokenizedExpression(std::move(retained));
}

// No retain here, since the caller's references become the expression's own and the destructor
// still releases each one once.
TokenizedExpression* TokenizedExpression::createAdopting(NBFExpressionTokenVector&& tokens) {
    return new TokenizedExpression(std::move(tokens));
}

TokenizedExpression::~TokenizedExpression() {
    for (ExpressionToken* token : m_tokens) NBF::release(token);
}

}  // namespace NBF

NBFTokenizedExpressionRef NBFTokenizedExpressionCreate(const NBFExpressionTokenVector& tokens) {
    return NBF::TokenizedExpression::create(tokens);
}

NBFTokenizedExpressionRef NBFTokenizedExpressionRetain(NBFTokenizedExpressionRef expression) {
    return NBF::retain(expression);
}

void NBFTokenizedExpressionRelease(NBFTokenizedExpressionRef expression) {
    NBF::release(expression);
}
