#include "NBFExpressionTokenizer.h"

#include <algorithm>

#include "NBFExpressionScanner.h"

namespace {

using NBF::ExpressionToken;

bool isWordBreaker(ExpressionToken* token, NBFChar character) {
    return token->type() == kNBFTokenTypeWord && token->subType() == kNBFTokenSubTypeWordBreaker &&
           NBFExpressionTokenGetFirstCharacter(token) == character;
}

// One comment token of the given kind over the tokens [first, last).
ExpressionToken* createCommentToken(const NBFExpressionTokenVector& tokens, size_t first,
                                    size_t last, NBFTokenSubType kind) {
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

void releaseAll(const NBFExpressionTokenVector& tokens) {
    for (ExpressionToken* token : tokens) token->release();
}

// Quoted text becomes one comment token, quotes included; an unclosed quote merges nothing.
void mergeQuotedText(NBFExpressionTokenVector& tokens) {
    // Most lines quote nothing: they are left as they are without a copy.
    if (std::none_of(tokens.begin(), tokens.end(),
                     [](ExpressionToken* token) { return isWordBreaker(token, u'"'); }))
        return;
    NBFExpressionTokenVector merged;
    bool insideQuotes = false;
    bool didMerge = false;
    size_t opening = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isWordBreaker(tokens[i], u'"')) {
            if (!insideQuotes) merged.push_back(NBF::retain(tokens[i]));
            continue;
        }
        if (!insideQuotes) {
            insideQuotes = true;
            opening = i;
            continue;
        }
        insideQuotes = false;
        didMerge = true;
        merged.push_back(createCommentToken(tokens, opening, i + 1, kNBFTokenSubTypeQuotedText));
    }
    if (insideQuotes) {
        for (size_t i = opening; i < tokens.size(); ++i) merged.push_back(NBF::retain(tokens[i]));
    }
    if (!didMerge) {
        releaseAll(merged);
        return;
    }
    releaseAll(tokens);
    tokens = std::move(merged);
}

// Folds a leading label or a commented-out line, and a trailing "//" or "@" comment.
void foldCommentsAndLabels(NBFExpressionTokenVector& tokens) {
    const size_t count = tokens.size();
    size_t commentStart = count;
    NBFTokenSubType commentKind = kNBFTokenSubTypeNone;
    size_t markEnd = 0;  // one past the mark; 0 when there is none
    NBFTokenSubType markKind = kNBFTokenSubTypeNone;
    for (size_t i = 0; i < count; ++i) {
        ExpressionToken* token = tokens[i];
        if (token->type() == kNBFTokenTypeCommentMarker) {
            commentStart = i;
            commentKind = kNBFTokenSubTypeLineComment;
            break;
        }
        if (i == 0 && isWordBreaker(token, u'@')) {
            commentStart = i;
            commentKind = kNBFTokenSubTypeAtComment;
            break;
        }
        if (i == count - 1 && isWordBreaker(token, u';')) {
            markEnd = i + 1;
            markKind = kNBFTokenSubTypeCommentedOutLine;
        } else if (isWordBreaker(token, u':')) {
            markEnd = i + 1;
            markKind = kNBFTokenSubTypeLabel;
        }
    }
    if (markEnd == 0 && commentStart == count) return;

    NBFExpressionTokenVector folded;
    if (markEnd > 0) folded.push_back(createCommentToken(tokens, 0, markEnd, markKind));
    for (size_t i = markEnd; i < commentStart; ++i) folded.push_back(NBF::retain(tokens[i]));
    if (commentStart < count)
        folded.push_back(createCommentToken(tokens, commentStart, count, commentKind));
    releaseAll(tokens);
    tokens = std::move(folded);
}

// A token as countTokens reads it: its part in folding (its character for a word breaker, the
// comment marker's own code, 0 for anything else, a folded comment included), its kind and its
// place.
constexpr NBFChar kCommentMarkerCode = 1;
struct Piece {
    NBFChar code;
    NBFTokenKind kind;
};

Piece foldedComment(const std::vector<Piece>& pieces, size_t first, size_t last) {
    const int64_t start = pieces[first].kind.location;
    const int64_t end = pieces[last - 1].kind.location + pieces[last - 1].kind.length;
    return {0, {kNBFTokenTypeComment, start, end - start}};
}

// What mergeQuotedText leaves of the same tokens: each closed quote one comment.
void mergeQuotedPieces(std::vector<Piece>& pieces) {
    if (std::none_of(pieces.begin(), pieces.end(),
                     [](const Piece& piece) { return piece.code == u'"'; }))
        return;
    std::vector<Piece> merged;
    bool insideQuotes = false;
    bool didMerge = false;
    size_t opening = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].code != u'"') {
            if (!insideQuotes) merged.push_back(pieces[i]);
            continue;
        }
        if (!insideQuotes) {
            insideQuotes = true;
            opening = i;
            continue;
        }
        insideQuotes = false;
        didMerge = true;
        merged.push_back(foldedComment(pieces, opening, i + 1));
    }
    if (insideQuotes) merged.insert(merged.end(), pieces.begin() + opening, pieces.end());
    if (didMerge) pieces = std::move(merged);
}

// What foldCommentsAndLabels leaves of the same tokens.
void foldPieces(std::vector<Piece>& pieces) {
    const size_t count = pieces.size();
    size_t commentStart = count;
    size_t markEnd = 0;
    for (size_t i = 0; i < count; ++i) {
        const NBFChar code = pieces[i].code;
        if (code == kCommentMarkerCode || (i == 0 && code == u'@')) {
            commentStart = i;
            break;
        }
        if ((i == count - 1 && code == u';') || code == u':') markEnd = i + 1;
    }
    if (markEnd == 0 && commentStart == count) return;
    std::vector<Piece> folded;
    if (markEnd > 0) folded.push_back(foldedComment(pieces, 0, markEnd));
    folded.insert(folded.end(), pieces.begin() + markEnd, pieces.begin() + commentStart);
    if (commentStart < count) folded.push_back(foldedComment(pieces, commentStart, count));
    pieces = std::move(folded);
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
        NBFChar code = 0;
        if (type == kNBFTokenTypeWord && subType == kNBFTokenSubTypeWordBreaker)
            code = text[static_cast<size_t>(at)];
        else if (type == kNBFTokenTypeCommentMarker)
            code = kCommentMarkerCode;
        pieces.push_back({code, {type, at, end - at}});
        at = end;
    }
    if (m_commentsEnabled) {
        mergeQuotedPieces(pieces);
        foldPieces(pieces);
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
