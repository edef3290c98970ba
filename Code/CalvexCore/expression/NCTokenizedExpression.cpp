/*
 * Turns a line's text into expression tokens, each placed in three texts: the substituted text the
 * foundation analysed, the expression's stored text, and the text shown. tokenize builds a
 * namespace from the held word operators, functions, units and variables, scans the line or reuses
 * its scanned tokens, and keeps the analysis for a scope after all lines. adoptAnalysis may
 * instead take an evaluation's analysis when it was made in the same namespace and names no
 * variable. The analysis is converted only when tokens or forEachToken asks. The conversion merges
 * the foundation tokens of a comment, a substitution or a stored line reference into one token and
 * carries each length difference on to every later token. The tokens are made again after
 * setNeedsTokenizing, a new variable list, or a change in that list's state indicator.
 */
#include "NCTokenizedExpression.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "NBFContextualAnalyzer.h"
#include "NBFEvaluator.h"
#include "NBFExpressionTokenizer.h"
#include "NBFNamespace.h"
#include "NBFStandardFunctions.h"
#include "NBFWordOperatorList.h"
#include "NCExpression.h"
#include "NCUtilityFunctions.h"

namespace {

// Variables as they stand after every line: the expression's own line is not known here.
constexpr uint32_t kScopeAfterAllLines = 2147483647;

// A negative location or length from the foundation is clamped to 0 before it becomes unsigned, so
// {-1, 3} reads as {0, 3}.
NSRange rangeOf(NBFExpressionTokenRef token) {
    NBFRange range = NBFExpressionTokenGetRange(token);
    return {static_cast<uint64_t>(std::max(range.location, 0)),
            static_cast<uint64_t>(std::max(range.length, 0))};
}

NSRange rangeOf(NBFBasicTokenRef token) {
    NBFRange range = NBFBasicTokenGetRange(token);
    return {static_cast<uint64_t>(std::max(range.location, 0)),
            static_cast<uint64_t>(std::max(range.length, 0))};
}

// Moves a location by a signed offset and stops at 0: 3 moved by -5 gives 0, not a wrapped
// unsigned value.
uint64_t shifted(uint64_t location, int64_t offset) {
    int64_t moved = static_cast<int64_t>(location) + offset;
    return static_cast<uint64_t>(std::max<int64_t>(moved, 0));
}

// Both the bracket type and the side must match, so a right bracket never passes for a left one.
bool isBracket(NBFExpressionTokenRef token, NBFTokenSubType side) {
    return NBFExpressionTokenGetType(token) == kNBFTokenTypeBracket &&
           NBFExpressionTokenGetSubType(token) == side;
}

// A token without a string reads as empty text, which matches no reference name.
std::u16string textOf(NBFExpressionTokenRef token) {
    NBFStringRef text = NBFExpressionTokenGetStringReference(token);
    return text ? text->units() : std::u16string();
}

// The reserved names written in brackets; the by-line-number form only comes from the
// substituter's word references.
bool isFunctionalLineReferenceName(const std::u16string& name) {
    // Only names whose kind is neither None nor ByLineNumber count.
    NCLineReferenceType kind = NCExpression::lineReferenceTypeForFunctionName(name);
    return kind != NCLineReferenceTypeNone && kind != NCLineReferenceTypeByLineNumber;
}

// How much shorter the range of the text shows than it is stored: a reference kept in its
// stored form "(name(number))" shows as the one character of its token wherever it stands, a
// comment's or a quotation's words included (a commented line keeps its references).
uint64_t lengthHiddenByStoredReferences(const std::optional<std::u16string>& text, NSRange range) {
    // Without stored text, or with a range starting past its end, nothing is hidden; substr below
    // trims a range running past the end.
    if (!text || range.location >= text->size()) return 0;
    const std::u16string_view inside =
        std::u16string_view(*text).substr(range.location, range.length);
    uint64_t hidden = 0;
    // Each candidate reference starts at "(___". Its name runs from after that bracket to the next
    // "(", then an optional minus, at least one digit and "))" must follow. A 10-character
    // reference hides 9, since it shows as one character.
    size_t at = inside.find(u"(___");
    while (at != std::u16string_view::npos) {
        // With no further "(", end stays npos and the candidate is skipped.
        const size_t open = inside.find(u'(', at + 1);
        size_t end = open == std::u16string_view::npos ? open : open + 1;
        if (end != std::u16string_view::npos &&
            isFunctionalLineReferenceName(std::u16string(inside.substr(at + 1, open - at - 1)))) {
            // The minus is allowed only right after the inner bracket, before the digits.
            if (end < inside.size() && inside[end] == u'-') ++end;
            const size_t digits = end;
            while (end < inside.size() && inside[end] >= u'0' && inside[end] <= u'9') ++end;
            // At least one digit is required: "(name())" is not a stored reference.
            if (end > digits && inside.substr(end, 2) == u"))") {
                hidden += end + 2 - at - 1;
                // The search goes on after the whole reference, so nothing inside it is counted
                // twice.
                at = inside.find(u"(___", end + 2);
                continue;
            }
        }
        // Not a reference: the search goes on from the next character, so a later reference
        // overlapping this candidate is still found.
        at = inside.find(u"(___", at + 1);
    }
    return hidden;
}

// How much longer the evaluation text is than the stored text in the substitutions lying
// wholly inside the range, past its start (one starting at it makes a token of its own).
int64_t substitutedGrowthInside(const NCExpressionMappings& mappings, NSRange evaluation) {
    // Only mappings starting strictly after the range's start and ending within it count. A stored
    // character rewritten to 3 evaluation characters inside the range adds 2; a mapping starting
    // at the range's start adds nothing.
    int64_t growth = 0;
    mappings.enumerateMappings([&](NSRange stored, NSRange substituted) {
        if (substituted.location > evaluation.location &&
            NSMaxRange(substituted) <= NSMaxRange(evaluation))
            growth +=
                static_cast<int64_t>(substituted.length) - static_cast<int64_t>(stored.length);
    });
    return growth;
}

// Foundation tokens merged into one expression token.
struct Group {
    // Index of the group's first foundation token; the group covers count consecutive tokens from
    // there.
    size_t first = 0;
    // Starts at 1 and grows by one for each following token whose evaluation range overlaps the
    // group's.
    size_t count = 0;
    // The group's place in the evaluation text, the stored text and the shown text.
    NSRange evaluation, stored, display;
    // For a bracketed line reference: the tokens between its inner brackets, used to evaluate its
    // number.
    size_t argumentsFirst = 0;
    size_t argumentsCount = 0;
    // Set only for the bracketed reference pattern, never for a substitution group.
    bool isLineReference = false;
};

// The number of a line reference: its argument evaluated, so "-2" keeps its sign; a number
// too large for any line is the bound of its sign, never 0, which would name the line itself.
int64_t evaluatedArgument(const NBFExpressionTokenVector& tokens, const Group& group) {
    // A whole number of a few plain digits, after a minus or not, evaluates to those digits
    // (the evaluation writes a whole number in fixed point, without grouping): read as
    // written, as nearly every stored reference is.
    {
        // The quick path accepts an optional operator token whose subtype is minus and whose text
        // is "-", then exactly one number token.
        size_t at = group.argumentsFirst;
        const size_t end = group.argumentsFirst + group.argumentsCount;
        bool negative = false;
        if (at < end && NBFExpressionTokenGetType(tokens[at]) == kNBFTokenTypeOperator &&
            NBFExpressionTokenGetSubType(tokens[at]) == kNBFTokenSubTypeMinus &&
            textOf(tokens[at]) == u"-") {
            negative = true;
            ++at;
        }
        if (at + 1 == end && NBFExpressionTokenGetType(tokens[at]) == kNBFTokenTypeNumber) {
            const std::u16string digits = textOf(tokens[at]);
            // At most 15 digits keeps the sum below 10^15, far inside int64_t, so the loop below
            // cannot overflow.
            if (!digits.empty() && digits.size() <= 15 &&
                std::all_of(digits.begin(), digits.end(),
                            [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
                int64_t number = 0;
                for (char16_t c : digits) number = number * 10 + (c - u'0');
                return NCBoundedLineReferenceNumber(negative ? -number : number);
            }
        }
    }
    // Any other argument, such as "1+1", is evaluated from a copy of its tokens by a fresh
    // evaluator, with scope -1.
    NBFExpressionTokenVector arguments(
        tokens.begin() + static_cast<std::ptrdiff_t>(group.argumentsFirst),
        tokens.begin() + static_cast<std::ptrdiff_t>(group.argumentsFirst + group.argumentsCount));
    NBFEvaluatorRef evaluator = NBFEvaluatorCreate();
    NBFResultRef result = NBFEvaluatorEvaluateExpressionTokensInScope(evaluator, arguments, -1);
    int64_t number = 0;
    // Without a string result the number stays 0. from_chars reads the sign and the leading digits
    // of the text, and a value beyond int64_t becomes the bound with the text's sign.
    if (NBFStringRef text = NBFResultGetStringReference(result)) {
        std::string digits = NBFStringGetCppString(text);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec ==
            std::errc::result_out_of_range)
            number = negative ? -kNCLineReferenceNumberBound : kNCLineReferenceNumberBound;
    }
    // The result and evaluator are released before returning, on every path through the
    // evaluation.
    NBFResultRelease(result);
    NBFEvaluatorFree(evaluator);
    return NCBoundedLineReferenceNumber(number);
}

NCExpressionToken emitGroup(const NBFExpressionTokenVector& tokens, const Group& group) {
    const NBFExpressionTokenRef* first = tokens.data() + group.first;
    NCExpressionTokenType type = 0;
    NCExpressionTokenSubType subType = 0;
    // A bracketed reference "(" name "(" argument ")" ")" has at least 6 tokens, so fewer cannot
    // be one. Its kind comes from the name in the second token.
    if (group.count >= 6 && NBFExpressionTokenGetType(first[0]) == kNBFTokenTypeBracket &&
        NCExpressionToken::isNameToken(first[1])) {
        NCLineReferenceType kind = NCExpression::lineReferenceTypeForFunctionName(textOf(first[1]));
        if (kind == NCLineReferenceTypeByLineNumber) {
            type = NCExpressionTokenTypeLineReference;
            subType = NCExpressionTokenSubTypeLineReferenceByLineNumber;
        } else if (kind != NCLineReferenceTypeNone) {
            type = NCExpressionTokenTypeLineReference;
            subType = NCExpressionTokenSubTypeLineReference;
        }
    }
    // Only tried when the group is not a line reference; it needs a second token to show.
    if (type == 0 && group.count >= 2) {
        // A substituted operator wrapped in whitespace or markers shows as what it wraps.
        token_type firstType = NBFExpressionTokenGetType(first[0]);
        token_type secondType = NBFExpressionTokenGetType(first[1]);
        // Whitespace followed by a non-whitespace token, or a Marker22 marker followed by a token
        // of another type, makes the group take the second token's type and subtype.
        bool leadingSpace =
            firstType == kNBFTokenTypeWhitespace && secondType != kNBFTokenTypeWhitespace;
        bool leadingMarker = firstType == kNBFTokenTypeMarker &&
                             NBFExpressionTokenGetSubType(first[0]) == kNBFTokenSubTypeMarker22 &&
                             secondType != kNBFTokenTypeMarker;
        if (leadingSpace || leadingMarker) {
            type = NCExpressionTokenTypeFromNBFTokenType(secondType);
            subType =
                NCExpressionTokenSubTypeFromNBFTokenSubType(NBFExpressionTokenGetSubType(first[1]));
        }
    }
    // A lone variable token is typed as a variable explicitly; any other group gets what
    // fromNBFTokens derives.
    if (type == 0 && group.count == 1 &&
        NBFExpressionTokenGetType(first[0]) == kNBFTokenTypeVariable) {
        type = NCExpressionTokenTypeVariable;
        subType = NCExpressionTokenSubTypeVariable;
    }
    NCExpressionToken token = NCExpressionToken::fromNBFTokens(first, group.count, group.stored,
                                                               group.display, type, subType);
    // The number is evaluated only for a group found by the bracket pattern; a group that merely
    // begins with a reference name keeps the number fromNBFTokens gives it.
    if (token.type() == NCExpressionTokenTypeLineReference &&
        token.subType() == NCExpressionTokenSubTypeLineReference && group.isLineReference)
        token._setLineReferenceNumber(evaluatedArgument(tokens, group));
    return token;
}

}  // namespace

// Keeps the expression weakly: every later step locks it and does nothing useful once it is gone.
NCTokenizedExpression::NCTokenizedExpression(std::weak_ptr<NCExpression> expression)
    : m_expression(std::move(expression)) {}

// The held foundation tokens carry references of their own, released here.
NCTokenizedExpression::~NCTokenizedExpression() { releaseFoundationTokens(); }

namespace {
// Returned when nothing is held; being static, a returned reference stays valid.
const std::vector<std::shared_ptr<NCExpressionToken>> kNoTokens;
const NBFExpressionTokenVector kNoFoundationTokens;
}  // namespace

// Made on first use, so a line that was never tokenised holds no buffers.
NCTokenizedExpression::Held& NCTokenizedExpression::held() {
    if (!m_held) m_held = std::make_unique<Held>();
    return *m_held;
}

// Releases each foundation token's reference but keeps the buffers and any converted tokens.
void NCTokenizedExpression::releaseFoundationTokens() {
    if (!m_held) return;
    for (NBFExpressionTokenRef token : m_held->expressionTokens) NBFExpressionTokenRelease(token);
    m_held->expressionTokens.clear();
}

// Unlike setNeedsTokenizing, this frees the Held buffers themselves and lets the scanned tokens'
// foundation objects go too; these are scanned again when next needed.
void NCTokenizedExpression::letTokensGo() {
    setNeedsTokenizing();
    // Their buffers too.
    m_held.reset();
    if (m_scannedTokens) m_scannedTokens->releaseFoundationTokens();
}

// The conversion happens once; later calls return the kept array until the tokens are made again.
const std::vector<std::shared_ptr<NCExpressionToken>>& NCTokenizedExpression::tokens() {
    if (!isTokenized()) tokenize();
    if (m_convertsOnRequest) {
        m_convertsOnRequest = false;
        std::vector<std::shared_ptr<NCExpressionToken>> buffer;
        buffer.reserve(held().expressionTokens.size());
        parseNBFExpressionTokens(held().expressionTokens, buffer);
        held().tokenArray = std::move(buffer);
    }
    // m_held is null after letTokensGo or when tokenizing made nothing, as for an empty
    // expression.
    return m_held ? m_held->tokenArray : kNoTokens;
}

const NBFExpressionTokenVector& NCTokenizedExpression::nbfExpressionTokens() {
    if (!isTokenized()) tokenize();
    return m_held ? m_held->expressionTokens : kNoFoundationTokens;
}

// Tokens made while the variable list had another state indicator are stale; without a list both
// sides are 0.
bool NCTokenizedExpression::isTokenized() const {
    uint64_t state = m_variableList ? m_variableList->stateIndicator() : 0;
    return m_hasTokens && state == variableListStateIndicator;
}

// Keeps the Held allocation for reuse and clears the pending conversion, so no stale analysis is
// converted.
void NCTokenizedExpression::setNeedsTokenizing() {
    if (m_held) m_held->tokenArray.clear();
    releaseFoundationTokens();
    m_hasTokens = false;
    m_convertsOnRequest = false;
}

void NCTokenizedExpression::setVariableList(std::shared_ptr<NCVariableList> variableList) {
    // Setting the same list keeps the tokens; any other list, null included, forces a new
    // analysis.
    if (variableList == m_variableList) return;
    m_variableList = std::move(variableList);
    variableListStateIndicator = 0;
    setNeedsTokenizing();
}

// Clears first, so an early return leaves no tokens and m_hasTokens false; the next call tries
// again.
void NCTokenizedExpression::tokenize() {
    setNeedsTokenizing();
    std::shared_ptr<NCExpression> expression = m_expression.lock();
    if (!expression || expression->isEmpty()) return;

    // A custom word list is given the standard list as its auxiliary list. Functions default to
    // the standard shared list, while units and variables stay null without a manager or list.
    NBFNamespaceRef ns = NBFNamespaceCreate();
    NBFWordOperatorListRef standardWords = NBFStandardWordOperatorsGetSharedListReference();
    if (NBFWordOperatorListRef words =
            m_wordOperators ? m_wordOperators->nbfWordOperatorList() : nullptr) {
        NBFWordOperatorListSetAuxiliaryListReference(words, standardWords);
        NBFNamespaceSetWordOperatorList(ns, words);
    } else {
        NBFNamespaceSetWordOperatorList(ns, standardWords);
    }
    NBFNamespaceSetFunctionList(ns, m_functions ? m_functions->nbfFunctionList()
                                                : NBFStandardFunctionsGetSharedListReference());
    NBFNamespaceSetUnitCollection(ns, m_unitManager ? m_unitManager->nbfUnitCollection() : nullptr);
    NBFNamespaceSetVariableList(ns, m_variableList ? m_variableList->nbfVariableList() : nullptr);

    NBFTokenizedExpressionRef tokenized = nullptr;
    NBFExpressionTokenizerRef tokenizer = nullptr;
    // The scanned tokens are reused only when comments are parsed; otherwise the expression's text
    // is scanned afresh in its locale with comments as the flag says. Reused tokens are retained
    // because they are released below.
    if (m_scannedTokens && m_scannedTokens->nbfTokenizedExpression() && m_enableCommentParsing) {
        tokenized = NBFTokenizedExpressionRetain(m_scannedTokens->nbfTokenizedExpression());
    } else {
        tokenizer =
            NBFExpressionTokenizerCreate(NCNBFLocaleFromNCSimpleLocale(expression->locale()));
        NBFExpressionTokenizerSetEnableComments(tokenizer, m_enableCommentParsing);
        tokenized = NBFExpressionTokenizerTokenize(tokenizer, expression->nbfExpression());
    }
    NBFContextualAnalyzerRef analyzer = NBFContextualAnalyzerCreate();
    NBFContextualAnalyzerSetNamespace(analyzer, ns);
    // The analyser's references become ours.
    held().expressionTokens =
        NBFContextualAnalyzerAnalyzeTokenizedExpression(analyzer, tokenized, kScopeAfterAllLines);
    // The analysis keeps its own references, so the scan, analyser, tokenizer and namespace can
    // all be released here.
    NBFTokenizedExpressionRelease(tokenized);
    NBFContextualAnalyzerRelease(analyzer);
    NBFExpressionTokenizerRelease(tokenizer);
    NBFNamespaceRelease(ns);

    // Converted when first asked for: the dependency graph and the evaluation read the
    // analysis itself, and a walk converts one token at a time.
    m_convertsOnRequest = true;
    // The indicator is noted after the analysis, so isTokenized sees later changes to the list.
    m_hasTokens = true;
    variableListStateIndicator = m_variableList ? m_variableList->stateIndicator() : 0;
}

// Compares by identity the lists tokenize would put in its namespace with the ones given; nulls
// must match nulls.
bool NCTokenizedExpression::analysesIn(NBFFunctionListRef functions, NBFVariableListRef variables,
                                       NBFWordOperatorListRef words,
                                       NBFUnitCollectionRef units) const {
    // The evaluation scans with comments on, as tokenize does.
    if (!m_enableCommentParsing) return false;
    NBFWordOperatorListRef ownWords = m_wordOperators
                                          ? m_wordOperators->nbfWordOperatorList()
                                          : NBFStandardWordOperatorsGetSharedListReference();
    NBFFunctionListRef ownFunctions =
        m_functions ? m_functions->nbfFunctionList() : NBFStandardFunctionsGetSharedListReference();
    return ownWords == words && ownFunctions == functions &&
           (m_unitManager ? m_unitManager->nbfUnitCollection() : nullptr) == units &&
           (m_variableList ? m_variableList->nbfVariableList() : nullptr) == variables;
}

// Returns null when the tokens are stale or made in another namespace, so the caller cannot borrow
// a mismatched analysis.
const NBFExpressionTokenVector* NCTokenizedExpression::analysisIn(
    NBFFunctionListRef functions, NBFVariableListRef variables, NBFWordOperatorListRef words,
    NBFUnitCollectionRef units) const {
    // The variables' scope is the only thing a line's place changes in its analysis.
    if (!isTokenized() || !analysesIn(functions, variables, words, units)) return nullptr;
    return m_held ? &m_held->expressionTokens : &kNoFoundationTokens;
}

// One variable token is enough to refuse an analysis.
bool NCTokenizedExpression::holdsVariable(const NBFExpressionTokenVector& analysed) {
    for (NBFExpressionTokenRef token : analysed)
        if (NBFExpressionTokenGetType(token) == kNBFTokenTypeVariable) return true;
    return false;
}

// Refuses when tokens are already current, when the namespace differs, or when the analysis holds
// a variable, whose meaning depends on the evaluated line.
bool NCTokenizedExpression::adoptAnalysis(const NBFExpressionTokenVector& analysed,
                                          NBFFunctionListRef functions,
                                          NBFVariableListRef variables,
                                          NBFWordOperatorListRef words,
                                          NBFUnitCollectionRef units) {
    // A variable is resolved for the evaluated line's scope; these tokens see every line.
    // Words name the same things at any line: nothing else of the analysis depends on it.
    if (isTokenized() || !analysesIn(functions, variables, words, units) || holdsVariable(analysed))
        return false;
    // A gone or empty expression adopts nothing, just as tokenize would make nothing for it.
    std::shared_ptr<NCExpression> expression = m_expression.lock();
    if (!expression || expression->isEmpty()) return false;
    // Clears any stale tokens before the adopted ones are put in their place.
    setNeedsTokenizing();
    NBFExpressionTokenVector& adopted = held().expressionTokens;
    adopted.reserve(analysed.size());
    // Each token is retained: the caller keeps its own references, and these are released with the
    // rest.
    for (NBFExpressionTokenRef token : analysed) adopted.push_back(NBFExpressionTokenRetain(token));
    // Most evaluated lines are never shown token by token: converted when first asked for.
    m_convertsOnRequest = true;
    m_hasTokens = true;
    variableListStateIndicator = m_variableList ? m_variableList->stateIndicator() : 0;
    return true;
}

// Returns how many tokens were appended to the buffer. Without the expression, the conversion runs
// without its mappings or stored text.
size_t NCTokenizedExpression::parseNBFExpressionTokens(
    const NBFExpressionTokenVector& nbfTokens,
    std::vector<std::shared_ptr<NCExpressionToken>>& buffer) {
    std::shared_ptr<NCExpression> expression = m_expression.lock();
    size_t written = 0;
    convertNBFExpressionTokens(nbfTokens, expression.get(), [&](NCExpressionToken&& token) {
        auto made = std::make_shared<NCExpressionToken>(std::move(token));
        made->_setExpression(m_expression);
        buffer.push_back(std::move(made));
        ++written;
    });
    return written;
}

void NCTokenizedExpression::forEachToken(
    const std::function<void(const NCExpressionToken&)>& visit) {
    // Tokens made only for this walk are not kept: a document shown or exported line by line
    // would otherwise come to hold every line's tokens.
    const bool made = !isTokenized();
    if (made) tokenize();
    // Tokens already converted through tokens() are walked from the kept array rather than
    // converted again.
    if (!m_convertsOnRequest) {
        // A copy: what the visitor does may have the expression tokenised afresh.
        const std::vector<std::shared_ptr<NCExpressionToken>> tokens =
            m_held ? m_held->tokenArray : kNoTokens;
        // Letting go before visiting is possible because the copy's shared pointers keep each
        // token alive.
        if (made) letTokensGo();
        for (const std::shared_ptr<NCExpressionToken>& token : tokens) visit(*token);
        return;
    }
    // Converted one at a time and handed out without being kept: most lines are only ever
    // shown. The foundation tokens are held for the walk, whatever the visitor does.
    std::shared_ptr<NCExpression> expression = m_expression.lock();
    // The copied vector and an extra reference on each token keep them alive even if the visitor
    // has the line retokenised, which releases the held ones.
    NBFExpressionTokenVector held = m_held ? m_held->expressionTokens : kNoFoundationTokens;
    for (NBFExpressionTokenRef token : held) NBFExpressionTokenRetain(token);
    convertNBFExpressionTokens(held, expression.get(), [&](NCExpressionToken&& token) {
        // Tied to the weak expression reference, so the token does not keep the expression alive.
        token._setExpressionUnread(m_expression);
        visit(token);
    });
    // Drops the walk's own references; the held ones, if still there, are untouched.
    for (NBFExpressionTokenRef token : held) NBFExpressionTokenRelease(token);
    if (made) letTokensGo();
}

template <typename Sink>
void NCTokenizedExpression::convertNBFExpressionTokens(const NBFExpressionTokenVector& nbfTokens,
                                                       const NCExpression* expression,
                                                       Sink&& append) {
    // Without an expression there are no mappings, so every token's three ranges share one length.
    const NCExpressionMappings* mappings = expression ? expression->expressionMappings() : nullptr;

    int64_t lowOffset = 0;   // stored minus evaluation length of the groups emitted so far
    int64_t highOffset = 0;  // display minus stored length of the same
    std::optional<Group> group;
    // Emitting a group adds its stored-minus-evaluation and display-minus-stored lengths to the
    // offsets. A substitution stored as 1 character and evaluated as 4 lowers lowOffset by 3, so a
    // token evaluated at 10 is stored at 7.
    auto emit = [&]() {
        append(emitGroup(nbfTokens, *group));
        lowOffset += static_cast<int64_t>(group->stored.length) -
                     static_cast<int64_t>(group->evaluation.length);
        highOffset += static_cast<int64_t>(group->display.length) -
                      static_cast<int64_t>(group->stored.length);
        group.reset();
    };

    for (size_t i = 0; i < nbfTokens.size(); ++i) {
        NBFExpressionTokenRef token = nbfTokens[i];
        NSRange evaluation = rangeOf(token);
        if (group) {
            // Tokens overlapping the open group join it; a token that only touches its end has no
            // overlap and closes it.
            if (NSIntersectionRange(evaluation, group->evaluation).length > 0) {
                ++group->count;
                continue;
            }
            emit();
        }

        NSRange mappedStored, mappedEvaluation;
        const NBF::BasicTokenList& basicTokens = NBFExpressionTokenGetBasicTokens(token);
        // A comment becomes one group. A basic token starting at a substitution counts that
        // mapping's stored and evaluation lengths; other basic tokens count only past what is
        // already covered. Basic tokens at 0 (length 2), at 2 (mapped stored 1, evaluation 4) and
        // at 6 (length 3) give evaluation 9 and stored 6.
        if (NBFExpressionTokenGetType(token) == kNBFTokenTypeComment && !basicTokens.empty()) {
            // A comment covers its stored text, substituted stretches inside it included.
            Group comment;
            comment.first = i;
            comment.count = 1;
            uint64_t start = rangeOf(basicTokens.front()).location;
            uint64_t evaluationLength = 0, storedLength = 0;
            for (NBFBasicTokenRef basic : basicTokens) {
                NSRange range = rangeOf(basic);
                if (mappings && mappings->findNCRangeMapping(&mappedStored, &mappedEvaluation,
                                                             range.location)) {
                    storedLength += mappedStored.length;
                    evaluationLength += mappedEvaluation.length;
                } else if (range.location >= start + evaluationLength) {
                    storedLength += range.length;
                    evaluationLength += range.length;
                }
            }
            comment.evaluation = {start, evaluationLength};
            // The comment's stored start moves by the differences of everything before it.
            comment.stored = {shifted(start, lowOffset), storedLength};
            // Stored references inside the comment show as one character each; min keeps the shown
            // length from going below 0.
            const uint64_t hidden = lengthHiddenByStoredReferences(
                expression ? expression->originalString() : std::nullopt, comment.stored);
            comment.display = {shifted(comment.stored.location, highOffset),
                               storedLength - std::min(hidden, storedLength)};
            group = comment;
            continue;
        }
        // A token starting at a substitution takes the mapping's ranges directly, and the shown
        // text keeps the stored length.
        if (mappings &&
            mappings->findNCRangeMapping(&mappedStored, &mappedEvaluation, evaluation.location)) {
            Group substituted;
            substituted.first = i;
            substituted.count = 1;
            substituted.evaluation = mappedEvaluation;
            substituted.stored = mappedStored;
            substituted.display = {shifted(mappedStored.location, highOffset), mappedStored.length};
            group = substituted;
            continue;
        }
        // Recognises "(" name "(" arguments ")" ")": the arguments run to the first right bracket,
        // which must be followed directly by another.
        if (isBracket(token, kNBFTokenSubTypeLeftBracket) && i + 1 < nbfTokens.size()) {
            // "(" name "(" arguments ")" ")"
            size_t j = i + 1;
            if (isFunctionalLineReferenceName(textOf(nbfTokens[j])) && ++j < nbfTokens.size() &&
                isBracket(nbfTokens[j], kNBFTokenSubTypeLeftBracket)) {
                size_t argumentsFirst = ++j;
                while (j < nbfTokens.size() &&
                       !isBracket(nbfTokens[j], kNBFTokenSubTypeRightBracket))
                    ++j;
                if (j + 1 < nbfTokens.size() &&
                    isBracket(nbfTokens[j + 1], kNBFTokenSubTypeRightBracket)) {
                    Group reference;
                    reference.first = i;
                    reference.count = 1;
                    reference.isLineReference = true;
                    reference.argumentsFirst = argumentsFirst;
                    reference.argumentsCount = j - argumentsFirst;
                    uint64_t end = NSMaxRange(rangeOf(nbfTokens[j + 1]));
                    // The reference covers the evaluation text from its "(" through the closing
                    // ")".
                    reference.evaluation = {evaluation.location, end - evaluation.location};
                    // Its stored range has the evaluation's length, starting at the evaluation
                    // start moved by lowOffset.
                    reference.stored = {shifted(evaluation.location, lowOffset),
                                        reference.evaluation.length};
                    // The reference shows as one character, so its display length is 1 whatever
                    // its stored length.
                    reference.display = {shifted(reference.stored.location, highOffset), 1};
                    group = reference;
                    continue;
                }
            }
        }
        // A word or unit may swallow substituted text ("of³", "m²"): the stored text is shorter
        // or longer there, and so is the token, and every later one moves by the difference.
        const int64_t inside = mappings ? substitutedGrowthInside(*mappings, evaluation) : 0;
        // The stored length is the evaluation length less the substitutions' growth inside it,
        // never below 0. A 5-character token holding a character rewritten to 3 has growth 2 and
        // stored length 3.
        const uint64_t storedLength = static_cast<uint64_t>(
            std::max<int64_t>(static_cast<int64_t>(evaluation.length) - inside, 0));
        NSRange stored = {shifted(evaluation.location, lowOffset), storedLength};
        NSRange display = {shifted(stored.location, highOffset), storedLength};
        // Later tokens move back by the same growth, as an emitted group's difference would move
        // them.
        lowOffset -= inside;
        // Variables get the variable type explicitly; other ungrouped tokens take what
        // fromNBFTokens derives.
        if (NBFExpressionTokenGetType(token) == kNBFTokenTypeVariable)
            append(NCExpressionToken::fromNBFTokens(&token, 1, stored, display,
                                                    NCExpressionTokenTypeVariable,
                                                    NCExpressionTokenSubTypeVariable));
        else
            append(NCExpressionToken::fromNBFTokens(&token, 1, stored, display));
    }
    // A group still open at the end of the tokens is emitted here, or it would be lost.
    if (group) emit();
}
