#include "NCExpressionTokenizer.h"

#include <algorithm>

#include "NBFExpressionTokenizer.h"
#include "NCExpressionSubstituter.h"
#include "NCUtilityFunctions.h"

namespace {

int32_t clampedPosition(uint64_t position) {
    return static_cast<int32_t>(std::min<uint64_t>(position, INT32_MAX));
}

}  // namespace

std::shared_ptr<NCSimpleTokenizedExpression> NCExpressionTokenizer::tokenizeExpression(
    const std::shared_ptr<NCExpression>& expression) const {
    return scan(expression, true);
}

std::shared_ptr<NCSimpleTokenizedExpression> NCExpressionTokenizer::tokenRecordsOfExpression(
    const std::shared_ptr<NCExpression>& expression) const {
    return scan(expression, false);
}

std::shared_ptr<NCSimpleTokenizedExpression> NCExpressionTokenizer::scan(
    const std::shared_ptr<NCExpression>& expression, bool makesTokens) const {
    if (!expression) return nullptr;
    const int64_t originalLength = static_cast<int64_t>(
        expression->originalString() ? expression->originalString()->size() : 0);

    // Made only when substitution rewrote something: most lines are read as written.
    NBF::Ref<NCSubstitutionRangeMap> rangeMap;
    auto mapRanges = [&](const NCExpressionMappings& mappings) {
        mappings.enumerateMappings([&](NSRange stored, NSRange evaluation) {
            if (!rangeMap)
                rangeMap =
                    NBF::Ref<NCSubstitutionRangeMap>::adopt(NCSubstitutionRangeMap::create());
            rangeMap->put(clampedPosition(evaluation.location),
                          clampedPosition(NSMaxRange(evaluation)), stored);
        });
    };
    // The shared substituter's work is kept by the expression: the same text is substituted
    // once for its plain tokens and its evaluation string alike.
    const std::u16string* substituted = nullptr;
    const NCExpressionMappings* kept = nullptr;
    std::u16string own;
    const bool sharedSubstitution =
        m_substituter == &NCExpressionSubstituter::defaultSubstituter() &&
        expression->substitutedBySharedSubstituter(&substituted, &kept);
    if (sharedSubstitution) {
        mapRanges(*kept);
    } else {
        own = expression->originalString().value_or(u"");
        if (m_substituter) mapRanges(m_substituter->applySubstitutionsToMutableString(own));
        substituted = &own;
    }

    const NBFLocale locale = NCNBFLocaleFromNCSimpleLocale(m_locale);
    NBFExpressionTokenizerRef tokenizer = NBFExpressionTokenizerCreate(locale);
    // The text is kept only where the expression does not keep it.
    NBFExpressionRef nbfExpression =
        makesTokens || !sharedSubstitution
            ? NBFExpressionCreateWithString(NCNBFStringFromNSStringReference(*substituted).get())
            : nullptr;
    std::shared_ptr<NCSimpleTokenizedExpression> result;
    if (makesTokens) {
        NBFTokenizedExpressionRef tokenized =
            NBFExpressionTokenizerTokenize(tokenizer, nbfExpression);
        result = std::make_shared<NCSimpleTokenizedExpression>(tokenized, rangeMap.get(),
                                                               originalLength);
        NBFTokenizedExpressionRelease(tokenized);
    } else {
        // Their kinds and places without their objects, which a reader of records never needs:
        // held for every line, they would be let go at once and scanned again when analysed.
        thread_local std::vector<NBFTokenKind> kinds;
        NBFExpressionTokenizerCountTokens(tokenizer, *substituted, &kinds);
        result =
            std::make_shared<NCSimpleTokenizedExpression>(kinds, rangeMap.get(), originalLength);
    }
    // So that they can be scanned again after being let go: the expression keeps its own
    // evaluation string, and any other text is kept here (the tokens hold it anyway).
    if (sharedSubstitution)
        result->setScannedExpression(expression, locale);
    else
        result->setScannedText(nbfExpression, locale);
    NBFExpressionTokenizerRelease(tokenizer);
    NBFExpressionRelease(nbfExpression);
    return result;
}
