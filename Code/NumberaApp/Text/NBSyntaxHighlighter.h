// Syntax colouring of the calculation text: each block is its line, formatted by the kit's
// line-collection syntax formatter through this highlighter as its delegate. Numbers,
// operators, units and the other token kinds take their colours from the colour manager, or
// black with colouring off; headings and labels turn bold by their own settings either way.
#ifndef NUMBERA_APP_NB_SYNTAX_HIGHLIGHTER_H
#define NUMBERA_APP_NB_SYNTAX_HIGHLIGHTER_H

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "NKLineCollectionSyntaxFormatter.h"
#include "NSIndexSet.h"

class QWidget;

class NCLineCollection;

// The settings of one formatting pass.
struct NBSyntaxFormattingContext {
    bool enableColoring = true;
    bool enableLabels = false;
    bool enableHeadings = true;
    QFont defaultFont;
    // The text area's background: on a dark one the colours are their readable counterparts.
    QColor background = QColor(Qt::white);
    // The settings as they are now.
    static NBSyntaxFormattingContext current();
};

class NBSyntaxHighlighter : public QSyntaxHighlighter,
                            private NKLineCollectionSyntaxFormatterDelegate {
    Q_OBJECT

  public:
    using LineCollection = std::function<std::shared_ptr<NCLineCollection>()>;
    NBSyntaxHighlighter(QTextDocument* document, LineCollection lineCollection);

    // Formats many lines with one relayout of the range they span. Rehighlighting block by
    // block relayouts every later block each time: a whole long document would take minutes.
    void rehighlightBlocks(const std::vector<QTextBlock>& blocks);
    // While suspended, text put in is left unformatted, its blocks not even visited: whoever
    // suspends formats it afterwards, all at once.
    void setSuspended(bool suspended);
    // The widget whose background the text is read on (the text view's viewport): the colours
    // follow it, and the text is formatted again when it turns from light to dark or back.
    void setBackgroundSource(QWidget* widget);
    // The lines' owner is going: no line is read or formatted any more.
    void forgetLines();
    // The blocks whose text the next reported edit changed, when it reports a longer stretch
    // (an undo of changes spread over many lines is reported from the first to the last): only
    // those are formatted again, the others keeping their formats. None formats the whole
    // report, as Qt would. Told by the document's first listener, for that report alone.
    void setBlocksChangedByNextReport(std::optional<NSIndexSet> blocks);

  protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Qt's handler of an edit, given the changed blocks alone when they are known.
    void reformatReportedBlocks(int from, int removed, int added);
    void reformatBlocks(int from, int removed, int added);
    NBSyntaxFormattingContext currentContext() const;
    QColor backgroundColor() const;
    // The runs of the block's formats, or none while its line is not in step.
    QList<QTextLayout::FormatRange> formatRunsForBlock(const QTextBlock& block,
                                                       const NBSyntaxFormattingContext& context);
    void applyFormat(int start, int length, const QTextCharFormat& format);
    NSRange rangeOfLineAtIndex(uint64_t index, void* contextInfo) override;
    void preFormatLine(NCLine&, NSRange, const NSAttributedString&, NSAttributedString&, NSRange,
                       void*) override {}
    void formatToken(const NCExpressionToken& token, NSRange sourceRange,
                     const NSAttributedString& source, uint64_t lineIndex,
                     NSAttributedString& destination, NSRange destinationRange,
                     void* contextInfo) override;
    void postFormatLine(NCLine&, NSRange, const NSAttributedString&, NSAttributedString&, NSRange,
                        void*) override {}

    LineCollection m_lineCollection;
    std::unique_ptr<NKLineCollectionSyntaxFormatter> m_formatter;
    uint64_t m_blockLength = 0;
    QString m_blockText;
    // The block's formats: for each character the index of its format among the distinct
    // formats of the block, the first being none.
    std::vector<uint32_t> m_formatIndexes;
    std::vector<QTextCharFormat> m_distinctFormats;
    const NBSyntaxFormattingContext* m_context = nullptr;
    bool m_suspended = false;
    // Whether the handler of edits was disconnected for the suspension.
    bool m_editHandlerTakenAway = false;
    std::optional<NSIndexSet> m_blocksChangedByNextReport;
    QPointer<QWidget> m_backgroundSource;
    bool m_darkBackground = false;
};

// The stored text of a block: each token written as the core's reference.
std::u16string NBStoredTextOfBlock(const QTextBlock& block);

#endif
