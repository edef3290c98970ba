// The text made from the lines as a document loads, the layouts kept for overlong lines, and
// the lines' alignment.
#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "Diagnostics.h"
#include "MainQueue.h"
#include "NBDisplayedText.h"
#include "NBInterfaceHelpers.h"
#include "NBTextAttributes.h"
#include "NBTextLayout.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NCExpression.h"
#include "NCExpressionFormattingOptions.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCLineEvaluator.h"
#include "NKLineLimit.h"
#include "NKShownLineText.h"

namespace {

constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kLineSeparator = 0x2028;

// Characters a line's text may hold that the editor's text keeps otherwise, or not at all:
// breaks of lines and blocks, the character standing for a token, the editor's own marks of
// frames, other control characters, and half a surrogate pair.
bool holdsCharactersTheTextStoresOtherwise(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if ((c < 0x20 && c != u'\t') || c == kLineSeparator || c == kParagraphSeparator ||
            c == NBAttachmentCharacter || c == 0xFDD0 || c == 0xFDD1)
            return true;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return true;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// Any input that would act on a text still loading puts the rest in first, before the input
// is taken: a key, a click, a drop, the text's own window closing (another window closing, as
// an unused one replaced by the document, is no input to it).
class InputBeforeTheWholeText final : public QObject {
  public:
    InputBeforeTheWholeText(std::function<bool(QObject*)> isTheTextsWindow,
                            std::function<void()> finish)
        : m_isTheTextsWindow(std::move(isTheTextsWindow)), m_finish(std::move(finish)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Close:
                if (!m_isTheTextsWindow(watched)) break;
                [[fallthrough]];
            // Sent before any key reaches a shortcut or a widget.
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::InputMethod:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::DragEnter:
            case QEvent::Drop:
                if (m_finish) std::exchange(m_finish, nullptr)();
                break;
            default:
                break;
        }
        return false;
    }

  private:
    std::function<bool(QObject*)> m_isTheTextsWindow;
    std::function<void()> m_finish;
};

}  // namespace

std::u16string NBTextViewController::documentText(int from, int to) const {
    if (to <= from) return {};
    QTextCursor cursor(m_textView->document());
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    std::u16string text = cursor.selectedText().toStdU16String();
    std::replace(text.begin(), text.end(), kParagraphSeparator, u'\n');
    return text;
}

void NBTextViewController::loadTextFromLineCollection() {
    if (!m_lineCollection) {
        Diagnostics::error(
            "NBTextViewController loadTextFromLineCollection\nWarning: no line collection");
        return;
    }
    if (!m_textView) return;
    // A text still loading is replaced whole.
    if (m_textStillLoading) {
        stopLoadingText();
        m_loading = false;
    }
    NBDisplayedText displayed;
    // Where each line starts in the text.
    std::vector<size_t> lineStarts;
    lineStarts.reserve(m_lineCollection->countOfLines());
    NSIndexSet loadedOtherwise;
    const uint64_t count = m_lineCollection->countOfLines();
    bool batch = false;
    bool overlong = false;
    bool layoutsToKeep = false;
    // Loading adds and removes no line: the lines need not be retained one by one.
    const std::vector<NCLine*> lines = m_lineCollection->unretainedLines();
    for (uint64_t index = 0; index < count; ++index) {
        NCLine* line = index < lines.size() ? lines[index] : nullptr;
        std::u16string shown(line ? line->expressionText() : std::u16string_view());
        // Line numbers the file holds as typed words are references from the start, as if
        // the caret had left their lines.
        if (line) {
            std::u16string tokenizedText = NKStoredTextAsLoaded(*line);
            if (tokenizedText != shown) {
                if (!batch) m_lineCollection->beginBatchUpdate();
                batch = true;
                line->setExpressionString(tokenizedText);
                shown = std::move(tokenizedText);
            }
        }
        if (shown.find(u'\n') != std::u16string::npos) {
            Diagnostics::error(
                "NBTextViewController loadTextFromLineCollection\nWarning:The original "
                "expression of the line has a new line character");
            // One line is one block: the text gets a space; the next synchronisation stores it.
            std::replace(shown.begin(), shown.end(), u'\n', u' ');
        }
        // A line whose stored form comes out empty still shows what the user typed (read only
        // then: a copy of every line's text is no small part of opening a long document).
        if (shown.empty()) {
            const std::optional<std::u16string> typed =
                line && line->expression() ? line->expression()->originalString() : std::nullopt;
            if (typed && !typed->empty()) {
                Diagnostics::error(
                    "Can only have a zero length attr string if the original string as also zero "
                    "length. Otherwise something really screwed up.");
                shown = *typed;
            }
        }
        if (shown != (line ? line->expressionText() : std::u16string_view()) ||
            holdsCharactersTheTextStoresOtherwise(shown))
            loadedOtherwise.addIndex(index);
        if (NCLineEvaluator::isOverlongText(shown)) overlong = true;
        if (index) displayed.text += NBLineSeparatorString();
        const size_t lineStart = displayed.text.size();
        lineStarts.push_back(lineStart);
        displayed.appendStoredText(shown);
        // A block's length counts its break too.
        if (displayed.text.size() - lineStart + 1 > NCLineEvaluator::maximumEvaluatedLineLength())
            layoutsToKeep = true;
    }
    if (batch) m_lineCollection->endBatchUpdate();
    std::u16string& text = displayed.text;
    // The lines a window shows at first are coloured now; those of a long document further
    // down as they come into view (where the answers coming in would have them coloured again
    // anyway): colouring a hundred thousand lines would keep the window from showing for
    // seconds. Long lines count by their characters: each coloured token is a run of its own
    // that every layout of its line shapes apart, and a window holds few such lines.
    constexpr uint64_t kLinesColouredOnLoading = 400;
    constexpr uint64_t kCharactersColouredOnLoading = 40'000;
    const uint64_t lineCount = std::max<uint64_t>(lineStarts.size(), 1);
    uint64_t colouredNow = 0;
    uint64_t charactersColoured = 0;
    for (; colouredNow < lineCount && colouredNow < kLinesColouredOnLoading &&
           charactersColoured < kCharactersColouredOnLoading;
         ++colouredNow)
        charactersColoured +=
            (colouredNow + 1 < lineStarts.size() ? lineStarts[colouredNow + 1] : text.size() + 1) -
            (lineStarts.empty() ? 0 : lineStarts[colouredNow]);
    // Putting a hundred thousand lines into Qt's text costs half a second: the lines coloured
    // now go in at once, the rest in slices, unless they are few.
    constexpr uint64_t kLinesLoadedWhole = 10000;
    const std::shared_ptr<MainQueue> queue = MainQueue::shared();
    const bool byParts = m_loadsTextByParts && queue && lineCount > kLinesLoadedWhole &&
                         lineCount - colouredNow > kLinesLoadedWhole / 2;
    const size_t firstPartEnd = byParts ? lineStarts[colouredNow] - 1 : text.size();

    QTextDocument* document = m_textView->document();
    m_loading = true;
    m_textView->setTextIsBeingEdited(true);
    document->setUndoRedoEnabled(false);
    document->clear();
    m_linesOfTokensFollowingTheirPlace = NSIndexSet();
    m_tokensToFollowFrom = NSNotFound;
    // The undo steps go with the text they were made on.
    m_heldOverlongLines = overlong;
    m_textView->setTextDirectionForText(text);
    QTextCursor cursor(document);
    // The characters carry no font of their own: the document's default font is the text's.
    cursor.setBlockFormat(NBTextAttributes::defaultTextViewParagraphStyle());
    // The text goes in as one edit, uncoloured, that Qt reports and lays out once; the lines
    // are coloured after it in one pass.
    if (m_highlighter) m_highlighter->setSuspended(true);
    // Laid out once, in the wrapping its lines need.
    wrapLinesAnywhere(overlong);
    cursor.beginEditBlock();
    // New blocks take the format of the block they are split from.
    displayed.insertAtCursor(cursor, 0, firstPartEnd);
    applyAlignmentOfLinesToBlocks(0, byParts ? colouredNow : lineCount);
    cursor.endEditBlock();
    if (m_highlighter) m_highlighter->setSuspended(false);
    // Only a text holding a block that long has layouts to keep: the walk over every block is
    // not made for the others.
    if (layoutsToKeep) keepLayoutsOfOverlongLines(0);
    formatLines(NSIndexSet(NSRange{0, colouredNow}));
    if (colouredNow < lineCount)
        redrawReevaluatedLines(NSIndexSet(NSRange{colouredNow, lineCount - colouredNow}));
    NBTextViewMetrics& metrics = *m_textView->metricsInfo();
    // The copy of the text holds every line from the start: the lines still to come are the
    // collection's as much as those in.
    if (byParts)
        metrics.mirror().setString(text);
    else
        metrics.mirror().setString(std::move(text));
    metrics.mirror().setSelectedRange({0, 0});
    metrics.resetAllCaches();
    cursor.setPosition(0);
    m_textView->setTextCursor(cursor);
    m_textView->setTextIsBeingEdited(false);
    m_loadedRevision = document->revision();
    m_linesLoadedOtherwise = std::move(loadedOtherwise);
    if (!byParts) return endLoadingText();
    // Put in as opened, the text is as saved.
    document->setModified(false);
    // Until the rest is in, the text reports nothing as an edit (the copy of the text is
    // whole already) and takes no undo step.
    m_textStillLoading = std::make_unique<TextStillLoading>();
    TextStillLoading& rest = *m_textStillLoading;
    rest.displayed = std::move(displayed);
    rest.lineStarts = std::move(lineStarts);
    rest.nextLine = colouredNow;
    rest.layoutsToKeep = layoutsToKeep;
    rest.queue = queue;
    rest.job = queue->slices().add(SliceKind::Loading, [this](const SliceDeadline& deadline) {
        constexpr uint64_t kLinesBetweenClockReadings = 512;
        while (putInMoreLines(kLinesBetweenClockReadings))
            if (deadline.passed()) return true;
        // Its own job ends by its answer.
        m_textStillLoading->job = SliceScheduler::kNoJob;
        endLoadingText();
        return false;
    });
    // Every kind of input, to whichever window: the user's keys and clicks are taken in the
    // order they come, each meeting the whole text.
    rest.inputWatch = new InputBeforeTheWholeText(
        [this](QObject* closing) {
            QWidget* window = m_textView ? m_textView->window() : nullptr;
            return window && (closing == window || closing == window->windowHandle());
        },
        [this] { finishLoadingText(); });
    QCoreApplication::instance()->installEventFilter(rest.inputWatch);
}

void NBTextViewController::stopLoadingText() {
    if (!m_textStillLoading) return;
    TextStillLoading& rest = *m_textStillLoading;
    if (rest.job != SliceScheduler::kNoJob) rest.queue->slices().cancel(rest.job);
    // Taken off at once, gone later: this may run from its own filtering of an event.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(rest.inputWatch);
    rest.inputWatch->deleteLater();
    m_textStillLoading.reset();
}

void NBTextViewController::finishLoadingText() {
    if (!m_textStillLoading) return;
    while (putInMoreLines(std::numeric_limits<uint64_t>::max())) {
    }
    endLoadingText();
}

bool NBTextViewController::putInMoreLines(uint64_t count) {
    TextStillLoading& rest = *m_textStillLoading;
    const uint64_t lines = rest.lineStarts.size();
    const uint64_t from = rest.nextLine;
    const uint64_t to = from + std::min(count, lines - from);
    if (from >= to) return false;
    const size_t end = to < lines ? rest.lineStarts[to] - 1 : rest.displayed.text.size();
    QTextDocument* document = m_textView->document();
    const int revision = document->revision();
    const int firstBlock = document->blockCount();
    m_textView->setTextIsBeingEdited(true);
    if (m_highlighter) m_highlighter->setSuspended(true);
    auto* layout = qobject_cast<NBTextLayout*>(document->documentLayout());
    if (layout) layout->setTakingLoadedText(true);
    {
        // Nothing that listens to the text hears of a part: to it the text went in whole, as
        // opened, unedited (with undo off, Qt takes any change for an edit). Its layout, told
        // apart, lays the part out.
        const QSignalBlocker quiet(document);
        const bool modified = document->isModified();
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        // The break before the first line, in the format every loaded line starts with, not the
        // one the line above may have been given.
        cursor.insertBlock(NBTextAttributes::defaultTextViewParagraphStyle(), NBPlainTextFormat());
        rest.displayed.insertAtCursor(cursor, rest.lineStarts[from], end);
        applyAlignmentOfLinesToBlocks(from, to);
        cursor.endEditBlock();
        document->setModified(modified);
    }
    if (layout) layout->setTakingLoadedText(false);
    if (m_highlighter) m_highlighter->setSuspended(false);
    m_textView->setTextIsBeingEdited(false);
    if (rest.layoutsToKeep) keepLayoutsOfOverlongLines(firstBlock);
    if (m_loadedRevision == revision) m_loadedRevision = document->revision();
    rest.nextLine = to;
    return to < lines;
}

void NBTextViewController::endLoadingText() {
    QTextDocument* document = m_textView->document();
    if (m_textStillLoading) {
        stopLoadingText();
        // The parts went in unheard: those who follow the text hear of it whole, once.
        emit document->contentsChanged();
    }
    const int revision = document->revision();
    document->setUndoRedoEnabled(true);
    m_undoActionNames.clear();
    m_stepCarets.clear();
    m_knownStepEnd = 0;
    document->setModified(false);
    if (m_loadedRevision == revision) m_loadedRevision = document->revision();
    m_loading = false;
    selectionDidChange();
}

std::optional<NSIndexSet> NBTextViewController::takeLoadedText() {
    const int loaded = std::exchange(m_loadedRevision, -1);
    NSIndexSet otherwise = std::exchange(m_linesLoadedOtherwise, NSIndexSet());
    if (!m_textView || loaded < 0 || loaded != m_textView->document()->revision())
        return std::nullopt;
    return otherwise;
}

void NBTextViewController::keepLayoutsOfOverlongLines(int fromBlock) {
    // A block's layout forgets its shaped text once laid out, and every paint of it (each
    // blink of the caret) shapes the whole text again: for a line too long to evaluate, seconds
    // each time. Such a line keeps its shaped text instead.
    for (QTextBlock block = m_textView->document()->findBlockByNumber(fromBlock); block.isValid();
         block = block.next())
        if (static_cast<size_t>(block.length()) > NCLineEvaluator::maximumEvaluatedLineLength())
            block.layout()->setCacheEnabled(true);
}

void NBTextViewController::wrapLinesAnywhere(bool anywhere) {
    // Wrapped at word boundaries, a row's end is found by looking for the end of its word from
    // the row's start, again for every row: a line that is one long word (digits and signs
    // without a space) costs the square of its length, seconds for a hundred thousand
    // characters, on opening and on each key. While the text holds a line too long to
    // evaluate, every line breaks where its row is full, at a cost that follows its length.
    const QTextOption::WrapMode mode =
        anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (m_textView && m_textView->wordWrapMode() != mode) m_textView->setWordWrapMode(mode);
}

void NBTextViewController::followOverlongLines(int position, int added, bool removed) {
    if (!m_textView) return;
    const bool anywhere = m_textView->wordWrapMode() == QTextOption::WrapAnywhere;
    QTextDocument* document = m_textView->document();
    // Only the lines the edit wrote can have become too long: they keep their shaped text from
    // their first layout on, as on opening.
    bool madeOverlong = false;
    for (QTextBlock block = document->findBlock(position);
         block.isValid() && block.position() <= position + added; block = block.next()) {
        if (static_cast<size_t>(block.length()) <= NCLineEvaluator::maximumEvaluatedLineLength())
            continue;
        madeOverlong = true;
        block.layout()->setCacheEnabled(true);
    }
    if (madeOverlong) m_heldOverlongLines = true;
    if (m_wrapCheckQueued || !(anywhere ? removed : madeOverlong)) return;
    queueWrapCheck();
}

void NBTextViewController::queueWrapCheck() {
    if (m_wrapCheckQueued) return;
    // After Qt has laid the edit out: the wrapping changes the layout of every line.
    m_wrapCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wrapCheckQueued = false;
            if (!m_textView) return;
            bool overlong = false;
            for (QTextBlock block = m_textView->document()->begin(); block.isValid() && !overlong;
                 block = block.next())
                overlong = static_cast<size_t>(block.length()) >
                           NCLineEvaluator::maximumEvaluatedLineLength();
            wrapLinesAnywhere(overlong);
        },
        Qt::QueuedConnection);
}

void NBTextViewController::wrapForUndo() {
    if (!m_heldOverlongLines || !m_textView ||
        m_textView->wordWrapMode() == QTextOption::WrapAnywhere)
        return;
    // What an undo puts back is not known before it is in, laid out: the lines wrap anywhere
    // for it and look again afterwards.
    wrapLinesAnywhere(true);
    queueWrapCheck();
}

void NBTextViewController::wrapForReplacement(int from, int to, std::u16string_view text) {
    if (!m_textView || m_textView->wordWrapMode() == QTextOption::WrapAnywhere) return;
    // The line an edit makes too long is laid out as Qt takes the edit in, before any report
    // of it: wrapped at word boundaries, a line of a megabyte would take minutes. The lines
    // wrap anywhere before such an edit, as they do when a document holding one is opened.
    const QTextDocument* document = m_textView->document();
    const QTextBlock first = document->findBlock(from), last = document->findBlock(to);
    if (!first.isValid() || !last.isValid()) return;
    const size_t longest =
        NKLongestLineAfterInserting(static_cast<size_t>(from - first.position()), text,
                                    static_cast<size_t>(last.position() + last.length() - 1 - to));
    if (longest > NCLineEvaluator::maximumEvaluatedLineLength()) wrapLinesAnywhere(true);
}

void NBTextViewController::applyAlignmentOfLinesToBlocks(uint64_t from, uint64_t to) {
    const int standard = NBTextAttributes::defaultTextViewAlignment();
    QTextBlock block = m_textView->document()->findBlockByNumber(static_cast<int>(from));
    // Setting a block's format adds and removes no line: they need not be retained one by one.
    const std::vector<NCLine*> lines = m_lineCollection->unretainedLines();
    for (uint64_t index = from; index < std::min<uint64_t>(to, lines.size()); ++index) {
        const NCLine* line = lines[index];
        if (!block.isValid()) break;
        if (!line) {
            block = block.next();
            continue;
        }
        const int32_t own = line->textAlignment();
        if (line->hasExpressionFormattingOptions() && own != standard) {
            QTextBlockFormat format = block.blockFormat();
            // Justified and natural alignments are drawn left.
            const int alignment = own > 2 ? 0 : own;
            format.setAlignment(NBTextAttributes::qtAlignment(alignment));
            QTextCursor(block).setBlockFormat(format);
        }
        block = block.next();
    }
}

void NBTextViewController::setAlignment(int32_t alignment, const NSIndexSet& lines) {
    if (!m_textView || !m_lineCollection) return;
    QTextDocument* document = m_textView->document();
    const QTextBlock first = document->findBlockByNumber(static_cast<int>(lines.firstIndex()));
    QTextCursor cursor = beginEditStep(first.isValid() ? first.position() : 0);
    for (uint64_t index : lines.indexes()) {
        const QTextBlock block = document->findBlockByNumber(static_cast<int>(index));
        if (!block.isValid()) continue;
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(NBTextAttributes::qtAlignment(alignment));
        QTextCursor(block).setBlockFormat(format);
        if (std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index))
            if (line->hasExpressionFormattingOptions()) line->setTextAlignment(alignment);
    }
    cursor.endEditBlock();
    if (m_delegate) m_delegate->tvcFormattingDidChange(this);
}
