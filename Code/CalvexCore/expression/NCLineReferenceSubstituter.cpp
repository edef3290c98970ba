/*
 * Replaces line-reference tokens of a parsed line with text that a delegate supplies, in plain or
 * attributed form. The main stringByReplacingLineReferencesOfType walks the parsed tokens from the
 * end. It asks the delegate for each reference whose kind is in the mask and, when asked to, sends
 * each comment through substitutedExpressionString to replace references written there. The
 * plain-text delegate gives a referenced line's formatted result or a localized line name. The
 * static wrappers build a temporary substituter around a line collection and a delegate.
 */
#include "NCLineReferenceSubstituter.h"

#include <charconv>

#include "NBFErrorLog.h"
#include "NCExpressionParser.h"
#include "NCLineCollection.h"
#include "NCResultFormatter.h"
#include "NCUtilityFunctions.h"
#include "NSLocalizedString.h"

namespace {

// A reference token is made only where its reserved name stands in the text as evaluated.
bool namesLineReference(const std::u16string& evaluated) {
    // A plain substring search over the five reserved names: a hit only means that parsing is
    // worth doing, not that a reference token will be found.
    for (const std::u16string* name :
         {&NCExpression::relativeLineReferenceFunctionName(),
          &NCExpression::absoluteLineReferenceFunctionName(),
          &NCExpression::absoluteLineReferenceByLineNumberFunctionName(),
          &NCExpression::fixedRelativeLineReferenceFunctionName(),
          &NCExpression::nullLineReferenceFunctionName()})
        if (evaluated.find(*name) != std::u16string::npos) return true;
    return false;
}

}  // namespace

// The variant holds either plain or attributed text; attributed text is flattened to its
// characters.
std::u16string NCLineReferenceReplacementText(const NCLineReferenceReplacement& replacement) {
    if (const auto* plain = std::get_if<std::u16string>(&replacement)) return *plain;
    return std::get<NSAttributedString>(replacement).string();
}

std::optional<NCLineReferenceReplacement>
NCPlainTextLineReferenceSubstituterDelegate::stringForLineReference(
    NCLineReferenceType kind, int64_t number, int64_t lineIndex, NCLineCollection* lineCollection,
    void* contextInfo) {
    // Only an index inside the collection is read; any other falls through to the named form
    // below.
    int64_t index = NCLineReferenceIndex(kind, number, lineIndex);
    std::optional<std::u16string> text;
    if (lineCollection && index >= 0 &&
        static_cast<uint64_t>(index) < lineCollection->countOfLines()) {
        std::shared_ptr<NCLine> line = lineCollection->lineAtIndex(static_cast<uint64_t>(index));
        // A line without a result, or with an empty formatted result, also falls through to the
        // named form.
        if (line && line->result())
            text = NCResultFormatter::sharedInstance().stringValueForResult(
                line->result().get(), line->formattingOptions().get());
    }
    // A line without an answer to show is named, never left in its stored form.
    if (!text || text->empty()) {
        // 24 bytes hold any int64_t in decimal, so to_chars cannot run out of room. The number
        // shown is 1-based: index 4 shows as the localized word followed by 5.
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, index + 1).ptr;
        text = NSLocalizedString(u"line") + NBFUTF8ToUTF16(std::string(digits, end));
    }
    // When set, the prefix goes before both the formatted result and the named form.
    if (m_prefix) text = *m_prefix + *text;
    return NCLineReferenceReplacement(std::move(*text));
}

std::optional<NCLineReferenceReplacement>
NCLineReferenceSubstituter::stringByReplacingLineReferencesOfType(
    NCLineReferenceType mask, const std::shared_ptr<NCExpression>& expression,
    NCParsedExpression* parsedExpression, int64_t lineIndex, void* contextInfo,
    NCLineReferenceSubstituterDelegate* substitutionDelegate, bool attributedString,
    bool lookInsideComments) {
    // No expression or no stored text gives none, not an empty string.
    if (!expression || !expression->originalString()) return std::nullopt;
    const std::u16string& stored = *expression->originalString();
    std::u16string plain = stored;
    // Built only for attributed output; otherwise it stays empty and unused.
    NSAttributedString attributed(attributedString ? stored : std::u16string());
    const uint64_t storedLength = stored.size();

    // Without a parsed expression there are no tokens, and the stored text comes back unchanged.
    const NCExpressionTokenArray tokens =
        parsedExpression ? parsedExpression->tokens() : NCExpressionTokenArray();
    // From the last token back, so that the ranges still to come stay valid.
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
        const std::shared_ptr<NCExpressionToken>& token = *it;
        std::optional<NCLineReferenceReplacement> replacement;
        // The reference kind is tested as a bit mask. A reference outside the mask, or any
        // reference when there is no delegate, is left as written.
        if (token->lineReferenceType() & mask) {
            if (substitutionDelegate)
                replacement = substitutionDelegate->stringForLineReference(
                    token->lineReferenceType(), token->lineReferenceNumber(), lineIndex,
                    m_lineCollection.get(), contextInfo);
        } else if (lookInsideComments && token->type() == NCExpressionTokenTypeComment &&
                   NSMaxRange(token->range()) <= storedLength) {
            // The comment's text is parsed as an expression of its own.
            // substitutedExpressionString passes lookInsideComments as false, so comments inside
            // it are not searched again.
            std::u16string comment = stored.substr(token->range().location, token->range().length);
            // Without a comment delegate, the built-in plain-text delegate supplies the
            // replacement text.
            NCLineReferenceSubstituterDelegate* commentDelegate =
                m_commentSubstitutionDelegate ? m_commentSubstitutionDelegate
                                              : &m_plainTextDelegate;
            replacement = substitutedExpressionString(comment, mask, lineIndex, contextInfo,
                                                      commentDelegate, false);
            // Comment output is always plain, even when attributed output was asked for.
            if (replacement) replacement = NCLineReferenceReplacementText(*replacement);
        }
        if (!replacement) continue;

        NSRange range = token->range();
        uint64_t length = attributedString ? attributed.length() : plain.size();
        // Checked against the current length of the text being edited. A range outside it is
        // logged and its replacement skipped rather than applied.
        if (range.location > length || range.length > length - range.location) {
            OX_logErr_bigHeader(false, "Warning!", __func__,
                                "Code/CalvexCore/expression/NCLineReferenceSubstituter", __LINE__,
                                "WARNING: Bad error trying to replace characters in a string");
            continue;
        }
        // In attributed output an attributed replacement keeps its attributes and a plain one goes
        // in without any; plain output takes only the text.
        if (!attributedString)
            plain.replace(range.location, range.length,
                          NCLineReferenceReplacementText(*replacement));
        else if (const auto* rich = std::get_if<NSAttributedString>(&*replacement))
            attributed.replaceCharactersInRange(range, *rich);
        else
            attributed.replaceCharactersInRange(range, std::get<std::u16string>(*replacement));
    }
    if (attributedString) return NCLineReferenceReplacement(std::move(attributed));
    return NCLineReferenceReplacement(std::move(plain));
}

std::optional<NCLineReferenceReplacement>
NCLineReferenceSubstituter::stringByReplacingLineReferencesOfType(
    NCLineReferenceType mask, NCParsedExpression& parsedExpression, int64_t lineIndex,
    void* contextInfo, bool attributedString) {
    // Uses the substituter's own delegate and also looks inside comments.
    return stringByReplacingLineReferencesOfType(mask, parsedExpression.expression(),
                                                 &parsedExpression, lineIndex, contextInfo,
                                                 m_substitutionDelegate, attributedString, true);
}

std::optional<NCLineReferenceReplacement> NCLineReferenceSubstituter::substitutedExpressionString(
    const std::optional<std::u16string>& string, NCLineReferenceType mask, int64_t lineIndex,
    void* contextInfo, NCLineReferenceSubstituterDelegate* substitutionDelegate,
    bool isAttributedString) {
    if (!string) return std::nullopt;
    // Made fresh from the text, so its tokens give positions in this text alone.
    std::shared_ptr<NCExpression> expression = NCExpression::expressionWithString(*string);
    // Without a reference the text comes back as it is: no need to analyse it.
    const std::optional<std::u16string>& evaluated = expression->stringForEvaluation();
    // When an evaluation string exists and names no reserved reference, no tokens are passed and
    // the text comes back unchanged. Without an evaluation string the text is parsed anyway.
    if (evaluated && !namesLineReference(*evaluated))
        return stringByReplacingLineReferencesOfType(mask, expression, nullptr, lineIndex,
                                                     contextInfo, substitutionDelegate,
                                                     isAttributedString, false);
    NCExpressionParser parser(parsingEnvironment());
    parser.enableComments = false;
    std::shared_ptr<NCParsedExpression> parsed = parser.parseExpression(expression);
    return stringByReplacingLineReferencesOfType(mask, expression, parsed.get(), lineIndex,
                                                 contextInfo, substitutionDelegate,
                                                 isAttributedString, false);
}

std::optional<std::u16string> NCLineReferenceSubstituter::stringByReplacingLineReferencesOfType(
    NCLineReferenceType mask, NCParsedExpression& parsedExpression, int64_t lineIndex,
    std::shared_ptr<NCLineCollection> lineCollection, NCLineReferenceSubstituterDelegate* delegate,
    void* contextInfo) {
    // A temporary substituter for this call alone; it is dropped on return.
    NCLineReferenceSubstituter substituter(std::move(lineCollection), delegate);
    auto replaced = substituter.stringByReplacingLineReferencesOfType(
        mask, parsedExpression, lineIndex, contextInfo, false);
    if (!replaced) return std::nullopt;
    return NCLineReferenceReplacementText(*replaced);
}

std::optional<NSAttributedString>
NCLineReferenceSubstituter::attributedStringByReplacingLineReferencesOfType(
    NCLineReferenceType mask, NCParsedExpression& parsedExpression, int64_t lineIndex,
    std::shared_ptr<NCLineCollection> lineCollection, NCLineReferenceSubstituterDelegate* delegate,
    void* contextInfo) {
    NCLineReferenceSubstituter substituter(std::move(lineCollection), delegate);
    auto replaced = substituter.stringByReplacingLineReferencesOfType(mask, parsedExpression,
                                                                      lineIndex, contextInfo, true);
    if (!replaced) return std::nullopt;
    // An attributed result is moved out; a plain one is wrapped with no attributes.
    if (auto* rich = std::get_if<NSAttributedString>(&*replaced)) return std::move(*rich);
    return NSAttributedString(NCLineReferenceReplacementText(*replaced));
}

std::shared_ptr<NCEnvironment> NCLineReferenceSubstituter::parsingEnvironment() {
    // Reserved reference names are known by their text, so the standard functions suffice.
    static const std::shared_ptr<NCEnvironment> environment = [] {
        auto made = std::make_shared<NCEnvironment>();
        made->setIsSet(true);
        return made;
    }();
    return environment;
}
