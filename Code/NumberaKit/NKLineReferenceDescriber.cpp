/*
 * Turns line-reference tokens into the text they show and into descriptions. tokenForReference
 * maps a core reference kind to a token, and referencedLineIndex resolves the token against the
 * line it sits on. namesNoLine and refersToItsOwnLine sort out the targets that get a symbol, and
 * textForToken picks the symbol, the referenced answer or a medium description. description,
 * descriptionConstrainedByLength and grammaticalOrdinalForNumber build the short, medium and long
 * wording from localized words.
 */
#include "NKLineReferenceDescriber.h"

#include <charconv>

#include "NBFFile.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCUtilityFunctions.h"
#include "NSLocalizedString.h"

namespace {

// 24 characters hold any int64 with its sign. The digits are ASCII, so each one widens directly to
// UTF-16.
std::u16string decimal(int64_t value) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::u16string(digits, end);
}

// The referenced line's number, counted from 1.
int64_t lineNumber(const NKLineReferenceToken& token, int64_t lineIndex) {
    // A token that names no line resolves to -1, which gives 0.
    return token.referencedLineIndex(lineIndex) + 1;
}

}  // namespace

NKLineReferenceToken NKLineReferenceToken::tokenForReference(NCLineReferenceType kind,
                                                             int64_t number, int64_t lineIndex) {
    switch (kind) {
        case NCLineReferenceTypeRelative:
            return {NKLineReferenceTokenTypeByLine, number};
        case NCLineReferenceTypeAbsolute:
            return {NKLineReferenceTokenTypeAbsolute, number};
        case NCLineReferenceTypeByLineNumber:
            return {NKLineReferenceTokenTypeByLine,
                    NCBoundedLineReferenceNumber(number) - 1 - lineIndex};
        case NCLineReferenceTypeFixedRelative:
            return {NKLineReferenceTokenTypeByOffset, number};
        case NCLineReferenceTypeNull:
            return {NKLineReferenceTokenTypeNull, 0};
        default:
            return {};
    }
}

// Absolute tokens hold the target index itself; the two relative kinds add their offset to the
// token's own index. Null and None give -1.
int64_t NKLineReferenceToken::referencedLineIndex(int64_t lineIndex) const {
    switch (type) {
        case NKLineReferenceTokenTypeAbsolute:
            return NCBoundedLineReferenceNumber(referenceIndex);
        case NKLineReferenceTokenTypeByLine:
        case NKLineReferenceTokenTypeByOffset:
            return NCBoundedLineReferenceNumber(lineIndex) +
                   NCBoundedLineReferenceNumber(referenceIndex);
        default:
            return -1;
    }
}

// Null always names no line, while None and unknown types give false here. For the three
// referencing types the target must lie in [0, the file limit).
bool NKLineReferenceToken::namesNoLine(int64_t lineIndex) const {
    if (type == NKLineReferenceTokenTypeNull) return true;
    if (type < NKLineReferenceTokenTypeAbsolute || type > NKLineReferenceTokenTypeByOffset)
        return false;
    const int64_t target = referencedLineIndex(lineIndex);
    return target < 0 || target >= int64_t{kNBFFileReaderMaximumLineCount};
}

// Only the three referencing types can point at their own line.
bool NKLineReferenceToken::refersToItsOwnLine(int64_t lineIndex) const {
    return type >= NKLineReferenceTokenTypeAbsolute && type <= NKLineReferenceTokenTypeByOffset &&
           referencedLineIndex(lineIndex) == lineIndex;
}

std::u16string NKLineReferenceDescriber::textForToken(const NKLineReferenceToken& token,
                                                      int64_t lineIndex,
                                                      NCLineCollection* lineCollection,
                                                      const AnswerText& answerText,
                                                      bool* showsAnswer) {
    // Cleared first so every early return leaves it false.
    if (showsAnswer) *showsAnswer = false;
    // Checked before namesNoLine, so a reference to its own line shows the infinity sign rather
    // than the warning sign.
    if (token.refersToItsOwnLine(lineIndex)) return NSLocalizedString(u"\u221E");
    if (token.namesNoLine(lineIndex)) return u"\u26A0";
    const int64_t target = token.referencedLineIndex(lineIndex);
    // With no collection, or a target past its last line, there is no referenced line and the text
    // falls back to the description.
    std::shared_ptr<NCLine> referenced =
        lineCollection && target >= 0 &&
                static_cast<uint64_t>(target) < lineCollection->countOfLines()
            ? lineCollection->lineAtIndex(static_cast<uint64_t>(target))
            : nullptr;
    std::optional<std::u16string> answer =
        referenced && answerText ? answerText(*referenced) : std::nullopt;
    // An empty answer counts as no answer.
    if (answer && !answer->empty()) {
        if (showsAnswer) *showsAnswer = true;
        return *answer;
    }
    return description(NKLineReferenceDescriptionMedium, token, lineIndex);
}

std::u16string NKLineReferenceDescriber::description(NKLineReferenceDescriptionType descriptionType,
                                                     const NKLineReferenceToken& token,
                                                     int64_t lineIndex) {
    // Empty for an unknown description type, for None and Null tokens, and for a target that names
    // no line.
    if (descriptionType < NKLineReferenceDescriptionShort ||
        descriptionType > NKLineReferenceDescriptionLong ||
        token.type < NKLineReferenceTokenTypeAbsolute ||
        token.type > NKLineReferenceTokenTypeByOffset || token.namesNoLine(lineIndex))
        return {};
    if (token.refersToItsOwnLine(lineIndex)) return NSLocalizedString(u"self");
    // Offset tokens describe a distance: -2 reads "2L↑" when short and "2nd line above" otherwise,
    // before localization.
    if (token.type == NKLineReferenceTokenTypeByOffset) {
        const int64_t offset = token.referenceIndex;
        const int64_t distance = offset < 0 ? -offset : offset;
        if (descriptionType == NKLineReferenceDescriptionShort)
            return decimal(distance) + NSLocalizedString(u"L") +
                   (offset < 0 ? u"\u2191" : u"\u2193");
        return grammaticalOrdinalForNumber(distance) + u" " +
               NSLocalizedString(offset < 0 ? u"line above" : u"line below");
    }
    const int64_t number = lineNumber(token, lineIndex);
    switch (descriptionType) {
        case NKLineReferenceDescriptionShort:
            return NSLocalizedString(u"L") + decimal(number);
        case NKLineReferenceDescriptionMedium:
            return NSLocalizedString(u"Line") + u" " + decimal(number);
        default:
            return NSLocalizedString(u"Answer of line") + u" " + decimal(number);
    }
}

uint64_t NKLineReferenceDescriber::minimumLength(NKLineReferenceDescriptionType descriptionType,
                                                 NKLineReferenceTokenType tokenType) {
    // Indexed by description type. Absolute tokens, other types and unknown description types take
    // 5.
    static const uint64_t byOffset[] = {3, 14, 26};
    static const uint64_t byLine[] = {2, 6, 19};
    const bool known = descriptionType >= NKLineReferenceDescriptionShort &&
                       descriptionType <= NKLineReferenceDescriptionLong;
    if (known && tokenType == NKLineReferenceTokenTypeByOffset) return byOffset[descriptionType];
    if (known && tokenType == NKLineReferenceTokenTypeByLine) return byLine[descriptionType];
    return 5;
}

std::u16string NKLineReferenceDescriber::descriptionConstrainedByLength(
    uint64_t length, const NKLineReferenceToken& token, int64_t lineIndex) {
    // Writes the description into `text` as well as testing its length, so a passing test leaves
    // the result ready to return.
    const auto fits = [&](NKLineReferenceDescriptionType type, std::u16string* text) {
        *text = description(type, token, lineIndex);
        return text->size() <= length;
    };
    std::u16string text;
    // When the long form's minimum fits, the long and then the medium text are actually measured.
    // When only the medium minimum fits, the medium text is returned without measuring it.
    // Otherwise the short text is returned, whatever its length.
    if (minimumLength(NKLineReferenceDescriptionLong, token.type) <= length) {
        if (fits(NKLineReferenceDescriptionLong, &text) ||
            fits(NKLineReferenceDescriptionMedium, &text))
            return text;
    } else if (minimumLength(NKLineReferenceDescriptionMedium, token.type) <= length) {
        return description(NKLineReferenceDescriptionMedium, token, lineIndex);
    }
    return description(NKLineReferenceDescriptionShort, token, lineIndex);
}

std::u16string NKLineReferenceDescriber::grammaticalOrdinalForNumber(int64_t number) {
    // Uses the last two digits of the magnitude: 112 gives "th", 22 gives "nd", and 11 to 13
    // always give "th". The sign still appears in the digits.
    const int64_t lastTwo = (number < 0 ? -number : number) % 100;
    const char16_t* suffix = u"th";
    if (lastTwo < 11 || lastTwo > 13) {
        switch (lastTwo % 10) {
            case 1:
                suffix = u"st";
                break;
            case 2:
                suffix = u"nd";
                break;
            case 3:
                suffix = u"rd";
                break;
        }
    }
    return decimal(number) + NSLocalizedString(suffix);
}
