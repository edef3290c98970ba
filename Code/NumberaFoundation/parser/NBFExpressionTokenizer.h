// Turns an expression into expression tokens: scans it, gives every basic token its
// expression kind and, with comments enabled, folds quoted text, labels, comments and
// commented-out lines into single comment tokens, leaving only the calculable part of the
// line to the analyser.
#ifndef NUMBERA_FOUNDATION_NBF_EXPRESSION_TOKENIZER_H
#define NUMBERA_FOUNDATION_NBF_EXPRESSION_TOKENIZER_H

#include <cstddef>
#include <string>
#include <vector>

#include "NBFExpression.h"
#include "NBFTokenTypes.h"
#include "NBFTokenizedExpression.h"

// A token's kind and place in the text, as the tokenizer would make it.
struct NBFTokenKind {
    token_type type;
    int64_t location;
    int64_t length;
    NBFTokenSubType subType = kNBFTokenSubTypeNone;
};

namespace NBF {

class ExpressionTokenizer : public Object<ExpressionTokenizer> {
  public:
    // Comments enabled.
    static ExpressionTokenizer* create(NBFLocale locale);
    void setEnableComments(bool enabled) { m_commentsEnabled = enabled; }
    // A new tokenized expression the caller releases; empty for a null expression.
    TokenizedExpression* tokenize(Expression* expression) const;
    // How many tokens tokenize makes of an expression of this text, without making any: a
    // reader that only counts them (a document's token limit) or reads their kinds (a line
    // classified, a line's token records) is spared their cost. Their kinds and places too,
    // when asked for.
    size_t countTokens(const std::u16string& text,
                       std::vector<NBFTokenKind>* kinds = nullptr) const;

  private:
    explicit ExpressionTokenizer(NBFLocale locale) : m_locale(locale) {}
    const NBFLocale m_locale;
    bool m_commentsEnabled = true;
};

}  // namespace NBF

typedef NBF::ExpressionTokenizer* NBFExpressionTokenizerRef;

NBFExpressionTokenizerRef NBFExpressionTokenizerCreate(NBFLocale locale);
NBFExpressionTokenizerRef NBFExpressionTokenizerRetain(NBFExpressionTokenizerRef tokenizer);
void NBFExpressionTokenizerRelease(NBFExpressionTokenizerRef tokenizer);
void NBFExpressionTokenizerSetEnableComments(NBFExpressionTokenizerRef tokenizer, bool enabled);
// 0 for a null tokenizer; the kinds filled when given.
size_t NBFExpressionTokenizerCountTokens(NBFExpressionTokenizerRef tokenizer,
                                         const std::u16string& text,
                                         std::vector<NBFTokenKind>* kinds = nullptr);
// Null for a null tokenizer.
NBFTokenizedExpressionRef NBFExpressionTokenizerTokenize(NBFExpressionTokenizerRef tokenizer,
                                                         NBFExpressionRef expression);

#endif
