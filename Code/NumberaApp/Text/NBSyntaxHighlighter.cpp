#include "NBSyntaxHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "NBInterfaceHelpers.h"
#include "NBTextAttachment.h"
#include "NBTextAttributes.h"
#include "NBTextLayout.h"
#include "NBUserDefaultsController.h"
#include "NBUserDefaultsKeys.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "Settings.h"

NBSyntaxFormattingContext NBSyntaxFormattingContext::current() {
    NBSyntaxFormattingContext context;
    context.enableColoring = NBUserDefaultsController::syntaxColouringEnabled();
    if (std::shared_ptr<Settings> settings = Settings::standard()) {
        context.enableLabels = settings->boolForKey(NBBoldLabelsEnabled);
        context.enableHeadings = settings->boolForKey(NBBoldHeadingsEnabled);
    }
    context.defaultFont = NBTextAttributes::defaultTextViewFont();
    return context;
}

std::u16string NBStoredTextOfBlock(const QTextBlock& block) {
    std::u16string text;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QString part = fragment.text();
        const std::optional<NBTextAttachment> attachment =
            NBTextAttachmentFromFormat(fragment.charFormat());
        for (QChar c : part) {
            if (c == QChar(NBAttachmentCharacter) && attachment)
                text += NBCoreTokenTextForAttachment(*attachment);
            else if (c != QChar(NBAttachmentCharacter))
                text += c.unicode();
        }
    }
    return text;
}

NBSyntaxHighlighter::NBSyntaxHighlighter(QTextDocument* document, LineCollection lineCollection)
    : QSyntaxHighlighter(document), m_lineCollection(std::move(lineCollection)) {
    // Qt's own handler of an edit (connected by name) is reached through ours, which can give
    // it the changed blocks of a long report alone.
    if (document && disconnect(document, SIGNAL(contentsChange(int, int, int)), this,
                               SLOT(_q_reformatBlocks(int, int, int))))
        connect(document, &QTextDocument::contentsChange, this,
                &NBSyntaxHighlighter::reformatReportedBlocks);
}

void NBSyntaxHighlighter::setBlocksChangedByNextReport(std::optional<NSIndexSet> blocks) {
    m_blocksChangedByNextReport = std::move(blocks);
}

void NBSyntaxHighlighter::reformatReportedBlocks(int from, int removed, int added) {
    const std::optional<NSIndexSet> changed = std::exchange(m_blocksChangedByNextReport, {});
    QTextDocument* text = document();
    if (!changed || !text) {
        reformatBlocks(from, removed, added);
        return;
    }
    // Each run of changed blocks as a report of its own: the blocks between keep their text,
    // and their formats with it.
    for (const NSRange run : changed->ranges()) {
        const QTextBlock first = text->findBlockByNumber(static_cast<int>(run.location));
        const QTextBlock last = text->findBlockByNumber(static_cast<int>(NSMaxRange(run) - 1));
        if (!first.isValid() || !last.isValid()) continue;
        reformatBlocks(first.position(), 0, last.position() + last.length() - 1 - first.position());
    }
}

void NBSyntaxHighlighter::reformatBlocks(int from, int removed, int added) {
    QMetaObject::invokeMethod(this, "_q_reformatBlocks", Qt::DirectConnection, Q_ARG(int, from),
                              Q_ARG(int, removed), Q_ARG(int, added));
}

void NBSyntaxHighlighter::setBackgroundSource(QWidget* widget) {
    if (m_backgroundSource) m_backgroundSource->removeEventFilter(this);
    m_backgroundSource = widget;
    if (widget) widget->installEventFilter(this);
    m_darkBackground = backgroundColor().lightness() < 128;
}

void NBSyntaxHighlighter::forgetLines() {
    m_lineCollection = nullptr;
    setBackgroundSource(nullptr);
    setSuspended(true);
}

void NBSyntaxHighlighter::setSuspended(bool suspended) {
    if (suspended == m_suspended) return;
    m_suspended = suspended;
    QTextDocument* text = document();
    if (!text) return;
    // Qt's own handler of an edit walks every block it added, reading its text and comparing
    // its formats, even when there is nothing to format: a hundred thousand lines put in at
    // once would cost a noticeable part of opening them. It is not called while suspended.
    // The connection is made again only when it was there to take away.
    if (suspended)
        m_editHandlerTakenAway = disconnect(text, &QTextDocument::contentsChange, this,
                                            &NBSyntaxHighlighter::reformatReportedBlocks);
    else if (std::exchange(m_editHandlerTakenAway, false))
        connect(text, &QTextDocument::contentsChange, this,
                &NBSyntaxHighlighter::reformatReportedBlocks);
}

QColor NBSyntaxHighlighter::backgroundColor() const {
    return m_backgroundSource ? m_backgroundSource->palette().color(QPalette::Base)
                              : QColor(Qt::white);
}

bool NBSyntaxHighlighter::eventFilter(QObject* watched, QEvent* event) {
    // A desktop theme (or style sheet) reaches the view as a change of its palette.
    if (watched == m_backgroundSource &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
         event->type() == QEvent::Polish)) {
        const bool dark = backgroundColor().lightness() < 128;
        if (dark != m_darkBackground) {
            m_darkBackground = dark;
            if (!m_suspended) rehighlight();
        }
    }
    return QSyntaxHighlighter::eventFilter(watched, event);
}

NBSyntaxFormattingContext NBSyntaxHighlighter::currentContext() const {
    NBSyntaxFormattingContext context = NBSyntaxFormattingContext::current();
    context.background = backgroundColor();
    return context;
}

QList<QTextLayout::FormatRange> NBSyntaxHighlighter::formatRunsForBlock(
    const QTextBlock& block, const NBSyntaxFormattingContext& context) {
    std::shared_ptr<NCLineCollection> collection = m_lineCollection ? m_lineCollection() : nullptr;
    const int index = block.blockNumber();
    if (!collection || index < 0 || static_cast<uint64_t>(index) >= collection->countOfLines())
        return {};
    std::shared_ptr<NCLine> line = collection->lineAtIndex(static_cast<uint64_t>(index));
    if (!line) return {};
    m_blockText = block.text();
    // A line not yet in step with its block is formatted once it is. Without tokens the block's
    // text is its stored text.
    const std::u16string_view stored = line->expressionText();
    const bool inStep = m_blockText.contains(QChar(NBAttachmentCharacter))
                            ? stored == NBStoredTextOfBlock(block)
                            : QStringView(m_blockText) ==
                                  QStringView(stored.data(), static_cast<qsizetype>(stored.size()));
    if (!inStep) return {};
    if (!m_formatter || m_formatter->lineCollection() != collection) {
        m_formatter = std::make_unique<NKLineCollectionSyntaxFormatter>(collection);
        m_formatter->setDelegate(this);
    }
    m_context = &context;
    m_blockLength = static_cast<uint64_t>(m_blockText.size());
    m_formatIndexes.assign(m_blockText.size(), 0);
    m_distinctFormats.assign(1, QTextCharFormat());
    NSAttributedString source(m_blockText.toStdU16String());
    m_formatter->formatLinesAtIndexes(NSIndexSet(static_cast<uint64_t>(index)), source, source,
                                      nullptr);
    m_context = nullptr;
    // Runs of equal formats, as a layout holds them.
    QList<QTextLayout::FormatRange> runs;
    for (size_t i = 0; i < m_formatIndexes.size();) {
        size_t end = i + 1;
        while (end < m_formatIndexes.size() && m_formatIndexes[end] == m_formatIndexes[i]) ++end;
        if (m_formatIndexes[i] != 0)
            runs.append({static_cast<int>(i), static_cast<int>(end - i),
                         m_distinctFormats[m_formatIndexes[i]]});
        i = end;
    }
    return runs;
}

void NBSyntaxHighlighter::highlightBlock(const QString&) {
    if (m_suspended) return;
    const NBSyntaxFormattingContext context = currentContext();
    const QList<QTextLayout::FormatRange> runs = formatRunsForBlock(currentBlock(), context);
    if (!runs.isEmpty()) NBTextLayout::noteFormatsOfItsOwn(currentBlock());
    for (const QTextLayout::FormatRange& run : runs) setFormat(run.start, run.length, run.format);
}

void NBSyntaxHighlighter::rehighlightBlocks(const std::vector<QTextBlock>& blocks) {
    QTextDocument* text = document();
    if (!text || blocks.empty()) return;
    // The settings are read once for the pass, not for each block.
    const NBSyntaxFormattingContext context = currentContext();
    int from = text->characterCount();
    int to = 0;
    for (const QTextBlock& block : blocks) {
        if (!block.isValid() || !block.layout()) continue;
        // Text being composed by an input method keeps its own formats: that block goes the
        // highlighter's own way.
        if (!block.layout()->preeditAreaText().isEmpty()) {
            rehighlightBlock(block);
            continue;
        }
        QList<QTextLayout::FormatRange> runs = formatRunsForBlock(block, context);
        if (!runs.isEmpty()) NBTextLayout::noteFormatsOfItsOwn(block);
        block.layout()->setFormats(runs);
        from = std::min(from, block.position());
        to = std::max(to, block.position() + block.length());
    }
    if (from < to) text->markContentsDirty(from, to - from);
}

NSRange NBSyntaxHighlighter::rangeOfLineAtIndex(uint64_t, void*) { return {0, m_blockLength}; }

void NBSyntaxHighlighter::formatToken(const NCExpressionToken& token, NSRange,
                                      const NSAttributedString&, uint64_t, NSAttributedString&,
                                      NSRange destinationRange, void*) {
    if (!m_context || destinationRange.location + destinationRange.length > m_blockLength ||
        destinationRange.length == 0)
        return;
    const int start = static_cast<int>(destinationRange.location);
    const int length = static_cast<int>(destinationRange.length);
    QTextCharFormat format;
    // Without colouring the text keeps the view's own text colour (light on a dark desktop).
    if (m_context->enableColoring)
        format.setForeground(
            NBSyntaxColorForTokenType(token.type(), token.subType(), m_context->background));
    const bool heading = token.type() == NCExpressionTokenTypeComment &&
                         token.subType() == NCExpressionTokenSubTypeRightwardsTitle;
    const bool label = token.type() == NCExpressionTokenTypeComment &&
                       token.subType() == NCExpressionTokenSubTypeLeftwardsTitle;
    if ((heading && m_context->enableHeadings) || (label && m_context->enableLabels))
        format.setFontWeight(QFont::Bold);
    applyFormat(start, length, format);
    if (heading && m_context->enableHeadings &&
        m_blockText.mid(start, length).contains(QLatin1Char('@'))) {
        QTextCharFormat marker = format;
        marker.setForeground(NBSyntaxHeadingMarkerColor(m_context->background));
        marker.setFontWeight(QFont::DemiBold);
        applyFormat(start, 1, marker);
    }
}

void NBSyntaxHighlighter::applyFormat(int start, int length, const QTextCharFormat& format) {
    // Equal formats share one index, so that they make one run as they did character by
    // character.
    uint32_t index = 0;
    while (index < m_distinctFormats.size() && m_distinctFormats[index] != format) ++index;
    if (index == m_distinctFormats.size()) m_distinctFormats.push_back(format);
    for (int i = start; i < start + length && i < static_cast<int>(m_formatIndexes.size()); ++i)
        m_formatIndexes[static_cast<size_t>(i)] = index;
}
