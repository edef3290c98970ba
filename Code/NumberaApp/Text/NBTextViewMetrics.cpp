/*
 * Adapts the kit's line metrics to a QTextEdit. Line texts, ranges and the selection are read from
 * an NBTextViewMirror, while attachments and paragraph heights are read from the editor's
 * document. The public constructor creates the mirror, and the chained constructors hand it both
 * to the base metrics and to the line metrics built over it. Edits and selections reach the mirror
 * only through replaceCharactersInRange and setSelectedRangeOfEdit.
 */
#include "NBTextViewMetrics.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "NBTextAttachment.h"

void NBTextViewMirror::setString(std::u16string text) {
    NKPlainTextSource::setString(std::move(text));
    const uint64_t size = string().size();
    NSRange selection = selectedRange();
    // The location is clamped first, so that size - location below cannot underflow. For a 5-unit
    // text, {3,4} becomes {3,2} and {9,1} becomes {5,0}.
    selection.location = std::min<uint64_t>(selection.location, size);
    selection.length = std::min<uint64_t>(selection.length, size - selection.location);
    setSelectedRange(selection);
}

namespace {

// The rectangles of the lines. None: the columns' rows (NBTextViewRows) and paragraph heights
// are read from the editor's layout each time they are asked for, so no kept rectangle can
// fall behind a relayout.
std::shared_ptr<NKTextViewGeometry> geometryForTextView(
    QTextEdit*, const std::shared_ptr<NKTextViewLineMetrics>&) {
    return nullptr;
}

}  // namespace

NBTextViewMetrics::NBTextViewMetrics(QTextEdit* textView)
    : NBTextViewMetrics(textView, std::make_shared<NBTextViewMirror>()) {}

NBTextViewMetrics::NBTextViewMetrics(QTextEdit* textView, std::shared_ptr<NBTextViewMirror> mirror)
    : NBTextViewMetrics(textView, mirror, std::make_shared<NKTextViewLineMetrics>(mirror.get())) {}

NBTextViewMetrics::NBTextViewMetrics(QTextEdit* textView, std::shared_ptr<NBTextViewMirror> mirror,
                                     std::shared_ptr<NKTextViewLineMetrics> lineMetrics)
    : NKTextViewMetrics(mirror.get(), lineMetrics, geometryForTextView(textView, lineMetrics)),
      m_textView(textView),
      m_mirror(std::move(mirror)) {}

std::optional<std::u16string> NBTextViewMetrics::stringForLineAtIndex(uint64_t index,
                                                                      bool includeEndOfLine,
                                                                      bool substituteTokens) {
    std::optional<std::u16string> text =
        NKTextViewMetrics::stringForLineAtIndex(index, includeEndOfLine);
    // The line comes back unchanged when no substitution is asked for, when there is no such line,
    // or when the line holds no attachment character.
    if (!substituteTokens || !text || text->find(NBAttachmentCharacter) == std::u16string::npos)
        return text;
    // Each token is written as its stored reference, read from the editor's character at the
    // same place: the mirror is level with the editor whenever the lines are read.
    const NSRange range = rangeOfLineAtIndex(index, includeEndOfLine);
    std::u16string stored;
    for (size_t i = 0; i < text->size(); ++i) {
        const char16_t c = (*text)[i];
        if (c != NBAttachmentCharacter) {
            stored += c;
            continue;
        }
        // The document position is the line's start plus the offset within the line, so a line at
        // 10 with the character at offset 3 reads position 13. An attachment character with no
        // attachment found there is dropped.
        if (auto attachment =
                NBTextAttachmentAt(m_textView->document(), static_cast<int>(range.location + i)))
            stored += NBCoreTokenTextForAttachment(*attachment);
    }
    return stored;
}

std::vector<std::u16string> NBTextViewMetrics::storedStringsOfLinesAtIndexes(
    const NSIndexSet& indexes) {
    std::vector<std::u16string> strings;
    strings.reserve(indexes.count());
    for (uint64_t index : indexes.indexes())
        strings.push_back(stringForLineAtIndex(index, false, true).value_or(u""));
    return strings;
}

std::u16string NBTextViewMetrics::currentLineString() {
    // The base version is called directly, so attachment characters are kept as they are.
    return NKTextViewMetrics::stringForLineAtIndex(indexOfCurrentLine(), false).value_or(u"");
}

NSRange NBTextViewMetrics::rangeOfAllText() { return {0, totalStringLength()}; }

NSIndexSet NBTextViewMetrics::linesInCurrentSelection() {
    return indexesOfLinesContainingRanges(selectedRanges());
}

NSIndexSet NBTextViewMetrics::allLines() { return NSIndexSet(NSRange{0, countOfLines()}); }

NSIndexSet NBTextViewMetrics::indexesOfLinesContainingRanges(const std::vector<NSRange>& ranges) {
    NSIndexSet lines;
    // The lines touched by each range are merged into one set; a range that touches no line adds
    // nothing.
    for (const NSRange& range : ranges)
        if (auto found = indexesOfLinesContainingRange(range)) lines.addIndexes(*found);
    return lines;
}

std::u16string NBTextViewMetrics::characterAtCharIndex(uint64_t index) {
    return stringForRange({index, 1});
}

double NBTextViewMetrics::paragraphHeightOfLineAtIndex(uint64_t index) const {
    // The index is used as the block number of the editor's document, not as a line of the mirror.
    const QTextBlock block = m_textView->document()->findBlockByNumber(static_cast<int>(index));
    if (!block.isValid()) return 0;
    return m_textView->document()->documentLayout()->blockBoundingRect(block).height();
}
