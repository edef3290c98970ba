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

// A stored reference in its reserved form "(name(number))", as the text holds it.
struct StoredForm {
    NSRange range;
    NCLineReferenceType kind;
    int64_t number;
};

// The stored forms in the text, in order, of any kind; whether every "___" in the text begins
// the name of one of them goes in the slot.
std::vector<StoredForm> storedForms(const std::u16string& text, bool* everyNameInAForm) {
    static const std::pair<const std::u16string*, NCLineReferenceType> kinds[] = {
        {&NCExpression::relativeLineReferenceFunctionName(), NCLineReferenceTypeRelative},
        {&NCExpression::absoluteLineReferenceFunctionName(), NCLineReferenceTypeAbsolute},
        {&NCExpression::fixedRelativeLineReferenceFunctionName(), NCLineReferenceTypeFixedRelative},
        {&NCExpression::nullLineReferenceFunctionName(), NCLineReferenceTypeNull}};
    std::vector<StoredForm> forms;
    for (size_t at = text.find(u"(___"); at != std::u16string::npos;
         at = text.find(u"(___", at + 1)) {
        for (const auto& [name, kind] : kinds) {
            if (text.compare(at + 1, name->size(), *name) != 0) continue;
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
            forms.push_back({{at, end + 2 - at}, kind, number});
            break;
        }
    }
    if (everyNameInAForm) {
        size_t names = 0;
        for (size_t at = text.find(u"___"); at != std::u16string::npos;
             at = text.find(u"___", at + 1))
            ++names;
        // A name's underscores run on ("____rel_line") past the form's own three.
        *everyNameInAForm = names == forms.size();
    }
    return forms;
}

std::shared_ptr<NCExpressionToken> tokenOfForm(const StoredForm& form) {
    return std::make_shared<NCExpressionToken>(
        form.range, form.range, form.range, NCExpressionTokenTypeLineReference,
        NCExpressionTokenSubTypeLineReference, form.kind, form.number);
}

// Whether the character may be part of a word or a number: a form right after one is read by
// the parse as the argument of a function or part of a name, not alone.
bool joinsAWord(char16_t c) {
    return c == u'_' || c == u'.' || c == u',' || c == u'$' || c == u'#' || c == u'\\' ||
           c == u'\'' || c == u'"' || c >= 0x80 || (c >= u'0' && c <= u'9') ||
           (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The stored references of the kinds in the mask in the text, found by their reserved form
// "(name(number))" alone, outside the ranges of the tokens already read.
void addStoredReferencesOutside(NCLineReferenceType mask, const std::u16string& text,
                                NCExpressionTokenArray& tokens) {
    const auto covered = [&](uint64_t at) {
        for (const auto& token : tokens)
            if (token && at >= token->range().location &&
                at < token->range().location + token->range().length)
                return true;
        return false;
    };
    NCExpressionTokenArray found;
    for (const StoredForm& form : storedForms(text, nullptr))
        if ((mask & form.kind) && !covered(form.range.location)) found.push_back(tokenOfForm(form));
    if (found.empty()) return;
    tokens.insert(tokens.end(), found.begin(), found.end());
    std::sort(tokens.begin(), tokens.end(), [](const auto& a, const auto& b) {
        return (a ? a->range().location : 0) < (b ? b->range().location : 0);
    });
}

}  // namespace

NCExpressionTokenArray NKParsedLineReferenceTokensOfTypeInString(NCLineReferenceType mask,
                                                                 const std::u16string& text) {
    if (text.empty() || NCLineEvaluator::isOverlongText(text)) return {};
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

NCExpressionTokenArray NKLineReferenceTokensOfTypeInString(NCLineReferenceType mask,
                                                           const std::u16string& text) {
    // A line too long to evaluate is text: nothing in it refers to another line.
    if (text.empty() || NCLineEvaluator::isOverlongText(text)) return {};
    if (mask & NCLineReferenceTypeByLineNumber)
        return NKParsedLineReferenceTokensOfTypeInString(mask, text);
    // Every kind but a typed line number is read only from its reserved function name, which
    // begins with three underscores and which no substitution writes: a text without them holds
    // none, and is not parsed to find that out.
    if (text.find(u"___") == std::u16string::npos) return {};
    // Each name standing in a whole form of its own, apart from any word, is read by the parse
    // as that form: read by hand, as every page of a long document asks it of each line.
    bool everyNameInAForm = false;
    const std::vector<StoredForm> forms = storedForms(text, &everyNameInAForm);
    bool apart = everyNameInAForm;
    for (const StoredForm& form : forms)
        apart = apart && (form.range.location == 0 || !joinsAWord(text[form.range.location - 1]));
    if (!apart) return NKParsedLineReferenceTokensOfTypeInString(mask, text);
    NCExpressionTokenArray tokens;
    for (const StoredForm& form : forms)
        if (mask & form.kind) tokens.push_back(tokenOfForm(form));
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
