#include "NKLineReferenceTokens.h"

#include <algorithm>
#include <charconv>

#include "NBFString.h"
#include "NCExpressionParser.h"
#include "NCLineEvaluator.h"
#include "NCLineReferenceSubstituter.h"
#include "NCUtilityFunctions.h"
#include "NSLocalizedString.h"

namespace {

constexpr NCLineReferenceType kStoredKinds =
    NCLineReferenceTypeRelative | NCLineReferenceTypeAbsolute | NCLineReferenceTypeFixedRelative |
    NCLineReferenceTypeNull;

// The stored references of the kinds in the mask in the text, found by their reserved form
// "(name(number))" alone, outside the ranges of the tokens already read.
void addStoredReferencesOutside(NCLineReferenceType mask, const std::u16string& text,
                                NCExpressionTokenArray& tokens) {
    static const std::pair<const std::u16string*, NCLineReferenceType> kinds[] = {
        {&NCExpression::relativeLineReferenceFunctionName(), NCLineReferenceTypeRelative},
        {&NCExpression::absoluteLineReferenceFunctionName(), NCLineReferenceTypeAbsolute},
        {&NCExpression::fixedRelativeLineReferenceFunctionName(), NCLineReferenceTypeFixedRelative},
        {&NCExpression::nullLineReferenceFunctionName(), NCLineReferenceTypeNull}};
    const auto covered = [&](uint64_t at) {
        for (const auto& token : tokens)
            if (token && at >= token->range().location &&
                at < token->range().location + token->range().length)
                return true;
        return false;
    };
    // Each "(___" in turn: the underscores found, then the bracket before them.
    auto nextForm = [&text](size_t from) {
        for (size_t mark = NKFindReservedNameMark(text, from + 1); mark != std::u16string::npos;
             mark = NKFindReservedNameMark(text, mark + 1))
            if (text[mark - 1] == u'(') return mark - 1;
        return std::u16string::npos;
    };
    NCExpressionTokenArray found;
    for (size_t at = nextForm(0); at != std::u16string::npos; at = nextForm(at + 1)) {
        for (const auto& [name, kind] : kinds) {
            if (!(mask & kind) || text.compare(at + 1, name->size(), *name) != 0) continue;
            size_t end = at + 1 + name->size();
            if (end >= text.size() || text[end] != u'(') continue;
            ++end;
            const size_t digits = end;
            if (end < text.size() && text[end] == u'-') ++end;
            // Any number of digits: one too large for any line is kept at the bound.
            int64_t number = 0;
            bool any = false;
            while (end < text.size() && text[end] >= u'0' && text[end] <= u'9') {
                if (number <= kNCLineReferenceNumberBound)
                    number = number * 10 + (text[end] - u'0');
                any = true;
                ++end;
            }
            if (!any || text.compare(end, 2, u"))") != 0) continue;
            number = NCBoundedLineReferenceNumber(text[digits] == u'-' ? -number : number);
            const NSRange range{at, end + 2 - at};
            if (!covered(at))
                found.push_back(std::make_shared<NCExpressionToken>(
                    range, range, range, NCExpressionTokenTypeLineReference,
                    NCExpressionTokenSubTypeLineReference, kind, number));
            break;
        }
    }
    if (found.empty()) return;
    tokens.insert(tokens.end(), found.begin(), found.end());
    std::sort(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) {
        return (a ? a->range().location : 0) < (b ? b->range().location : 0);
    });
}

}  // namespace

size_t NKFindReservedNameMark(std::u16string_view text, size_t from) {
    // Any three characters in a row hold one place of every third from `from` + 2: only those
    // are read until an underscore turns up, then the three starts that place may be part of.
    if (from >= text.size()) return std::u16string_view::npos;
    for (size_t probe = from + 2; probe < text.size(); probe += 3) {
        if (text[probe] != u'_') continue;
        for (size_t start = probe - 2; start <= probe; ++start)
            if (start + 3 <= text.size() && text[start] == u'_' && text[start + 1] == u'_' &&
                text[start + 2] == u'_')
                return start;
    }
    return std::u16string_view::npos;
}

bool NKMayHoldLineReferencesOfType(NCLineReferenceType mask, std::u16string_view text) {
    // Every kind but a typed line number is read only from its reserved function name, which
    // begins with three underscores and which no substitution writes.
    if (NKFindReservedNameMark(text) != std::u16string_view::npos) return true;
    if (!(mask & NCLineReferenceTypeByLineNumber)) return false;
    // A typed line number is the reference word and its digits, ASCII ones, which the
    // substitution reads as such; a character outside ASCII is left to the parse.
    return std::any_of(text.begin(), text.end(),
                       [](char16_t c) { return (c >= u'0' && c <= u'9') || c >= 0x80; });
}

NCExpressionTokenArray NKLineReferenceTokensOfTypeInString(NCLineReferenceType mask,
                                                           const std::u16string& text) {
    // A line too long to evaluate is text: nothing in it refers to another line.
    if (text.empty() || NCLineEvaluator::isOverlongText(text)) return {};
    if (!NKMayHoldLineReferencesOfType(mask, text)) return {};
    NCExpressionParser parser(NCLineReferenceSubstituter::parsingEnvironment());
    std::shared_ptr<NCParsedExpression> parsed =
        parser.parseExpression(NCExpression::expressionWithString(text));
    NCExpressionTokenArray tokens =
        parsed ? NCExpressionParser::lineReferenceTokensOfType(mask, *parsed)
                     .value_or(NCExpressionTokenArray{})
               : NCExpressionTokenArray{};
    // The parse ends where the text stops being an expression (a bracket closed that was
    // never opened): the references after that place are the line's all the same, shown as
    // tokens and moved with their lines.
    if (text.find(u"(___") != std::u16string::npos) addStoredReferencesOutside(mask, text, tokens);
    return tokens;
}

NCExpressionTokenArray NKStoredLineReferenceTokensInString(NCLineReferenceType mask,
                                                           const std::u16string& text) {
    NCExpressionTokenArray tokens;
    if (text.empty() || NCLineEvaluator::isOverlongText(text)) return tokens;
    // Most lines name no line: without a reserved name there is no form to look for.
    const size_t firstMark = NKFindReservedNameMark(text);
    if (firstMark == std::u16string::npos) return tokens;
    // Every reserved name standing in a whole stored form, as the application writes them: the
    // forms are all the parse would find. A name anywhere else (a form cut short, written
    // otherwise, another reserved name) is left to the parse.
    addStoredReferencesOutside(kStoredKinds, text, tokens);
    size_t covering = 0;
    for (size_t at = firstMark; at != std::u16string::npos;
         at = NKFindReservedNameMark(text, at + 1)) {
        while (covering < tokens.size() && NSMaxRange(tokens[covering]->range()) <= at) ++covering;
        if (covering == tokens.size() || tokens[covering]->range().location > at)
            return NKLineReferenceTokensOfTypeInString(mask, text);
    }
    std::erase_if(tokens,
                  [mask](const auto& token) { return !(token->lineReferenceType() & mask); });
    return tokens;
}

NCExpressionTokenArray NKLineReferenceTokensOfType(NCLineReferenceType mask, const NCLine& line) {
    std::optional<std::u16string> text = line.expressionString();
    return text ? NKLineReferenceTokensOfTypeInString(mask, *text) : NCExpressionTokenArray{};
}

std::u16string NKLineReferenceByLineNumberWithNumber(const std::u16string& tokenText,
                                                     int64_t lineNumber) {
    char digits[24];
    const std::u16string number =
        NBFUTF8ToUTF16(std::string(digits, std::to_chars(digits, digits + 24, lineNumber).ptr));
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    size_t end = tokenText.size();
    while (end > 0 && !isDigit(tokenText[end - 1])) --end;
    size_t start = end;
    while (start > 0 && isDigit(tokenText[start - 1])) --start;
    if (start == end) return NSLocalizedString(u"line") + number;
    return tokenText.substr(0, start) + number + tokenText.substr(end);
}
