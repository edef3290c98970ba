#include "NKShownLineText.h"

#include "NCExpression.h"
#include "NCLine.h"
#include "NCResult.h"
#include "NCResultFormatter.h"
#include "NCResultFormattingOptions.h"
#include "NCResultFormattingOptionsContextualizer.h"
#include "NCResultTypes.h"
#include "NCUtilityFunctions.h"
#include "NKLineReferenceTokens.h"

std::vector<NKShownPiece> NKShownPiecesOfStoredText(const std::u16string& stored) {
    std::vector<NKShownPiece> pieces;
    uint64_t at = 0;
    // Read from the characters: every line shown is read so, and parsing each again took as
    // long as evaluating it.
    for (const auto& reference :
         NKStoredLineReferenceTokensInString(NKStoredLineReferenceKinds, stored)) {
        if (!reference) continue;
        const NSRange range = reference->range();
        if (range.location < at || range.location + range.length > stored.size()) continue;
        if (range.location > at) pieces.push_back({{at, range.location - at}, std::nullopt});
        // The token's own line does not matter: no stored kind counts from a line number.
        pieces.push_back(
            {range, NKLineReferenceToken::tokenForReference(reference->lineReferenceType(),
                                                            reference->lineReferenceNumber(), 0)});
        at = range.location + range.length;
    }
    if (at < stored.size()) pieces.push_back({{at, stored.size() - at}, std::nullopt});
    return pieces;
}

namespace {

// The text with each of its references of the kinds in the mask that `rewrite` gives a new
// stored form written so; the others stay as they are.
template <typename Rewrite>
std::u16string withReferencesRewritten(std::u16string text, NCLineReferenceType mask,
                                       Rewrite rewrite) {
    const NCExpressionTokenArray references = NKLineReferenceTokensOfTypeInString(mask, text);
    // From the last, so that the earlier ones keep their places.
    for (auto it = references.rbegin(); it != references.rend(); ++it) {
        if (!*it) continue;
        const NSRange range = (*it)->range();
        if (range.location + range.length > text.size()) continue;
        if (std::optional<std::u16string> stored = rewrite(**it))
            text.replace(range.location, range.length, *stored);
    }
    return text;
}

}  // namespace

std::u16string NKStoredTextWithTypedReferencesTokenized(const std::u16string& stored,
                                                        int64_t lineIndex) {
    return withReferencesRewritten(
        stored, NCLineReferenceTypeByLineNumber,
        [lineIndex](const NCExpressionToken& typed) -> std::optional<std::u16string> {
            // A number that names no line a document can hold ("line0", "line133964", one
            // past any integer) stays as the user typed it: as a token it would show an error
            // sign the user never typed, and the file would keep that sign in place of the text.
            const int64_t number = typed.lineReferenceNumber();
            if (NKLineReferenceDescriber::namesNoLine(NCLineReferenceTypeByLineNumber, number))
                return std::nullopt;
            return NCExpression::relativeLineReferenceTokenWithOffset(
                NCBoundedLineReferenceNumber(number) - 1 - lineIndex);
        });
}

namespace {

// Whether the text holds a run of digits as long as the bound of a reference's number.
bool holdsANumberAsLongAsTheBound(const std::u16string& text) {
    constexpr size_t kBoundDigits = 13;  // 2^40 is 1,099,511,627,776
    size_t run = 0;
    for (char16_t c : text) {
        run = c >= u'0' && c <= u'9' ? run + 1 : 0;
        if (run >= kBoundDigits) return true;
    }
    return false;
}

// A reference's stored form, as its kind and number write it.
std::u16string storedForm(NCLineReferenceType kind, int64_t number) {
    switch (kind) {
        case NCLineReferenceTypeRelative:
            return NCExpression::relativeLineReferenceTokenWithOffset(number);
        case NCLineReferenceTypeAbsolute:
            return number < 0 ? NCExpression::nullLineReferenceToken()
                              : NCExpression::absoluteLineReferenceTokenWithIndex(
                                    static_cast<uint64_t>(number));
        case NCLineReferenceTypeFixedRelative:
            return NCExpression::fixedRelativeLineReferenceTokenWithOffset(number);
        default:
            return NCExpression::nullLineReferenceToken();
    }
}

// A stored reference whose number reaches past the bound names no line, and its token holds
// the bound: it is written as its token stores it, so that the window's text and the line's
// read alike.
std::u16string storedReferencesWithinTheBound(std::u16string text) {
    if (!holdsANumberAsLongAsTheBound(text)) return text;
    return withReferencesRewritten(
        std::move(text), NKStoredLineReferenceKinds,
        [](const NCExpressionToken& reference) -> std::optional<std::u16string> {
            const int64_t number = reference.lineReferenceNumber();
            if (number > -kNCLineReferenceNumberBound && number < kNCLineReferenceNumberBound)
                return std::nullopt;
            return storedForm(reference.lineReferenceType(), number);
        });
}

}  // namespace

std::u16string NKStoredTextAsLoaded(NCLine& line) {
    std::u16string stored(line.expressionText());
    // Only a line the engine found references by number in can hold typed ones. Asked of the
    // line's own tokens: a line of stored references alone (the many references of a long
    // line, a chain) is not read again for typed ones it cannot hold.
    // Asked of the plain tokens first: most lines are not parsed for it (a document is shown
    // before its lines are parsed).
    const std::optional<NCIndexSet> typed =
        line.mayHoldTypedLineReferences() ? line.directTypedLineReferenceIndexes() : std::nullopt;
    if (typed && typed->count() > 0)
        stored =
            NKStoredTextWithTypedReferencesTokenized(stored, static_cast<int64_t>(line.index()));
    return storedReferencesWithinTheBound(std::move(stored));
}

std::optional<std::u16string> NKTokenAnswerText(NCLine& referenced, NKTokenAnswerStyle style) {
    const bool shown = style == NKTokenAnswerStyle::Shown;
    // A token is measured while the text is laid out: it shows only an answer there is, since
    // evaluating a line then would redraw the text being laid out.
    if (shown && !referenced.isEvaluated() && !referenced.isEvaluationPending())
        return std::nullopt;
    std::shared_ptr<NCResult> result = referenced.shownResult();
    if (!result || result->resultType() != NCResultTypeValue) return std::nullopt;
    std::shared_ptr<NCResultFormattingOptions> base = referenced.formattingOptions();
    std::shared_ptr<NCResultFormattingOptions> options =
        base ? base->copy() : std::make_shared<NCResultFormattingOptions>();
    options->scientificNotationExponentSuffixString.clear();
    if (shown) {
        // A token is narrow: at least one decimal place, exponents raised in place. Money keeps
        // its currency's places, as everywhere else.
        if (options->decimalPlaces() == 0 && !NCCurrencyCodeOfResult(result.get()))
            options->setDecimalPlaces(1);
        options->scientificNotationConvertsExponentCharactersIntoSuperscript = true;
        options->scientificNotationBaseString = u"\u00D710";
    } else {
        options->scientificNotationConvertsExponentCharactersIntoSuperscript = false;
        options->scientificNotationBaseString = u"\u00D710^";
    }
    return NCResultFormatter::sharedInstance().stringValueForResult(result.get(), options.get());
}

const std::optional<std::u16string>& NKTokenAnswerCache::answerText(NCLine& referenced,
                                                                    NKTokenAnswerStyle style) {
    auto& answers = m_answers[style == NKTokenAnswerStyle::Shown ? 0 : 1];
    auto found = answers.find(&referenced);
    if (found == answers.end())
        found = answers.emplace(&referenced, NKTokenAnswerText(referenced, style)).first;
    return found->second;
}

std::u16string NKShownTokenText(const NKLineReferenceToken& token, int64_t lineIndex,
                                NCLineCollection* lineCollection, NKTokenAnswerStyle style,
                                bool* showsAnswer, NKTokenAnswerCache* cache) {
    return NKLineReferenceDescriber::textForToken(
        token, lineIndex, lineCollection,
        [style, cache](NCLine& referenced) {
            return cache ? cache->answerText(referenced, style)
                         : NKTokenAnswerText(referenced, style);
        },
        showsAnswer);
}

namespace {

std::u16string shownTextOfLoadedText(const std::u16string& loaded, int64_t lineIndex,
                                     NCLineCollection* lineCollection, NKTokenAnswerStyle style,
                                     NKTokenAnswerCache* cache = nullptr) {
    std::u16string shown;
    shown.reserve(loaded.size());
    for (const NKShownPiece& piece : NKShownPiecesOfStoredText(loaded)) {
        if (piece.token)
            shown +=
                NKShownTokenText(*piece.token, lineIndex, lineCollection, style, nullptr, cache);
        else
            shown.append(loaded, piece.stored.location, piece.stored.length);
    }
    return shown;
}

}  // namespace

std::u16string NKShownTextOfStoredText(const std::u16string& stored, int64_t lineIndex,
                                       NCLineCollection* lineCollection, NKTokenAnswerStyle style) {
    return shownTextOfLoadedText(NKStoredTextWithTypedReferencesTokenized(stored, lineIndex),
                                 lineIndex, lineCollection, style);
}

std::u16string NKShownTextOfLine(NCLine& line, NCLineCollection* lineCollection,
                                 NKTokenAnswerStyle style, NKTokenAnswerCache* cache) {
    return shownTextOfLoadedText(NKStoredTextAsLoaded(line), static_cast<int64_t>(line.index()),
                                 lineCollection, style, cache);
}
