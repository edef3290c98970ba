#include "NKPasteboardHelper.h"

#include "NCExpressionParser.h"
#include "NCParsedExpressionHelpers.h"
#include "NCUtilityFunctions.h"
#include "NKLineCollectionSyntaxFormatter.h"
#include "NKLineReferenceTokens.h"
#include "NKLog.h"
#include "NKTextHelpers.h"

namespace {

namespace plf = PropertyListFile;

// Highest decimal places a pasted line may ask for; more is no real answer's need.
constexpr int64_t kMaximumDecimalPlaces = 100;

std::optional<int64_t> integerForKey(const NCPropertyListValue& dictionary, const char16_t* key) {
    std::shared_ptr<const NCPropertyListValue> value = dictionary.valueForKey(key);
    if (!value || value->kind() != NCPropertyListValue::Kind::Integer) return std::nullopt;
    return value->integer();
}

std::optional<bool> booleanForKey(const NCPropertyListValue& dictionary, const char16_t* key) {
    std::shared_ptr<const NCPropertyListValue> value = dictionary.valueForKey(key);
    if (!value) return std::nullopt;
    if (value->kind() == NCPropertyListValue::Kind::Boolean) return value->boolean();
    if (value->kind() == NCPropertyListValue::Kind::Integer) return value->integer() != 0;
    return std::nullopt;
}

bool inRange(const std::optional<int64_t>& value, int64_t low, int64_t high) {
    return value && *value >= low && *value <= high;
}

}  // namespace

PlistPtr NKPasteboardHelper::pasteboardDataForCopyAtPresentPosition() {
    if (!m_metrics) return plf::array();
    return pasteboardDataForCopyOfRanges(m_metrics->selectedRanges());
}

namespace {

// The line's references, from the tokens its evaluation made of its text when it has them: a
// copy of thousands of lines parses none of them again. A line not read yet is parsed.
NCExpressionTokenArray referenceTokensOfLine(const NCLine& line) {
    const std::optional<std::u16string> text = line.expressionString();
    if (!text || !NKMayHoldLineReferencesOfType(NCLineReferenceTypeAll, *text)) return {};
    // A stored form the tokens do not cover (past a bracket closed that was never opened) is
    // found by reading the text itself.
    if (const std::shared_ptr<NCTokenizedExpression> tokenized = line.tokenizedExpression();
        tokenized && text->find(u"___") == std::u16string::npos)
        return NCParsedExpressionHelpers::lineReferenceTokensOfType(NCLineReferenceTypeAll,
                                                                    tokenized->tokens())
            .value_or(NCExpressionTokenArray{});
    return NKLineReferenceTokensOfType(NCLineReferenceTypeAll, line);
}

}  // namespace

PlistPtr NKPasteboardHelper::pasteboardDataForCopyOfRanges(const std::vector<NSRange>& ranges) {
    PlistPtr lines = plf::array();
    if (!m_metrics || !m_lineCollection) return lines;
    for (NSRange selected : ranges) {
        // A selection that holds a line's break reaches the start of the next line: that line
        // comes too, with nothing of its text, so that the lines joined again end with the break
        // as the selection did.
        const std::optional<NSIndexSet> indexes = m_metrics->indexesOfLinesTouchedByRange(selected);
        if (!indexes || indexes->empty()) continue;
        for (uint64_t i : indexes->indexes()) {
            std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(i);
            if (!line) continue;
            const NSRange lineRange = m_metrics->rangeOfLineAtIndex(i, false);
            const uint64_t start = std::max(selected.location, lineRange.location);
            const uint64_t end = std::min(selected.location + selected.length,
                                          lineRange.location + lineRange.length);
            // A whole line is its stored text as it is: the shown text (a token one character)
            // is not measured against it, which would parse the line again.
            const bool whole = start == lineRange.location && end == NSMaxRange(lineRange);
            const NSRange local =
                whole ? NSRange{0, NSUIntegerMax}
                      : NSRange{start - lineRange.location, end > start ? end - start : 0};
            plf::append(lines.get(), dictionaryRepForLine(*line, local));
        }
    }
    return lines;
}

PlistPtr NKPasteboardHelper::dictionaryRepForLine(NCLine& line, NSRange selection) {
    std::u16string text =
        line.expression() ? line.expression()->originalString().value_or(u"") : u"";
    if (text.size() > selection.length) {
        NCExpressionParser parser;
        const NSRange stored =
            parser.convertHighLevelRange(selection, NCExpression::expressionWithString(text));
        if (stored.location == NSNotFound || stored.location + stored.length > text.size())
            NKLog("Warning, serious error with creating a dictionary rep for a line!");
        else
            text = text.substr(stored.location, stored.length);
    }
    std::shared_ptr<NCResultFormattingOptions> options = line.customFormattingOptions();
    PlistPtr dictionary = plf::dictionary();
    plf::set(dictionary.get(), "NBLineExpression", plf::string(text));
    plf::set(dictionary.get(), "NBTextAlignment", plf::integer(line.textAlignment()));
    if (options) {
        plf::set(dictionary.get(), "NBThousandsSeperatorEnabled",
                 plf::boolean(options->thousandsSeparator));
        plf::set(dictionary.get(), "NBSciNoteMode", plf::integer(options->scientificNotationMode));
        plf::set(dictionary.get(), "NBDecimalPlaces",
                 plf::integer(static_cast<int64_t>(options->decimalPlaces())));
        plf::set(dictionary.get(), "NBBase", plf::integer(options->displayBase));
    }
    plf::set(dictionary.get(), "NBTrigMode", plf::integer(line.trigonometryMode()));

    PlistPtr references = plf::dictionary();
    for (const auto& token : referenceTokensOfLine(line)) {
        const int64_t target =
            NCLineReferenceIndex(token->lineReferenceType(), token->lineReferenceNumber(),
                                 static_cast<int64_t>(line.index()));
        std::shared_ptr<NCLine> referenced =
            m_lineCollection && target >= 0 ? m_lineCollection->lineAtIndex(target) : nullptr;
        if (!referenced) continue;
        plf::set(references.get(),
                 NKUTF8(NCLineReferenceIdentifier(token->lineReferenceType(),
                                                  token->lineReferenceNumber())),
                 plf::string(referenced->uniqueIdentifier()));
    }
    PlistPtr otherInfo = plf::dictionary();
    plf::set(otherInfo.get(), "NBLineIndex", plf::integer(static_cast<int64_t>(line.index())));
    plf::set(otherInfo.get(), "NBTokenReferenceIDs", std::move(references));
    plf::set(dictionary.get(), "NBLineOtherInfo", std::move(otherInfo));
    return dictionary;
}

std::shared_ptr<NCLine> NKPasteboardHelper::lineForDictionary(
    const NCPropertyListValue& dictionary, std::shared_ptr<const NCPropertyListValue>* otherInfo) {
    std::shared_ptr<const NCPropertyListValue> expression =
        dictionary.valueForKey(u"NBLineExpression");
    std::shared_ptr<NCLine> line = NCLine::lineWithExpressionString(
        expression && expression->isString() ? expression->string() : u"");
    std::shared_ptr<NCResultFormattingOptions> options =
        line->customFormattingOptions() ? line->ownCustomFormattingOptions() : nullptr;
    if (m_delegate && options)
        if (auto defaults = m_delegate->defaultResultFormattingOptions())
            options->acquireValuesFromFormattingOptions(defaults.get());

    const std::optional<int64_t> alignment = integerForKey(dictionary, u"NBTextAlignment");
    if (inRange(alignment, 0, 4) && line->hasExpressionFormattingOptions())
        line->setTextAlignment(static_cast<int32_t>(*alignment));
    const std::optional<int64_t> trigonometry = integerForKey(dictionary, u"NBTrigMode");
    if (inRange(trigonometry, 0, 2)) line->setTrigonometryMode(static_cast<int32_t>(*trigonometry));
    if (options) {
        if (std::optional<bool> separator =
                booleanForKey(dictionary, u"NBThousandsSeperatorEnabled"))
            options->thousandsSeparator = *separator;
        const std::optional<int64_t> mode = integerForKey(dictionary, u"NBSciNoteMode");
        if (inRange(mode, 0, 2)) options->scientificNotationMode = static_cast<int32_t>(*mode);
        const std::optional<int64_t> places = integerForKey(dictionary, u"NBDecimalPlaces");
        if (inRange(places, 0, kMaximumDecimalPlaces))
            options->setDecimalPlaces(static_cast<uint64_t>(*places));
        const std::optional<int64_t> base = integerForKey(dictionary, u"NBBase");
        if (base && (*base == 2 || *base == 10 || *base == 16))
            options->displayBase = static_cast<int32_t>(*base);
    }
    if (otherInfo) {
        std::shared_ptr<const NCPropertyListValue> info =
            dictionary.valueForKey(u"NBLineOtherInfo");
        *otherInfo = info && info->isDictionary() ? info : nullptr;
    }
    return line;
}

std::vector<std::shared_ptr<NCLine>> NKPasteboardHelper::pastedlinesForPasteboardData(
    const NCPropertyListValue& data) {
    std::vector<std::shared_ptr<NCLine>> lines;
    std::vector<std::shared_ptr<const NCPropertyListValue>> infos;
    if (!data.isArray()) return lines;
    for (const auto& entry : data.array()) {
        if (!entry->isDictionary()) continue;
        std::shared_ptr<const NCPropertyListValue> info;
        lines.push_back(lineForDictionary(*entry, &info));
        if (!info) NKLog("Warning! Info dict could not be generated");
        infos.push_back(info);
    }
    const uint64_t current = m_metrics ? m_metrics->indexOfCurrentLine() : 0;
    const NSRange pasted = {current, lines.size()};
    // Copied lines that ended with a line break end with an empty line: the line the break
    // leads to, which holds nothing of the copy.
    const bool endsWithLineBreak =
        lines.size() >= 2 && lines.back()->expressionString().value_or(u"").empty();
    for (size_t j = 0; j < lines.size(); ++j) {
        NCLine& line = *lines[j];
        const NCPropertyListValue* info = infos[j].get();
        const std::optional<int64_t> oldIndex =
            info ? integerForKey(*info, u"NBLineIndex") : std::nullopt;
        std::shared_ptr<const NCPropertyListValue> identifiers =
            info ? info->valueForKey(u"NBTokenReferenceIDs") : nullptr;
        const int64_t newIndex = static_cast<int64_t>(current + j);
        std::optional<std::u16string> text;
        NCExpressionTokenArray tokens =
            NKLineReferenceTokensOfType(NCLineReferenceTypeRelative, line);
        for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
            const int64_t offset = (*token)->lineReferenceNumber();
            std::shared_ptr<NCLine> referenced;
            if (identifiers && identifiers->isDictionary()) {
                std::shared_ptr<const NCPropertyListValue> identifier = identifiers->valueForKey(
                    NCLineReferenceIdentifier(NCLineReferenceTypeRelative, offset));
                if (identifier && identifier->isString() && m_lineCollection)
                    referenced = m_lineCollection->lineWithIdentifier(identifier->string());
            }
            const int64_t newOffset =
                newOffsetForOldLineIndex(oldIndex.value_or(newIndex), newIndex, offset, referenced,
                                         pasted, endsWithLineBreak);
            if (newOffset == offset) continue;
            if (!text) text = line.expression()->originalString().value_or(u"");
            const NSRange range = (*token)->range();
            if (range.location + range.length > text->size()) continue;
            text->replace(range.location, range.length,
                          NCExpression::relativeLineReferenceTokenWithOffset(newOffset));
        }
        if (text) line.setExpressionString(*text);
    }
    return lines;
}

int64_t NKPasteboardHelper::newOffsetForOldLineIndex(
    int64_t oldIndex, int64_t newIndex, int64_t oldOffset,
    const std::shared_ptr<NCLine>& previouslyReferencedLine, NSRange rangeOfPastedLines,
    bool endsWithLineBreak) {
    const int64_t x =
        previouslyReferencedLine ? static_cast<int64_t>(previouslyReferencedLine->index()) : 0;
    const int64_t s = static_cast<int64_t>(rangeOfPastedLines.location);
    const int64_t k = static_cast<int64_t>(rangeOfPastedLines.length);
    const int64_t target = newIndex + oldOffset;
    // The line a final line break leads to holds none of the pasted lines.
    const int64_t block = endsWithLineBreak && k >= 2 ? k - 1 : k;
    if (x != oldIndex && target >= s && target - s < block) return oldOffset;
    if (previouslyReferencedLine) return (s < x ? x + k - 1 : x) - newIndex;
    return oldOffset + oldIndex - newIndex;
}
