/*
 * Splits an expression's text into basic tokens by repeatedly finding where the token at the
 * current position ends. scan loops over getNextBasicToken, which calls scanTokenAt to classify
 * the token by its first character and extend it, then wraps the range in a BasicToken. The locale
 * supplies the decimal and thousands separators. The default word-breaker set and its ASCII bit
 * table are filled once by NBFExpressionScannerInit and shared by every scanner built on that set.
 * Other sets get a table of their own in the constructor.
 */
#include "NBFExpressionScanner.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Stays empty until NBFExpressionScannerInit runs, so scanners created before that see no word
// breakers.
std::set<NBFChar> s_defaultWordBreakers;
std::once_flag s_defaultWordBreakersOnce;
// The default set's table, made once with it: every line makes scanners with that set.
uint64_t s_defaultAsciiWordBreakers[2] = {0, 0};
// Stored with release after the table is written; a constructor that loads true with acquire is
// therefore guaranteed to see both of the table's words filled.
std::atomic<bool> s_defaultTableMade{false};

// Each character below 128 sets bit c & 63 of word c >> 6; for example ':' (58) is bit 58 of word
// 0, and '^' (94) is bit 30 of word 1.
void markAsciiWordBreakers(const std::set<NBFChar>& wordBreakers, uint64_t* table) {
    for (NBFChar c : wordBreakers) {
        if (c >= 128) break;  // the set is ordered
        table[c >> 6] |= uint64_t{1} << (c & 63);
    }
}

bool isDigit(NBFChar c) { return c >= u'0' && c <= u'9'; }

bool isWhitespace(NBFChar c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }

bool isMarker(NBFChar c) { return c == 22 || c == 23; }

bool isOperatorChar(NBFChar c) { return c == u'+' || c == u'-' || c == u'*' || c == u'/'; }

// The text read one code unit at a time; every index outside it reads as NUL, so look-ahead
// at the last character is safe.
class Reader {
  public:
    // Only a reference to the text is held, so the string must outlive the reader.
    explicit Reader(const std::u16string& text) : m_text(text) {}
    NBFChar at(int64_t index) const {
        return index >= 0 && index < length() ? m_text[static_cast<size_t>(index)] : 0;
    }
    int64_t length() const { return static_cast<int64_t>(m_text.size()); }

  private:
    const std::u16string& m_text;
};

}  // namespace

namespace NBF {

ExpressionScannerImpl::ExpressionScannerImpl(const std::set<NBFChar>& wordBreakers,
                                             NBFLocale locale)
    : m_wordBreakers(wordBreakers), m_locale(locale) {
    // The check compares addresses, so only the shared default set itself, and only after its
    // table is made, takes the shared table; every other set is marked afresh.
    if (&wordBreakers == &s_defaultWordBreakers &&
        s_defaultTableMade.load(std::memory_order_acquire)) {
        m_asciiWordBreakers[0] = s_defaultAsciiWordBreakers[0];
        m_asciiWordBreakers[1] = s_defaultAsciiWordBreakers[1];
    } else {
        markAsciiWordBreakers(wordBreakers, m_asciiWordBreakers);
    }
}

ExpressionScanner* ExpressionScanner::create() { return create(kNBFLocaleDefault); }

ExpressionScanner* ExpressionScanner::create(NBFLocale locale) {
    // Every scanner made through create uses the shared default word breakers.
    return new ExpressionScannerImpl(NBFExpressionScannerGetDefaultWordBreakers(), locale);
}

bool ExpressionScannerImpl::isNumberChar(NBFChar c) const {
    return isDigit(c) || c == NBFLocaleGetDecimalSeparator(m_locale);
}

// Used after both prefixes, so after "0b" the characters 2 to 9 and a to f are taken into the
// token too.
bool ExpressionScannerImpl::isHexNumberChar(NBFChar c) const {
    return isNumberChar(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool ExpressionScannerImpl::isThousandsSeparator(NBFChar c) const {
    return c == NBFLocaleGetThousandsSeparator(m_locale);
}

// Brackets and '=' pass this test; within a word they stop it only because they are in the default
// word-breaker set.
bool ExpressionScannerImpl::isBasicWordChar(NBFChar c) const {
    return !isWhitespace(c) && !isDigit(c) && !isMarker(c) &&
           c != NBFLocaleGetDecimalSeparator(m_locale) && !isOperatorChar(c);
}

NBFBasicTokenVector ExpressionScannerImpl::scan(Expression* expression) {
    NBFBasicTokenVector tokens;
    // A line has fewer tokens than characters; most have fewer than this many, and get them
    // in one block instead of one per doubling.
    constexpr size_t kTokensAtOnce = 32;
    // Reserves min(length, 32) entries, for example 7 for "2 + 3 m".
    if (NBFStringRef string = NBFExpressionGetStringReference(expression))
        tokens.reserve(std::min(string->units().size(), kTokensAtOnce));
    BasicToken* token = nullptr;
    // Scanning starts at 0 and stops at the first position where no token can be read.
    int32_t position = 0;
    while (getNextBasicToken(expression, &token, &position)) tokens.push_back(token);
    return tokens;
}

bool ExpressionScannerImpl::getNextBasicToken(Expression* expression, BasicToken** token,
                                              int32_t* position) const {
    NBFStringRef string = NBFExpressionGetStringReference(expression);
    // A null argument reads as no more tokens, so scan returns an empty vector.
    if (!string || !token || !position) return false;
    const int64_t start = *position;
    NBFBasicTokenType type;
    NBFBasicTokenSubType subType;
    const int64_t end = scanTokenAt(string->units(), start, &type, &subType);
    // scanTokenAt returns start unchanged only when start lies outside the text, which is what
    // ends the loop in scan.
    if (end <= start) return false;
    const NBFRange range = {static_cast<int32_t>(start), static_cast<int32_t>(end - start)};
    *token = BasicToken::create(expression, range, type, subType, m_locale);
    *position = static_cast<int32_t>(end);
    return true;
}

int64_t ExpressionScannerImpl::scanTokenAt(const std::u16string& string, int64_t start,
                                           NBFBasicTokenType* tokenType,
                                           NBFBasicTokenSubType* tokenSubType) const {
    Reader text(string);
    // Out-of-range starts return start itself, which the caller takes as the end of input.
    if (start < 0 || start >= text.length()) return start;

    const NBFChar decimalSeparator = NBFLocaleGetDecimalSeparator(m_locale);
    const NBFChar c = text.at(start);
    // At the last character, n reads as 0 through Reader, so the two-character checks below simply
    // fail.
    const NBFChar n = text.at(start + 1);
    NBFBasicTokenType type;
    NBFBasicTokenSubType subType;
    // Every branch that does not move end yields a token of exactly one character.
    int64_t end = start + 1;  // one past the token's last character

    if (c == u'=') {
        type = kNBFBasicTokenTypeEqualsOrComment;
        subType = kNBFBasicTokenSubTypeEquals;
    } else if (c == u')' || c == u'(') {
        type = kNBFBasicTokenTypeBracket;
        subType = c == u')' ? kNBFBasicTokenSubTypeRightBracket : kNBFBasicTokenSubTypeLeftBracket;
    } else if (isWhitespace(c)) {
        type = kNBFBasicTokenTypeWhitespace;
        subType = kNBFBasicTokenSubTypeWhitespace;
        while (end < text.length() && isWhitespace(text.at(end))) ++end;
    } else if (isMarker(c)) {
        type = kNBFBasicTokenTypeMarker;
        subType = c == 22 ? kNBFBasicTokenSubTypeMarker22 : kNBFBasicTokenSubTypeMarker23;
    } else if (c == u'0' && (n == u'x' || n == u'b')) {
        type = kNBFBasicTokenTypeNumber;
        subType = kNBFBasicTokenSubTypePrefixedNumber;
        end = start + 2;
        while (end < text.length() && isHexNumberChar(text.at(end))) ++end;
        if (end == start + 2) {
            // A prefix without digits is a word.
            type = kNBFBasicTokenTypeWord;
            subType = kNBFBasicTokenSubTypePlainWord;
        }
    } else if (isNumberChar(c)) {
        type = kNBFBasicTokenTypeNumber;
        subType = kNBFBasicTokenSubTypeDecimalNumber;
        int separators = c == decimalSeparator ? 1 : 0;
        for (; end < text.length(); ++end) {
            NBFChar next = text.at(end);
            if (isWhitespace(next) || !(isNumberChar(next) || isThousandsSeparator(next))) break;
            if (next == decimalSeparator) ++separators;
        }
        // With '.' as separator, "1.2.3" has two separators and becomes a five-character word, and
        // a lone "." becomes a one-character word, while ".5" stays a number.
        if (separators >= 2 || (separators == 1 && end - start == 1)) {
            type = kNBFBasicTokenTypeWord;
            subType = kNBFBasicTokenSubTypePlainWord;
        }
    } else if (c == u'/' && n == u'/') {
        type = kNBFBasicTokenTypeEqualsOrComment;
        subType = kNBFBasicTokenSubTypeCommentMarker;
        end = start + 2;
    } else if (isOperatorChar(c)) {
        type = kNBFBasicTokenTypeOperator;
        subType = c == u'+'   ? kNBFBasicTokenSubTypePlus
                  : c == u'-' ? kNBFBasicTokenSubTypeMinus
                  : c == u'*' ? kNBFBasicTokenSubTypeMultiply
                              : kNBFBasicTokenSubTypeDivide;
    } else {
        type = kNBFBasicTokenTypeWord;
        // A word starting with 'e' gets its own subtype and then extends like any other word, so
        // "em" is also of that subtype.
        if (c == u'e') {
            subType = kNBFBasicTokenSubTypeEWord;
        } else {
            // A word breaker is always a token of one character.
            subType = isWordBreaker(c) ? kNBFBasicTokenSubTypeWordBreaker
                                       : kNBFBasicTokenSubTypePlainWord;
        }
        if (subType != kNBFBasicTokenSubTypeWordBreaker) {
            for (; end < text.length(); ++end) {
                NBFChar next = text.at(end);
                // A breaker ends the word, so with the default set "a:b" scans as "a", ":", "b",
                // and "sin(" ends the word before '('.
                if (isBasicWordChar(next)) {
                    if (isWordBreaker(next)) break;
                    continue;
                }
                // "e.g." stays one word; "a.5" and "a..b" end the word before the separator.
                NBFChar after = text.at(end + 1);
                // A trailing separator is kept because the character past the end reads as 0, so
                // "km." at the end of the text is one four-character word.
                bool separatorInWord = next == decimalSeparator && !isDigit(after) &&
                                       after != next && !isWordBreaker(next);
                if (!separatorInWord) break;
            }
        }
    }

    *tokenType = type;
    *tokenSubType = subType;
    return end;
}

}  // namespace NBF

// Must run before any scanner is made with the default set; call_once makes repeated or concurrent
// calls fill the set and table only once.
void NBFExpressionScannerInit() {
    std::call_once(s_defaultWordBreakersOnce, [] {
        // '=' and brackets are handled before the word case, so as a first character they never
        // become word-breaker tokens; they only end words they follow.
        s_defaultWordBreakers = {u':', u'@', u'^', u';', u'=', u'!', u'%', u'(', u')', u'"'};
        markAsciiWordBreakers(s_defaultWordBreakers, s_defaultAsciiWordBreakers);
        s_defaultTableMade.store(true, std::memory_order_release);
    });
}

// The constructor compares this reference's address to decide whether to share the prebuilt table.
const std::set<NBFChar>& NBFExpressionScannerGetDefaultWordBreakers() {
    return s_defaultWordBreakers;
}

NBFExpressionScannerRef NBFExpressionScannerCreate() { return NBF::ExpressionScanner::create(); }

NBFExpressionScannerRef NBFExpressionScannerCreate(NBFLocale locale) {
    return NBF::ExpressionScanner::create(locale);
}

NBFExpressionScannerRef NBFExpressionScannerRetain(NBFExpressionScannerRef scanner) {
    return NBF::retain(scanner);
}

void NBFExpressionScannerRelease(NBFExpressionScannerRef scanner) { NBF::release(scanner); }

NBFBasicTokenVector NBFExpressionScannerScanExpression(NBFExpressionScannerRef scanner,
                                                       NBFExpressionRef expression) {
    // A null scanner or expression yields an empty vector.
    if (!scanner || !expression) return {};
    return scanner->scan(expression);
}

NBFArrayRef NBFExpressionScannerGetBasicTokensForExpression(NBFExpressionScannerRef scanner,
                                                            NBFExpressionRef expression) {
    // A new array is returned even for null arguments, and it stays empty in that case.
    NBFArrayRef array = NBFArrayCreate();
    for (NBFBasicTokenRef token : NBFExpressionScannerScanExpression(scanner, expression))
        NBFArrayAddItem(array, token);
    return array;
}
