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

    NBFExpressionRef nbfExpression =
        NBFExpressionCreateWithString(NCNBFStringFromNSStringReference(*substituted).get());
    const NBFLocale locale = NCNBFLocaleFromNCSimpleLocale(m_locale);
    NBFExpressionTokenizerRef tokenizer = NBFExpressionTokenizerCreate(locale);
    NBFTokenizedExpressionRef tokenized = NBFExpressionTokenizerTokenize(tokenizer, nbfExpression);
    auto result =
        std::make_shared<NCSimpleTokenizedExpression>(tokenized, rangeMap.get(), originalLength);
    // So that they can be scanned again after being let go: the expression keeps its own
    // evaluation string, and any other text is kept here (the tokens hold it anyway).
    if (sharedSubstitution)
        result->setScannedExpression(expression, locale);
    else
        result->setScannedText(nbfExpression, locale);
    NBFTokenizedExpressionRelease(tokenized);
    NBFExpressionTokenizerRelease(tokenizer);
    NBFExpressionRelease(nbfExpression);
    return result;
}
