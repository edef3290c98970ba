/*
 * Drives a delegate through reformatting chosen lines of a collection. For each line it asks the
 * delegate for the line's range, then calls preFormatLine, formatToken for each token in the shown
 * part, and postFormatLine. It measures how much each call grew or shrank the destination and
 * moves all later ranges by that amount. forEachTokenOfLine maps token ranges into the line's text
 * and cuts them to lengthShown. NKParsedExpressionOfLine parses a line on demand.
 */
#include "NKLineCollectionSyntaxFormatter.h"

#include <algorithm>
#include <cinttypes>

#include "Diagnostics.h"
#include "NCLineEvaluator.h"
#include "NCLineExpressionParser.h"
#include "NCParsedExpression.h"
#include "NKLog.h"

// Parses only a line not yet parsed that has an expression, then returns the line's own parsed
// expression rather than any value from the parser.
std::shared_ptr<NCParsedExpression> NKParsedExpressionOfLine(NCLine& line) {
    if (!line.isParsed() && line.lineExpression())
        NCLineExpressionParser(NCLineEvaluator::environmentForLine(line))
            .parseLineExpression(*line.lineExpression());
    return line.parsedExpression();
}

void NKLineCollectionSyntaxFormatter::formatLinesAtIndexes(const NSIndexSet& indexes,
                                                           const NSAttributedString& source,
                                                           NSAttributedString& destination,
                                                           void* contextInfo) {
    // Without a delegate no line is touched.
    if (!m_delegate) {
        NKLog("Error: syntax formatter requires a delegate to proceed");
        return;
    }
    // Later source ranges move only when the delegate writes into the source itself.
    const bool inPlace = &source == &destination;
    // The signed total growth of the destination so far. For example, a delegate that turns a
    // 3-character token into 16 characters adds 13, so every later range moves 13 further.
    int64_t destinationShift = 0;
    int64_t sourceShift = 0;
    // Without a collection the count is 0, so the first index stops the loop.
    const uint64_t count = m_lineCollection ? m_lineCollection->countOfLines() : 0;
    // The shift is applied in signed arithmetic, since a delegate may shorten the text.
    auto shifted = [](uint64_t location, int64_t shift) {
        return static_cast<uint64_t>(static_cast<int64_t>(location) + shift);
    };

    for (uint64_t index : indexes.indexes()) {
        // Stops the whole call, not just this index: later indexes are left unformatted, and lines
        // already formatted keep their changes.
        if (index >= count) {
            Diagnostics::faultf("Warning! Text view being asked to reformat line %" PRIu64
                                " which is beyond the count",
                                index);
            return;
        }
        std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index);
        if (!line) return;
        // The delegate gives the line's range in the original text. Only the part lengthShown
        // keeps is passed to pre- and post-formatting.
        const NSRange wholeLine = m_delegate->rangeOfLineAtIndex(index, contextInfo);
        const NSRange lineRange = shownRange(wholeLine);
        // Saved so that postFormatLine gets the line's start as it was before this line's own
        // calls grew the text.
        const int64_t destinationShiftBefore = destinationShift;
        const int64_t sourceShiftBefore = sourceShift;
        // Measures the length around one delegate call and adds the growth to both shifts when
        // formatting in place.
        auto track = [&](uint64_t lengthBefore) {
            const int64_t growth =
                static_cast<int64_t>(destination.length()) - static_cast<int64_t>(lengthBefore);
            destinationShift += growth;
            if (inPlace) sourceShift += growth;
        };

        uint64_t before = destination.length();
        m_delegate->preFormatLine(
            *line, {shifted(lineRange.location, sourceShift), lineRange.length}, source,
            destination, {shifted(lineRange.location, destinationShift), lineRange.length},
            contextInfo);
        track(before);

        // Each token's range is moved by the shift at the time of its call, so growth from earlier
        // tokens of the same line is already counted.
        forEachTokenOfLine(*line, wholeLine, [&](const NCExpressionToken& token, NSRange range) {
            before = destination.length();
            m_delegate->formatToken(token, {shifted(range.location, sourceShift), range.length},
                                    source, line->index(), destination,
                                    {shifted(range.location, destinationShift), range.length},
                                    contextInfo);
            track(before);
        });

        // For example, a shown length of 10 that the calls grew by 25 gives a current length of
        // 35. An empty line that did not grow skips postFormatLine.
        const int64_t lineGrowth = destinationShift - destinationShiftBefore;
        const uint64_t currentLength =
            static_cast<uint64_t>(static_cast<int64_t>(lineRange.length) + lineGrowth);
        if (currentLength != 0) {
            before = destination.length();
            // In place, the source is the destination, so its range spans the line's current
            // length; otherwise it keeps the original length.
            m_delegate->postFormatLine(
                *line,
                {shifted(lineRange.location, sourceShiftBefore),
                 inPlace ? currentLength : lineRange.length},
                source, destination,
                {shifted(lineRange.location, destinationShiftBefore), currentLength}, contextInfo);
            track(before);
        }
    }
}

// Only the length is cut: a 120-character line with lengthShown 80 keeps its location and gets
// length 80.
NSRange NKLineCollectionSyntaxFormatter::shownRange(NSRange lineRange) const {
    if (m_lengthShown && lineRange.length > *m_lengthShown) lineRange.length = *m_lengthShown;
    return lineRange;
}

void NKLineCollectionSyntaxFormatter::forEachTokenOfLine(NCLine& line, NSRange lineRange,
                                                         const TokenVisitor& visit) const {
    // Token ranges are relative to the line's start and are moved to the shown range's location.
    const NSRange shown = shownRange(lineRange);
    const bool cut = shown.length != lineRange.length;
    const uint64_t end = shown.location + shown.length;
    // The tokens the evaluation's analysis made, read as they are or as the line recorded
    // them; none is kept for this.
    line.forEachParsedToken([&](const NCExpressionToken& token) {
        // The choice between display ranges and stored-text ranges follows useHighLevelLocations.
        NSRange range = m_useHighLevelLocations ? token.highLevelRange() : token.range();
        range.location += shown.location;
        // For a cut line with its end at 80, a token starting at 80 or later is dropped, and one
        // at 75 of length 10 is cut to length 5.
        if (cut) {
            if (range.location >= end) return;
            range.length = std::min(range.length, end - range.location);
        }
        // After the cut no token can pass the end, so this warning can only come from a line shown
        // whole.
        if (range.location + range.length > end) {
            Diagnostics::faultf(
                "Warning! Critical error with formatLines: the expression parser is giving "
                "us a token range ({%" PRIu64 ", %" PRIu64
                "}) that goes beyond the range "
                "of the line ({%" PRIu64 ", %" PRIu64
                "}). This probably indicates a line "
                "reference has detokenized into its functional form.",
                range.location, range.length, shown.location, shown.length);
            return;
        }
        visit(token, range);
    });
}
