/*
 * Builds a compact token list, from a scanner's tokens or from bare kinds and ranges, and places
 * each token on the line's original text through a substitution range map. Records use small
 * fixed-width fields while every value fits, and the whole list switches once to wide entries when
 * one value does not. The foundation tokenized expression can be let go and rebuilt on request by
 * rescanning, in the stored locale, either the scanned text or the scanned expression's evaluation
 * string. So setScannedText or setScannedExpression must come before releaseFoundationTokens can
 * drop anything.
 */
#include "NCSimpleTokenizedExpression.h"

#include <algorithm>

#include "NBFExpressionTokenizer.h"
#include "NCExpression.h"
#include "NCUtilityFunctions.h"

namespace {

// The scanner's negative locations or lengths become 0, since the ranges here are unsigned.
NSRange rangeOf(NBFExpressionTokenRef token) {
    NBFRange range = NBFExpressionTokenGetRange(token);
    return {static_cast<uint64_t>(std::max(range.location, 0)),
            static_cast<uint64_t>(std::max(range.length, 0))};
}

// Caps at INT32_MAX so 64-bit positions fit the range map's 32-bit keys and the stored lengths.
int32_t clampedPosition(uint64_t position) {
    return static_cast<int32_t>(std::min<uint64_t>(position, INT32_MAX));
}

// Capping instead of truncating keeps a huge value large, so it fails fitsCompactly instead of
// wrapping into a small value that fits.
uint32_t narrowed(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

}  // namespace

template <typename TokenAt>
void NCSimpleTokenizedExpression::readRecords(size_t count, TokenAt&& tokenAt) {
    if (count == 0) return;
    const uint64_t first = tokenAt(0).lowLevelRange.location;
    const uint64_t last = NSMaxRange(tokenAt(count - 1).lowLevelRange);
    // This is the span in the substituted text from the first token's start to the last token's
    // end; tokens from 2 to 17 give 15.
    m_substitutedLength = last > first ? clampedPosition(last - first) : 0;
    // Each token is placed on the line's text after the one before it.
    m_records.reserve(count);
    NSRange previous;
    for (size_t i = 0; i < count; ++i) {
        const NCSimpleToken token = tokenAt(i);
        const NSRange low = token.lowLevelRange;
        const NSRange range = transformSubstitutedRange(low, previous);
        const Record record{token.type,
                            token.subType,
                            narrowed(range.location),
                            narrowed(range.length),
                            narrowed(low.location),
                            narrowed(low.length)};
        // Example: a token at location 70000 exceeds the 16-bit field and moves every record to
        // the wide list.
        if (!m_wideRecords && !fitsCompactly(record)) {
            // The records so far widened; the rest are kept wide.
            m_wideRecords = std::make_unique<std::vector<Record>>();
            m_wideRecords->reserve(count);
            for (const CompactRecord& compact : m_records)
                m_wideRecords->push_back({compact.type, compact.subType, compact.location,
                                          compact.length, compact.lowLocation, compact.lowLength});
            // Swapping with an empty vector frees the compact storage, and countOfTokens and
            // tokenAtIndex read the wide list whenever it exists.
            std::vector<CompactRecord>().swap(m_records);
        }
        if (m_wideRecords)
            m_wideRecords->push_back(record);
        else
            m_records.push_back(
                {static_cast<uint8_t>(record.type), static_cast<uint8_t>(record.subType),
                 static_cast<uint16_t>(record.location), static_cast<uint16_t>(record.length),
                 static_cast<uint16_t>(record.lowLocation),
                 static_cast<uint16_t>(record.lowLength)});
        previous = range;
    }
}

// Both references are retained here and released in the destructor; the original length is clamped
// into 32 bits rather than wrapped.
NCSimpleTokenizedExpression::NCSimpleTokenizedExpression(
    NBFTokenizedExpressionRef tokenizedExpression, NCSubstitutionRangeMap* rangeMap,
    int64_t originalExpressionLength)
    : m_nbfTokenizedExpression(NBFTokenizedExpressionRetain(tokenizedExpression)),
      m_rangeMap(NBF::retain(rangeMap)),
      m_length(static_cast<int32_t>(
          std::clamp<int64_t>(originalExpressionLength, INT32_MIN, INT32_MAX))) {
    // Without a tokenized expression no records are read, which lets the kinds constructor fill
    // them itself afterwards.
    if (!m_nbfTokenizedExpression) return;
    const NBFExpressionTokenVector& tokens = m_nbfTokenizedExpression->tokens();
    readRecords(tokens.size(), [&tokens](size_t i) {
        NBFExpressionTokenRef token = tokens[i];
        // The line range is left empty because readRecords computes it.
        return NCSimpleToken{
            NCExpressionTokenTypeFromNBFTokenType(NBFExpressionTokenGetType(token)),
            NCExpressionTokenSubTypeFromNBFTokenSubType(NBFExpressionTokenGetSubType(token)),
            {},
            rangeOf(token)};
    });
}

// Holds no foundation tokens, so nbfTokenizedExpression gives tokens only after a scanned text or
// expression is set.
NCSimpleTokenizedExpression::NCSimpleTokenizedExpression(const std::vector<NBFTokenKind>& kinds,
                                                         NCSubstitutionRangeMap* rangeMap,
                                                         int64_t originalExpressionLength)
    : NCSimpleTokenizedExpression(nullptr, rangeMap, originalExpressionLength) {
    readRecords(kinds.size(), [&kinds](size_t i) {
        const NBFTokenKind& kind = kinds[i];
        return NCSimpleToken{NCExpressionTokenTypeFromNBFTokenType(kind.type),
                             NCExpressionTokenSubTypeFromNBFTokenSubType(kind.subType),
                             {},
                             {static_cast<uint64_t>(std::max<int64_t>(kind.location, 0)),
                              static_cast<uint64_t>(std::max<int64_t>(kind.length, 0))}};
    });
}

bool NCSimpleTokenizedExpression::fitsCompactly(const Record& record) {
    constexpr uint32_t kMost = UINT16_MAX;
    // Type and subtype must lie in 0–255 and all four positions in 0–65535 to fit the 8- and
    // 16-bit fields.
    return record.type >= 0 && record.type <= UINT8_MAX && record.subType >= 0 &&
           record.subType <= UINT8_MAX && record.location <= kMost && record.length <= kMost &&
           record.lowLocation <= kMost && record.lowLength <= kMost;
}

NCSimpleTokenizedExpression::~NCSimpleTokenizedExpression() {
    NBFTokenizedExpressionRelease(m_nbfTokenizedExpression);
    NBF::release(m_rangeMap);
    NBFExpressionRelease(m_scannedText);
}

size_t NCSimpleTokenizedExpression::countOfTokens() const {
    return m_wideRecords ? m_wideRecords->size() : m_records.size();
}

void NCSimpleTokenizedExpression::enumerateTokensWithBlock(
    const std::function<void(const NCSimpleToken&, bool*)>& block) const {
    bool stop = false;
    const size_t count = countOfTokens();
    // Stop is checked before each token, so setting it ends the walk after the current call.
    for (size_t i = 0; i < count && !stop; ++i) block(tokenAtIndex(i), &stop);
}

NCSimpleToken NCSimpleTokenizedExpression::tokenAtIndex(uint64_t index) const {
    if (index >= countOfTokens()) return NCSimpleToken();
    return m_wideRecords ? tokenOfRecord((*m_wideRecords)[index]) : tokenOfRecord(m_records[index]);
}

void NCSimpleTokenizedExpression::setScannedText(NBFExpressionRef text, NBFLocale locale) {
    // Retaining before releasing keeps the text alive when the same text is set again.
    NBFExpressionRetain(text);
    NBFExpressionRelease(m_scannedText);
    m_scannedText = text;
    // Text and expression are exclusive: setting one clears the other.
    m_scannedExpression.reset();
    m_scannedLocale = locale;
}

void NCSimpleTokenizedExpression::setScannedExpression(
    const std::shared_ptr<NCExpression>& expression, NBFLocale locale) {
    NBFExpressionRelease(m_scannedText);
    m_scannedText = nullptr;
    m_scannedExpression = expression;
    m_scannedLocale = locale;
    m_scannedExpressionLength = 0;
    // The length is recorded so that scannedEvaluationString later uses the expression's text only
    // while it still has this length.
    if (expression)
        if (const std::optional<std::u16string>& text = expression->stringForEvaluation())
            m_scannedExpressionLength = clampedPosition(text->size());
}

// The expression's evaluation string while it reads as scanned; null otherwise.
static const std::u16string* scannedEvaluationString(
    const std::shared_ptr<NCExpression>& expression, int32_t length) {
    if (!expression) return nullptr;
    const std::optional<std::u16string>& text = expression->stringForEvaluation();
    if (!text || clampedPosition(text->size()) != length) return nullptr;
    return &*text;
}

std::u16string_view NCSimpleTokenizedExpression::scannedText() const {
    if (m_scannedText) {
        // The view reads the scanned text's own storage and lasts while m_scannedText holds it.
        NBFStringRef text = NBFExpressionGetStringReference(m_scannedText);
        return text ? std::u16string_view(text->units()) : std::u16string_view();
    }
    // Valid while the expression's text stands, as the scanned text's view would be.
    const std::u16string* text =
        scannedEvaluationString(m_scannedExpression.lock(), m_scannedExpressionLength);
    return text ? std::u16string_view(*text) : std::u16string_view();
}

NBFTokenizedExpressionRef NCSimpleTokenizedExpression::nbfTokenizedExpression() const {
    if (m_nbfTokenizedExpression) return m_nbfTokenizedExpression;
    // Retained so the release after scanning balances, as it does for text made from the
    // evaluation string.
    NBFExpressionRef text = NBFExpressionRetain(m_scannedText);
    if (!text)
        if (const std::u16string* evaluation =
                scannedEvaluationString(m_scannedExpression.lock(), m_scannedExpressionLength))
            text =
                NBFExpressionCreateWithString(NCNBFStringFromNSStringReference(*evaluation).get());
    if (text) {
        // The same text in the same locale scans into the same tokens.
        NBFExpressionTokenizerRef tokenizer = NBFExpressionTokenizerCreate(m_scannedLocale);
        // The result is cached in the member although the method is const, so the next call
        // returns it without scanning. With neither source, the answer stays null.
        m_nbfTokenizedExpression = NBFExpressionTokenizerTokenize(tokenizer, text);
        NBFExpressionTokenizerRelease(tokenizer);
        NBFExpressionRelease(text);
    }
    return m_nbfTokenizedExpression;
}

void NCSimpleTokenizedExpression::releaseFoundationTokens() const {
    // With nothing to rescan from, the tokens are kept, since they could not be made again.
    if (!m_scannedText && m_scannedExpression.expired()) return;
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
    // With no map, no key in the token, or no entry for it, the token keeps its low-level length.
    if (!lastReplaced) return {location, range.length};
    std::optional<NSRange> original = m_rangeMap->get(*lastReplaced);
    if (!original) return {location, range.length};
    // The end of the replaced text in the line, plus the token's characters after the last
    // replaced one.
    const int64_t end = static_cast<int64_t>(NSMaxRange(range)) - 1 - *lastReplaced +
                        static_cast<int64_t>(NSMaxRange(*original));
    // Example: low range {10,4}, last key 11 mapping to {20,6}, previous end 18. Then end = 14 - 1
    // - 11 + 26 = 28, and the length is 10, giving {18,10}.
    const int64_t length = end - static_cast<int64_t>(location);
    return {location, length > 0 ? static_cast<uint64_t>(length) : 0};
}
