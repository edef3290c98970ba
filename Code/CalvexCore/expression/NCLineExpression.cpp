#include "NCLineExpression.h"

#include "NCExpressionSubstituter.h"
#include "NCExpressionTokenizer.h"

std::shared_ptr<NCSimpleTokenizedExpression> NCLinePlainTokens(
    const std::shared_ptr<NCExpression>& expression) {
    if (!expression) return nullptr;
    return NCExpressionTokenizer(expression->locale(),
                                 &NCExpressionSubstituter::defaultSubstituter())
        .tokenizeExpression(expression);
}

void NCAbstractLineExpression::makeTokensPutOff() const {
    m_tokensPutOff = false;
    m_tokenizedExpression = NCLinePlainTokens(m_expression);
}
