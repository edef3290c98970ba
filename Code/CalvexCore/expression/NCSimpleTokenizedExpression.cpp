#include "NCSimpleTokenizedExpression.h"

#include <algorithm>

#include "NBFExpressionTokenizer.h"
#include "NCUtilityFunctions.h"

namespace {

NSRange rangeOf(NBFExpressionTokenRef token) {
    NBFRange range = NBFExpressionTokenGetRange(token);
    return {static_cast<uint64_t>(std::max(range.location, 0)),
            static_cast<uint64_t>(std::max(range.length, 0))};
}

int32_t clampedPosition(uint64_t position) {
    return static_cast<int32_t>(std::min<uint64_t>(position, INT32_MAX));
}

uint32_t narrowed(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

}  // namespace

NCSimpleTokenizedExpression::NCSimpleTokenizedExpression(
    NBFTokenizedExpressionRef tokenizedExpression, NCSubstitutionRangeMap* rangeMap,
    int64_t originalExpressionLength)
    : m_nbfTokenizedExpression(NBFTokenizedExpressionRetain(tokenizedExpression)),
      m_rangeMap(NBF::retain(rangeMap)),
      m_length(originalExpressionLength) {
    if (!m_nbfTokenizedExpression) return;
    const NBFExpressionTokenVector& tokens = m_nbfTokenizedExpression->tokens();
    if (tokens.empty()) return;
    const uint64_t first = rangeOf(tokens.front()).location;
    const uint64_t last = NSMaxRange(rangeOf(tokens.back()));
    m_substitutedLength = last > first ? static_cast<int64_t>(last - first) : 0;
    // Each token is placed on the line's text after the one before it.
    m_records.reserve(tokens.size());
    NSRange previous;
    for (NBFExpressionTokenRef token : tokens) {
        const NSRange low = rangeOf(token);
        const NSRange range = transformSubstitutedRange(low, previous);
        m_records.push_back(
            {NCExpressionTokenTypeFromNBFTokenType(NBFExpressionTokenGetType(token)),
             NCExpressionTokenSubTypeFromNBFTokenSubType(NBFExpressionTokenGetSubType(token)),
             narrowed(range.location), narrowed(range.length), narrowed(low.location),
             narrowed(low.length)});
        previous = range;
    }
}

NCSimpleTokenizedExpression::~NCSimpleTokenizedExpression() {
    NBFTokenizedExpressionRelease(m_nbfTokenizedExpression);
    NBF::release(m_rangeMap);
    NBFExpressionRelease(m_scannedText);
}

NCSimpleToken NCSimpleTokenizedExpression::tokenOfRecord(const Record& record) {
    NCSimpleToken token;
    token.type = record.type;
    token.subType = record.subType;
    token.range = {record.location, record.length};
    token.lowLevelRange = {record.lowLocation, record.lowLength};
    return token;
}

size_t NCSimpleTokenizedExpression::countOfTokens() const { return m_records.size(); }

void NCSimpleTokenizedExpression::enumerateTokensWithBlock(
    const std::function<void(const NCSimpleToken&, bool*)>& block) const {
    bool stop = false;
    for (const Record& record : m_records) {
        block(tokenOfRecord(record), &stop);
        if (stop) return;
    }
}

NCSimpleToken NCSimpleTokenizedExpression::tokenAtIndex(uint64_t index) const {
    return index < m_records.size() ? tokenOfRecord(m_records[index]) : NCSimpleToken();
}

void NCSimpleTokenizedExpression::setScannedText(NBFExpressionRef text, NBFLocale locale) {
    NBFExpressionRetain(text);
    NBFExpressionRelease(m_scannedText);
    m_scannedText = text;
    m_scannedLocale = locale;
}

std::u16string_view NCSimpleTokenizedExpression::scannedText() const {
    NBFStringRef text = NBFExpressionGetStringReference(m_scannedText);
    return text ? std::u16string_view(text->units()) : std::u16string_view();
}

NBFTokenizedExpressionRef NCSimpleTokenizedExpression::nbfTokenizedExpression() const {
    if (!m_nbfTokenizedExpression && m_scannedText) {
        // The same text in the same locale scans into the same tokens.
        NBFExpressionTokenizerRef tokenizer = NBFExpressionTokenizerCreate(m_scannedLocale);
        m_nbfTokenizedExpression = NBFExpressionTokenizerTokenize(tokenizer, m_scannedText);
        NBFExpressionTokenizerRelease(tokenizer);
    }
    return m_nbfTokenizedExpression;
}

void NCSimpleTokenizedExpression::releaseFoundationTokens() const {
    if (!m_scannedText) return;
    NBFTokenizedExpressionRelease(m_nbfTokenizedExpression);
    m_nbfTokenizedExpression = nullptr;
}

NSRange NCSimpleTokenizedExpression::transformSubstitutedRange(NSRange range,
                                                               NSRange previousTokenRange) const {
    const uint64_t location = NSMaxRange(previousTokenRange);
    std::optional<int32_t> lastReplaced;
    if (m_rangeMap)
        lastReplaced = m_rangeMap->findMaxKeyInRange(clampedPosition(range.location),
                                                     clampedPosition(NSMaxRange(range)));
    if (!lastReplaced) return {location, range.length};
    std::optional<NSRange> original = m_rangeMap->get(*lastReplaced);
    if (!original) return {location, range.length};
    // The end of the replaced text in the line, plus the token's characters after the last
    // replaced one.
    const int64_t end = static_cast<int64_t>(NSMaxRange(range)) - 1 - *lastReplaced +
                        static_cast<int64_t>(NSMaxRange(*original));
    const int64_t length = end - static_cast<int64_t>(location);
    return {location, length > 0 ? static_cast<uint64_t>(length) : 0};
}
