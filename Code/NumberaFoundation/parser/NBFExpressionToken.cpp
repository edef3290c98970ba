/*
 * Builds expression tokens from one basic token, from a run of them, or from bare text, and
 * exposes them through C functions that accept a null token. A token holds one reference to each
 * of its basic tokens and to every unit, function, word operator and variable set on it; the
 * destructor drops them all. Its text and its decimal text are made on first request and cached in
 * atomic slots through fill, so readers on several threads end up sharing one string.
 * decimalString and plainDecimalText clean digits by the same rule, while mixedNumberTexts reads
 * the basic tokens on either side of the "/" that fractionBar finds.
 */
#include "NBFExpressionToken.h"

#include "NBFBaseConverter.h"

namespace {

// Fills a cache slot once; a thread that loses the race drops its copy.
NBF::PolyString* fill(std::atomic<NBF::PolyString*>& slot, NBF::PolyString* made) {
    NBF::PolyString* expected = nullptr;
    // On success the slot was empty and now owns made's reference. On failure, expected has been
    // loaded with the string another thread stored first, so that one is returned and ours is
    // released.
    if (slot.compare_exchange_strong(expected, made)) return made;
    NBF::release(made);
    return expected;
}

// What a number run may hold besides digits and separators: whitespace and the two markers.
bool isNumberRunFiller(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x16 || c == 0x17;
}

}  // namespace

namespace NBF {

ExpressionToken* ExpressionToken::create(BasicToken* basicToken) {
    // The extra reference taken here is the one createAdopting takes over, so both creators share
    // one setup path.
    return createAdopting(NBF::retain(basicToken));
}

ExpressionToken* ExpressionToken::createAdopting(BasicToken* basicToken) {
    // A null basic token yields a null token, before anything is allocated.
    if (!basicToken) return nullptr;
    auto* token = new ExpressionToken();
    token->m_basicTokens.push_back(basicToken);
    token->m_range = basicToken->range();
    token->m_locale = basicToken->locale();
    token->m_expression = basicToken->expression();
    NBFBasicTokenTypesToTokenTypes(basicToken->type(), basicToken->subType(), &token->m_type,
                                   &token->m_subType);
    return token;
}

ExpressionToken* ExpressionToken::create(std::span<BasicToken* const> basicTokens) {
    if (basicTokens.empty()) return nullptr;
    auto* token = new ExpressionToken();
    // The span's pointers are only copied, so each one is retained below to balance the single
    // release per element in the destructor.
    token->m_basicTokens.assign(basicTokens);
    for (BasicToken* basicToken : basicTokens) NBF::retain(basicToken);
    BasicToken* first = basicTokens.front();
    // The range covers everything between the first and last basic tokens. Example: first at 3
    // with length 1, last at 5 with length 3, so end is 8 and the length is 8 - 3 = 5.
    int64_t end = NBFRangeEnd(basicTokens.back()->range());
    token->m_range = {first->range().location, static_cast<int32_t>(end - first->range().location)};
    token->m_locale = first->locale();
    token->m_expression = first->expression();
    NBFBasicTokenTypesToTokenTypes(first->type(), first->subType(), &token->m_type,
                                   &token->m_subType);
    return token;
}

ExpressionToken* ExpressionToken::create(const std::string& text, token_type type,
                                         NBFTokenSubType subType) {
    auto* token = new ExpressionToken();
    token->m_type = type;
    token->m_subType = subType;
    // A token made this way has no basic tokens, so string() returns this stored text at once and
    // never reads an expression.
    token->m_string.store(PolyString::create(text));
    return token;
}

ExpressionToken::~ExpressionToken() {
    // This is one release per basic token, which matches the retain in create or the reference
    // adopted in createAdopting.
    for (BasicToken* basicToken : m_basicTokens) basicToken->release();
    NBFUnitFractionRelease(m_unitFraction);
    NBF::release(m_unitContainer);
    NBFAmbiguousUnitRelease(m_ambiguousUnit);
    NBFFunctionRelease(m_function);
    NBFWordOperatorRelease(m_wordOperator);
    NBFScopedVariableRelease(m_variable);
    NBF::release(m_string.load());
    NBF::release(m_decimalString.load());
}

PolyString* ExpressionToken::string() const {
    // The acquire load pairs with the store made by fill, so a string another thread published is
    // seen fully built.
    if (PolyString* text = m_string.load(std::memory_order_acquire)) return text;
    // A single basic token's string is shared and retained rather than copied. A longer token cuts
    // its range out of the expression text instead, so any whitespace between the parts is kept.
    if (m_basicTokens.size() == 1) return fill(m_string, NBF::retain(m_basicTokens[0]->string()));
    auto units = Ref<String>::adopt(NBFStringSubString(
        NBFExpressionGetStringReference(m_expression), m_range.location, m_range.length));
    return fill(m_string, PolyString::create(units.get()));
}

PolyString* ExpressionToken::decimalString() const {
    if (PolyString* text = m_decimalString.load(std::memory_order_acquire)) return text;
    // Tokens that are not numbers cache "1" as their decimal text.
    if (m_type != kNBFTokenTypeNumber) return fill(m_decimalString, PolyString::create("1"));
    // A mixed number has no single decimal text. This null is not cached, so every call scans the
    // basic tokens again.
    if (fractionBar() >= 0) return nullptr;

    const std::u16string& text = string()->nbfString()->units();
    NBFChar decimalSeparator = NBFLocaleGetDecimalSeparator(m_locale);
    NBFChar thousandsSeparator = NBFLocaleGetThousandsSeparator(m_locale);
    std::u16string digits;
    digits.reserve(text.size());
    for (char16_t c : text) {
        // Grouping, whitespace and the markers are dropped and the decimal separator becomes ".".
        // Example: with "," as the decimal separator and "." for grouping, "1.234,5" becomes
        // "1234.5".
        if (c == thousandsSeparator || isNumberRunFiller(c)) continue;
        digits += c == decimalSeparator ? u'.' : c;
    }
    auto plain = Ref<String>::adopt(NBFStringCreateWithUTF16(std::move(digits)));
    if (m_subType != kNBFTokenSubTypePrefixedNumber)
        return fill(m_decimalString, PolyString::create(plain.get()));
    // The converter insists on a leading "0"; text that lacks it has no decimal value.
    if (NBFStringGetCharAtIndex(plain.get(), 0) != u'0') return nullptr;
    // A failed conversion returns null without filling the slot, so each later call tries the
    // conversion again.
    auto converted = Ref<String>::adopt(NBFBaseConverter2CharPrefixToDecimal(plain.get()));
    if (!converted) return nullptr;
    return fill(m_decimalString, PolyString::create(converted.get()));
}

bool ExpressionToken::plainDecimalText(std::string* text) const {
    // These early refusals return before the output is cleared, so the caller's text is left
    // untouched.
    if (m_type != kNBFTokenTypeNumber || m_subType == kNBFTokenSubTypePrefixedNumber) return false;
    if (fractionBar() >= 0) return false;
    const std::u16string& units = string()->nbfString()->units();
    const NBFChar decimalSeparator = NBFLocaleGetDecimalSeparator(m_locale);
    const NBFChar thousandsSeparator = NBFLocaleGetThousandsSeparator(m_locale);
    text->clear();
    text->reserve(units.size());
    for (char16_t c : units) {
        if (c == thousandsSeparator || isNumberRunFiller(c)) continue;
        const char16_t plain = c == decimalSeparator ? u'.' : c;
        // A character outside ASCII makes this return false, with text still holding what was
        // gathered before that character.
        if (plain >= 0x80) return false;
        *text += static_cast<char>(plain);
    }
    return true;
}

int32_t ExpressionToken::fractionBar() const {
    // Only number tokens can be mixed numbers. The first divide operator among the basic tokens
    // marks the fraction.
    if (m_type != kNBFTokenTypeNumber) return -1;
    for (size_t i = 0; i < m_basicTokens.size(); ++i)
        if (m_basicTokens[i]->type() == kNBFBasicTokenTypeOperator &&
            m_basicTokens[i]->subType() == kNBFBasicTokenSubTypeDivide)
            return static_cast<int32_t>(i);
    return -1;
}

bool ExpressionToken::mixedNumberTexts(std::string* whole, std::string* numerator,
                                       std::string* denominator) const {
    const int32_t bar = fractionBar();
    // At least two basic tokens must come before the bar (the whole part and the gap before the
    // numerator), and one must follow it. Example: "1 1/2" is "1", " ", "1", "/", "2", so the bar
    // is at 3, the whole part comes from indices 0 to 1, the numerator is index 2 and the
    // denominator is index 4.
    if (bar < 2 || static_cast<size_t>(bar) + 1 >= m_basicTokens.size()) return false;
    // The analyser makes such a token of whole numbers and digits alone: their digits, without
    // grouping.
    auto digitsOf = [](const BasicToken* token, std::string* out) {
        // Tokens that are not numbers, such as the whitespace between the whole part and the
        // fraction, add nothing.
        if (token->type() != kNBFBasicTokenTypeNumber) return;
        for (char16_t c : token->string()->nbfString()->units())
            if (c >= u'0' && c <= u'9') *out += static_cast<char>(c);
    };
    whole->clear();
    numerator->clear();
    denominator->clear();
    for (int32_t i = 0; i < bar - 1; ++i) digitsOf(m_basicTokens[static_cast<size_t>(i)], whole);
    digitsOf(m_basicTokens[static_cast<size_t>(bar) - 1], numerator);
    digitsOf(m_basicTokens[static_cast<size_t>(bar) + 1], denominator);
    // Each of the three parts must have produced at least one ASCII digit.
    return !whole->empty() && !numerator->empty() && !denominator->empty();
}

void ExpressionToken::setUnitFraction(NBFUnitFraction* fraction) {
    // Setting the same object again changes nothing. Every setter below retains the new object
    // before releasing the old one, so the old one is released only after the new reference is
    // held.
    if (fraction == m_unitFraction) return;
    NBFUnitFractionRetain(fraction);
    NBFUnitFractionRelease(m_unitFraction);
    m_unitFraction = fraction;
}

void ExpressionToken::setUnitContainer(UnitContainer* container) {
    if (container == m_unitContainer) return;
    NBF::retain(container);
    NBF::release(m_unitContainer);
    m_unitContainer = container;
}

void ExpressionToken::setAmbiguousUnit(NBFAmbiguousUnitRef ambiguousUnit) {
    if (ambiguousUnit == m_ambiguousUnit) return;
    NBFAmbiguousUnitRetain(ambiguousUnit);
    NBFAmbiguousUnitRelease(m_ambiguousUnit);
    m_ambiguousUnit = ambiguousUnit;
}

void ExpressionToken::setFunction(NBFFunctionRef function) {
    if (function == m_function) return;
    NBFFunctionRetain(function);
    NBFFunctionRelease(m_function);
    m_function = function;
}

void ExpressionToken::setWordOperator(NBFWordOperatorRef wordOperator) {
    if (wordOperator == m_wordOperator) return;
    NBFWordOperatorRetain(wordOperator);
    NBFWordOperatorRelease(m_wordOperator);
    m_wordOperator = wordOperator;
}

void ExpressionToken::setVariable(NBFScopedVariableRef variable) {
    if (variable == m_variable) return;
    NBFScopedVariableRetain(variable);
    NBFScopedVariableRelease(m_variable);
    m_variable = variable;
}

}  // namespace NBF

NBFExpressionTokenRef NBFExpressionTokenCreateWithBasicToken(NBFBasicTokenRef basicToken) {
    return NBF::ExpressionToken::create(basicToken);
}

NBFExpressionTokenRef NBFExpressionTokenCreateWithBasicTokenVector(
    std::span<NBFBasicTokenRef const> basicTokens) {
    return NBF::ExpressionToken::create(basicTokens);
}

NBFExpressionTokenRef NBFExpressionTokenCreateWithString(const std::string& text, token_type type,
                                                         NBFTokenSubType subType) {
    return NBF::ExpressionToken::create(text, type, subType);
}

NBFExpressionTokenRef NBFExpressionTokenRetain(NBFExpressionTokenRef token) {
    return NBF::retain(token);
}

void NBFExpressionTokenRelease(NBFExpressionTokenRef token) { NBF::release(token); }

int32_t NBFExpressionTokenGetBasicTokenCount(NBFExpressionTokenRef token) {
    return token ? static_cast<int32_t>(token->basicTokens().size()) : 0;
}

const NBF::BasicTokenList& NBFExpressionTokenGetBasicTokens(NBFExpressionTokenRef token) {
    // The static empty list gives null tokens a reference that stays valid to return.
    static const NBF::BasicTokenList s_empty;
    return token ? token->basicTokens() : s_empty;
}

void NBFExpressionTokenSetType(NBFExpressionTokenRef token, token_type type) {
    if (token) token->setType(type);
}

token_type NBFExpressionTokenGetType(NBFExpressionTokenRef token) {
    return token ? token->type() : kNBFTokenTypeNone;
}

void NBFExpressionTokenSetSubType(NBFExpressionTokenRef token, NBFTokenSubType subType) {
    if (token) token->setSubType(subType);
}

NBFTokenSubType NBFExpressionTokenGetSubType(NBFExpressionTokenRef token) {
    return token ? token->subType() : kNBFTokenSubTypeNone;
}

void NBFExpressionTokenSetActualSubType(NBFExpressionTokenRef token, NBFTokenSubType subType) {
    if (token) token->setActualSubType(subType);
}

NBFTokenSubType NBFExpressionTokenGetActualSubType(NBFExpressionTokenRef token) {
    return token ? token->actualSubType() : kNBFTokenSubTypeNone;
}

NBFRange NBFExpressionTokenGetRange(NBFExpressionTokenRef token) {
    return token ? token->range() : NBFRangeZero;
}

NBFStringRef NBFExpressionTokenGetStringReference(NBFExpressionTokenRef token) {
    // The string is borrowed; no reference passes to the caller.
    return token ? token->string()->nbfString() : nullptr;
}

NBFStringRef NBFExpressionTokenGetDecimalStringReference(NBFExpressionTokenRef token) {
    // The result is null for a null token and wherever decimalString gives no text, as with mixed
    // numbers or prefixed numbers that cannot be converted.
    NBF::PolyString* text = token ? token->decimalString() : nullptr;
    return text ? text->nbfString() : nullptr;
}

NBFChar NBFExpressionTokenGetFirstCharacter(NBFExpressionTokenRef token) {
    // Tokens made from bare text have no basic tokens and answer 0 here.
    if (!token || token->basicTokens().empty()) return 0;
    return NBFBasicTokenGetFirstCharacter(token->basicTokens().front());
}

NBFExpressionRef NBFExpressionTokenGetExpressionReference(NBFExpressionTokenRef token) {
    return token ? token->expression() : nullptr;
}

void NBFExpressionTokenSetUnitFraction(NBFExpressionTokenRef token, NBFUnitFractionRef fraction) {
    if (token) token->setUnitFraction(fraction);
}

NBFUnitFractionRef NBFExpressionTokenGetUnitFractionReference(NBFExpressionTokenRef token) {
    return token ? token->unitFraction() : nullptr;
}

void NBFExpressionTokenSetUnitContainer(NBFExpressionTokenRef token,
                                        NBFUnitContainerRef container) {
    if (token) token->setUnitContainer(container);
}

NBFUnitContainerRef NBFExpressionTokenGetUnitContainer(NBFExpressionTokenRef token) {
    return token ? token->unitContainer() : nullptr;
}

void NBFExpressionTokenSetAmbiguousUnit(NBFExpressionTokenRef token,
                                        NBFAmbiguousUnitRef ambiguousUnit) {
    if (token) token->setAmbiguousUnit(ambiguousUnit);
}

NBFAmbiguousUnitRef NBFExpressionTokenGetAmbiguousUnit(NBFExpressionTokenRef token) {
    return token ? token->ambiguousUnit() : nullptr;
}

void NBFExpressionTokenSetFunction(NBFExpressionTokenRef token, NBFFunctionRef function) {
    if (token) token->setFunction(function);
}

NBFFunctionRef NBFExpressionTokenGetFunction(NBFExpressionTokenRef token) {
    return token ? token->function() : nullptr;
}

void NBFExpressionTokenSetWordOperator(NBFExpressionTokenRef token,
                                       NBFWordOperatorRef wordOperator) {
    if (token) token->setWordOperator(wordOperator);
}

NBFWordOperatorRef NBFExpressionTokenGetWordOperator(NBFExpressionTokenRef token) {
    return token ? token->wordOperator() : nullptr;
}

void NBFExpressionTokenSetVariable(NBFExpressionTokenRef token, NBFScopedVariableRef variable) {
    if (token) token->setVariable(variable);
}

NBFScopedVariableRef NBFExpressionTokenGetVariable(NBFExpressionTokenRef token) {
    return token ? token->variable() : nullptr;
}

void NBFExpressionTokenSetUnitFormatType(NBFExpressionTokenRef token,
                                         NBFUnitFormatType formatType) {
    if (token) token->setUnitFormatType(formatType);
}

NBFUnitFormatType NBFExpressionTokenGetUnitFormatType(NBFExpressionTokenRef token) {
    return token ? token->unitFormatType() : NBFUnitFormatTypeNone;
}
