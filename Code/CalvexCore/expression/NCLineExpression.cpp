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
    // Held as classifying leaves them: their records. The foundation's token objects are
    // scanned for the analysis that wants them: held from now until then for every line of a
    // document they would outweigh the rest of it.
    if (m_expression)
        m_tokenizedExpression =
            NCExpressionTokenizer(m_expression->locale(),
                                  &NCExpressionSubstituter::defaultSubstituter())
                .tokenRecordsOfExpression(m_expression);
}
