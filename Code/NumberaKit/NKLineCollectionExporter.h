// Turns one document into text for the world outside: a complete HTML page with its style
// sheet, the same page with the style written into every element (for mail), or columnated
// text (comma-separated values or plain text). Documents are untrusted: every text taken from
// the document (lines, answers, title) is escaped in HTML.
#ifndef NUMBERA_KIT_NK_LINE_COLLECTION_EXPORTER_H
#define NUMBERA_KIT_NK_LINE_COLLECTION_EXPORTER_H

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "NCLineCollection.h"
#include "NCResult.h"
#include "NCResultFormattingOptions.h"
#include "NKLineCollectionExporterHTMLStyle.h"
#include "NKLineCollectionSyntaxFormatter.h"
#include "NSIndexSet.h"

// & < > and " as character references.
std::u16string NKEscapedHTMLString(const std::u16string& text);

class NKLineCollectionExporter {
  public:
    // The statistic of a type (1 total, 2 average, 3 variance, 4 standard deviation) of a
    // collection; null when there is none.
    using StatisticSource =
        std::function<std::shared_ptr<NCResult>(NCLineCollection& collection, int32_t type)>;

    explicit NKLineCollectionExporter(std::shared_ptr<NCLineCollection> lineCollection = nullptr);

    const std::shared_ptr<NCLineCollection>& lineCollection() const { return m_lineCollection; }

    bool skipEmptyLines() const { return m_skipEmptyLines; }
    void setSkipEmptyLines(bool on) { m_skipEmptyLines = on; }
    bool skipLinesWithoutAnswer() const { return m_skipLinesWithoutAnswer; }
    void setSkipLinesWithoutAnswer(bool on) { m_skipLinesWithoutAnswer = on; }
    bool delimitEmptyAnswers() const { return m_delimitEmptyAnswers; }
    void setDelimitEmptyAnswers(bool on) { m_delimitEmptyAnswers = on; }
    bool resolveLineReferences() const { return m_resolveLineReferences; }
    void setResolveLineReferences(bool on) { m_resolveLineReferences = on; }
    bool includeAnswers() const { return m_includeAnswers; }
    void setIncludeAnswers(bool on) { m_includeAnswers = on; }
    bool appendsNewLineToEnd() const { return m_appendsNewLineToEnd; }
    void setAppendsNewLineToEnd(bool on) { m_appendsNewLineToEnd = on; }
    const std::optional<std::u16string>& documentTitle() const { return m_documentTitle; }
    void setDocumentTitle(std::optional<std::u16string> title) {
        m_documentTitle = std::move(title);
    }
    int32_t documentStatistic() const { return m_documentStatistic; }
    void setDocumentStatistic(int32_t type) { m_documentStatistic = type; }
    const std::shared_ptr<NCResultFormattingOptions>& localeFormattingOptions() const {
        return m_localeFormattingOptions;
    }
    void setLocaleFormattingOptions(std::shared_ptr<NCResultFormattingOptions> options) {
        m_localeFormattingOptions = std::move(options);
    }
    // For a page that shows only its top: the HTML holds at most this many rows of lines, and
    // their expressions give at most this many characters of their text all together (never
    // half of a character), the rest left out. None for no bound.
    const std::optional<uint64_t>& lineLimit() const { return m_lineLimit; }
    void setLineLimit(std::optional<uint64_t> limit) { m_lineLimit = limit; }
    const std::optional<uint64_t>& expressionCharacterLimit() const {
        return m_expressionCharacterLimit;
    }
    void setExpressionCharacterLimit(std::optional<uint64_t> limit) {
        m_expressionCharacterLimit = limit;
    }
    // Where the statistic row's value comes from; the document's own statistics without one.
    void setStatisticSource(StatisticSource source) { m_statisticSource = std::move(source); }

    void setHTMLCSS(std::optional<std::u16string> css);
    std::u16string cssString() const;

    // None without a line collection.
    std::optional<std::u16string> HTMLSource();
    std::optional<std::u16string> HTMLSourceWithCSS(const std::optional<std::u16string>& css);
    std::optional<std::u16string> HTMLSourceWithStyle(
        const NKLineCollectionExporterHTMLStyle& style);
    std::optional<std::u16string> mutableHTMLSourceWithCSS(
        const std::optional<std::u16string>& css, const NKLineCollectionExporterHTMLStyle* style);
    std::u16string bodyHTMLWithStyle(const NKLineCollectionExporterHTMLStyle* style);
    std::optional<std::u16string> HTMLSourceWithInlinedStyle(
        const NKLineCollectionExporterHTMLStyle& style);

    // A none separator is ",", a none encloser the empty text. An encloser inside a field is
    // preceded by a backslash.
    std::optional<std::u16string> columnatedTextWithSeparator(
        const std::optional<std::u16string>& separator,
        const std::optional<std::u16string>& fieldEncloser, bool headerRow) {
        return columnatedTextWithSeparator(separator, fieldEncloser, nullptr, headerRow);
    }
    std::optional<std::u16string> columnatedTextWithSeparator(
        const std::optional<std::u16string>& separator,
        const std::optional<std::u16string>& fieldEncloser, const NSIndexSet* lineIndexes,
        bool headerRow);
    // Comma-separated values as RFC 4180 reads them: every row with both fields (an empty
    // answer too, whatever delimitEmptyAnswers says), every field in double quotes, a double
    // quote inside a field doubled.
    std::optional<std::u16string> CSVText(const NSIndexSet* lineIndexes, bool headerRow);

    std::optional<std::u16string> documentStatisticTitle() const;

    // A rendering made a few lines at a time, for a caller that has other things to do in
    // between (the functions above make theirs whole through one). The exporter and its
    // settings must stay as they are while it is made; lines added or removed meanwhile are
    // read as they are when their turn comes.
    class Rendering {
      public:
        // Makes up to about `lines` more lines; true once the rendering is whole.
        bool makeLines(uint64_t lines);
        bool isWhole() const { return !m_next; }
        // The whole rendering (none without a line collection), once whole; made whole first
        // when it is not.
        std::optional<std::u16string> take();

      private:
        friend class NKLineCollectionExporter;
        // Makes the next lines; true once it has made its last.
        std::function<bool(std::u16string& text, uint64_t lines)> m_next;
        std::u16string m_text;
        bool m_none = false;
    };
    Rendering HTMLSourceWithStyleInParts(const NKLineCollectionExporterHTMLStyle& style);
    Rendering HTMLSourceWithInlinedStyleInParts(const NKLineCollectionExporterHTMLStyle& style);
    Rendering columnatedTextInParts(const std::optional<std::u16string>& separator,
                                    const std::optional<std::u16string>& fieldEncloser,
                                    const NSIndexSet* lineIndexes, bool headerRow);
    Rendering CSVTextInParts(const NSIndexSet* lineIndexes, bool headerRow);

  private:
    // The options answers are written with: a line's own changed by `mark`, made again only
    // when a line's options differ from the last ones.
    struct AnswerOptions {
        explicit AnswerOptions(void (*mark)(NCResultFormattingOptions& options)) : mark(mark) {}
        const NCResultFormattingOptions* forLine(NCLine& line);

        void (*mark)(NCResultFormattingOptions& options);
        std::shared_ptr<NCResultFormattingOptions> lineOptions;
        std::shared_ptr<NCResultFormattingOptions> options;
    };

    // Where a page's rows have got to.
    struct PageRows {
        explicit PageRows(std::optional<uint64_t> characterLimit);
        uint64_t next = 0;
        uint64_t rows = 0;
        std::optional<uint64_t> charactersLeft;
        AnswerOptions answerOptions;
    };
    Rendering HTMLSourceInParts(const std::optional<std::u16string>& css,
                                std::optional<NKLineCollectionExporterHTMLStyle> style);
    void appendBodyStart(std::u16string& html, const NKLineCollectionExporterHTMLStyle* style);
    // Up to `lines` more lines' rows; true once the last line's row is written.
    bool appendBodyRows(std::u16string& html, const NKLineCollectionExporterHTMLStyle* style,
                        PageRows& progress, uint64_t lines);
    void appendBodyEnd(std::u16string& html, const NKLineCollectionExporterHTMLStyle* style);
    // Takes the characters it shows from `charactersLeft` when there is a bound.
    void appendExpressionHTML(std::u16string& html, NCLine& line,
                              std::optional<uint64_t>& charactersLeft);
    // The markup of the line's tokens as the engine read them.
    void appendReadExpressionHTML(std::u16string& html, NCLine& line,
                                  std::optional<uint64_t>& charactersLeft);
    // The references still in their stored form in the line's markup from `lineStart`, where
    // the engine stopped reading the line before them, written as their tokens show them.
    void markStoredReferences(std::u16string& html, size_t lineStart, uint64_t lineIndex);
    // One token of the line with index `lineIndex`; `text` is what the line's text holds under
    // it.
    void appendTokenHTML(std::u16string& html, const NCExpressionToken& token,
                         std::u16string_view text, uint64_t lineIndex);
    void appendAnswerHTML(std::u16string& html, NCLine& line, AnswerOptions& cache);
    std::u16string statisticHTML();
    Rendering columnatedText(const std::u16string& separator, const std::u16string& encloser,
                             const NSIndexSet* lineIndexes, bool headerRow, bool rfc4180);

    std::shared_ptr<NCLineCollection> m_lineCollection;
    bool m_skipEmptyLines = false;
    bool m_skipLinesWithoutAnswer = false;
    bool m_delimitEmptyAnswers = true;
    bool m_resolveLineReferences = true;
    bool m_includeAnswers = true;
    bool m_appendsNewLineToEnd = true;
    std::optional<std::u16string> m_documentTitle;
    int32_t m_documentStatistic = 1;
    std::shared_ptr<NCResultFormattingOptions> m_localeFormattingOptions;
    std::optional<uint64_t> m_lineLimit;
    std::optional<uint64_t> m_expressionCharacterLimit;
    NKLineCollectionExporterHTMLStyle m_style;
    std::optional<std::u16string> m_css;
    mutable std::mutex m_cssMutex;
    StatisticSource m_statisticSource;
    // The text of the line being written, its breaks made spaces; kept to spare an allocation
    // for each line.
    std::u16string m_lineText;
};

#endif
