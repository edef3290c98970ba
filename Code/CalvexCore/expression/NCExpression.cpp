/*
 * Holds a line's stored text and derives from it, on demand and cached, the evaluation string, the
 * substitution mappings, the foundation expression and the tokenized expression. m_evaluation
 * records whether the evaluation string is not made yet, was given at creation, or came from the
 * shared substituter. A locale change resets it to notMade and drops the derived evaluation
 * string, mappings and foundation expression. When the evaluation string equals the stored text,
 * m_evaluationIsOriginal makes evaluationString read m_originalString instead of keeping a copy.
 */
#include "NCExpression.h"

#include "NCExpressionSubstituter.h"
#include "NCResultFormatter.h"
#include "NCTokenizedExpression.h"
#include "NCUtilityFunctions.h"

// A given evaluation string equal to the stored text is not kept twice. Without one, m_evaluation
// stays notMade until stringForEvaluation substitutes.
NCExpression::NCExpression(std::optional<std::u16string> string, NCSimpleLocale locale,
                           std::optional<std::u16string> substitutedString)
    : m_locale(locale), m_originalString(std::move(string)) {
    if (!substitutedString) return;
    m_evaluation = Evaluation::given;
    if (substitutedString == m_originalString)
        m_evaluationIsOriginal = true;
    else
        m_substitutedString = std::move(substitutedString);
}

NCExpression::~NCExpression() { NBFExpressionRelease(m_nbfExpression); }

std::shared_ptr<NCExpression> NCExpression::create(
    std::optional<std::u16string> string, NCSimpleLocale locale,
    std::optional<std::u16string> substitutedString) {
    // Built with new rather than make_shared because the constructor is private.
    return std::shared_ptr<NCExpression>(
        new NCExpression(std::move(string), locale, std::move(substitutedString)));
}

// Passing the text as its own evaluation string marks it given: stringForEvaluation never
// substitutes it, and expressionMappings stays null.
std::shared_ptr<NCExpression> NCExpression::withSimpleString(const std::u16string& string) {
    return create(string, kNCSimpleLocalDefault, string);
}

std::shared_ptr<NCExpression> NCExpression::withContentsOfNBFExpression(
    NBFExpressionRef expression) {
    return create(NCNSStringCreateFromNBFString(NBFExpressionGetStringReference(expression)));
}

// Hashing, like isEqual, looks only at the stored text, so expressions that differ only in locale
// hash alike and compare equal. Text-less expressions hash to 0 and equal one another.
size_t NCExpression::hash() const {
    return m_originalString ? std::hash<std::u16string>()(*m_originalString) : 0;
}

bool NCExpression::isEqual(const NCExpression* other) const {
    if (!other) return false;
    return other == this || m_originalString == other->m_originalString;
}

const NCExpressionMappings* NCExpression::expressionMappings() const {
    static const NCExpressionMappings none;
    // Null unless substituted. A substitution that rewrote nothing gets the shared empty mappings,
    // so callers can tell "substituted, nothing changed" from "not substituted".
    if (m_evaluation != Evaluation::substituted) return nullptr;
    return m_expressionMappings ? m_expressionMappings.get() : &none;
}

const std::optional<std::u16string>& NCExpression::stringForEvaluation() {
    if (m_evaluation == Evaluation::notMade && m_originalString &&
        NCExpressionSubstituter::defaultSubstituter().leavesAsItIs(*m_originalString)) {
        // Most lines: read as they stand, without a copy to rewrite.
        m_evaluation = Evaluation::substituted;
        m_evaluationIsOriginal = true;
    }
    // Without stored text, neither branch runs. m_evaluation stays notMade, and evaluationString
    // gives the empty m_substitutedString.
    if (m_evaluation == Evaluation::notMade && m_originalString) {
        std::u16string text = *m_originalString;
        NCExpressionMappings mappings =
            NCExpressionSubstituter::defaultSubstituter().applySubstitutionsToMutableString(text);
        m_evaluation = Evaluation::substituted;
        const bool rewritten = mappings.count() > 0;
        if (rewritten)
            m_expressionMappings = std::make_unique<NCExpressionMappings>(std::move(mappings));
        // Only an unchanged text without mappings reads the stored text. A change with or without
        // mappings keeps the copy.
        if (!rewritten && text == *m_originalString)
            m_evaluationIsOriginal = true;
        else
            m_substitutedString = std::move(text);
    }
    return evaluationString();
}

bool NCExpression::substitutedBySharedSubstituter(const std::u16string** text,
                                                  const NCExpressionMappings** mappings) {
    // With stored text and not given, stringForEvaluation always ends substituted with a value, so
    // the optional is dereferenced with a value in it.
    if (!m_originalString || m_evaluation == Evaluation::given) return false;
    *text = &*stringForEvaluation();
    *mappings = expressionMappings();
    return true;
}

NBFExpressionRef NCExpression::nbfExpression() {
    // Made from the evaluation string on the first call. Without text, the foundation gets
    // nullptr.
    if (!m_nbfExpression) {
        const std::optional<std::u16string>& text = stringForEvaluation();
        m_nbfExpression = NBFExpressionCreateWithString(
            text ? NCNBFStringFromNSStringReference(*text).get() : nullptr);
    }
    return m_nbfExpression;
}

std::optional<std::u16string> NCExpression::delocalizedString() const {
    return stringInLocale(kNCSimpleLocalDefault);
}

std::optional<std::u16string> NCExpression::stringInLocale(NCSimpleLocale locale) const {
    if (!m_originalString) return std::nullopt;
    std::u16string text = *m_originalString;
    // Works on a copy. For example, "1.234,5" stored with ',' as decimal point and '.' as grouping
    // reads "1,234.5" in the default locale.
    if (locale != m_locale)
        NCResultFormatterReplaceDecimalPointAndThousandsSeparator(
            text, m_locale.decimalPointChar, m_locale.groupingChar, locale.decimalPointChar,
            locale.groupingChar);
    return text;
}

void NCExpression::convertToLocaleWithDecimalPoint(char16_t decimalPoint,
                                                   char16_t thousandsSeparator) {
    // The rewrite takes the old m_locale characters as its source, so it must run before
    // setLocaleWithDecimalPoint replaces them.
    if (m_originalString)
        NCResultFormatterReplaceDecimalPointAndThousandsSeparator(
            *m_originalString, m_locale.decimalPointChar, m_locale.groupingChar, decimalPoint,
            thousandsSeparator);
    setLocaleWithDecimalPoint(decimalPoint, thousandsSeparator);
}

void NCExpression::setLocaleWithDecimalPoint(char16_t decimalPoint, char16_t thousandsSeparator) {
    if (decimalPoint == m_locale.decimalPointChar && thousandsSeparator == m_locale.groupingChar)
        return;
    m_locale = {decimalPoint, thousandsSeparator};
    // After this reset, evaluationString is empty, so the next stringForEvaluation substitutes
    // again under the new locale, and tokenizedExpression rebuilds.
    m_evaluation = Evaluation::notMade;
    m_evaluationIsOriginal = false;
    m_substitutedString.reset();
    m_expressionMappings.reset();
    NBFExpressionRelease(m_nbfExpression);
    m_nbfExpression = nullptr;
}

// The evaluation string and mappings stay cached. nbfExpression rebuilds from them without
// substituting again.
void NCExpression::letTokensGo() {
    if (tokenizedExpr) tokenizedExpr->letTokensGo();
    NBFExpressionRelease(m_nbfExpression);
    m_nbfExpression = nullptr;
}

std::shared_ptr<NCTokenizedExpression> NCExpression::tokenizedExpression() {
    // An empty evaluation string here means a locale change dropped it, so the cached tokens
    // belong to the old text.
    if (!evaluationString()) tokenizedExpr.reset();
    if (!tokenizedExpr) {
        // The evaluation string is made first so the new tokenized expression finds it.
        // weak_from_this works because create always hands the expression out in a shared_ptr.
        stringForEvaluation();
        tokenizedExpr = std::make_shared<NCTokenizedExpression>(weak_from_this());
    }
    return tokenizedExpr;
}
