#include "NBFExpressionTokenizer.h"

#include <algorithm>

#include "NBFExpressionScanner.h"

namespace {

using NBF::ExpressionToken;

// The folding rules are written once, over a vector of either kind of element: the expression
// tokens that tokenize folds, or the pieces that countTokens scans without making tokens, so that
// the count agrees with the tokens by construction. Each kind answers isWordBreaker(element,
// character) and isCommentMarker(element); makes foldedComment(elements, first, last, kind),
// one comment over [first, last); hands an element on to a new vector with kept(element); and
// gives up a vector of them with dropAll(elements).

bool isWordBreaker(ExpressionToken* token, NBFChar character) {
    return token->type() == kNBFTokenTypeWord && token->subType() == kNBFTokenSubTypeWordBreaker &&
           NBFExpressionTokenGetFirstCharacter(token) == character;
}

bool isCommentMarker(ExpressionToken* token) { return token->type() == kNBFTokenTypeCommentMarker; }

ExpressionToken* foldedComment(const NBFExpressionTokenVector& tokens, size_t first, size_t last,
                               NBFTokenSubType kind) {
    NBFBasicTokenVector basicTokens;
    for (size_t i = first; i < last; ++i) {
        const NBF::BasicTokenList& parts = tokens[i]->basicTokens();
        basicTokens.insert(basicTokens.end(), parts.begin(), parts.end());
    }
    ExpressionToken* comment = ExpressionToken::create(basicTokens);
    if (comment) {
        comment->setType(kNBFTokenTypeComment);
        comment->setSubType(kind);
    }
    return comment;
}

ExpressionToken* kept(ExpressionToken* token) { return NBF::retain(token); }

void dropAll(const NBFExpressionTokenVector& tokens) {
    for (ExpressionToken* token : tokens) token->release();
}

// A token as countTokens reads it: its kind and place, and its character when it is a word
// breaker (0 otherwise, a folded comment included).
struct Piece {
    NBFChar wordBreaker;
    NBFTokenKind kind;
};

bool isWordBreaker(const Piece& piece, NBFChar character) { return piece.wordBreaker == character; }

bool isCommentMarker(const Piece& piece) { return piece.kind.type == kNBFTokenTypeCommentMarker; }

Piece foldedComment(const std::vector<Piece>& pieces, size_t first, size_t last,
                    NBFTokenSubType kind) {
    const int64_t start = pieces[first].kind.location;
    const int64_t end = pieces[last - 1].kind.location + pieces[last - 1].kind.length;
    return {0, {kNBFTokenTypeComment, start, end - start, kind}};
}

const Piece& kept(const Piece& piece) { return piece; }

void dropAll(const std::vector<Piece>&) {}

// Quoted text becomes one comment, quotes included; an unclosed quote merges nothing.
template <class Elements>
void mergeQuotedText(Elements& elements) {
    using Element = typename Elements::value_type;
    // Most lines quote nothing: they are left as they are without a copy.
    if (std::none_of(elements.begin(), elements.end(),
                     [](const Element& element) { return isWordBreaker(element, u'"'); }))
        return;
    Elements merged;
    merged.reserve(elements.size());
    bool insideQuotes = false;
    bool didMerge = false;
    size_t opening = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (!isWordBreaker(elements[i], u'"')) {
            if (!insideQuotes) merged.push_back(kept(elements[i]));
            continue;
        }
        if (!insideQuotes) {
            insideQuotes = true;
            opening = i;
            continue;
        }
        insideQuotes = false;
        didMerge = true;
        merged.push_back(foldedComment(elements, opening, i + 1, kNBFTokenSubTypeQuotedText));
    }
    if (insideQuotes) {
        for (size_t i = opening; i < elements.size(); ++i) merged.push_back(kept(elements[i]));
    }
    if (!didMerge) {
        dropAll(merged);
        return;
    }
    dropAll(elements);
    elements = std::move(merged);
}

// Folds a leading label or a commented-out line, and a trailing "//" or "@" comment.
template <class Elements>
void foldCommentsAndLabels(Elements& elements) {
    using Element = typename Elements::value_type;
    const size_t count = elements.size();
    size_t commentStart = count;
    NBFTokenSubType commentKind = kNBFTokenSubTypeNone;
    size_t markEnd = 0;  // one past the mark; 0 when there is none
    NBFTokenSubType markKind = kNBFTokenSubTypeNone;
    for (size_t i = 0; i < count; ++i) {
        const Element& element = elements[i];
        if (isCommentMarker(element)) {
            commentStart = i;
            commentKind = kNBFTokenSubTypeLineComment;
            break;
        }
        if (i == 0 && isWordBreaker(element, u'@')) {
            commentStart = i;
            commentKind = kNBFTokenSubTypeAtComment;
            break;
        }
        if (i == count - 1 && isWordBreaker(element, u';')) {
            markEnd = i + 1;
            markKind = kNBFTokenSubTypeCommentedOutLine;
        } else if (isWordBreaker(element, u':')) {
            markEnd = i + 1;
            markKind = kNBFTokenSubTypeLabel;
        }
    }
    if (markEnd == 0 && commentStart == count) return;

    Elements folded;
    folded.reserve((markEnd > 0) + (commentStart - markEnd) + (commentStart < count));
    if (markEnd > 0) folded.push_back(foldedComment(elements, 0, markEnd, markKind));
    for (size_t i = markEnd; i < commentStart; ++i) folded.push_back(kept(elements[i]));
    if (commentStart < count)
        folded.push_back(foldedComment(elements, commentStart, count, commentKind));
    dropAll(elements);
    elements = std::move(folded);
}

}  // namespace

namespace NBF {

size_t ExpressionTokenizer::countTokens(const std::u16string& text,
                                        std::vector<NBFTokenKind>* kinds) const {
    const ExpressionScannerImpl scanner(NBFExpressionScannerGetDefaultWordBreakers(), m_locale);
    // Counted for every line of a document as it opens: the pieces keep their room from one
    // count to the next rather than growing it anew through every doubling.
    thread_local std::vector<Piece> pieces;
    pieces.clear();
    for (int64_t at = 0;;) {
        NBFBasicTokenType basicType;
        NBFBasicTokenSubType basicSubType;
        const int64_t end = scanner.scanTokenAt(text, at, &basicType, &basicSubType);
        if (end <= at) break;
        token_type type = kNBFTokenTypeNone;
        NBFTokenSubType subType = kNBFTokenSubTypeNone;
        NBFBasicTokenTypesToTokenTypes(basicType, basicSubType, &type, &subType);
        const NBFChar wordBreaker =
            type == kNBFTokenTypeWord && subType == kNBFTokenSubTypeWordBreaker
                ? text[static_cast<size_t>(at)]
                : 0;
        pieces.push_back({wordBreaker, {type, at, end - at, subType}});
        at = end;
    }
    if (m_commentsEnabled) {
        mergeQuotedText(pieces);
        foldCommentsAndLabels(pieces);
    }
    if (kinds) {
        kinds->clear();
        kinds->reserve(pieces.size());
        for (const Piece& piece : pieces) kinds->push_back(piece.kind);
    }
    return pieces.size();
}

ExpressionTokenizer* ExpressionTokenizer::create(NBFLocale locale) {
    return new ExpressionTokenizer(locale);
}

TokenizedExpression* ExpressionTokenizer::tokenize(Expression* expression) const {
    auto scanner = Ref<ExpressionScanner>::adopt(ExpressionScanner::create(m_locale));
    NBFBasicTokenVector basicTokens =
        expression ? scanner->scan(expression) : NBFBasicTokenVector();

    // The scanner's references pass to the tokens, and the tokens' to the result: every
    // reference count touched is one more atomic operation per token.
    NBFExpressionTokenVector tokens;
    tokens.reserve(basicTokens.size());
    for (BasicToken* basicToken : basicTokens)
        tokens.push_back(ExpressionToken::createAdopting(basicToken));
    if (m_commentsEnabled) {
        mergeQuotedText(tokens);
        foldCommentsAndLabels(tokens);
    }
    return TokenizedExpression::createAdopting(std::move(tokens));
}

}  // namespace NBF

NBFExpressionTokenizerRef NBFExpressionTokenizerCreate(NBFLocale locale) {
    return NBF::ExpressionTokenizer::create(locale);
}

NBFExpressionTokenizerRef NBFExpressionTokenizerRetain(NBFExpressionTokenizerRef tokenizer) {
    return NBF::retain(tokenizer);
}

void NBFExpressionTokenizerRelease(NBFExpressionTokenizerRef tokenizer) { NBF::release(tokenizer); }

void NBFExpressionTokenizerSetEnableComments(NBFExpressionTokenizerRef tokenizer, bool enabled) {
    if (tokenizer) tokenizer->setEnableComments(enabled);
}

size_t NBFExpressionTokenizerCountTokens(NBFExpressionTokenizerRef tokenizer,
                                         const std::u16string& text,
                                         std::vector<NBFTokenKind>* kinds) {
    if (kinds) kinds->clear();
    return tokenizer ? tokenizer->countTokens(text, kinds) : 0;
}

NBFTokenizedExpressionRef NBFExpressionTokenizerTokenize(NBFExpressionTokenizerRef tokenizer,
                                                         NBFExpressionRef expression) {
    return tokenizer ? tokenizer->tokenize(expression) : nullptr;
}
