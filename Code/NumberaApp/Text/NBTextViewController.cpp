#include "NBTextViewController.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBAttributedText.h"
#include "NBHTMLRTFConverter.h"
#include "NBInterfaceHelpers.h"
#include "NBTextAttributes.h"
#include "NBTextViewMetrics.h"
#include "NBUserDefaultsController.h"
#include "NCExpression.h"
#include "NCExpressionFormattingOptions.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCLineEvaluator.h"
#include "NCPropertyListValue.h"
#include "NKShownLineText.h"
#include "NSLocalizedString.h"
#include "NotificationCenter.h"
#include "PropertyListFile.h"
#include "QtSettings.h"
#include "Settings.h"

namespace {

constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kThinSpace = 0x2009;

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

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

}  // namespace

NBTextViewController::NBTextViewController(QObject* parent) : QObject(parent) {
    m_tokenEditorController = std::make_unique<NBTokenEditorController>(this);
    m_tokenEditorController->setDelegate(this);
}

NBTextViewController::~NBTextViewController() {
    if (m_colorObserver) NotificationCenter::defaultCenter().removeObserver(m_colorObserver);
    // The text goes with its view, a moment later: nothing it reports now is an edit.
    if (m_textView) disconnect(m_textView->document(), nullptr, this, nullptr);
    // The highlighter reads this controller's lines: from now on it reads none, and it goes
    // with the text. Taken off the text now, it would first clear the formats of every line
    // of it, which the text reports as an edit of the whole: in a long document that is most
    // of closing it.
    if (m_highlighter) m_highlighter->forgetLines();
}

std::shared_ptr<NBTextViewMetrics> NBTextViewController::metrics() const {
    return m_textView ? m_textView->metricsInfo() : nullptr;
}

void NBTextViewController::setTextView(NBTextView* textView) {
    if (textView == m_textView) return;
    m_textView = textView;
    if (!textView) return;
    textView->setDelegate(this);
    textView->setup();
    // The edit handler is the document's first listener: whatever else watches the text (a
    // highlighter) may change formats, and those changes must meet a mirror already level.
    connect(textView->document(), &QTextDocument::contentsChange, this,
            &NBTextViewController::contentsChange);
    connect(textView->document(), &QTextDocument::undoCommandAdded, this,
            &NBTextViewController::undoCommandAdded);
    connect(textView, &QTextEdit::cursorPositionChanged, this,
            &NBTextViewController::selectionDidChange);
    connect(textView, &QTextEdit::selectionChanged, this,
            &NBTextViewController::selectionDidChange);
    setupTextAttachmentSupport();
    setupMacros();
    if (auto* settings = dynamic_cast<QtSettings*>(Settings::standard().get()))
        settings->observe(QStringLiteral("NBDefaultFont"), this, [this] { updateTextViewFont(); });
    m_editingSession.setMetrics(textView->metricsInfo());
    m_editingSession.setTextView(textView->metricsInfo().get());
    m_pasteboardHelper.setMetrics(textView->metricsInfo());
    m_pasteboardHelper.setDelegate(this);
    // Scrolling, a new size or more of the text laid out show other lines: while answers are
    // due, those are evaluated first.
    m_evaluateInViewTimer = new QTimer(this);
    m_evaluateInViewTimer->setSingleShot(true);
    m_evaluateInViewTimer->setInterval(0);
    connect(m_evaluateInViewTimer, &QTimer::timeout, this,
            &NBTextViewController::evaluateLinesInViewFirst);
    const auto viewMoved = [this] {
        if (m_lineCollection && m_lineCollection->hasPendingEvaluation() &&
            !m_evaluateInViewTimer->isActive())
            m_evaluateInViewTimer->start();
    };
    connect(textView->verticalScrollBar(), &QScrollBar::valueChanged, this, viewMoved);
    connect(textView->verticalScrollBar(), &QScrollBar::rangeChanged, this, viewMoved);
}

void NBTextViewController::evaluateLinesInViewFirst() {
    if (!m_textView || !m_lineCollection || !m_lineCollection->hasPendingEvaluation()) return;
    const std::pair<uint64_t, uint64_t> view = linesInView();
    if (view == m_linesInViewEvaluatedFirst || view.second < view.first) return;
    m_linesInViewEvaluatedFirst = view;
    m_lineCollection->bringPendingLinesForward(
        NSIndexSet(NSRange{view.first, view.second - view.first + 1}));
}

void NBTextViewController::evaluateLinesInViewFirstAgain() {
    m_linesInViewEvaluatedFirst = {1, 0};
    evaluateLinesInViewFirst();
}

void NBTextViewController::setLineCollection(std::shared_ptr<NCLineCollection> collection) {
    if (collection == m_lineCollection) return;
    m_lineCollection = std::move(collection);
    m_linesToFormatInView.clear();
    m_linesInViewEvaluatedFirst = {1, 0};
    m_editingSession.setLineCollection(m_lineCollection);
    m_pasteboardHelper.setLineCollection(m_lineCollection);
    if (m_attachmentController) m_attachmentController->setLineCollection(m_lineCollection);
    loadTextFromLineCollection();
}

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
    std::u16string text;
    NBTokenizedString tokenized;
    NSIndexSet loadedOtherwise;
    const uint64_t count = m_lineCollection->countOfLines();
    bool batch = false;
    bool overlong = false;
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
        // Plain text runs on across lines as one piece: the text goes in with few insertions.
        const auto append = [&tokenized](NBTokenizedString::Piece piece) {
            if (!piece.attachment && !tokenized.pieces.empty() &&
                !tokenized.pieces.back().attachment)
                tokenized.pieces.back().text += piece.text;
            else
                tokenized.pieces.push_back(std::move(piece));
        };
        if (index) append({NBLineSeparatorString(), std::nullopt});
        for (auto& piece :
             NBTextAttachmentController::tokenizedStringFromExpressionString(shown).pieces)
            append(std::move(piece));
    }
    if (batch) m_lineCollection->endBatchUpdate();
    text = tokenized.displayString();

    QTextDocument* document = m_textView->document();
    m_loading = true;
    m_textView->setTextIsBeingEdited(true);
    document->setUndoRedoEnabled(false);
    document->clear();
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
    tokenized.insertAtCursor(cursor);
    applyAlignmentOfLinesToBlocks();
    cursor.endEditBlock();
    if (m_highlighter) m_highlighter->setSuspended(false);
    keepLayoutsOfOverlongLines();
    // The lines a window shows at first are coloured now; those of a long document further
    // down as they come into view (where the answers coming in would have them coloured again
    // anyway): colouring a hundred thousand lines would keep the window from showing for
    // seconds.
    constexpr uint64_t kLinesColouredOnLoading = 400;
    const uint64_t blocks = static_cast<uint64_t>(document->blockCount());
    const uint64_t colouredNow = std::min(blocks, kLinesColouredOnLoading);
    formatLines(NSIndexSet(NSRange{0, colouredNow}));
    if (colouredNow < blocks)
        redrawReevaluatedLines(NSIndexSet(NSRange{colouredNow, blocks - colouredNow}));
    document->setUndoRedoEnabled(true);
    m_undoActionNames.clear();
    document->setModified(false);
    NBTextViewMetrics& metrics = *m_textView->metricsInfo();
    metrics.mirror().setString(std::move(text));
    metrics.mirror().setSelectedRange({0, 0});
    metrics.resetAllCaches();
    cursor.setPosition(0);
    m_textView->setTextCursor(cursor);
    m_textView->setTextIsBeingEdited(false);
    m_loading = false;
    m_loadedRevision = document->revision();
    m_linesLoadedOtherwise = std::move(loadedOtherwise);
    selectionDidChange();
}

std::optional<NSIndexSet> NBTextViewController::takeLoadedText() {
    const int loaded = std::exchange(m_loadedRevision, -1);
    NSIndexSet otherwise = std::exchange(m_linesLoadedOtherwise, NSIndexSet());
    if (!m_textView || loaded < 0 || loaded != m_textView->document()->revision())
        return std::nullopt;
    return otherwise;
}

void NBTextViewController::keepLayoutsOfOverlongLines() {
    // A block's layout forgets its shaped text once laid out, and every paint of it (each
    // blink of the caret) shapes the whole text again: for a line too long to evaluate, seconds
    // each time. Such a line keeps its shaped text instead.
    for (QTextBlock block = m_textView->document()->begin(); block.isValid(); block = block.next())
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
    if (!m_textView || m_wrapCheckQueued) return;
    const bool anywhere = m_textView->wordWrapMode() == QTextOption::WrapAnywhere;
    QTextDocument* document = m_textView->document();
    bool check = false;
    if (!anywhere) {
        // Only the lines the edit wrote can have become too long.
        for (QTextBlock block = document->findBlock(position);
             block.isValid() && block.position() <= position + added && !check;
             block = block.next())
            check =
                static_cast<size_t>(block.length()) > NCLineEvaluator::maximumEvaluatedLineLength();
    } else {
        check = removed;
    }
    if (!check) return;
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

void NBTextViewController::applyAlignmentOfLinesToBlocks() {
    const int standard = NBTextAttributes::defaultTextViewAlignment();
    QTextBlock block = m_textView->document()->begin();
    for (const std::shared_ptr<NCLine>& line : m_lineCollection->lines()) {
        if (!block.isValid()) break;
        const auto& options = line->expressionFormattingOptions();
        if (options && options->textAlignment() != standard) {
            QTextBlockFormat format = block.blockFormat();
            // Justified and natural alignments are drawn left.
            const int alignment = options->textAlignment() > 2 ? 0 : options->textAlignment();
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
            if (const auto& options = line->expressionFormattingOptions())
                options->setTextAlignment(alignment);
    }
    cursor.endEditBlock();
    if (m_delegate) m_delegate->tvcFormattingDidChange(this);
}

void NBTextViewController::contentsChange(int position, int removed, int added) {
    if (m_loading || !m_textView) return;
    // Qt lays the edit out only after this report: until then nothing may relayout the text.
    m_inContentsChange = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inContentsChange};
    NBTextViewMetrics& metrics = *m_textView->metricsInfo();
    NBTextViewMirror& mirror = metrics.mirror();
    const std::u16string& before = mirror.string();
    const int64_t beforeLength = static_cast<int64_t>(before.size());
    const int64_t afterLength = m_textView->document()->characterCount() - 1;

    // Qt may count the document's closing separator into both spans; both lose it.
    int64_t start = position;
    int64_t oldEnd = start + removed, newEnd = start + added;
    const int64_t excess = std::max<int64_t>({oldEnd - beforeLength, newEnd - afterLength, 0});
    oldEnd -= excess;
    newEnd -= excess;
    std::u16string replacement;
    if (start < 0 || oldEnd < start || newEnd < start ||
        beforeLength - (oldEnd - start) + (newEnd - start) != afterLength) {
        // An inconsistent report: the whole texts compared from both ends.
        Diagnostics::error("Warning: an inconsistent edit report; comparing the whole text");
        start = 0;
        oldEnd = beforeLength;
        newEnd = afterLength;
        replacement = documentText(0, static_cast<int>(afterLength));
    } else {
        replacement = documentText(static_cast<int>(start), static_cast<int>(newEnd));
    }
    m_textView->textWasInserted(replacement);
    followOverlongLines(position, added, removed > 0);
    // Only what differs: a format change reports text it did not change. A token's character
    // is the same whatever line it refers to: one in the report may have changed, and stays in.
    const auto same = [](char16_t a, char16_t b) { return a == b && a != NBAttachmentCharacter; };
    size_t tail = 0;
    while (oldEnd - static_cast<int64_t>(tail) > start && tail < replacement.size() &&
           same(before[oldEnd - tail - 1], replacement[replacement.size() - tail - 1]))
        ++tail;
    replacement.resize(replacement.size() - tail);
    oldEnd -= static_cast<int64_t>(tail);
    size_t head = 0;
    while (start + static_cast<int64_t>(head) < oldEnd && head < replacement.size() &&
           same(before[start + head], replacement[head]))
        ++head;
    replacement.erase(0, head);
    start += static_cast<int64_t>(head);
    if (start == oldEnd && replacement.empty()) {
        // Undoing a token's change of type or reference changes no character: only reading
        // every line again finds what it changed.
        if (m_undoing) m_undoChangedText = m_undoNeedsSynchronizing = true;
        return;
    }

    const NSRange range{static_cast<uint64_t>(start), static_cast<uint64_t>(oldEnd - start)};
    const uint64_t firstLine = metrics.indexOfLineAtCharacterIndex(range.location);
    const bool needsNormalizing =
        std::any_of(replacement.begin(), replacement.end(),
                    [](char16_t c) { return c == kLineSeparator || c == kThinSpace; });
    if (m_undoing) {
        m_undoChangedText = true;
        // Once the lines disagree with the text, the undo ends in a full synchronisation.
        if (m_undoNeedsSynchronizing) {
            mirror.replaceCharactersInRange(range, replacement);
            metrics.resetAllCachesOnAndAfterLineIndex(firstLine == NSUIntegerMax ? 0 : firstLine);
            return;
        }
    }

    m_textView->setTextIsBeingEdited(true);
    // Qt has moved the selection already: the edit is classified as made over its range.
    mirror.setSelectedRange(range);
    const NKEditChanges changes = m_editingSession.edit(range, replacement, m_undoing);
    if (changes.droppedRewrittenLines) undoNeedsSynchronizing();
    textDidChange(changes);
    m_textView->setTextIsBeingEdited(false);
    // Undo brings back text that was normalised when it was typed.
    if (needsNormalizing && !m_undoing) {
        const int from = static_cast<int>(start), length = static_cast<int>(newEnd - start);
        QMetaObject::invokeMethod(
            this, [this, from, length] { normalizeTextAround(from, length); },
            Qt::QueuedConnection);
    }
}

void NBTextViewController::textDidChange(const NKEditChanges& changes) {
    if (changes.isNone) return;
    NotificationCenter::defaultCenter().post(NBTextDidChange, this);
    if (m_delegate) m_delegate->tvcTextDidChange(this, changes);
    if (!changes.pastedLines.empty() && !m_undoing) {
        const NSIndexSet pasted = changes.pastedLines;
        // The text cannot change while Qt reports a change of it: tokens follow, as part of
        // the same step to undo unless another edit came between.
        const int revision = m_textView->document()->revision();
        QMetaObject::invokeMethod(
            this,
            [this, pasted, revision] {
                if (!m_textView || m_textView->textCursor().hasSelection()) return;
                m_pendingUndoActionName = QStringLiteral("Paste");
                tokenizeLinesWithTextualLineReferences(
                    pasted, m_textView->document()->revision() == revision);
                m_pendingUndoActionName.clear();
            },
            Qt::QueuedConnection);
    }
}

void NBTextViewController::normalizeTextAround(int position, int length) {
    if (!m_textView) return;
    QTextDocument* document = m_textView->document();
    const int end = std::min(position + length, document->characterCount() - 1);
    QTextCursor cursor = beginEditStep(position, true);
    for (int at = std::max(0, position); at < end; ++at) {
        const QChar c = document->characterAt(at);
        if (c != QChar(kLineSeparator) && c != QChar(kThinSpace)) continue;
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        cursor.insertText(c == QChar(kThinSpace) ? QStringLiteral(" ") : QStringLiteral("\n"));
    }
    cursor.endEditBlock();
}

void NBTextViewController::selectionDidChange() {
    // While the answers are jumped the view shows another document than the lines'.
    if (m_loading || !m_textView || m_answersAreJumped) return;
    NBTextViewMetrics& metrics = *m_textView->metricsInfo();
    // Between Qt's edit and its report the mirror is one edit behind: the report brings it.
    if (static_cast<int64_t>(metrics.mirror().string().size()) !=
        m_textView->document()->characterCount() - 1)
        return;
    const NSRange selection = m_textView->selectedRange();
    metrics.mirror().setSelectedRange(selection);
    setSelectedLineNumbers(metrics.indexesOfLinesContainingRanges({selection}));
    setCurrentLineNumber(static_cast<int64_t>(metrics.indexOfCurrentLine()));
    // Text typed after a token is plain text.
    // (With a selection the view would apply the format to the selected text.)
    if (!m_textView->textCursor().hasSelection() &&
        NBTextAttachmentFromFormat(m_textView->currentCharFormat()))
        m_textView->setCurrentCharFormat(NBPlainTextFormat());
    const NSRange old = m_lastSelection;
    m_lastSelection = selection;
    if (!(old.location == selection.location && old.length == selection.length)) {
        if (m_lastKeyWasMoveRight) flashMatchingBrace(old);
        if (m_tokenEditorController->editorIsVisible() &&
            !(selection.location == static_cast<uint64_t>(m_editedTokenPosition) &&
              selection.length == 1))
            m_tokenEditorController->cancel();
        // Selected tokens draw highlighted.
        updateTokenSelectionLook();
        m_textView->viewport()->update();
    }
    if (m_delegate) m_delegate->tvcTextSelectionDidChange(this);
}

void NBTextViewController::setCurrentLineNumber(int64_t line) {
    if (line == m_currentLineNumber) return;
    const int64_t previous = m_currentLineNumber;
    m_currentLineNumber = line;
    if (m_delegate) m_delegate->tvcLineNumberDidChange(this, previous, line);
    // The line that was left gets its typed references as tokens.
    if (previous >= 0 && !textIsBeingEdited() && m_textView &&
        !m_textView->textCursor().hasSelection())
        QMetaObject::invokeMethod(
            this, [this, previous] { tokenizeLineWithTextualLineReferences(previous); },
            Qt::QueuedConnection);
}

void NBTextViewController::setSelectedLineNumbers(const NSIndexSet& lines) {
    if (lines == m_selectedLineNumbers) return;
    const NSIndexSet old = m_selectedLineNumbers;
    m_selectedLineNumbers = lines;
    if (m_delegate) m_delegate->tvcSelectedLinesDidChange(this, old, lines);
}

void NBTextViewController::redrawLinesAtIndexes(const NSIndexSet& lines,
                                                bool updateTokenPositions) {
    if (!m_textView) return;
    if (updateTokenPositions) redrawAllTokens();
    formatLines(lines);
    m_textView->viewport()->update();
}

void NBTextViewController::updateTextViewFont() {
    if (!m_textView) return;
    const QFont font = NBTextAttributes::defaultTextViewFont();
    if (m_textView->document()->defaultFont() == font) return;
    m_textView->document()->setDefaultFont(font);
    redrawAllTokens();
    formatLines(m_textView->metricsInfo()->allLines());
    if (m_delegate) m_delegate->tvcFormattingDidChange(this);
    // Every line changed height and the scroll offset no longer shows the same line: the
    // caret's line is brought back into view once the text is laid out anew.
    m_textView->ensureCursorVisible();
    QTimer::singleShot(0, m_textView, [view = QPointer<NBTextView>(m_textView)] {
        if (view) view->ensureCursorVisible();
    });
}

void NBTextViewController::insertText(const QString& text) {
    if (!m_textView) return;
    m_textView->insertPlainText(text);
    m_textView->takeKeysAfterInsertion();
}

void NBTextViewController::setTextViewTextTo(const QString& text, uint64_t line) {
    if (!m_textView) return;
    const NSRange range = m_textView->metricsInfo()->rangeOfLineAtIndex(line, false);
    if (range.location == NSNotFound) return;
    QTextCursor cursor(m_textView->document());
    cursor.setPosition(static_cast<int>(range.location));
    cursor.setPosition(static_cast<int>(NSMaxRange(range)), QTextCursor::KeepAnchor);
    cursor.insertText(NBNormalizedTextViewString(text));
}

void NBTextViewController::printUnitTestOfLastTextAction() {
    if (!std::getenv("NUMBERA_PRINT_TEXT_ACTIONS")) return;
    for (const std::u16string& transcript : m_editingSession.transcriptsOfLastEdit())
        Diagnostics::error(utf8(transcript));
}

// Undo and redo

void NBTextViewController::undo() {
    if (!m_textView || !m_textView->document()->isUndoAvailable()) return;
    m_undoing = true;
    m_undoChangedText = m_undoNeedsSynchronizing = false;
    m_textView->QTextEdit::undo();
    finishUndo();
}

void NBTextViewController::redo() {
    if (!m_textView || !m_textView->document()->isRedoAvailable()) return;
    m_undoing = true;
    m_undoChangedText = m_undoNeedsSynchronizing = false;
    m_textView->QTextEdit::redo();
    finishUndo();
}

QTextCursor NBTextViewController::beginEditStep(int position, bool joinPrevious) {
    QTextDocument* document = m_textView->document();
    // An edit opened inside a joined one belongs to it: the join is noted until Qt closes the
    // step (it tells of the step whenever undo is on).
    if (joinPrevious && document->isUndoAvailable() && !m_joinedStepEnd)
        m_joinedStepEnd = document->availableUndoSteps();
    QTextCursor cursor(document);
    cursor.setPosition(std::clamp(position, 0, std::max(0, document->characterCount() - 1)));
    if (joinPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    return cursor;
}

void NBTextViewController::undoCommandAdded() {
    if (!m_textView) return;
    // Steps are known by the count of Qt's undo entries where they end.
    const int end = m_textView->document()->availableUndoSteps();
    QString name = m_pendingUndoActionName;
    // Typing merged into a step, or an edit joined to it, keeps that step's name unless the
    // edit names it anew; a step that grew is known by its new end.
    const auto same = m_undoActionNames.find(m_joinedStepEnd.value_or(end));
    if (same != m_undoActionNames.end()) {
        if (name.isEmpty()) name = same->second;
        m_undoActionNames.erase(same);
    }
    m_joinedStepEnd.reset();
    m_undoActionNames.erase(m_undoActionNames.lower_bound(end), m_undoActionNames.end());
    m_undoActionNames[end] = name;
}

QString NBTextViewController::undoActionName() const {
    if (!m_textView || !m_textView->document()->isUndoAvailable()) return {};
    const auto found = m_undoActionNames.find(m_textView->document()->availableUndoSteps());
    if (found == m_undoActionNames.end() || found->second.isEmpty()) return {};
    return QString::fromStdU16String(NSLocalizedString(found->second.toStdU16String()));
}

QString NBTextViewController::redoActionName() const {
    if (!m_textView || !m_textView->document()->isRedoAvailable()) return {};
    const auto found = m_undoActionNames.upper_bound(m_textView->document()->availableUndoSteps());
    if (found == m_undoActionNames.end() || found->second.isEmpty()) return {};
    return QString::fromStdU16String(NSLocalizedString(found->second.toStdU16String()));
}

void NBTextViewController::cut() {
    if (!m_textView) return;
    m_pendingUndoActionName = QStringLiteral("Cut");
    m_textView->cut();
    m_pendingUndoActionName.clear();
}

void NBTextViewController::finishUndo() {
    // Each change of the undo went to the lines as its own text action, as typing does. When
    // one could not (a change of a token without a change of character, or lines whose
    // references the lines' own bookkeeping rewrote apart from the text), an invalid action
    // makes the document rebuild the lines from the text, still as part of the undo.
    if (m_undoChangedText && m_undoNeedsSynchronizing)
        textDidChange(m_editingSession.fullSynchronization());
    m_undoing = false;
    selectionDidChange();
    // The caret stands at the change undone or redone, and the user sees it there.
    m_textView->ensureCursorVisible();
}

// Clipboard

QStringList NBTextViewController::supportedPasteboardTypes() const {
    return {QString::fromLatin1(NBLinesPboardType),
            QString::fromLatin1(NBTextAttachmentPboardType)};
}

std::shared_ptr<NCResultFormattingOptions> NBTextViewController::defaultResultFormattingOptions() {
    return NBUserDefaultsController::defaultResultFormattingOptions();
}

void NBTextViewController::writeSelectionToPasteboard(QMimeData& data) {
    if (!m_textView || !m_lineCollection) return;
    const QTextCursor selected = m_textView->textCursor();
    if (!selected.hasSelection()) return;
    // Plain text holds the values of the lines the tokens refer to, in full, so that it
    // computes the same elsewhere; styled text their answers as they show; the private type
    // their stored references.
    std::u16string text;
    const std::vector<std::u16string> plain =
        selectedLinePartsWithTokensInRepType(NBTokenAsPlainValue);
    for (size_t i = 0; i < plain.size(); ++i) text += (i ? u"\n" : u"") + plain[i];
    const std::vector<std::u16string> parts = selectedLinePartsWithTokensInRepType(NBTokenAsAnswer);
    const QString stored = QString::fromStdU16String(
        NBDetokenizedText(m_textView->document(), selected.selectionStart(),
                          selected.selectionEnd(), 0, m_attachmentController.get()));
    data.setText(QString::fromStdU16String(text));
    // A word processor takes the lines as they look: coloured, references as their answers.
    // Colouring reads every line again, so it waits until some program asks for it.
    const std::shared_ptr<NCEnvironment> environment = m_lineCollection->environment();
    const QFont font = NBTextAttributes::defaultTextViewFont();
    const auto html = [parts, environment, font] {
        return QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") +
               NBAttributedText(colouredLines(parts, environment), font, Qt::black).html(true) +
               QStringLiteral("</body></html>");
    };
    const auto rtf = [html] { return NBHTMLRTFConverter(html()).RTFData(); };
    if (auto* lazy = dynamic_cast<NBTextMimeData*>(&data)) {
        lazy->setDataMaker(QStringLiteral("text/html"), [html] { return html().toUtf8(); });
        for (const QString& type : NBHTMLRTFConverter::RTFTypes()) lazy->setDataMaker(type, rtf);
    } else {
        NBHTMLRTFConverter::writeStyledText(data, html());
    }
    if (PlistPtr lines = m_pasteboardHelper.pasteboardDataForCopyAtPresentPosition())
        data.setData(QString::fromLatin1(NBLinesPboardType),
                     QByteArray::fromStdString(PropertyListFile::xmlData(lines.get())));
    PlistPtr attachment = PropertyListFile::dictionary();
    PropertyListFile::set(attachment.get(), "NBInternalString",
                          PropertyListFile::string(stored.toStdU16String()));
    data.setData(QString::fromLatin1(NBTextAttachmentPboardType),
                 QByteArray::fromStdString(PropertyListFile::xmlData(attachment.get())));
}

bool NBTextViewController::readSelectionFromPasteboard(const QMimeData& data) {
    const QStringList supported = supportedPasteboardTypes();
    // A middle click or a drop puts the caret where the text goes just before handing it
    // over, ahead of the report of that move: the lines pasted and the references they hold
    // are placed from where the caret is now.
    selectionDidChange();
    for (const QString& type : data.formats()) {
        if (!supported.contains(type)) continue;
        if (type == QLatin1String(NBLinesPboardType)) return readLines(data.data(type));
        return readTextAttachment(data.data(type));
    }
    return false;
}

bool NBTextViewController::readTextAttachment(const QByteArray& bytes) {
    std::string error;
    auto value = NCPropertyListValue::readFromData(bytes.toStdString(), &error);
    if (!value || !value->isDictionary()) {
        Diagnostics::error("Warning and crumbs");
        return false;
    }
    std::u16string stored;
    auto number = value->valueForKey(u"NBLineNumber");
    // A line number from the clipboard must name a line of this document; else its text is
    // pasted.
    const uint64_t count = m_lineCollection ? m_lineCollection->countOfLines() : 0;
    if (number && (number->kind() != NCPropertyListValue::Kind::Integer || number->integer() < 0 ||
                   static_cast<uint64_t>(number->integer()) >= count)) {
        Diagnostics::error("Warning: a pasted line number lies outside the document");
        number = nullptr;
    }
    if (number) {
        const int64_t index = number->integer();
        const int64_t offset = index - std::max<int64_t>(m_currentLineNumber, 0);
        auto requested = value->valueForKey(u"NBRequestedTokenType");
        const int64_t type = requested && requested->kind() == NCPropertyListValue::Kind::Integer
                                 ? requested->integer()
                                 : 0;
        if (type == 3)
            stored = NCExpression::fixedRelativeLineReferenceTokenWithOffset(offset);
        else if (type == 2)
            stored = NCExpression::relativeLineReferenceTokenWithOffset(offset);
        else if (type == 1)
            stored =
                NCExpression::absoluteLineReferenceTokenWithIndex(static_cast<uint64_t>(index));
        else
            return false;
    } else {
        auto string = value->valueForKey(u"NBInternalString");
        if (!string || !string->isString()) return false;
        stored = string->string();
    }
    // Refused, the data is still taken: nothing else of it goes in.
    insertTokenizedText(withDefaultOperatorBeforeLoneReference(stored));
    return true;
}

std::u16string NBTextViewController::withDefaultOperatorBeforeLoneReference(
    const std::u16string& stored) const {
    const NBTokenizedString tokenized =
        NBTextAttachmentController::tokenizedStringFromExpressionString(stored);
    if (tokenized.pieces.size() != 1 || !tokenized.pieces.front().attachment) return stored;
    return defaultOperatorAtSelection() + stored;
}

bool NBTextViewController::readLines(const QByteArray& bytes) {
    if (!m_textView || !m_lineCollection) return false;
    std::string error;
    auto value = NCPropertyListValue::readFromData(bytes.toStdString(), &error);
    if (!value) return false;
    // Where the lines go, read from the text itself: while a drop is put in, the lines and
    // their mirror do not hold the drop's removal of the dragged text yet.
    const QTextCursor selection = m_textView->textCursor();
    QTextDocument* document = selection.document();
    const QTextBlock block = document->findBlock(selection.selectionStart());
    const QTextBlock endBlock = document->findBlock(selection.selectionEnd());
    const uint64_t firstLine = static_cast<uint64_t>(block.blockNumber());
    // Text of the line kept before the pasted lines, and after them.
    const bool textBefore = selection.selectionStart() > block.position();
    const bool textAfter = selection.selectionEnd() < endBlock.position() + endBlock.length() - 1;
    std::vector<std::shared_ptr<NCLine>> lines =
        m_pasteboardHelper.pastedlinesForPasteboardData(*value);
    if (lines.empty()) return false;
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) joined += NBLineSeparatorString();
        joined += lines[i]->expressionString().value_or(u"");
    }
    const size_t count = lines.size();
    // Copied with the break that ended the selection: the last line is the empty one it opens.
    const bool endsWithLineBreak =
        count >= 2 && lines.back()->expressionString().value_or(u"").empty();
    // A reference copied or dragged alone comes as a line of its own (with its line break or
    // without): it takes the operator it would take from the private token type.
    if (count == 1 || (count == 2 && endsWithLineBreak))
        joined = withDefaultOperatorBeforeLoneReference(
                     lines.front()->expressionString().value_or(u"")) +
                 (endsWithLineBreak ? NBLineSeparatorString() : u"");
    // Each line that now holds a pasted line takes its formatting, but for a line that keeps
    // text of its own before the first pasted line (or around the only one), and the line a
    // final line break leads to, which holds only the text that stood after the insertion and
    // keeps the formatting it had.
    std::vector<std::shared_ptr<NCLine>> formats;
    for (size_t i = 0; i < count; ++i) {
        const bool keepsOwnText = i == 0 && (textBefore || (count == 1 && textAfter));
        const bool lineBreakEnd = endsWithLineBreak && i + 1 == count;
        formats.push_back(keepsOwnText || lineBreakEnd ? nullptr : lines[i]);
    }
    // Refused, the data is still taken: nothing else of it goes in.
    if (!insertTokenizedText(joined)) return true;
    // The lines that now hold the pasted ones take their formatting, once the lines hold them.
    auto takeFormatting = [this, formats = std::move(formats), firstLine] {
        if (!m_lineCollection) return;
        NSIndexSet formatted;
        for (size_t i = 0; i < formats.size(); ++i) {
            if (!formats[i]) continue;
            if (firstLine + i >= m_lineCollection->countOfLines()) break;
            std::shared_ptr<NCLine> target = m_lineCollection->lineAtIndex(firstLine + i);
            if (!target) continue;
            NKLineCollectionController::formatLine(*target, *formats[i]);
            formatted.addIndex(firstLine + i);
        }
        if (m_delegate && !formatted.empty()) m_delegate->setLinesNeedRedraw(formatted);
    };
    if (dropIsBeingPutIn())
        m_afterDrop.push_back(std::move(takeFormatting));
    else
        takeFormatting();
    return true;
}

void NBTextViewController::textViewEditContinues() {
    if (m_delegate) m_delegate->tvcTextEditContinues(this);
    // What the view puts in next joins the step, which keeps its name.
    if (m_textView && m_textView->document()->isUndoAvailable())
        m_joinedStepEnd = m_textView->document()->availableUndoSteps();
}

void NBTextViewController::textViewMoveBegins(int from, int to) {
    m_movedReferences.clear();
    NKLineCollectionController* lines = m_editingSession.lineCollectionController();
    if (!m_textView || !lines) return;
    // The lines the dragged text touches, the one its end reaches the start of included: the
    // lines it ends with a line break go whole.
    const QTextDocument* document = m_textView->document();
    const uint64_t first = static_cast<uint64_t>(document->findBlock(from).blockNumber());
    const uint64_t last = static_cast<uint64_t>(document->findBlock(to).blockNumber());
    m_movedLines = {first, last - first + 1};
    m_movedReferences = lines->referencesToLines(m_movedLines);
}

void NBTextViewController::textViewMovedTextLanded(int position) {
    if (m_movedReferences.empty() || !m_textView) return;
    const QTextBlock block = m_textView->document()->findBlock(position);
    const uint64_t first = static_cast<uint64_t>(block.blockNumber());
    const bool atLineStart = position == block.position();
    // Followed once the lines hold the drop: a line the move took away holds its references'
    // targets again, as one step with the drop.
    m_afterDrop.push_back(
        [this, first, atLineStart, moved = m_movedLines, held = std::move(m_movedReferences)] {
            NKLineCollectionController* lines = m_editingSession.lineCollectionController();
            if (!lines) return;
            lines->followMovedLines(held, moved, first, atLineStart);
            if (m_delegate) m_delegate->tvcTextEditContinues(this);
        });
    m_movedReferences.clear();
}

void NBTextViewController::textViewDropEnded() {
    // The drop has been reported: the lines hold it.
    std::vector<std::function<void()>> work;
    work.swap(m_afterDrop);
    for (const std::function<void()>& step : work) step();
}
