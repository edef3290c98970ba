// The foundation's plain tokens of a line (scanned, not analysed in any namespace), each placed
// back onto the line's own text through the map of what substitution rewrote. Classifying a
// line and showing its declaration name need no variables, units or functions.
//
// Each token's kind and places are kept as a small record. The foundation's token objects are
// kept while an analysis may still be made from them; once a line's analysis is made and kept,
// they may be let go, and are scanned again from the same text if ever asked for.
#ifndef NUMBERA_CORE_NC_SIMPLE_TOKENIZED_EXPRESSION_H
#define NUMBERA_CORE_NC_SIMPLE_TOKENIZED_EXPRESSION_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "NBFExpression.h"
#include "NBFExpressionTokenizer.h"
#include "NBFRangeMap.h"
#include "NBFTokenizedExpression.h"
#include "NCExpressionTokenType.h"
#include "NSRange.h"

struct NCSimpleToken {
    NCExpressionTokenType type = 0;
    NCExpressionTokenSubType subType = 0;
    NSRange range;          // in the line's own text
    NSRange lowLevelRange;  // in the substituted text the foundation scanned
    friend bool operator==(const NCSimpleToken&, const NCSimpleToken&) = default;
};

typedef NBF::RangeMap<NSRange> NCSubstitutionRangeMap;

class NCExpression;

class NCSimpleTokenizedExpression {
  public:
    NCSimpleTokenizedExpression() : NCSimpleTokenizedExpression(nullptr, nullptr, 0) {}
    // Retains both; the map may be null (nothing was rewritten).
    NCSimpleTokenizedExpression(NBFTokenizedExpressionRef tokenizedExpression,
                                NCSubstitutionRangeMap* rangeMap, int64_t originalExpressionLength);
    // The records of tokens scanned without making their objects (countTokens): the same
    // records the tokens give, which are made when first asked for (nbfTokenizedExpression)
    // from the scanned text or expression set next.
    NCSimpleTokenizedExpression(const std::vector<NBFTokenKind>& kinds,
                                NCSubstitutionRangeMap* rangeMap, int64_t originalExpressionLength);
    ~NCSimpleTokenizedExpression();
    NCSimpleTokenizedExpression(const NCSimpleTokenizedExpression&) = delete;
    NCSimpleTokenizedExpression& operator=(const NCSimpleTokenizedExpression&) = delete;

    // In text order, until the callback sets stop.
    void enumerateTokensWithBlock(
        const std::function<void(const NCSimpleToken&, bool* stop)>& block) const;
    // All zeros past the end.
    NCSimpleToken tokenAtIndex(uint64_t index) const;
    size_t countOfTokens() const;
    // A token's range in the substituted text to its range in the line's text; records lie end
    // to end from the previous record's end.
    NSRange transformSubstitutedRange(NSRange range, NSRange previousTokenRange) const;

    // Borrowed; scanned again first when they were let go.
    NBFTokenizedExpressionRef nbfTokenizedExpression() const;
    // Whether there are foundation tokens, held or to be scanned again (none for a text that
    // was never scanned).
    bool isScanned() const {
        return m_nbfTokenizedExpression || m_scannedText || !m_scannedExpression.expired();
    }
    int64_t length() const { return m_length; }
    int64_t substitutedLength() const { return m_substitutedLength; }

    // The text the tokens were scanned from, and the locale it was scanned in (retained), so
    // that the token objects can be let go and made again. Without it they are kept.
    void setScannedText(NBFExpressionRef text, NBFLocale locale);
    // The same for tokens scanned from the expression's own evaluation string: the text is
    // read from the expression (not retained) when the tokens are made again, instead of
    // every line keeping a copy of it.
    void setScannedExpression(const std::shared_ptr<NCExpression>& expression, NBFLocale locale);
    // The scanned text, empty when none was set (or its expression is gone).
    std::u16string_view scannedText() const;
    // Lets the foundation's token objects go when they can be made again; the records stay.
    void releaseFoundationTokens() const;

  private:
    // A token's kind and its places in the line's text and in the scanned text.
    struct Record {
        NCExpressionTokenType type;
        NCExpressionTokenSubType subType;
        uint32_t location, length, lowLocation, lowLength;
    };
    // The same in 10 bytes, for the lines nearly every document has: kinds below 256, places
    // below 65,536. Every line keeps its records, so a long document keeps millions.
    struct CompactRecord {
        uint8_t type, subType;
        uint16_t location, length, lowLocation, lowLength;
    };
    // Either width of record, read back as a token.
    template <typename AnyRecord>
    static NCSimpleToken tokenOfRecord(const AnyRecord& record) {
        NCSimpleToken token;
        token.type = static_cast<NCExpressionTokenType>(record.type);
        token.subType = static_cast<NCExpressionTokenSubType>(record.subType);
        token.range = {record.location, record.length};
        token.lowLevelRange = {record.lowLocation, record.lowLength};
        return token;
    }
    // Whether the record fits a compact one.
    static bool fitsCompactly(const Record& record);
    // Records `count` tokens, each given as its kind, subkind and place in the scanned text.
    template <typename TokenAt>
    void readRecords(size_t count, TokenAt&& tokenAt);

    mutable NBFTokenizedExpressionRef m_nbfTokenizedExpression = nullptr;
    NCSubstitutionRangeMap* m_rangeMap = nullptr;
    NBFExpressionRef m_scannedText = nullptr;
    std::weak_ptr<NCExpression> m_scannedExpression;
    // The compact records, or, when one token does not fit, every record at full width.
    std::vector<CompactRecord> m_records;
    std::unique_ptr<std::vector<Record>> m_wideRecords;
    NBFLocale m_scannedLocale = 0;
    // Held narrow, beside the locale: a text that is tokenised is far shorter than 2^31.
    int32_t m_length = 0;
    int32_t m_substitutedLength = 0;
    // The length of the expression's evaluation string when scanned: a text that reads
    // otherwise since is not scanned again in these records' place.
    int32_t m_scannedExpressionLength = 0;
};

#endif
