/*
 * Decides how typing changes a line's expression: the spaces around an inserted operator, the
 * range a backspace removes, a closing bracket or quote to add, an operator to offer after a
 * value, and how a typed unit joins the text. The methods either parse the current text or build
 * and reparse the text as it would read after the edit (through expression()). They then inspect
 * the tokens beside the caret, in displayed (high-level) locations, and choose a case. The flags
 * useSmartSpaces, insertClosingBracket, insertClosingQuotationCharacter,
 * deleteSpacesWhenNecessary, deleteEntireMultiCharacterTokens and whiteSpaceDeleteMode steer every
 * choice.
 */
#include "NKSmartEditingHelper.h"

#include <variant>

#include "NKConversionWordSource.h"
#include "NKLog.h"
#include "NSLocalizedString.h"

namespace {

// Null-tolerant tests: a missing neighbour token simply matches nothing, so callers need not check
// for the start or end of the line.
bool isType(const std::shared_ptr<NCExpressionToken>& token, NCExpressionTokenType type) {
    return token && token->type() == type;
}
bool isSubType(const std::shared_ptr<NCExpressionToken>& token, NCExpressionTokenSubType subType) {
    return token && token->subType() == subType;
}
bool isWhitespace(const std::shared_ptr<NCExpressionToken>& token) {
    return isType(token, NCExpressionTokenTypeWhitespace);
}
// A missing token counts as the empty range at the start, so a delete that reaches past the first
// token runs from location 0.
NSRange displayRange(const std::shared_ptr<NCExpressionToken>& token) {
    return token ? token->highLevelRange() : NSRange{0, 0};
}

// Kinds of spacing exception: no space before, none after, none on either side.
enum SpacingKind { kNoSpaceBefore = 0, kNoSpaceAfter = 1, kNoSpaces = 2 };
// The operator is matched either by the subtype of the token it becomes or, for a string entry, by
// the exact inserted text.
struct SpacingException {
    SpacingKind kind;
    std::variant<NCExpressionTokenSubType, std::u16string> op;
};

// Order matters: the first entry that matches decides the spacing, and the second pass over this
// list only looks at the entries that remove the space before.
std::vector<SpacingException> spacingExceptions() {
    return {{kNoSpaces, NCExpressionTokenSubTypePower},
            {kNoSpaceAfter, NSLocalizedString(u"as a %")},
            {kNoSpaceAfter, NCExpressionTokenSubTypeUnitAfterValue},
            {kNoSpaces, NCExpressionTokenSubTypeFactorial},
            {kNoSpaces, std::u16string(u"/")},
            {kNoSpaces, NCExpressionTokenSubTypeExponent},
            {kNoSpaces, NCExpressionTokenSubTypePercent}};
}

// Freezer -18: a minus or plus typed after a space that follows nothing but words is the sign
// of the number to come, which stays against it.
bool isSignAfterWords(const std::shared_ptr<NCExpressionToken>& op,
                      const std::shared_ptr<NCExpressionToken>& left, NCParsedExpression& line) {
    // Only a plus or minus that has whitespace to its left can be such a sign.
    if (!isWhitespace(left) || !(isSubType(op, NCExpressionTokenSubTypeMinus) ||
                                 isSubType(op, NCExpressionTokenSubTypePlus)))
        return false;
    bool onlyWords = true, wordSeen = false;
    // Walks leftward from the operator: whitespace and comments are passed over, a word is noted,
    // and anything else ends the walk with a failure.
    line.enumerateTokensAfterToken(
        op, 1, [&](const std::shared_ptr<NCExpressionToken>& before, bool* stop) {
            if (isWhitespace(before)) return;
            if (isType(before, NCExpressionTokenTypeWord)) {
                wordSeen = true;
            } else if (!isType(before, NCExpressionTokenTypeComment)) {
                onlyWords = false;
                *stop = true;
            }
        });
    return onlyWords && wordSeen;
}

}  // namespace

// The helper's parser takes and reports locations in the displayed text, where each token has its
// high-level range rather than its stored one.
NKSmartEditingHelper::NKSmartEditingHelper() { m_expressionParser.useHighLevelLocations = true; }

// Built on first use and kept for the life of the program.
NKSmartEditingHelper& NKSmartEditingHelper::sharedHelper() {
    static NKSmartEditingHelper helper;
    return helper;
}

// Returns the parse of the stored text with `inserted` put where the displayed range `range` was,
// without touching the original expression.
std::shared_ptr<NCParsedExpression> NKSmartEditingHelper::expression(
    const std::shared_ptr<NCExpression>& expression, const std::u16string& inserted, NSRange range,
    std::shared_ptr<NCEnvironment> environment) {
    std::u16string text = expression ? expression->originalString().value_or(u"") : u"";
    std::shared_ptr<NCExpressionToken> token =
        expression ? m_expressionParser.tokenInExpression(expression, range.location, true)
                   : nullptr;
    // With no token at the location, as on an empty line, the insertion goes at the end.
    if (!token) {
        text += inserted;
    } else {
        // The selected text is removed through its stored range, since a displayed range and a
        // stored range differ wherever a reference token is shown.
        if (range.length > 0) {
            NSRange stored = m_expressionParser.convertHighLevelRange(range, expression);
            if (stored.location != NSNotFound && stored.location <= text.size()) {
                stored.length = std::min<uint64_t>(stored.length, text.size() - stored.location);
                text.erase(stored.location, stored.length);
            } else {
                NKLog("Major smart editing helper error");
            }
        }
        // The insertion point is the token's stored start plus the caret's distance into the
        // token's displayed text. For example, a token shown at 5 but stored at 12 with the caret
        // at 7 gives 14. The result is clamped to the text's length.
        const uint64_t tokenDisplay = token->highLevelRange().location;
        uint64_t at = token->range().location +
                      (range.location > tokenDisplay ? range.location - tokenDisplay : 0);
        text.insert(std::min<uint64_t>(at, text.size()), inserted);
    }
    // Reparsed with a fresh parser in the caller's environment, so the shared parser's settings
    // are left as they are.
    return NCExpressionParser(std::move(environment))
        .parseExpression(NCExpression::expressionWithString(text));
}

std::shared_ptr<NCExpressionToken> NKSmartEditingHelper::tokenAfter(
    const std::shared_ptr<NCExpressionToken>& token, int direction, NCParsedExpression& expression,
    bool meaningful) {
    // Direction 0 goes right and 1 goes left. When a meaningful token is wanted, whitespace is
    // skipped, and the result is null when only whitespace is left.
    if (!meaningful) return expression.tokenAfter(token, direction);
    std::shared_ptr<NCExpressionToken> found;
    expression.enumerateTokensAfterToken(
        token, direction, [&](const std::shared_ptr<NCExpressionToken>& next, bool* stop) {
            if (isWhitespace(next)) return;
            found = next;
            *stop = true;
        });
    return found;
}

std::shared_ptr<NCExpressionToken> NKSmartEditingHelper::tokenToTheRightOf(
    const std::shared_ptr<NCExpressionToken>& token, NCParsedExpression& expression,
    bool tokenMustBeMeaningful) {
    return tokenAfter(token, 0, expression, tokenMustBeMeaningful);
}

std::shared_ptr<NCExpressionToken> NKSmartEditingHelper::tokenToTheLeftOf(
    const std::shared_ptr<NCExpressionToken>& token, NCParsedExpression& expression,
    bool tokenMustBeMeaningful) {
    return tokenAfter(token, 1, expression, tokenMustBeMeaningful);
}

std::shared_ptr<NCExpressionToken> NKSmartEditingHelper::firstTokenInExpression(
    const std::shared_ptr<NCExpression>& expression) {
    return expression ? m_expressionParser.tokenInExpression(expression, 0, true) : nullptr;
}

std::shared_ptr<NCExpressionToken> NKSmartEditingHelper::lastTokenInExpression(
    const std::shared_ptr<NCExpression>& expression) {
    // An empty expression has no last token, and the check also keeps size() - 1 from wrapping
    // around.
    if (!expression || expression->isEmpty()) return nullptr;
    // A separate parser reads stored locations, because the last stored character is asked for by
    // its index in the stored string.
    NCExpressionParser storedText(m_expressionParser.environment());
    storedText.useHighLevelLocations = false;
    return storedText.tokenInExpression(expression, expression->originalString()->size() - 1,
                                        false);
}

std::u16string NKSmartEditingHelper::stringWithSpacesForInsertedOperator(
    const std::u16string& op, const std::shared_ptr<NCExpression>& expression, NSRange selection) {
    if (!useSmartSpaces) return op;
    std::shared_ptr<NCParsedExpression> parsed = m_expressionParser.parseExpression(
        expression ? expression : NCExpression::expressionWithString(u""));
    if (!parsed) return op;
    return stringWithSpacesForInsertedOperator(op, *parsed, m_expressionParser.environment(),
                                               selection);
}

// Returns the operator with a space added before it, after it, on both sides or on neither, as the
// text would read after the operator is inserted at `selection`.
std::u16string NKSmartEditingHelper::stringWithSpacesForInsertedOperator(
    const std::u16string& op, NCParsedExpression& parsedExpression,
    std::shared_ptr<NCEnvironment> environment, NSRange selection) {
    if (!useSmartSpaces || op.empty()) return op;
    std::shared_ptr<NCParsedExpression> after =
        expression(parsedExpression.expression(), op, selection, environment);
    if (!after) return op;
    // After insertion, the operator starts at the selection's start, so the token there is the
    // inserted one and its direct neighbours are what it will stand between.
    const uint64_t p = selection.location;
    std::shared_ptr<NCExpressionToken> cur = after->tokenAtLocation(p, 1);
    if (!cur) return op;
    std::shared_ptr<NCExpressionToken> left = after->tokenAfter(cur, 1);
    std::shared_ptr<NCExpressionToken> right = after->tokenAfter(cur, 0);
    // The first character of the inserted text is parsed on its own, so that a word operator can
    // be recognised by how it begins.
    const std::u16string curText = cur->string().value_or(u"");
    std::shared_ptr<NCExpressionToken> first =
        curText.empty() ? nullptr
                        : NCExpressionParser(environment).tokenInString(curText.substr(0, 1), 0);

    // A percent already on the left and an inserted text that starts with one: the repeated
    // percent is dropped. For example, "% of" becomes " of ".
    if (isSubType(left, NCExpressionTokenSubTypePercent) &&
        isSubType(first, NCExpressionTokenSubTypePercent) && curText.size() >= 2)
        return op.substr(1) + u" ";
    // A minus after a word, or anything that is not an operator, is inserted exactly as typed.
    if ((isType(left, NCExpressionTokenTypeWord) &&
         isSubType(cur, NCExpressionTokenSubTypeMinus)) ||
        !isType(cur, NCExpressionTokenTypeOperator))
        return op;
    if (isSignAfterWords(cur, left, *after)) return op;

    // Both spaces are assumed until an exception or a neighbour removes them.
    bool before = true, afterSpace = true;
    bool matched = false;
    for (const SpacingException& exception : spacingExceptions()) {
        const bool matches =
            std::holds_alternative<std::u16string>(exception.op)
                ? std::get<std::u16string>(exception.op) == op
                : std::get<NCExpressionTokenSubType>(exception.op) == cur->subType();
        if (matches) {
            if (exception.kind == kNoSpaces)
                before = afterSpace = false;
            else if (exception.kind == kNoSpaceAfter)
                afterSpace = false;
            else
                before = false;
            matched = true;
            break;
        }
    }
    // A word operator with no exception of its own loses its space before when it starts with a
    // character that never takes one. For example, "% of" after "20" becomes "% of ", giving "20%
    // of". Only the entries that remove the space before are consulted here.
    if (!matched && isSubType(cur, NCExpressionTokenSubTypeWordOperator) && !curText.empty()) {
        for (const SpacingException& exception : spacingExceptions()) {
            if (exception.kind != kNoSpaceBefore && exception.kind != kNoSpaces) continue;
            const bool matches =
                std::holds_alternative<std::u16string>(exception.op)
                    ? exception.kind == kNoSpaceBefore && first &&
                          std::get<std::u16string>(exception.op) == first->string().value_or(u"")
                    : first && std::get<NCExpressionTokenSubType>(exception.op) == first->subType();
            if (matches) {
                before = false;
                break;
            }
        }
    }
    // The neighbours override the exceptions: nothing goes before an operator at the line's start,
    // and a space already present is not doubled on either side.
    if (p == 0)
        before = afterSpace = false;
    else if (isWhitespace(left))
        before = false;
    if (isWhitespace(right)) afterSpace = false;
    // A minus after an exponent, a power or an opening bracket is the sign of the number that
    // follows, so "2^" and "-" give "2^-".
    if ((isSubType(left, NCExpressionTokenSubTypeExponent) ||
         isSubType(left, NCExpressionTokenSubTypePower) ||
         isSubType(left, NCExpressionTokenSubTypeLeftBracket)) &&
        isSubType(cur, NCExpressionTokenSubTypeMinus))
        before = afterSpace = false;
    return (before ? u" " : u"") + op + (afterSpace ? u" " : u"");
}

// Returns the displayed range a backspace should remove. That is the selection itself, or the
// character before the caret, widened to take whole tokens, the spaces around an operator, or an
// empty bracket pair, as the flags allow.
NSRange NKSmartEditingHelper::rangeToDeleteOfExpression(NCParsedExpression& parsedExpression,
                                                        NSRange selection) {
    const uint64_t p = selection.location, n = selection.length;
    // With a bare caret the character before it is removed: at p = 3, a is 1, s is 2 and the plain
    // answer is {2, 1}. At p = 0 with no selection the answer is {0, 0}.
    const uint64_t a = p > 0 && n == 0 ? 1 : 0;
    const uint64_t s = p - a;
    const NSRange answer = {s, n + a};
    std::shared_ptr<NCExpressionToken> t = parsedExpression.tokenAtLocation(s, 1);
    // Deleting an opening bracket whose closing partner follows directly removes both characters,
    // mirroring the automatic insertion of the pair.
    if (isSubType(t, NCExpressionTokenSubTypeLeftBracket) && insertClosingBracket &&
        isSubType(parsedExpression.tokenAtLocation(s + 1, 1), NCExpressionTokenSubTypeRightBracket))
        return {s, 2};
    if (!t) return answer;
    // Only these kinds of token can widen the deletion; any other kind removes just the plain
    // range.
    switch (t->type()) {
        case NCExpressionTokenTypeOperator:
        case NCExpressionTokenTypeWhitespace:
        case NCExpressionTokenTypeUnit:
        case NCExpressionTokenTypeFunction:
        case NCExpressionTokenTypeVariable:
        case NCExpressionTokenTypeAssignment:
        case NCExpressionTokenTypeLineReference:
            break;
        default:
            return answer;
    }
    const uint64_t tLength = t->highLevelRange().length;
    // When spaces are removed but whole tokens are not, variables, references typed by line number
    // and multi-character operators, units and functions are deleted one character at a time.
    if (deleteSpacesWhenNecessary && !deleteEntireMultiCharacterTokens) {
        if (isType(t, NCExpressionTokenTypeVariable) ||
            isSubType(t, NCExpressionTokenSubTypeLineReferenceByLineNumber))
            return answer;
        if ((isType(t, NCExpressionTokenTypeOperator) || isType(t, NCExpressionTokenTypeUnit) ||
             isType(t, NCExpressionTokenTypeFunction)) &&
            tLength > 1)
            return answer;
    } else if (!deleteSpacesWhenNecessary && !deleteEntireMultiCharacterTokens) {
        return answer;
    }
    const NSRange tRange = t->highLevelRange();
    // A caret inside a multi-character operator removes only the single character.
    if (isType(t, NCExpressionTokenTypeOperator) && tLength >= 2 && tRange.location < p &&
        tRange.location + tRange.length > p + n)
        return answer;
    std::shared_ptr<NCExpressionToken> l = parsedExpression.tokenAfter(t, 1);
    // With nothing to the left, the deletion runs from the line's start through the character at
    // s. At a caret at p = 3, that is {0, 3}.
    if (!l) return {0, s + n + a};
    NSRange q = displayRange(l);
    // In mode 1, deletion reaches back across the left neighbour to the nearest meaningful token,
    // but it stops after an operator other than percent, so that operand is kept.
    if ((isWhitespace(l) || isType(l, NCExpressionTokenTypeOperator) ||
         isSubType(l, NCExpressionTokenSubTypeUnitConversion)) &&
        whiteSpaceDeleteMode == 1) {
        std::shared_ptr<NCExpressionToken> m = parsedExpression.tokenAfter(l, 1);
        if (isWhitespace(m)) {
            std::shared_ptr<NCExpressionToken> meaningful =
                tokenToTheLeftOf(m, parsedExpression, true);
            if (!(isType(meaningful, NCExpressionTokenTypeOperator) &&
                  !isSubType(meaningful, NCExpressionTokenSubTypePercent)))
                m = meaningful;
        }
        if (m)
            q = isType(m, NCExpressionTokenTypeOperator) &&
                        !isSubType(m, NCExpressionTokenSubTypePercent)
                    ? displayRange(l)
                    : displayRange(m);
    } else if (isType(t, NCExpressionTokenTypeOperator)) {
        // An operator typed with smart spaces takes its leading space along. With "2 + 3" and the
        // caret after "+", q becomes the range of "2", so the result is {1, 2} and " +" is
        // removed.
        if (useSmartSpaces && !isSubType(t, NCExpressionTokenSubTypeUnaryPlus) &&
            !isSubType(t, NCExpressionTokenSubTypeUnaryMinus) && isWhitespace(l))
            q = displayRange(parsedExpression.tokenAfter(l, 1));
    } else if (isWhitespace(t) && isType(l, NCExpressionTokenTypeUnit) &&
               deleteEntireMultiCharacterTokens) {
        q = displayRange(parsedExpression.tokenAfter(l, 1));
    }
    // The deletion runs from the end of q through the character at s. If q ends past that point,
    // nothing is widened and the plain answer is used.
    const uint64_t e = q.location + q.length;
    if (e > s + 1) return answer;
    return {e, s + 1 - e};
}

std::optional<std::u16string> NKSmartEditingHelper::closingCharacterForString(
    const std::u16string& typed, const std::shared_ptr<NCExpression>& expression, NSRange selection,
    uint64_t* location, int64_t* offset) {
    return closingCharacterForString(typed, expression, m_expressionParser.environment(), selection,
                                     location, offset);
}

std::optional<std::u16string> NKSmartEditingHelper::closingCharacterForString(
    const std::u16string& typed, const std::shared_ptr<NCExpression>& source,
    std::shared_ptr<NCEnvironment> environment, NSRange selection, uint64_t* location,
    int64_t* offset) {
    // Returns the closing character to insert after `typed`, or none. Through `location` and
    // `offset` it also reports where the text ends after the typing and how far the caret sits
    // back from that end.
    if (!insertClosingBracket && !insertClosingQuotationCharacter) return std::nullopt;
    // The text is examined as it will read after the typing. An empty source is parsed as the
    // typed text alone.
    std::shared_ptr<NCParsedExpression> after =
        source && !source->isEmpty()
            ? expression(source, typed, selection, environment)
            : NCExpressionParser(environment)
                  .parseExpression(NCExpression::expressionWithString(typed));
    std::optional<std::u16string> closing;
    if (after) {
        const uint64_t p = selection.location;
        std::shared_ptr<NCExpressionToken> t = after->tokenAtLocation(p, 1);
        std::shared_ptr<NCExpressionToken> r = t ? after->tokenAfter(t, 0) : nullptr;
        // A ")" is added only when nothing is directly to the bracket's right, or when what
        // follows is an operator, whitespace, another bracket or a token of no type. A bracket
        // typed just before an operand stays unpaired.
        if (isSubType(t, NCExpressionTokenSubTypeLeftBracket) && insertClosingBracket) {
            if (!r || r->type() == NCExpressionTokenTypeNone ||
                r->type() == NCExpressionTokenTypeOperator || isWhitespace(r) ||
                r->type() == NCExpressionTokenTypeBracket)
                closing = u")";
        } else if (insertClosingQuotationCharacter && t) {
            // A token that starts or ends with a quotation mark gets a closing one, unless a lone
            // quotation mark already follows it.
            const std::u16string text = t->string().value_or(u"");
            const bool quoted = !text.empty() && (text.front() == u'"' || text.back() == u'"');
            if (quoted && (!r || r->string().value_or(u"") != u"\"")) closing = u"\"";
        }
    }
    // With a bare caret, the offset is minus the closing text's length, so the caret lands before
    // the added character. With a selection, the location also counts the selected length, and the
    // offset is not written.
    if (location) {
        if (selection.length == 0) {
            *location = selection.location + typed.size();
            if (offset) *offset = -static_cast<int64_t>(closing ? closing->size() : 0);
        } else {
            *location = selection.location + typed.size() + selection.length;
        }
    }
    return closing;
}

std::optional<std::u16string> NKSmartEditingHelper::defaultOperatorForLocation(
    uint64_t location, const std::shared_ptr<NCExpression>& expression) {
    if (!expression || location == 0) return std::nullopt;
    // Looks at the token that ends just before the location, which is the value the new operator
    // would follow.
    std::shared_ptr<NCExpressionToken> token =
        m_expressionParser.tokenInExpression(expression, location - 1, true);
    if (isType(token, NCExpressionTokenTypeNumber) ||
        isType(token, NCExpressionTokenTypeLineReference) ||
        isType(token, NCExpressionTokenTypeVariable))
        return useSmartSpaces ? u" + " : u"+";
    // After a percent, the localised text "% of" is offered with every percent sign removed, since
    // the percent is already typed. For example, "% of" gives " of ".
    if (isSubType(token, NCExpressionTokenSubTypePercent)) {
        std::u16string words = NSLocalizedString(u"% of");
        std::erase(words, u'%');
        return words + u" ";
    }
    return std::nullopt;
}

namespace {

bool isUnit(const std::shared_ptr<NCExpressionToken>& token) {
    return isType(token, NCExpressionTokenTypeUnit);
}
bool isConversion(const std::shared_ptr<NCExpressionToken>& token) {
    return isSubType(token, NCExpressionTokenSubTypeUnitConversion);
}
uint64_t displayEnd(const std::shared_ptr<NCExpressionToken>& token) {
    const NSRange range = displayRange(token);
    return range.location + range.length;
}

}  // namespace

std::u16string NKSmartEditingHelper::stringForUnit(
    const std::u16string& unit, const std::shared_ptr<NCExpression>& expression, NSRange selection,
    NSRange* rangeToReplace, std::map<std::u16string, std::u16string>* otherInfo) {
    std::shared_ptr<NCParsedExpression> parsed = m_expressionParser.parseExpression(
        expression ? expression : NCExpression::expressionWithString(u""));
    if (!parsed) return unit;
    return stringForUnit(unit, *parsed, selection, rangeToReplace, otherInfo);
}

// Returns the text to insert for a typed unit. Depending on where it is typed, this is the unit
// alone, the unit preceded by the conversion word, or the unit followed by it. `rangeToReplace`,
// when given, receives an existing unit to overwrite or an insertion point. `otherInfo` is told on
// which side of the unit the conversion word was placed.
std::u16string NKSmartEditingHelper::stringForUnit(
    const std::u16string& unit, NCParsedExpression& parsed, NSRange selection,
    NSRange* rangeToReplace, std::map<std::u16string, std::u16string>* otherInfo) {
    const std::u16string k = NKConversionWord();
    // {NSNotFound, 0} tells the caller there is nothing to replace and the text goes at the
    // selection.
    if (rangeToReplace) *rangeToReplace = {NSNotFound, 0};
    auto note = [&](const char16_t* side) {
        if (otherInfo) (*otherInfo)[u"NKUnitOperatorRelativeLocation"] = side;
    };
    // Text that does not parse as a unit on its own is returned unchanged.
    if (unit.empty() || !isUnit(m_expressionParser.tokenInString(unit, 0))) return unit;

    const uint64_t p = selection.location;
    std::shared_ptr<NCExpressionToken> R = parsed.tokenAtLocation(p, 1);
    std::shared_ptr<NCExpressionToken> L = p > 0 ? parsed.tokenAtLocation(p - 1, 1) : nullptr;
    bool spaceBefore = false, spaceAfter = false;
    // Existing whitespace on either side is remembered so that no second space is added. The
    // neighbour is then taken as the nearest meaningful token beyond it.
    if (isWhitespace(L)) {
        spaceBefore = true;
        L = tokenToTheLeftOf(L, parsed, true);
    }
    if (isWhitespace(R)) {
        spaceAfter = true;
        R = tokenToTheRightOf(L, parsed, true);
    }
    // The leading space that is added unless a space already precedes the caret.
    std::u16string w = spaceBefore ? u"" : u" ";

    // A caret between two units replaces the left one when the caller accepts a replacement.
    if (isUnit(L) && isUnit(R) && rangeToReplace) {
        *rangeToReplace = displayRange(L);
        return unit;
    }
    bool finalStep = false;
    // After a unit or a reference with no conversion nearby, the new unit becomes a target: the
    // conversion word goes before it, and otherwise only the final step applies.
    if (isUnit(L) || isType(L, NCExpressionTokenTypeLineReference)) {
        std::shared_ptr<NCExpressionToken> LL = tokenToTheLeftOf(L, parsed, true);
        if (isConversion(LL) || isConversion(R)) {
            if (rangeToReplace) {
                *rangeToReplace = displayRange(L);
                return unit;
            }
            finalStep = true;
        } else if (isUnit(R)) {
            finalStep = true;
        } else {
            note(u"LEFT");
            return w + k + u" " + unit;
        }
    } else if (isType(L, NCExpressionTokenTypeNumber)) {
        // After a number with no unit to its right, the unit attaches to the number. If a unit
        // precedes the number, the conversion word is put in front. With the caret inside the
        // number, the insertion moves to the number's end, or an existing unit directly after the
        // number is replaced.
        if (!isUnit(R)) {
            if (isUnit(tokenToTheLeftOf(L, parsed, true))) {
                note(u"LEFT");
                if (rangeToReplace && L == R) *rangeToReplace = {displayEnd(L), 0};
                return w + k + u" " + unit;
            }
            if (rangeToReplace && L == R) {
                std::shared_ptr<NCExpressionToken> next = tokenToTheRightOf(L, parsed, true);
                if (isUnit(next)) {
                    *rangeToReplace = displayRange(next);
                    spaceBefore = isWhitespace(tokenToTheLeftOf(next, parsed, false));
                } else {
                    *rangeToReplace = {displayEnd(L), 0};
                }
            }
            w = spaceBefore ? u"" : u" ";
            return w + unit;
        }
        // A number followed by a unit that is not yet converted gets the new unit as the source,
        // with the conversion word after it. The trailing space is skipped when one already
        // follows.
        if (!isConversion(tokenToTheRightOf(R, parsed, true))) {
            note(u"RIGHT");
            return w + unit + u" " + k + (spaceAfter ? u"" : u" ");
        }
        if (rangeToReplace) {
            *rangeToReplace = displayRange(R);
            return unit;
        }
        finalStep = true;
    } else if (isConversion(L)) {
        if (!isUnit(R)) return w + unit;
        finalStep = true;
    } else {
        finalStep = true;
    }
    // A unit typed just before an existing unit becomes the source converted into it. After a
    // conversion word it replaces that unit, if the caller accepts a replacement.
    if (finalStep && isUnit(R)) {
        if (!isConversion(L)) {
            note(u"RIGHT");
            return unit + u" " + k + u" ";
        }
        if (rangeToReplace) {
            *rangeToReplace = displayRange(R);
            return unit;
        }
    }
    // Otherwise the unit is inserted alone, with a leading space only when there is a token to its
    // left and no space already between them.
    return L && !spaceBefore ? u" " + unit : unit;
}
