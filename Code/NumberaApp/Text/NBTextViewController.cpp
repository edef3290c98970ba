#include "NBTextViewController.h"

#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <optional>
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
#include "NKLineLimit.h"
#include "NKShownLineText.h"
#include "NSLocalizedString.h"
#include "NotificationCenter.h"
#include "PropertyListFile.h"
#include "QtSettings.h"
#include "Settings.h"

namespace {

constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kThinSpace = 0x2009;

std::string utf8(const std::u16string& text) {
    return QString::fromStdU16String(text).toStdString();
}

}  // namespace

NBTextViewController::NBTextViewController(QObject* parent) : QObject(parent) {
    m_tokenEditorController = std::make_unique<NBTokenEditorController>(this);
    m_tokenEditorController->setDelegate(this);
}

NBTextViewController::~NBTextViewController() {
    stopLoadingText();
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
    connect(textView, &QTextEdit::cursorPositionChanged, this, &NBTextViewController::noteCaret);
    connect(textView, &QTextEdit::selectionChanged, this, &NBTextViewController::noteCaret);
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
    const auto viewMoved = [this] {
        if (!m_lineCollection || !m_lineCollection->hasPendingEvaluation()) return;
        // Before the lines newly in view are painted.
        answerLinesInViewWithoutAnswers();
        m_evaluateInView.start();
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

void NBTextViewController::answerLinesInViewWithoutAnswers() {
    if (!m_textView || !m_lineCollection || !m_lineCollection->hasPendingEvaluation()) return;
    const auto [first, last] = linesInView();
    if (last < first) return;
    const uint64_t count = last - first + 1;
    m_lineCollection->answerPendingLinesWithoutAnswers(NSIndexSet(NSRange{first, count}),
                                                       static_cast<size_t>(count), true);
}

void NBTextViewController::evaluateLinesInViewFirstSoon() { m_evaluateInView.start(); }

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

void NBTextViewController::contentsChange(int position, int removed, int added) {
    // The highlighter formats the whole report unless told otherwise below.
    if (m_highlighter) m_highlighter->setBlocksChangedByNextReport(std::nullopt);
    if (m_loading || !m_textView) return;
    // An edit begins: the caret it started from is kept, and the one it leaves is followed
    // until the event loop turns.
    if (!m_undoing && !m_editMovesCaret) {
        m_editMovesCaret = true;
        QTimer::singleShot(0, this, [this] { m_editMovesCaret = false; });
    }
    // Qt lays the edit out only after this report: until then nothing may relayout the text.
    m_inContentsChange = true;
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inContentsChange};
    NBTextViewMetrics& metrics = *m_textView->metricsInfo();
    NBTextViewMirror& mirror = metrics.mirror();
    // The changes gathered so far lie after a change that ends before the first of them; any
    // other change meets the copy of the text and the records with them all in.
    if (!m_gatheredEdits.empty() &&
        static_cast<uint64_t>(std::max(0, position)) + static_cast<uint64_t>(std::max(0, removed)) >
            m_gatheredEdits.back().range.location)
        applyGatheredChanges();
    const std::u16string& before = mirror.string();
    const int64_t beforeLength = static_cast<int64_t>(before.size()) + m_gatheredEditsDelta;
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
        applyGatheredChanges();
        start = 0;
        oldEnd = static_cast<int64_t>(before.size());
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
        // Nothing the lines read changed: a token in the report is never taken as the same
        // (its character is the same whatever it names), so this report changed formats alone
        // (an alignment, made, undone or redone). Its lines keep their texts and colours.
        if (m_highlighter) m_highlighter->setBlocksChangedByNextReport(NSIndexSet());
        return;
    }

    const NSRange range{static_cast<uint64_t>(start), static_cast<uint64_t>(oldEnd - start)};
    const uint64_t firstLine = metrics.indexOfLineAtCharacterIndex(range.location);
    // The text before the edit is the text's still: its line is the edited one.
    const int editedBlock =
        m_textView->document()->findBlock(static_cast<int>(start)).blockNumber();
    // An undo is reported from its step's first change to its last: of a step that changed
    // lines in place (Replace All), only the lines it changed are coloured again.
    if (m_undoing && m_highlighter && editedBlock >= 0)
        m_highlighter->setBlocksChangedByNextReport(NKLinesChangedInPlace(
            std::u16string_view(before).substr(static_cast<size_t>(start),
                                               static_cast<size_t>(oldEnd - start)),
            replacement, static_cast<uint64_t>(editedBlock)));
    if (editedBlock >= 0)
        followLinesOfTokens(
            static_cast<uint64_t>(editedBlock),
            static_cast<uint64_t>(
                std::count(before.begin() + start, before.begin() + oldEnd, u'\n')),
            static_cast<uint64_t>(std::count(replacement.begin(), replacement.end(), u'\n')));
    const bool needsNormalizing =
        std::any_of(replacement.begin(), replacement.end(),
                    [](char16_t c) { return c == kLineSeparator || c == kThinSpace; });
    if (m_gatheredLines && !m_undoing && !needsNormalizing &&
        gatherChange(range, replacement, firstLine))
        return;
    // A change taken on its own reads the copy of the text and the records.
    applyGatheredChanges();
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
    // Of the lines told above, those whose tokens name what they named keep their colours.
    if (m_highlighter && changes.linesChangedInPlace)
        m_highlighter->setBlocksChangedByNextReport(changes.linesChangedInPlace);
    if (changes.droppedRewrittenLines) undoNeedsSynchronizing();
    textDidChange(changes);
    m_textView->setTextIsBeingEdited(false);
    // The lines the edit brought in view where it left the view (a scroll to its end answers
    // those it then shows).
    if (!changes.linesInserted.empty() || !changes.linesAdded.empty())
        answerLinesInViewWithoutAnswers();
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
    if (!m_gatheredEdits.empty() || !m_gatheredResets.empty()) {
        m_selectionMovedWhileGathering = true;
        return;
    }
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
    wrapForUndo();
    m_editMovesCaret = false;
    QTextDocument* document = m_textView->document();
    const auto step = m_stepCarets.find(document->availableUndoSteps());
    const std::optional<int> caret =
        step == m_stepCarets.end() ? std::nullopt : std::optional(step->second.before);
    QTextCursor changed = m_textView->textCursor();
    document->undo(&changed);
    putCaretBack(caret, changed);
    m_knownStepEnd = document->availableUndoSteps();
    finishUndo();
}

void NBTextViewController::redo() {
    if (!m_textView || !m_textView->document()->isRedoAvailable()) return;
    m_undoing = true;
    m_undoChangedText = m_undoNeedsSynchronizing = false;
    wrapForUndo();
    m_editMovesCaret = false;
    QTextDocument* document = m_textView->document();
    QTextCursor changed = m_textView->textCursor();
    document->redo(&changed);
    m_knownStepEnd = document->availableUndoSteps();
    const auto step = m_stepCarets.find(m_knownStepEnd);
    putCaretBack(step == m_stepCarets.end() ? std::nullopt : std::optional(step->second.after),
                 changed);
    finishUndo();
}

QTextCursor NBTextViewController::beginEditStep(int position, bool joinPrevious) {
    // An edit meets the whole text.
    finishLoadingText();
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
    const auto carets = m_stepCarets.find(m_joinedStepEnd.value_or(end));
    // A joined edit, or typing merged into the step (the stack did not grow), keeps the caret
    // the step started from; a new step starts from the caret the edit found (Qt tells of the
    // step before it moves the caret).
    StepCarets step{m_caret, m_caret};
    if (carets != m_stepCarets.end() && (m_joinedStepEnd || end == m_knownStepEnd))
        step = carets->second;
    if (carets != m_stepCarets.end()) m_stepCarets.erase(carets);
    if (!m_joinedStepEnd || m_editMovesCaret) step.after = m_textView->textCursor().selectionEnd();
    m_knownStepEnd = end;
    m_stepCarets.erase(m_stepCarets.lower_bound(end), m_stepCarets.end());
    m_stepCarets[end] = step;
    const auto same = m_undoActionNames.find(m_joinedStepEnd.value_or(end));
    if (same != m_undoActionNames.end()) {
        if (name.isEmpty()) name = same->second;
        m_undoActionNames.erase(same);
    }
    m_joinedStepEnd.reset();
    m_undoActionNames.erase(m_undoActionNames.lower_bound(end), m_undoActionNames.end());
    m_undoActionNames[end] = name;
}

void NBTextViewController::noteCaret() {
    if (!m_textView || m_undoing || m_loading) return;
    m_caret = m_textView->textCursor().selectionEnd();
    if (!m_editMovesCaret) return;
    // The caret the edit of this turn leaves, for the step it made or grew.
    const auto step = m_stepCarets.find(m_textView->document()->availableUndoSteps());
    if (step != m_stepCarets.end()) step->second.after = m_caret;
}

void NBTextViewController::putCaretBack(std::optional<int> caret, QTextCursor changed) {
    if (caret) {
        const int last = std::max(0, m_textView->document()->characterCount() - 1);
        changed.setPosition(std::clamp(*caret, 0, last));
    }
    m_textView->setTextCursor(changed);
    m_caret = changed.position();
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
    // one could not (lines whose references the lines' own bookkeeping rewrote apart from the
    // text), an invalid action makes the document rebuild the lines from the text, still as
    // part of the undo.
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
    if (!m_textView || !m_lineCollection || !m_pasteboardHelper.metrics()) return;
    const QTextCursor selected = m_textView->textCursor();
    if (!selected.hasSelection()) return;
    const int start = selected.selectionStart(), end = selected.selectionEnd();
    const std::vector<NSRange> ranges = m_pasteboardHelper.metrics()->selectedRanges();
    auto* lazy = dynamic_cast<NBTextMimeData*>(&data);
    if (!lazy) {
        writeRangeToPasteboard(data, start, end, ranges);
        return;
    }
    // Qt offers every change of the selection to other programs (the primary selection): the
    // data of a selection of thousands of lines is made only when some program reads it, from
    // the text as it stood. Data that goes to the clipboard or into a drag reads the text at
    // once (NBTextMimeData::makeAll), before it can change; its rich text is made from what
    // that reading kept, only when a program asks for it.
    struct Made {
        bool done = false;
        NBTextMimeData data;
    };
    auto made = std::make_shared<Made>();
    const QPointer<NBTextViewController> self(this);
    const int revision = m_textView->document()->revision();
    const auto make = [self, made, start, end, ranges, revision](const QString& format) {
        if (!made->done) {
            made->done = true;
            // Changed since, the text no longer holds what was selected: the view's own plain
            // text stands.
            if (self && self->m_textView && self->m_lineCollection &&
                self->m_textView->document()->revision() == revision)
                self->writeRangeToPasteboard(made->data, start, end, ranges);
        }
        return made->data.hasFormat(format) ? made->data.data(format) : QByteArray();
    };
    lazy->setDataMaker(QStringLiteral("text/plain"),
                       [make] { return make(QStringLiteral("text/plain")); });
    // Made after the plain text, these read only the parts it kept (writeRangeToPasteboard).
    const QStringList kept =
        QStringList{QString::fromLatin1(NBLinesPboardType),
                    QString::fromLatin1(NBTextAttachmentPboardType), QStringLiteral("text/html")}
        << NBHTMLRTFConverter::RTFTypes();
    for (const QString& format : kept)
        lazy->setDataMaker(
            format, [make, format] { return make(format); }, NBTextMimeData::Reads::WhatItKept);
}

void NBTextViewController::writeRangeToPasteboard(QMimeData& data, int start, int end,
                                                  const std::vector<NSRange>& ranges) {
    // Plain text holds the values of the lines the tokens refer to, in full, so that it
    // computes the same elsewhere; styled text their answers as they show; the private type
    // their stored references.
    std::u16string text;
    const std::vector<std::u16string> plain =
        linePartsWithTokensInRepType(start, end, NBTokenAsPlainValue);
    size_t length = plain.size();
    for (const std::u16string& line : plain) length += line.size();
    text.reserve(length);
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i) text += u'\n';
        text += plain[i];
    }
    // Shared, not copied, by the makers below: a copy of every line each.
    const auto parts = std::make_shared<const std::vector<std::u16string>>(
        linePartsWithTokensInRepType(start, end, NBTokenAsAnswer));
    const QString stored = QString::fromStdU16String(
        NBDetokenizedText(m_textView->document(), start, end, 0, m_attachmentController.get()));
    data.setText(QString::fromStdU16String(text));
    // A word processor takes the lines as they look: coloured, references as their answers.
    // Colouring reads every line again, so it waits until some program asks for it; the HTML is
    // made once, for itself and for every RTF type.
    const std::shared_ptr<NCEnvironment> environment = m_lineCollection->environment();
    const QFont font = NBTextAttributes::defaultTextViewFont();
    auto madeHtml = std::make_shared<std::optional<QString>>();
    const auto html = [parts, environment, font, madeHtml] {
        if (!*madeHtml)
            *madeHtml =
                QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") +
                NBAttributedText(colouredLines(*parts, environment), font, Qt::black).html(true) +
                QStringLiteral("</body></html>");
        return **madeHtml;
    };
    auto madeRtf = std::make_shared<std::optional<QByteArray>>();
    const auto rtf = [html, madeRtf] {
        if (!*madeRtf) *madeRtf = NBHTMLRTFConverter(html()).RTFData();
        return **madeRtf;
    };
    // The private types keep the lines as read now; their XML, long for thousands of lines,
    // is written when a program reads them.
    const std::shared_ptr<std::remove_pointer_t<plist_t>> lines(
        m_pasteboardHelper.pasteboardDataForCopyOfRanges(ranges).release(), PlistFree{});
    const auto linesXml = [lines] {
        return QByteArray::fromStdString(PropertyListFile::xmlData(lines.get()));
    };
    const auto attachmentXml = [stored] {
        PlistPtr attachment = PropertyListFile::dictionary();
        PropertyListFile::set(attachment.get(), "NBInternalString",
                              PropertyListFile::string(stored.toStdU16String()));
        return QByteArray::fromStdString(PropertyListFile::xmlData(attachment.get()));
    };
    const QString linesType = QString::fromLatin1(NBLinesPboardType);
    const QString attachmentType = QString::fromLatin1(NBTextAttachmentPboardType);
    if (auto* lazy = dynamic_cast<NBTextMimeData*>(&data)) {
        using Reads = NBTextMimeData::Reads;
        lazy->setDataMaker(
            QStringLiteral("text/html"), [html] { return html().toUtf8(); }, Reads::WhatItKept);
        for (const QString& type : NBHTMLRTFConverter::RTFTypes())
            lazy->setDataMaker(type, rtf, Reads::WhatItKept);
        if (lines) lazy->setDataMaker(linesType, linesXml, Reads::WhatItKept);
        lazy->setDataMaker(attachmentType, attachmentXml, Reads::WhatItKept);
    } else {
        NBHTMLRTFConverter::writeStyledText(data, html());
        if (lines) data.setData(linesType, linesXml());
        data.setData(attachmentType, attachmentXml());
    }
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
    if (!data.hasText() || !m_textView) return false;
    // Another program's text goes in as a document's file brings its lines: the references it
    // holds in their stored form are tokens as it goes in, in one insertion, never rewritten
    // line by line after it.
    const QTextCursor selection = m_textView->textCursor();
    if (replaceRangeWithTokenizedString(
            selection.selectionStart(), selection.selectionEnd(),
            NBTextAttachmentController::tokenizedStringFromExpressionString(
                NBNormalizedTextViewString(data.text()).toStdU16String())))
        m_textView->ensureCursorVisible();
    return true;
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

void NBTextViewController::textViewKeyTaken() {
    if (m_delegate) m_delegate->tvcKeyWasTaken(this);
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
