// The line-reference tokens of the text view controller: making them from stored references,
// drawing them, their editor, hover highlighting, their menu items and their undo.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "Diagnostics.h"
#include "NBColorManager.h"
#include "NBMenuHeadings.h"
#include "NBSyntaxHighlighter.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NBTextViewRows.h"
#include "NBTokenCell.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NKLineLimit.h"
#include "NKLineReferenceTokens.h"
#include "NKShownLineText.h"
#include "NSLocalizedString.h"
#include "NotificationCenter.h"
#include "QtSettings.h"
#include "Settings.h"

namespace {

QString localized(const char16_t* key) { return QString::fromStdU16String(NSLocalizedString(key)); }

// The referenced line's temporary background while a token is under the mouse.
QColor highlightColorForType(int32_t type) {
    if (type == NKLineReferenceTokenTypeAbsolute || type == NKLineReferenceTokenTypeByOffset)
        return QColor::fromRgbF(0.96, 0.906, 0.97);
    return QColor::fromRgbF(0.906, 0.932, 0.978);
}

}  // namespace

void NBTextViewController::setupTextAttachmentSupport() {
    m_attachmentController =
        std::make_unique<NBTextAttachmentController>(m_lineCollection, m_textView->metricsInfo());
    m_tokenHandler = new NBTokenObjectHandler(
        [this](NBTokenCell& cell, int position, bool forDrawing) {
            configureTokenCell(cell, position, forDrawing);
        },
        this);
    m_textView->document()->documentLayout()->registerHandler(NBTokenObjectType, m_tokenHandler);
    // After the edit handler: colouring meets lines already in step with the text.
    m_highlighter =
        new NBSyntaxHighlighter(m_textView->document(), [this] { return m_lineCollection; });
    m_highlighter->setBackgroundSource(m_textView->viewport());
    m_textView->viewport()->setMouseTracking(true);
    if (auto* settings = dynamic_cast<QtSettings*>(Settings::standard().get())) {
        for (const char* key :
             {"NBSyntaxColoringEnabled", "NBBoldLabelsEnabled", "NBBoldHeadingsEnabled"})
            settings->observe(QString::fromLatin1(key), this, [this] {
                if (m_textView) formatLines(m_textView->metricsInfo()->allLines());
            });
    }
    QPointer<NBTextViewController> self(this);
    m_colorObserver = NotificationCenter::defaultCenter().addObserver(
        NBColorDidChange, nullptr, nullptr, [self](const NSNotification&) {
            // Colours change on the main thread, from the preferences.
            if (self && self->m_textView)
                self->formatLines(self->m_textView->metricsInfo()->allLines());
        });
}

void NBTextViewController::configureTokenCell(NBTokenCell& cell, int position, bool forDrawing) {
    // Whatever the token's text sets going must not relayout the text being laid out.
    ++m_tokenLayoutDepth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_tokenLayoutDepth};
    QTextDocument* document = m_textView ? m_textView->document() : nullptr;
    const std::optional<NBTextAttachment> attachment = NBTextAttachmentAt(document, position);
    if (document) cell.setFont(document->defaultFont());
    if (!attachment || !m_attachmentController) {
        cell.setStringValue(QString());
        cell.setTokenStyle(4);
        return;
    }
    const int64_t line = document->findBlock(position).blockNumber();
    bool showsAnswer = false;
    std::u16string text =
        m_attachmentController->stringValueForAttachment(*attachment, line, &showsAnswer);
    if (!showsAnswer && line >= 0)
        m_linesOfTokensFollowingTheirPlace.addIndex(static_cast<uint64_t>(line));
    if (position == m_hoveredToken)
        text = NKLineReferenceDescriber::descriptionConstrainedByLength(text.size(), *attachment,
                                                                        line);
    cell.setStringValue(QString::fromStdU16String(text));
    cell.setTokenStyle(NBTokenStyleForAttachmentType(attachment->type));
    if (forDrawing) {
        const QTextCursor selection = m_textView->textCursor();
        cell.setHighlighted(position == m_hoveredToken || (selection.selectionStart() <= position &&
                                                           position < selection.selectionEnd()));
        cell.setDrawsKey(m_textView->isActiveWindow() ||
                         QGuiApplication::platformName() == QLatin1String("offscreen"));
    }
}

std::optional<NBTextAttachment> NBTextViewController::textAttachmentAt(int position) const {
    return m_textView ? NBTextAttachmentAt(m_textView->document(), position) : std::nullopt;
}

bool NBTextViewController::replaceRangeWithTokenizedString(int from, int to,
                                                           const NBTokenizedString& text,
                                                           bool joinPreviousEdit) {
    if (!m_textView || !textViewMayReplace(from, to, text.displayString())) return false;
    QTextCursor cursor = beginEditStep(from, joinPreviousEdit);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    text.insertAtCursor(cursor);
    cursor.endEditBlock();
    m_textView->setTextCursor(cursor);
    return true;
}

bool NBTextViewController::insertTokenizedText(const std::u16string& stored) {
    if (!m_textView) return false;
    const QTextCursor selection = m_textView->textCursor();
    if (!replaceRangeWithTokenizedString(
            selection.selectionStart(), selection.selectionEnd(),
            NBTextAttachmentController::tokenizedStringFromExpressionString(stored)))
        return false;
    m_textView->takeKeysAfterInsertion();
    return true;
}

bool NBTextViewController::textViewMayReplace(int from, int to, std::u16string_view text) {
    if (!m_textView) return false;
    const QTextDocument* document = m_textView->document();
    const int replacedBreaks =
        document->findBlock(to).blockNumber() - document->findBlock(from).blockNumber();
    const std::optional<std::u16string> refusal =
        NKLineLimitRefusal(static_cast<uint64_t>(document->blockCount()),
                           static_cast<uint64_t>(std::max(0, replacedBreaks)), text);
    if (!refusal) {
        wrapForReplacement(from, to, text);
        return true;
    }
    m_textView->refuseEdit(QString::fromStdU16String(*refusal));
    return false;
}

void NBTextViewController::insertLineReference(int type, int64_t onLine, int64_t referringToLine,
                                               bool addOperatorIfNecessary) {
    if (!m_textView || onLine < 0) return;
    // A relative reference may point above the first line; an absolute one names a line.
    if (type == NKLineReferenceTokenTypeAbsolute && referringToLine < 0) return;
    NBTokenizedString token = NBTextAttachmentController::lineReferenceOfType(
        type, static_cast<uint64_t>(onLine), static_cast<uint64_t>(referringToLine));
    if (token.empty()) return;
    // The operator and the reference are one edit, one step to undo.
    if (addOperatorIfNecessary)
        if (const std::u16string op = defaultOperatorAtSelection(); !op.empty())
            token.pieces.insert(token.pieces.begin(), {op, std::nullopt});
    const QTextCursor selection = m_textView->textCursor();
    replaceRangeWithTokenizedString(selection.selectionStart(), selection.selectionEnd(), token);
    m_textView->takeKeysAfterInsertion();
}

void NBTextViewController::tokenizeLineWithTextualLineReferences(int64_t lineIndex) {
    if (lineIndex < 0) return;
    tokenizeLinesWithTextualLineReferences(NSIndexSet(static_cast<uint64_t>(lineIndex)));
}

std::optional<NBTokenizedString> NBTextViewController::tokenizedLineWithTextualLineReferences(
    const QTextBlock& block) const {
    const std::u16string stored = NBStoredTextOfBlock(block);
    const std::u16string rewritten =
        NKStoredTextWithTypedReferencesTokenized(stored, block.blockNumber());
    NBTokenizedString tokenized =
        NBTextAttachmentController::tokenizedStringFromExpressionString(rewritten);
    if (rewritten == stored && tokenized.displayString() == block.text().toStdU16String())
        return std::nullopt;
    return tokenized;
}

void NBTextViewController::tokenizeLinesWithTextualLineReferences(const NSIndexSet& lines,
                                                                  bool joinPreviousEdit) {
    if (!m_textView) return;
    QTextDocument* document = m_textView->document();
    const QTextCursor caret = m_textView->textCursor();
    const int currentLine = caret.block().blockNumber();
    const int fromEnd = caret.block().position() + caret.block().length() - 1 - caret.position();
    // Every line rewritten in one edit, from the last up so that the earlier ones keep their
    // positions: the text is laid out, and the lines read again, once for all of them.
    QTextCursor cursor;
    bool editing = false, rewroteCurrent = false;
    const std::vector<uint64_t> indexes = lines.indexes();
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        const QTextBlock block = document->findBlockByNumber(static_cast<int>(*it));
        if (!block.isValid()) continue;
        const std::optional<NBTokenizedString> tokenized =
            tokenizedLineWithTextualLineReferences(block);
        if (!tokenized) continue;
        if (!editing) {
            cursor = beginEditStep(block.position(), joinPreviousEdit);
            editing = true;
        }
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        tokenized->insertAtCursor(cursor);
        rewroteCurrent = rewroteCurrent || block.blockNumber() == currentLine;
    }
    if (!editing) return;
    cursor.endEditBlock();
    // The caret keeps its distance from the end of its line; other lines leave it in place.
    if (rewroteCurrent && !caret.hasSelection()) {
        const QTextBlock now = document->findBlockByNumber(currentLine);
        QTextCursor moved(document);
        moved.setPosition(std::max(now.position(), now.position() + now.length() - 1 - fromEnd));
        m_textView->setTextCursor(moved);
    }
}

void NBTextViewController::setTextViewTokenizedTextTo(const std::u16string& stored, uint64_t line) {
    if (!m_textView) return;
    const QTextBlock block = m_textView->document()->findBlockByNumber(static_cast<int>(line));
    if (!block.isValid() || NBStoredTextOfBlock(block) == stored) return;
    replaceRangeWithTokenizedString(
        block.position(), block.position() + block.length() - 1,
        NBTextAttachmentController::tokenizedStringFromExpressionString(stored));
}

void NBTextViewController::tokenWasAltered(int position) {
    if (!m_textView) return;
    const uint64_t line =
        static_cast<uint64_t>(m_textView->document()->findBlock(position).blockNumber());
    // The text is unchanged but the line's stored text is not: the document reads it again.
    textDidChange(m_editingSession.fullSynchronization());
    if (m_delegate) m_delegate->tvcTokenWasAlteredOnLine(this, line);
    redrawAllTokens();
}

void NBTextViewController::configureTextAttachment(int position, int64_t referenceIndex,
                                                   int32_t type) {
    if (!textAttachmentAt(position)) return;
    QTextCursor cursor = beginEditStep(position, m_tokenEditJoinsPrevious);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    cursor.setCharFormat(NBTextAttachmentFormat({type, referenceIndex}));
    const QString pending =
        std::exchange(m_pendingUndoActionName, QStringLiteral("Modify Answer Token"));
    cursor.endEditBlock();
    m_pendingUndoActionName = pending;
    // One opening of the editor is one undo step.
    if (m_tokenEditorController->editorIsVisible()) m_tokenEditJoinsPrevious = true;
    tokenWasAltered(position);
}

void NBTextViewController::changeTokenType(int position, int32_t type) {
    const std::optional<NBTextAttachment> attachment = textAttachmentAt(position);
    if (!attachment || attachment->type == type) return;
    configureTextAttachment(position, attachment->referenceIndex, type);
}

void NBTextViewController::untokenize(int position) {
    const std::optional<NBTextAttachment> attachment = textAttachmentAt(position);
    if (!attachment) {
        Diagnostics::errorf("Warning: %s [Line %d] Text Attachment of Not the Right Kind",
                            "-[NBTextViewController untokenize:]", __LINE__);
        return;
    }
    const int64_t line = m_textView->document()->findBlock(position).blockNumber();
    const std::u16string text = m_attachmentController->stringValueForAttachment(*attachment, line);
    removeHighlighting();
    NBTokenizedString plain;
    plain.pieces.push_back({text, std::nullopt});
    replaceRangeWithTokenizedString(position, position + 1, plain);
}

void NBTextViewController::showEditorForTextAttachment(int position) {
    const std::optional<NBTextAttachment> attachment = textAttachmentAt(position);
    if (!attachment) return;
    if (m_tokenEditorController->editorIsVisible() && m_editedTokenPosition == position) return;
    QTextCursor cursor(m_textView->document());
    cursor.setPosition(position);
    const QRect start = m_textView->cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect end = m_textView->cursorRect(cursor);
    const int width = std::max(0, end.x() - start.x());
    // The bottom centre of the token.
    const QPoint point = m_textView->viewport()->mapToGlobal(
        QPoint(start.x() + width / 2, start.y() + start.height() - 1));
    m_editedTokenPosition = position;
    m_tokenEditJoinsPrevious = false;
    m_textView->setSelectedRange({static_cast<uint64_t>(position), 1});
    const uint64_t line =
        static_cast<uint64_t>(m_textView->document()->findBlock(position).blockNumber());
    m_tokenEditorController->displayEditorForToken(*attachment, position, line, point, m_textView,
                                                   start.height());
}

void NBTextViewController::tokenEditorDidModifyType(NBTokenEditorController& editor, int32_t,
                                                    int32_t) {
    const NBTextAttachment& edited = editor.representedTextAttachment();
    configureTextAttachment(editor.representedPosition(), edited.referenceIndex, edited.type);
}

void NBTextViewController::tokenEditorDidModifyReferenceIndex(NBTokenEditorController& editor,
                                                              int64_t, int64_t) {
    const NBTextAttachment& edited = editor.representedTextAttachment();
    configureTextAttachment(editor.representedPosition(), edited.referenceIndex, edited.type);
    const int64_t target =
        edited.referencedLineIndex(static_cast<int64_t>(editor.tokenLineIndex()));
    if (target >= 0)
        highlightLineAtIndex(static_cast<uint64_t>(target), highlightColorForType(edited.type));
}

void NBTextViewController::tokenEditorDidFinishEditingToken(NBTokenEditorController& editor) {
    editor.hideTokenEditor();
    m_editedTokenPosition = -1;
    m_tokenEditJoinsPrevious = false;
    removeHighlighting();
    redrawAllTokens();
    if (m_textView) m_textView->setFocus();
}

QList<QAction*> NBTextViewController::contextualMenuItemsForTextAttachment(int position,
                                                                           QObject* parent) {
    QList<QAction*> items;
    const std::optional<NBTextAttachment> attachment = textAttachmentAt(position);
    if (!attachment) return items;
    // Each item has its letter, as every other item of the text's menu does, none of theirs.
    auto* edit = new QAction(NBMenuTitleWithMnemonic(localized(u"Edit..."), u'i'), parent);
    connect(edit, &QAction::triggered, this,
            [this, position] { showEditorForTextAttachment(position); });
    items << edit;
    if (attachment->type == NKLineReferenceTokenTypeByLine ||
        attachment->type == NKLineReferenceTokenTypeByOffset) {
        const int32_t tag = attachment->type == NKLineReferenceTokenTypeByLine
                                ? NKLineReferenceTokenTypeByOffset
                                : NKLineReferenceTokenTypeByLine;
        auto* type =
            new QAction(tag == NKLineReferenceTokenTypeByOffset
                            ? NBMenuTitleWithMnemonic(localized(u"Reference by Offset"), u'f')
                            : NBMenuTitleWithMnemonic(localized(u"Reference by Line"), u'L'),
                        parent);
        type->setData(tag);
        connect(type, &QAction::triggered, this,
                [this, position, tag] { changeTokenType(position, tag); });
        items << type;
    }
    auto* untokenizeItem =
        new QAction(NBMenuTitleWithMnemonic(localized(u"Untokenize"), u'z'), parent);
    connect(untokenizeItem, &QAction::triggered, this, [this, position] { untokenize(position); });
    items << untokenizeItem;
    return items;
}

QString NBTextViewController::textViewTokenTitle(int position) const {
    const std::optional<NBTextAttachment> attachment =
        NBTextAttachmentAt(m_textView ? m_textView->document() : nullptr, position);
    if (!attachment || !m_attachmentController) return {};
    const int64_t line = m_textView->document()->findBlock(position).blockNumber();
    return QString::fromStdU16String(
        m_attachmentController->stringValueForAttachment(*attachment, line));
}

void NBTextViewController::redrawAllTokens() {
    if (!m_textView) return;
    if (!layoutIsSettled()) {
        m_deferredTokenRedraw = true;
        scheduleDeferredRedraw();
        return;
    }
    // Every token measured again, in one relayout of the blocks from the first holding one to
    // the last: each relayout of the document walks every later block, so block by block a
    // long document took minutes.
    // The first and last tokens are found in the whole text at once, not block by block.
    QTextDocument* document = m_textView->document();
    const QString text = document->toRawText();
    const qsizetype first = text.indexOf(QChar(NBAttachmentCharacter));
    m_tokensToFollowFrom = NSNotFound;
    if (first >= 0) {
        const QTextBlock firstBlock = document->findBlock(static_cast<int>(first));
        const QTextBlock lastBlock =
            document->findBlock(static_cast<int>(text.lastIndexOf(QChar(NBAttachmentCharacter))));
        const int from = firstBlock.position();
        const int to = lastBlock.position() + lastBlock.length() - 1;
        if (to > from) document->markContentsDirty(from, to - from);
    }
    m_textView->viewport()->update();
}

void NBTextViewController::redrawTokensFollowingTheirPlace(uint64_t fromLine) {
    if (!m_textView) return;
    m_tokensToFollowFrom = std::min(m_tokensToFollowFrom, fromLine);
    if (!layoutIsSettled()) {
        scheduleDeferredRedraw();
        return;
    }
    const uint64_t from = std::exchange(m_tokensToFollowFrom, NSNotFound);
    // Only the lines from the first moved one on, found one by one: the set may note lines all
    // over a long text, and a walk over all of it cost more than the rest of this.
    NSIndexSet lines;
    for (uint64_t index = m_linesOfTokensFollowingTheirPlace.indexGreaterThanOrEqualToIndex(from);
         index != static_cast<uint64_t>(NSNotFound);
         index = m_linesOfTokensFollowingTheirPlace.indexGreaterThanIndex(index))
        lines.addIndex(index);
    if (lines.empty()) return;
    // Measured again, each line is noted again if it still shows no answer.
    m_linesOfTokensFollowingTheirPlace.removeIndexesInRange(
        {lines.firstIndex(), lines.lastIndex() - lines.firstIndex() + 1});
    QTextDocument* document = m_textView->document();
    // Each relayout costs a walk down the layout's tree: many lines go in one, from the first
    // to the last, whose blocks keep their heights until measured again between events.
    constexpr uint64_t kLinesLaidOutOneByOne = 200;
    if (lines.count() > kLinesLaidOutOneByOne) {
        const QTextBlock first = document->findBlockByNumber(static_cast<int>(lines.firstIndex()));
        const QTextBlock last = document->findBlockByNumber(
            static_cast<int>(std::min<uint64_t>(lines.lastIndex(), INT32_MAX)));
        if (!first.isValid()) return;
        const QTextBlock end = last.isValid() ? last : document->lastBlock();
        const int to = end.position() + end.length() - 1;
        if (to > first.position())
            document->markContentsDirty(first.position(), to - first.position());
    } else {
        for (uint64_t index : lines.indexes()) {
            const QTextBlock block = document->findBlockByNumber(static_cast<int>(index));
            if (!block.isValid()) break;
            if (block.length() > 1)
                document->markContentsDirty(block.position(), block.length() - 1);
        }
    }
    m_textView->viewport()->update();
}

void NBTextViewController::followLinesOfTokens(uint64_t line, uint64_t removedBreaks,
                                               uint64_t addedBreaks) {
    // The lines joined to the edited one are its own now; those after them move.
    if (removedBreaks)
        m_linesOfTokensFollowingTheirPlace.removeIndexesInRange({line + 1, removedBreaks});
    if (removedBreaks != addedBreaks)
        m_linesOfTokensFollowingTheirPlace.shiftIndexesStartingAtIndex(
            line + 1 + removedBreaks,
            static_cast<int64_t>(addedBreaks) - static_cast<int64_t>(removedBreaks));
    // Lines still to be measured again may have moved from where they were asked for.
    if (m_tokensToFollowFrom != NSNotFound && line < m_tokensToFollowFrom)
        m_tokensToFollowFrom = line;
}

void NBTextViewController::scheduleDeferredRedraw() {
    if (m_deferredRedrawQueued) return;
    m_deferredRedrawQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { performDeferredRedraw(); }, Qt::QueuedConnection);
}

void NBTextViewController::performDeferredRedraw() {
    m_deferredRedrawQueued = false;
    if (!m_textView) return;
    if (!layoutIsSettled()) {
        scheduleDeferredRedraw();
        return;
    }
    const bool tokens = m_deferredTokenRedraw;
    const NSIndexSet lines = m_deferredFormatting;
    m_deferredTokenRedraw = false;
    m_deferredFormatting = NSIndexSet();
    if (tokens) {
        m_tokensToFollowFrom = NSNotFound;
        redrawAllTokens();
    } else if (m_tokensToFollowFrom != NSNotFound) {
        redrawTokensFollowingTheirPlace(m_tokensToFollowFrom);
    }
    if (!lines.empty()) formatLines(lines);
}

void NBTextViewController::highlightLineAtIndex(uint64_t index, const QColor& color) {
    m_highlightedLine = std::make_pair(index, color);
    updateExtraSelections();
}

void NBTextViewController::removeHighlighting() {
    if (!m_highlightedLine) return;
    m_highlightedLine.reset();
    updateExtraSelections();
}

void NBTextViewController::updateExtraSelections() {
    if (!m_textView) return;
    QList<QTextEdit::ExtraSelection> selections;
    QTextDocument* document = m_textView->document();
    if (m_highlightedLine) {
        const QTextBlock block =
            document->findBlockByNumber(static_cast<int>(m_highlightedLine->first));
        if (block.isValid()) {
            QTextEdit::ExtraSelection line;
            line.cursor = QTextCursor(block);
            line.format.setBackground(m_highlightedLine->second);
            line.format.setProperty(QTextFormat::FullWidthSelection, true);
            selections << line;
        }
    }
    if (m_flashedBrace) {
        QTextEdit::ExtraSelection brace;
        brace.cursor = QTextCursor(document);
        brace.cursor.setPosition(static_cast<int>(m_flashedBrace->location));
        brace.cursor.setPosition(static_cast<int>(NSMaxRange(*m_flashedBrace)),
                                 QTextCursor::KeepAnchor);
        brace.format.setBackground(QColor(255, 235, 59));
        selections << brace;
    }
    m_textView->setExtraSelections(selections);
}

void NBTextViewController::setHoveredCharacter(int position) {
    if (!m_textView) return;
    const std::optional<NBTextAttachment> attachment = textAttachmentAt(position);
    const int hovered = attachment ? position : -1;
    if (hovered == m_hoveredToken) return;
    const int old = m_hoveredToken;
    m_hoveredToken = hovered;
    removeHighlighting();
    QTextDocument* document = m_textView->document();
    if (attachment) {
        const int64_t line = document->findBlock(position).blockNumber();
        const int64_t target = attachment->referencedLineIndex(line);
        if (target >= 0 && target < document->blockCount())
            highlightLineAtIndex(static_cast<uint64_t>(target),
                                 highlightColorForType(attachment->type));
    }
    // The hovered token shows its description: it is measured again.
    if (m_tokenLayoutDepth > 0 || dropIsBeingPutIn()) {
        m_deferredTokenRedraw = true;
        scheduleDeferredRedraw();
    } else {
        for (int at : {old, hovered})
            if (at >= 0 && at < document->characterCount() - 1) document->markContentsDirty(at, 1);
    }
    m_textView->viewport()->update();
}

void NBTextViewController::textViewMouseMoved(int position) { setHoveredCharacter(position); }

bool NBTextViewController::textViewMousePress(int position, int clicks) {
    const std::optional<NBTextAttachment> attachment = textAttachmentAt(position);
    if (!attachment) return false;
    m_textView->setSelectedRange({static_cast<uint64_t>(position), 1});
    if (clicks == 2 && attachment->type != NKLineReferenceTokenTypeNull)
        showEditorForTextAttachment(position);
    return true;
}

void NBTextViewController::redrawReevaluatedLines(const NSIndexSet& lines) {
    if (!m_textView || !m_lineCollection || lines.empty()) return;
    forgetPlacesOfLinesToFormat(lines);
    // Held by line, not by index: lines may come and go before they are in view. Room made
    // once: a long document just opened holds all its lines past the first screens here. Only
    // ever more room: asked for less than it has, the table would shrink, rehashing every line
    // it holds (100,000 of them, 10 ms) for the two lines of a keystroke.
    const size_t held = m_linesToFormatInView.size() + lines.count();
    if (static_cast<double>(held) > static_cast<double>(m_linesToFormatInView.bucket_count()) *
                                        m_linesToFormatInView.max_load_factor())
        m_linesToFormatInView.reserve(held);
    lines.enumerateIndexes([&](uint64_t index, bool&) {
        if (const std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index))
            m_linesToFormatInView.insert_or_assign(line.get(), line);
    });
    if (m_linesToFormatInView.empty()) return;
    if (!m_watchingViewport) {
        m_watchingViewport = true;
        // Scrolling or a new size brings other lines into view: they are formatted then.
        m_textView->viewport()->installEventFilter(this);
    }
    // The window about to paint: the lines in view are formatted into that paint, not in a
    // slice after it that would paint the window once more. Put in front again each time (Qt
    // keeps a filter once), it hears of the paint before the view's own filter, which tells
    // the views of the blocks moved until then.
    m_textView->window()->installEventFilter(this);
    m_formatInView.start();
}

void NBTextViewController::forgetPlacesOfLinesToFormat(const NSIndexSet& lines) {
    // A line measured only for its height keeps no lines to draw: it is laid out anew, showing
    // what its tokens show then, when it comes into view, where it is formatted anyway. Such
    // lines need not follow their place meanwhile: those of a long document measured before
    // their answers came in were all laid out again at the first edit that moved them. A line
    // that keeps its lines still follows, until it is laid out again.
    if (m_linesOfTokensFollowingTheirPlace.empty()) return;
    QTextDocument* document = m_textView->document();
    std::vector<uint64_t> forgotten;
    QTextBlock block;
    for (const NSRange range : lines.ranges()) {
        const uint64_t end = NSMaxRange(range);
        for (uint64_t index =
                 m_linesOfTokensFollowingTheirPlace.indexGreaterThanOrEqualToIndex(range.location);
             index != static_cast<uint64_t>(NSNotFound) && index < end;
             index = m_linesOfTokensFollowingTheirPlace.indexGreaterThanIndex(index)) {
            // Noted lines lie close together: the next is walked to rather than looked up.
            constexpr uint64_t kWalkedLines = 32;
            const int number = static_cast<int>(std::min<uint64_t>(index, INT32_MAX));
            if (block.isValid() && block.blockNumber() <= number &&
                static_cast<uint64_t>(number - block.blockNumber()) <= kWalkedLines)
                while (block.isValid() && block.blockNumber() < number) block = block.next();
            else
                block = document->findBlockByNumber(number);
            if (!block.isValid()) break;
            if (!block.layout() || block.layout()->lineCount() == 0) forgotten.push_back(index);
        }
    }
    for (const uint64_t index : forgotten) m_linesOfTokensFollowingTheirPlace.removeIndex(index);
}

bool NBTextViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && m_textView && watched == m_textView->window() &&
        !m_linesToFormatInView.empty() && layoutIsSettled())
        formatReevaluatedLinesInView();
    if (m_textView && watched == m_textView->viewport() && !m_linesToFormatInView.empty() &&
        (event->type() == QEvent::Paint || event->type() == QEvent::Resize))
        m_formatInView.start();
    return QObject::eventFilter(watched, event);
}

std::pair<uint64_t, uint64_t> NBTextViewController::linesInView() {
    const QTextDocument* document = m_textView->document();
    const double top = m_textView->verticalScrollBar()->value();
    m_firstLineInViewHint = NBTextBlockAtOrAbove(document, top, m_firstLineInViewHint);
    const int last = NBTextBlockAtOrAbove(document, top + m_textView->viewport()->height(),
                                          m_firstLineInViewHint);
    return {static_cast<uint64_t>(std::max(0, m_firstLineInViewHint)),
            static_cast<uint64_t>(std::max(0, last))};
}

bool NBTextViewController::formatReevaluatedLinesInView() {
    if (!m_textView || !m_lineCollection || m_linesToFormatInView.empty()) return false;
    if (!layoutIsSettled()) return true;
    // Every relayout walks all the blocks after it: the lines in view go in one.
    const auto [first, last] = linesInView();
    NSIndexSet visible;
    for (uint64_t index = first; index <= last; ++index) {
        const std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index);
        if (line && m_linesToFormatInView.erase(line.get())) visible.addIndex(index);
    }
    if (visible.empty()) {
        // Lines gone since they were held are let go once they must be there: the lines of a
        // long document waiting for their colours are not walked at every slice of answers.
        if (m_linesToFormatInView.size() > m_lineCollection->countOfLines())
            std::erase_if(m_linesToFormatInView,
                          [](const auto& entry) { return entry.second.expired(); });
        return false;
    }
    formatLines(visible);
    m_textView->viewport()->update();
    return false;
}

void NBTextViewController::formatLines(const NSIndexSet& lines) {
    if (!m_highlighter || !m_textView) return;
    // New formats drop a block's layout: never while a token of it is being measured, nor
    // while a drop's edit waits for its report.
    if (m_tokenLayoutDepth > 0 || dropIsBeingPutIn()) {
        m_deferredFormatting.addIndexes(lines);
        scheduleDeferredRedraw();
        return;
    }
    // The lines formatted here need no formatting when they come into view.
    if (!m_linesToFormatInView.empty() && m_lineCollection) {
        if (lines.count() >= m_lineCollection->countOfLines())
            m_linesToFormatInView.clear();
        else
            for (uint64_t index : lines.indexes())
                if (const std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index))
                    m_linesToFormatInView.erase(line.get());
    }
    QTextDocument* document = m_textView->document();
    std::vector<QTextBlock> blocks;
    for (uint64_t index : lines.indexes()) {
        const QTextBlock block = document->findBlockByNumber(static_cast<int>(index));
        if (block.isValid()) blocks.push_back(block);
    }
    m_highlighter->rehighlightBlocks(blocks);
}

void NBTextViewController::updateTokenSelectionLook() {
    if (!m_textView) return;
    const NSRange selection = m_textView->selectedRange();
    const std::optional<NBTextAttachment> selected =
        selection.length == 1 ? textAttachmentAt(static_cast<int>(selection.location))
                              : std::nullopt;
    const bool tokenAlone = selected.has_value();
    if (tokenAlone == m_paletteBeforeTokenSelection.has_value()) return;
    QPalette palette = m_textView->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // A token selected alone draws itself as the selected capsule: Qt's square of
        // highlight behind it, and laid half-opaque over it (whatever its colour, even a
        // transparent one), would hide the capsule. Only no brush at all paints nothing.
        if (tokenAlone)
            palette.setBrush(group, QPalette::Highlight, QBrush(Qt::NoBrush));
        else
            palette.setBrush(group, QPalette::Highlight,
                             m_paletteBeforeTokenSelection->brush(group, QPalette::Highlight));
    }
    if (tokenAlone)
        m_paletteBeforeTokenSelection = m_textView->palette();
    else
        m_paletteBeforeTokenSelection.reset();
    m_textView->setPalette(palette);
}
