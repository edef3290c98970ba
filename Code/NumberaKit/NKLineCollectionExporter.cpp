#include "NKLineCollectionExporter.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "NCEnvironment.h"
#include "NCExpressionTokenType.h"
#include "NCLine.h"
#include "NCLineCollectionStatistics.h"
#include "NCResultFormatter.h"
#include "NCResultFormattingOptionsContextualizer.h"
#include "NCResultTypes.h"
#include "NCUtilityFunctions.h"
#include "NKLineReferenceDescriber.h"
#include "NKLineReferenceTokens.h"
#include "NKShownLineText.h"
#include "NKStatisticsHelper.h"
#include "NSLocalizedString.h"
#include "Regex.h"

namespace {

using namespace std::literals;

// Written into any cell that would otherwise be empty: a missing title, answer, statistic title or
// statistic value.
const std::u16string kNonBreakingSpace = u"&nbsp;";
// Stand-ins for the scientific-notation markup while an answer is escaped; private-use
// characters that no answer text contains.
const std::u16string kExponentStart = u"\uE000";
const std::u16string kExponentEnd = u"\uE001";
// The room a row of the page takes for an ordinary line.
constexpr uint64_t kRowRoom = 320;

// Writes the decimal digits of `value`, each ASCII digit widened to one UTF-16 unit; 24 bytes hold
// the 20 digits of UINT64_MAX, so to_chars never runs out of room. Example: 42 appends "4" and
// then "2".
void appendNumber(std::u16string& text, uint64_t value) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (const char* digit = digits; digit != end; ++digit) text += static_cast<char16_t>(*digit);
}

// The four characters HTML text cannot hold as they are, as bits 1 << c.
constexpr uint64_t kEscapedCharacters =
    uint64_t{1} << u'&' | uint64_t{1} << u'<' | uint64_t{1} << u'>' | uint64_t{1} << u'"';

// The mask only has bits below 64, where all four characters lie ('"' 34, '&' 38, '<' 60, '>' 62);
// testing c < 64 first also keeps the shift below the 64 bits a uint64_t can be shifted by.
// Example: '<' reads bit 60, which is set; 'A' (65) is rejected without shifting.
bool isEscaped(char16_t c) { return c < 64 && (kEscapedCharacters >> c & 1); }

// Characters a page cannot carry as they are: control characters other than tab, line feed
// and carriage return (NUL and DEL among them), U+FFFE and U+FFFF are left out, and a half of
// a surrogate pair without its other half becomes U+FFFD.
bool isUncarried(char16_t c) {
    // Besides the C0 controls this takes in DEL and the C1 range (0x7F to 0x9F), every surrogate,
    // paired or not, and the two noncharacters; carried then writes a well-formed pair back
    // unchanged.
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F) ||
           (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE;
}

// What an uncarried character at `i` is written as; `i` moves past a whole surrogate pair.
std::u16string_view carried(std::u16string_view text, size_t& i) {
    // A lead followed by a trail is returned whole and `i` is left on the trail, so the caller's
    // next run starts after the pair; a lone surrogate becomes U+FFFD and any other uncarried
    // character yields nothing, which drops it.
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        ++i;
        return text.substr(i - 1, 2);
    }
    return c >= 0xD800 && c <= 0xDFFF ? u"\uFFFD"sv : u""sv;
}

// Only called for the four characters isEscaped accepts, so the default case is the double quote.
std::u16string_view characterReference(char16_t c) {
    switch (c) {
        case u'&':
            return u"&amp;"sv;
        case u'<':
            return u"&lt;"sv;
        case u'>':
            return u"&gt;"sv;
        default:
            return u"&quot;"sv;
    }
}

// Text escaped in HTML after what `html` holds: the runs between escaped characters are
// copied whole.
void appendEscaped(std::u16string& html, std::u16string_view text) {
    // `run` is where the text not yet copied starts: each special character flushes the run before
    // it, writes its replacement and moves `run` past itself, and past its partner when carried
    // took a surrogate pair. Example: "a<b" copies "a", writes "&lt;", and the final append copies
    // "b".
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (!isEscaped(c) && !isUncarried(c)) continue;
        html.append(text.data() + run, i - run);
        html += isEscaped(c) ? characterReference(c) : carried(text, i);
        run = i + 1;
    }
    html.append(text.data() + run, text.size() - run);
}

// An answer formatted with the exponent between kExponentStart and kExponentEnd, escaped, its
// exponent raised.
void appendEscapedAnswer(std::u16string& html, std::u16string_view text) {
    // The same run copying as appendEscaped, with the two exponent markers turned into the opening
    // and closing tags of the exponent span. Example: "1.5×10", start marker, "7", end marker
    // becomes 1.5×10<span class="sci_notation_exponent">7</span>.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (!isEscaped(c) && !isUncarried(c) && c != kExponentStart[0] && c != kExponentEnd[0])
            continue;
        html.append(text.data() + run, i - run);
        html += c == kExponentStart[0] ? u"<span class=\"sci_notation_exponent\">"sv
                : c == kExponentEnd[0] ? u"</span>"sv
                : isEscaped(c)         ? characterReference(c)
                                       : carried(text, i);
        run = i + 1;
    }
    html.append(text.data() + run, text.size() - run);
}

// The start tag of a token's span, which names its class; none leaves the token unwrapped.
std::optional<std::u16string_view> spanStartForToken(const NCExpressionToken& token) {
    // Whitespace gets no span, so appendTokenHTML writes it escaped on its own; a null reference
    // is classed as a relative one, and any type or subtype not listed gets a span with an empty
    // class.
    switch (token.type()) {
        case NCExpressionTokenTypeNumber:
            return u"<span class=\"number\">"sv;
        case NCExpressionTokenTypeOperator:
            return u"<span class=\"operator\">"sv;
        case NCExpressionTokenTypeWhitespace:
            return std::nullopt;
        case NCExpressionTokenTypeWord:
            return u"<span class=\"word\">"sv;
        case NCExpressionTokenTypeUnit:
            return u"<span class=\"unit\">"sv;
        case NCExpressionTokenTypeFunction:
            return u"<span class=\"function\">"sv;
        case NCExpressionTokenTypeVariable:
            return u"<span class=\"variable\">"sv;
        case NCExpressionTokenTypeBracket:
            return u"<span class=\"bracket\">"sv;
        case NCExpressionTokenTypeLineReference:
            switch (token.lineReferenceType()) {
                case NCLineReferenceTypeRelative:
                case NCLineReferenceTypeNull:
                    return u"<span class=\"rel_line_ref\">"sv;
                case NCLineReferenceTypeAbsolute:
                    return u"<span class=\"abs_line_ref\">"sv;
                case NCLineReferenceTypeByLineNumber:
                    return u"<span class=\"word_line_ref\">"sv;
                case NCLineReferenceTypeFixedRelative:
                    return u"<span class=\"fixed_rel_line_ref\">"sv;
                default:
                    return u"<span class=\"\">"sv;
            }
        case NCExpressionTokenTypeComment:
            switch (token.subType()) {
                case NCExpressionTokenSubTypeRightwardsTitle:
                    return u"<span class=\"rightwards_title\">"sv;
                case NCExpressionTokenSubTypeLeftwardsTitle:
                    return u"<span class=\"leftwards_title\">"sv;
                case NCExpressionTokenSubTypeInlineComment:
                    return u"<span class=\"inline_comment\">"sv;
                case NCExpressionTokenSubTypeLeftwardsComment:
                    return u"<span class=\"leftwards_comment\">"sv;
                case NCExpressionTokenSubTypeRightwardsComment:
                    return u"<span class=\"rightwards_comment\">"sv;
                default:
                    return u"<span class=\"\">"sv;
            }
        default:
            return u"<span class=\"\">"sv;
    }
}

// Long date and medium time in the current locale.
std::u16string currentDateText() {
    // The medium time style and long date style, with a null locale and time zone, which ICU reads
    // as its default locale and zone; any failure, a result longer than the 256-unit buffer
    // included, gives empty text and so an empty date div.
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* format =
        udat_open(UDAT_MEDIUM, UDAT_LONG, nullptr, nullptr, -1, nullptr, 0, &status);
    if (U_FAILURE(status) || !format) return {};
    UChar buffer[256];
    int32_t length = udat_format(format, ucal_getNow(), buffer, 256, nullptr, &status);
    udat_close(format);
    // A result of exactly 256 units fills the buffer without a terminator, which ICU reports as a
    // warning rather than a failure, so it is kept; the copy goes by `length` and needs no
    // terminator.
    if (U_FAILURE(status) || length < 0 || length > 256) return {};
    return std::u16string(buffer, buffer + length);
}

// An answer where only plain text can go: an exponent follows "×10^", as it is typed,
// since it cannot be raised.
void markPlainAnswer(NCResultFormattingOptions& options) {
    // Superscript characters are turned off and the base is "×10^" with no suffix, so an exponent
    // is written as typed right after it, as in 1.5×10^7; the columned text uses these options.
    options.scientificNotationConvertsExponentCharactersIntoSuperscript = false;
    options.scientificNotationBaseString = u"\u00D710^";
    options.scientificNotationExponentSuffixString.clear();
}

// An answer in a page: its exponent between kExponentStart and kExponentEnd, to be raised.
void markPageAnswer(NCResultFormattingOptions& options) {
    // The exponent is bracketed by the two markers, which appendEscapedAnswer turns into the
    // exponent span; superscript characters stay off so the digits inside the span are ordinary
    // ones.
    options.scientificNotationConvertsExponentCharactersIntoSuperscript = false;
    options.scientificNotationBaseString = u"\u00D710" + kExponentStart;
    options.scientificNotationExponentSuffixString = kExponentEnd;
}

// An encloser inside a field doubled (RFC 4180) or after a backslash, the field enclosed.
void appendField(std::u16string& text, const std::u16string& field, const std::u16string& encloser,
                 bool rfc4180) {
    // Each occurrence of the encloser is copied after a second encloser under RFC 4180 or after a
    // backslash otherwise, and `from` moves past it so the next search starts after it. Example:
    // with the encloser " and RFC 4180 the field a"b is written "a""b", without it "a\"b". An
    // empty encloser copies the field as it is.
    text += encloser;
    size_t from = 0;
    if (!encloser.empty()) {
        for (size_t at = field.find(encloser); at != std::u16string::npos;
             at = field.find(encloser, from)) {
            text.append(field, from, at - from);
            text += rfc4180 ? encloser : u"\\"sv;
            text += encloser;
            from = at + encloser.size();
        }
    }
    text.append(field, from);
    text += encloser;
}

}  // namespace

// The cached copy is reused when one exists and the line's options are the same object or equal by
// value, which also covers two lines that both have none. Otherwise the line's options are copied,
// or default options made, and marked by `mark`, so the line's own options object is never
// altered. The pointer returned stays valid until a later call meets different options and
// replaces the copy.
const NCResultFormattingOptions* NKLineCollectionExporter::AnswerOptions::forLine(NCLine& line) {
    std::shared_ptr<NCResultFormattingOptions> given = line.formattingOptions();
    // Lines mostly hold equal options: the marked copy is made again only when they differ.
    const bool same =
        options && (given == lineOptions || (given && lineOptions && *given == *lineOptions));
    if (!same) {
        options = given ? given->copy() : std::make_shared<NCResultFormattingOptions>();
        mark(*options);
        lineOptions = std::move(given);
    }
    return options.get();
}

// Reserves the input's length, what the result takes when nothing needs escaping or dropping.
std::u16string NKEscapedHTMLString(const std::u16string& text) {
    std::u16string escaped;
    escaped.reserve(text.size());
    appendEscaped(escaped, text);
    return escaped;
}

NKLineCollectionExporter::NKLineCollectionExporter(std::shared_ptr<NCLineCollection> lineCollection)
    : m_lineCollection(std::move(lineCollection)) {}

// Guarded by m_cssMutex; none makes cssString fall back to the exporter style's own CSS.
void NKLineCollectionExporter::setHTMLCSS(std::optional<std::u16string> css) {
    std::lock_guard<std::mutex> lock(m_cssMutex);
    m_css = std::move(css);
}

// CSS given through setHTMLCSS takes precedence over the style's.
std::u16string NKLineCollectionExporter::cssString() const {
    if (m_css) return *m_css;
    return m_style.cssString();
}

// May be none, and the statistic row then shows a non-breaking space in place of the title.
std::optional<std::u16string> NKLineCollectionExporter::documentStatisticTitle() const {
    return NKStatisticsHelper::sharedHelper().statisticsTitleForStatisticsType(m_documentStatistic);
}

// The page carries the CSS of cssString but no style, so the heading and statistic rows are
// written and line numbers are not.
std::optional<std::u16string> NKLineCollectionExporter::HTMLSource() {
    return HTMLSourceWithCSS(cssString());
}

std::optional<std::u16string> NKLineCollectionExporter::HTMLSourceWithCSS(
    const std::optional<std::u16string>& css) {
    return mutableHTMLSourceWithCSS(css, nullptr);
}

std::optional<std::u16string> NKLineCollectionExporter::HTMLSourceWithStyle(
    const NKLineCollectionExporterHTMLStyle& style) {
    // The page takes its CSS and its shown parts (line numbers, title, date, statistic) from the
    // same style.
    return mutableHTMLSourceWithCSS(style.cssString(), &style);
}

std::optional<std::u16string> NKLineCollectionExporter::mutableHTMLSourceWithCSS(
    const std::optional<std::u16string>& css, const NKLineCollectionExporterHTMLStyle* style) {
    // The style is copied into the rendering, which outlives the pointer, and take runs every part
    // at once.
    return HTMLSourceInParts(css, style ? std::optional(*style) : std::nullopt).take();
}

NKLineCollectionExporter::Rendering NKLineCollectionExporter::HTMLSourceWithStyleInParts(
    const NKLineCollectionExporterHTMLStyle& style) {
    // Gives the rendering unfinished, for the caller to write a number of lines at a time with
    // makeLines.
    return HTMLSourceInParts(style.cssString(), style);
}

NKLineCollectionExporter::Rendering NKLineCollectionExporter::HTMLSourceInParts(
    const std::optional<std::u16string>& css,
    std::optional<NKLineCollectionExporterHTMLStyle> givenStyle) {
    Rendering rendering;
    // Without a collection the rendering is marked as none, so take gives no text at all.
    if (!m_lineCollection) {
        rendering.m_none = true;
        return rendering;
    }
    // Opens every page; the closing head tag follows the optional style element.
    const std::u16string_view head =
        u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
        u"\"http://www.w3.org/TR/html4/loose.dtd\">\n\n"
        u"<html lang=\"en\">\n"
        u"\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
        u"\t<meta name=\"generator\" content=\"Numbera\">\n"sv;
    std::u16string& page = rendering.m_text;
    // Room for a row of an ordinary line, so that the page is seldom moved as it grows.
    const uint64_t rows =
        std::min<uint64_t>(m_lineCollection->countOfLines(), m_lineLimit.value_or(UINT64_MAX));
    // Example: 100 lines and no line limit reserve the head, the CSS, 1024 units and 100 × 320
    // units for the rows.
    page.reserve(head.size() + (css ? css->size() : 0) + 1024 + rows * kRowRoom);
    page += head;
    if (css) {
        page += u"<style type=\"text/css\" media=\"all\">\n"sv;
        page += *css;
        page += u"\n</style>\n"sv;
    }
    page += u"</head>\n<body>\n"sv;
    // The style lives as long as the rendering, whoever gave it.
    auto style =
        std::make_shared<std::optional<NKLineCollectionExporterHTMLStyle>>(std::move(givenStyle));
    // The style is shared with the closure, which may run after the caller's style is gone; every
    // copy of the closure sees this one style.
    appendBodyStart(page, style->has_value() ? &**style : nullptr);
    // Carried between calls: the next line to read, the rows written, the character budget for
    // expressions and the cached answer options.
    auto progress = std::make_shared<PageRows>(m_expressionCharacterLimit);
    // Captures `this`, so the exporter must outlive the rendering. Each call reads up to `lines`
    // lines; once appendBodyRows reports every line read, the closing rows and tags are written
    // and true returned, so they are written only once.
    rendering.m_next = [this, style, progress](std::u16string& html, uint64_t lines) {
        const NKLineCollectionExporterHTMLStyle* shown = style->has_value() ? &**style : nullptr;
        if (!appendBodyRows(html, shown, *progress, lines)) return false;
        appendBodyEnd(html, shown);
        html += u"</body>\n</html>\n"sv;
        return true;
    };
    return rendering;
}

std::u16string NKLineCollectionExporter::bodyHTMLWithStyle(
    const NKLineCollectionExporterHTMLStyle* style) {
    std::u16string body;
    appendBodyStart(body, style);
    PageRows progress(m_expressionCharacterLimit);
    // A fresh PageRows, so the character budget starts full; with UINT64_MAX lines the first call
    // reads every line and the loop ends.
    while (!appendBodyRows(body, style, progress, UINT64_MAX)) {
    }
    appendBodyEnd(body, style);
    return body;
}

void NKLineCollectionExporter::appendBodyStart(std::u16string& html,
                                               const NKLineCollectionExporterHTMLStyle* style) {
    // With no style, line numbers, title and date are all off, yet the heading row is still
    // written, its cell left empty.
    const bool lineNumbers = style && style->showsLineNumbers();
    const bool title = style && style->showsDocumentTitle();
    const bool date = style && style->showsDocumentDate();
    html +=
        u"<div class=\"content\">\n<div class=\"table_container\">\n"
        u"<table class=\"document_table\">\n"
        u"<tr class=\"top_padding\"><td style=\"padding: 0px\"></td></tr>\n"sv;
    if (!style || title || date) {
        html += u"<tr class=\"heading\"><td class=\"heading\" colspan=\""sv;
        // Three columns with line numbers (number, expression, answer), two without.
        appendNumber(html, lineNumbers ? 3 : 2);
        html += u"\">"sv;
        if (title) {
            html += u"<div class=\"document_title\">"sv;
            if (m_documentTitle && !m_documentTitle->empty())
                appendEscaped(html, *m_documentTitle);
            else
                html += kNonBreakingSpace;
            html += u"</div>"sv;
        }
        if (date) {
            html += u"<div class=\"document_date\">"sv;
            appendEscaped(html, currentDateText());
            html += u"</div>"sv;
        }
        html += u"</td></tr>\n"sv;
    }
}

// An absent limit leaves expression text uncut; answers are marked for the page.
NKLineCollectionExporter::PageRows::PageRows(std::optional<uint64_t> characterLimit)
    : charactersLeft(characterLimit), answerOptions(markPageAnswer) {}

bool NKLineCollectionExporter::appendBodyRows(std::u16string& html,
                                              const NKLineCollectionExporterHTMLStyle* style,
                                              PageRows& progress, uint64_t lines) {
    const bool lineNumbers = style && style->showsLineNumbers();
    // As many lines as there are now: a line removed since the last part is not waited for.
    const uint64_t count = m_lineCollection ? m_lineCollection->countOfLines() : 0;
    // `made` counts lines read, skipped ones included, so a part of `lines` lines may write fewer
    // rows.
    for (uint64_t made = 0; made < lines; ++made) {
        const uint64_t index = progress.next;
        if (index >= count || (m_lineLimit && progress.rows >= *m_lineLimit)) return true;
        ++progress.next;
        std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index);
        if (!line) continue;
        if (m_skipEmptyLines && line->expressionText().empty()) continue;
        // A line without a formatted result counts as one without an answer.
        if (m_skipLinesWithoutAnswer && line->formattedResult().value_or(u"").empty()) continue;
        ++progress.rows;
        html += index == 0 ? u"<tr class=\"line top\">"sv : u"<tr class=\"line\">"sv;
        if (lineNumbers) {
            html += u"<td class=\"line_number\">"sv;
            // The document's own numbering, so skipped lines leave gaps: 1, 2, 4 when the third
            // line is skipped.
            appendNumber(html, index + 1);
            html += u"</td>"sv;
        }
        html += u"<td class=\"expression\"><pre>"sv;
        appendExpressionHTML(html, *line, progress.charactersLeft);
        html += u"</pre></td><td class=\"answer\">"sv;
        appendAnswerHTML(html, *line, progress.answerOptions);
        html += u"</td></tr>\n"sv;
    }
    // Reports done for a part that ends exactly on the last line or at the limit, as the loop's
    // own exit would.
    return progress.next >= count || (m_lineLimit && progress.rows >= *m_lineLimit);
}

void NKLineCollectionExporter::appendBodyEnd(std::u16string& html,
                                             const NKLineCollectionExporterHTMLStyle* style) {
    const bool lineNumbers = style && style->showsLineNumbers();
    // An empty row closes the lines, with a cell for each column.
    html += u"<tr class=\"line expander\">"sv;
    if (lineNumbers) html += u"<td class=\"line_number\"></td>"sv;
    html += u"<td class=\"expression expander_row\"></td><td class=\"answer\"></td></tr>\n"sv;

    // Written with no style too; its title cell spans the number and expression columns when line
    // numbers show, so the value lands in the answer column.
    if (!style || style->showsDocumentStatistic()) {
        std::optional<std::u16string> statisticTitle = documentStatisticTitle();
        html += u"<tr class=\"statistic\"><td class=\"statistic_title\" colspan=\""sv;
        appendNumber(html, lineNumbers ? 2 : 1);
        html += u"\">"sv;
        if (statisticTitle && !statisticTitle->empty())
            appendEscaped(html, *statisticTitle);
        else
            html += kNonBreakingSpace;
        // The colon follows the title even when the title is a non-breaking space.
        html += u":</td><td class=\"statistic\">"sv;
        html += statisticHTML();
        html += u"</td></tr>\n"sv;
    }
    html +=
        u"<tr class=\"bottom_padding\"><td style=\"padding: 0px\"></td></tr>\n"
        u"</table>\n</div>\n</div>\n"sv;
}

void NKLineCollectionExporter::appendAnswerHTML(std::u16string& html, NCLine& line,
                                                AnswerOptions& cache) {
    // No result, or a result the formatter gives no text for, leaves a non-breaking space.
    std::shared_ptr<NCResult> result = line.result();
    if (!result) {
        html += kNonBreakingSpace;
        return;
    }
    std::optional<std::u16string> text =
        NCResultFormatter::sharedInstance().stringValueForResult(result.get(), cache.forLine(line));
    if (!text || text->empty()) {
        html += kNonBreakingSpace;
        return;
    }
    appendEscapedAnswer(html, *text);
}

std::u16string NKLineCollectionExporter::statisticHTML() {
    if (!m_lineCollection) return kNonBreakingSpace;
    // A statistic source given to the exporter takes precedence over the collection's own
    // statistics.
    std::shared_ptr<NCResult> result =
        m_statisticSource
            ? m_statisticSource(*m_lineCollection, m_documentStatistic)
            : NCLineCollectionStatistics(m_lineCollection).getStatistic(m_documentStatistic);
    if (!result) return kNonBreakingSpace;
    std::shared_ptr<NCEnvironment> environment = m_lineCollection->environment();
    // Built in order: display format 0 in the environment's locale (the simple default without an
    // environment), four decimal places, then options contextualized for this result and copied
    // before they are marked so the contextualizer's object stays as it was, then the page
    // markers, and last the locale values of m_localeFormattingOptions when set.
    std::shared_ptr<NCResultFormattingOptions> options =
        NCResultFormattingOptions::formattingOptionsWithDisplayFormat(
            0, environment ? environment->locale() : kNCSimpleLocalDefault);
    options->setDecimalPlaces(4);
    if (auto contextualized =
            NCResultFormattingOptionsContextualizer().contextualizedOptions(options, result.get()))
        options = contextualized->copy();
    markPageAnswer(*options);
    if (m_localeFormattingOptions)
        options->acquireLocaleValuesFromFormattingOptions(m_localeFormattingOptions.get());
    std::optional<std::u16string> text =
        NCResultFormatter::sharedInstance().stringValueForResult(result.get(), options.get());
    if (!text || text->empty()) return kNonBreakingSpace;
    std::u16string html;
    appendEscapedAnswer(html, *text);
    return html;
}

void NKLineCollectionExporter::appendExpressionHTML(std::u16string& html, NCLine& line,
                                                    std::optional<uint64_t>& charactersLeft) {
    // The line's markup starts at `lineStart`; when references are resolved, stored references the
    // markup still holds are rewritten there after the tokens were written.
    const size_t lineStart = html.size();
    appendReadExpressionHTML(html, line, charactersLeft);
    if (m_resolveLineReferences) markStoredReferences(html, lineStart, line.index());
}

void NKLineCollectionExporter::markStoredReferences(std::u16string& html, size_t lineStart,
                                                    uint64_t lineIndex) {
    // The stored reference tokens are found in a copy of the line's markup, tags included, so
    // their ranges index the markup and lineStart maps them into `html`.
    const std::u16string markup = html.substr(lineStart);
    const NCExpressionTokenArray tokens =
        NKStoredLineReferenceTokensInString(NKStoredLineReferenceKinds, markup);
    // Replaced from last to first, so a replacement that changes the length never moves a range
    // not yet replaced: with tokens at 10 and 40, the one at 40 goes first and 10 still holds.
    for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) {
        if (!*token) continue;
        const NSRange range = (*token)->range();
        // A range running past the markup is passed over.
        if (range.location + range.length > markup.size()) continue;
        std::u16string piece;
        appendTokenHTML(piece, **token,
                        std::u16string_view(markup).substr(range.location, range.length),
                        lineIndex);
        html.replace(lineStart + range.location, range.length, piece);
    }
}

void NKLineCollectionExporter::appendReadExpressionHTML(std::u16string& html, NCLine& line,
                                                        std::optional<uint64_t>& charactersLeft) {
    // Each break is one character, as its space is: the tokens' ranges still hold.
    m_lineText.assign(line.expressionText());
    NCReplaceLineBreaksWithSpaces(m_lineText);
    // m_lineText is a buffer reused from line to line; the uncut length is the range the formatter
    // reads tokens over, and tokens past a cut read empty or shortened text through subtext.
    const uint64_t wholeLength = m_lineText.size();
    std::optional<uint64_t> shown;
    // The budget is shared by all lines of the page: once it reaches 0, later lines keep their
    // rows but show no expression text.
    if (charactersLeft) {
        // Cut in the text, before it is escaped or marked up, so no character reference or
        // tag is ever cut; a surrogate pair stays whole.
        uint64_t length = std::min<uint64_t>(m_lineText.size(), *charactersLeft);
        // Example: 5 units left and a surrogate pair at 4 and 5 cut the line at 4, not 5, leaving
        // 1 unit for the next line.
        if (length > 0 && length < m_lineText.size() && U16_IS_TRAIL(m_lineText[length]) &&
            U16_IS_LEAD(m_lineText[length - 1]))
            --length;
        m_lineText.resize(length);
        *charactersLeft -= length;
        shown = length;
    }
    const std::u16string& text = m_lineText;
    const int32_t alignment = line.textAlignment();
    const size_t lineStart = html.size();
    html += u"<div style=\"text-align: "sv;
    // Alignment 2 centres the line, 1 aligns it right, any other value left.
    html += alignment == 2 ? u"center"sv : alignment == 1 ? u"right"sv : u"left"sv;
    html += u";\">"sv;

    // The line's markup is written as the tokens come, with the text between them escaped:
    // what the line has become is what `html` holds from `lineStart`, followed by the text
    // from `written` to `upTo` escaped and the text from `upTo` on as it is. Text outside any
    // span waits to be escaped with the text around it. Tokens that overlap or go back are
    // written into that whole, as ranges of it.
    uint64_t upTo = 0;
    // `upTo` is the end of the text the tokens so far cover, `written` how far the markup has
    // caught up; a whitespace token moves only `upTo`, so its text is escaped with the gap before
    // the next token or at the end.
    uint64_t written = 0;
    bool whole = false;
    auto lineLength = [&] { return html.size() - lineStart; };
    // Writes `piece` over `range` of the line's markup; a range outside it writes nothing.
    auto replace = [&](NSRange range, const std::u16string& piece) {
        // Both checks are made without adding, so a huge location or length cannot wrap into a
        // range that looks valid.
        if (range.location > lineLength() || range.length > lineLength() - range.location) return;
        html.replace(lineStart + range.location, range.length, piece);
    };
    // A range starting past the text, which a cut can shorten, reads as empty, and one running
    // past its end is shortened by substr.
    auto subtext = [&](NSRange range) {
        return range.location > text.size()
                   ? std::u16string_view()
                   : std::u16string_view(text).substr(range.location, range.length);
    };
    // The formatter walks the line's tokens with ranges in the line's own text, told the length
    // kept after any cut.
    NKLineCollectionSyntaxFormatter formatter(m_lineCollection);
    formatter.setUseHighLevelLocations(false);
    formatter.setLengthShown(shown);
    formatter.forEachTokenOfLine(
        line, {0, wholeLength}, [&](const NCExpressionToken& token, NSRange range) {
            // The first token that overlaps or goes back switches to writing into the whole: the
            // pending gap is escaped and the rest of the text from `upTo` appended as it is, to be
            // escaped piece by piece as later tokens or the end reach it.
            if (!whole && range.location < upTo) {
                appendEscaped(html, subtext({written, upTo - written}));
                html.append(text, upTo);
                whole = true;
            }
            // In order, the gap since `written` is escaped and the token's span follows; `upTo`
            // covers the token either way.
            if (!whole) {
                upTo = range.location + range.length;
                if (token.type() == NCExpressionTokenTypeWhitespace) return;
                appendEscaped(html, subtext({written, range.location - written}));
                written = upTo;
                appendTokenHTML(html, token, subtext(range), line.index());
                return;
            }
            // The tail from `upTo` is still raw text, one unit per character, so a text position p
            // at or after `upTo` stands at p + shift in the line's markup. Example: 50 units of
            // markup covering text up to 4 of a 10-unit text give a line of 56 and a shift of 46;
            // a token at {6, 2} replaces markup {50, 4}, its raw gap and itself, with the escaped
            // gap and its span, and `upTo` becomes 8.
            const int64_t shift =
                static_cast<int64_t>(lineLength()) - static_cast<int64_t>(text.size());
            // A token starting before `upTo` has no gap and its shifted place falls in markup
            // already written; replace writes it only where that range lies within the line's
            // markup.
            const uint64_t gapLength = range.location > upTo ? range.location - upTo : 0;
            const uint64_t location =
                static_cast<uint64_t>(static_cast<int64_t>(range.location) + shift);
            if (gapLength > location) return;
            std::u16string piece;
            if (range.location > upTo) {
                appendEscaped(piece, subtext({upTo, range.location - upTo}));
                upTo = range.location;
            }
            if (range.location + range.length > upTo) upTo = range.location + range.length;
            appendTokenHTML(piece, token, subtext(range), line.index());
            replace({location - gapLength, gapLength + range.length}, piece);
        });

    // With no overlap, the text after the last written token is escaped and the div closed.
    if (!whole) {
        appendEscaped(html, subtext({written, text.size() - written}));
        html += u"</div>"sv;
        return;
    }
    // Otherwise the raw tail after `upTo`, the last `gapLength` units of the line's markup, is
    // replaced by its escaped text and the closing div.
    const uint64_t gapLength = text.size() > upTo ? text.size() - upTo : 0;
    if (gapLength > lineLength()) return;
    std::u16string piece;
    if (text.size() > upTo) appendEscaped(piece, subtext({upTo, text.size() - upTo}));
    piece += u"</div>"sv;
    replace({lineLength() - gapLength, gapLength}, piece);
}

void NKLineCollectionExporter::appendTokenHTML(std::u16string& html, const NCExpressionToken& token,
                                               std::u16string_view text, uint64_t lineIndex) {
    std::optional<std::u16string_view> spanStart = spanStartForToken(token);
    std::u16string replaced;
    // As the window shows the line: a reference as its token, a stored one inside a comment
    // too; a line number typed in a comment, and "line0", as typed.
    if (m_resolveLineReferences && m_lineCollection) {
        // The comment's stored references are replaced by the text the window shows; `text` then
        // views `replaced`, which lives to the end of the function.
        if (token.type() == NCExpressionTokenTypeComment) {
            replaced =
                NKShownTextOfStoredText(std::u16string(text), static_cast<int64_t>(lineIndex),
                                        m_lineCollection.get(), NKTokenAnswerStyle::Shown);
            text = replaced;
        } else if (token.type() == NCExpressionTokenTypeLineReference &&
                   !NKLineReferenceDescriber::namesNoLine(token.lineReferenceType(),
                                                          token.lineReferenceNumber())) {
            // A reference that names a line is rebuilt from its kind and number relative to this
            // line and written as the window shows it; one naming no line keeps its own text.
            const int64_t index = static_cast<int64_t>(lineIndex);
            replaced =
                NKShownTokenText(NKLineReferenceToken::tokenForReference(
                                     token.lineReferenceType(), token.lineReferenceNumber(), index),
                                 index, m_lineCollection.get(), NKTokenAnswerStyle::Shown);
            text = replaced;
        }
    }
    // Whitespace is written escaped without a span.
    if (!spanStart) {
        appendEscaped(html, text);
        return;
    }
    html += *spanStart;
    appendEscaped(html, text);
    html += u"</span>"sv;
}

std::optional<std::u16string> NKLineCollectionExporter::HTMLSourceWithInlinedStyle(
    const NKLineCollectionExporterHTMLStyle& style) {
    // Runs every part at once: first the page, then the inlining.
    return HTMLSourceWithInlinedStyleInParts(style).take();
}

namespace {

// A page's tags given the rules of their selectors in a style attribute, a number of tags at a
// time. The page is written anew as it goes, never changed in place: each part costs what its
// tags do, however long the page.
class StyleInliner {
  public:
    // The tag pattern captures a start tag's name, its attributes and its '>'; closing tags and
    // the doctype don't match `<(\w+)`, so they are copied as they are and cost no count. The
    // class pattern captures the attribute up to its value and the value alone.
    explicit StyleInliner(NKLineCollectionExporterHTMLStyle style)
        : m_style(std::move(style)),
          m_tagPattern(Regex::cached(u"<(\\w+)([^>]*)(>)")),
          m_classPattern(Regex::cached(u"(class\\s*=\\s*\"([^\"]+))\"")),
          m_spaces(Regex::cached(u"\\s+")) {}

    // The page to inline: taken over, and replaced by the inlined page once whole.
    void start(std::u16string& page) {
        // The caller's string is emptied and, as the output, reserved at three times the page's
        // length for the style attributes added.
        m_page = std::move(page);
        page.clear();
        page.reserve(m_page.size() * 3);
    }
    // Inlines up to `tags` more tags into `out`; true once the page is whole.
    bool inlineTags(std::u16string& out, uint64_t tags) {
        // A pattern that could not be made leaves the page as it was, whole in one call.
        if (!m_tagPattern || !m_classPattern || !m_spaces) {
            out += m_page;
            return true;
        }
        for (uint64_t done = 0; done < tags; ++done) {
            // Text up to `m_copied` is already in `out`; the page after it is copied only when a
            // tag is changed or the page ends, so an unchanged tag copies nothing.
            std::optional<RegexMatch> tag = m_tagPattern->firstMatch(m_page, m_from);
            if (!tag) {
                out.append(m_page, m_copied);
                return true;
            }
            // A tag without attributes gives an empty range at the tag's start; `closing` is where
            // its '>' stands.
            const NSRange attributesRange =
                tag->groups[1].value_or(NSRange{tag->range.location, 0});
            const uint64_t closing = tag->groups[2] ? tag->groups[2]->location
                                                    : tag->range.location + tag->range.length - 1;
            const std::u16string attributes = tag->group(m_page, 2);
            std::optional<RegexMatch> classAttribute = m_classPattern->firstMatch(attributes);
            const std::u16string& css =
                rulesOf(tag->group(m_page, 1),
                        classAttribute ? classAttribute->group(attributes, 2) : std::u16string());
            // A tag with no rules is left as it is.
            if (!css.empty()) {
                const std::u16string styleAttribute = u"style=\"" + css + u"\"";
                // The whole class attribute, closing quote included, gives way to the style
                // attribute, placed at the attributes' start plus its place within them. Example:
                // <td class="answer"> with the rule text-align: right; becomes <td
                // style="text-align: right; ">.
                if (classAttribute) {
                    const uint64_t replaced =
                        attributesRange.location + classAttribute->range.location;
                    out.append(m_page, m_copied, replaced - m_copied);
                    out += styleAttribute;
                    m_copied = replaced + classAttribute->range.length;
                } else {
                    // Without a class attribute the style attribute goes in just before '>', after
                    // a space.
                    out.append(m_page, m_copied, closing - m_copied);
                    out += u' ';
                    out += styleAttribute;
                    m_copied = closing;
                }
            }
            // The next search starts after this tag's '>'.
            m_from = closing + 1;
        }
        // After `tags` tags the page is not yet whole.
        return false;
    }

  private:
    // The rules of a tag and of each of its classes, each followed by a space; tags repeat,
    // so each kind is looked up once.
    const std::u16string& rulesOf(const std::u16string& name, const std::u16string& classes) {
        // Keyed by name and class list; a reference into an unordered_map stays valid when the map
        // rehashes, so the reference returned outlives later insertions.
        const std::u16string key = name + u'\0' + classes;
        auto [found, added] = m_rules.try_emplace(key);
        if (!added) return found->second;
        std::u16string& css = found->second;
        // The tag's own rule first, then one per class as "name.class". Example: tr with "line
        // top" gathers the rules of tr, tr.line and tr.top, each followed by a space.
        if (std::optional<std::u16string> rule = m_style.cssForSelector(name)) css += *rule + u" ";
        uint64_t start = 0;
        auto addClass = [&](uint64_t end) {
            // Empty pieces, as whitespace leading the class list leaves, are passed over.
            if (end > start) {
                const std::u16string selector = name + u"." + classes.substr(start, end - start);
                if (std::optional<std::u16string> rule = m_style.cssForSelector(selector))
                    css += *rule + u" ";
            }
        };
        if (!classes.empty()) {
            for (const RegexMatch& gap : m_spaces->allMatches(classes)) {
                addClass(gap.range.location);
                start = gap.range.location + gap.range.length;
            }
            addClass(classes.size());
        }
        return css;
    }

    NKLineCollectionExporterHTMLStyle m_style;
    std::shared_ptr<Regex> m_tagPattern;
    std::shared_ptr<Regex> m_classPattern;
    std::shared_ptr<Regex> m_spaces;
    std::u16string m_page;
    uint64_t m_from = 0;
    uint64_t m_copied = 0;
    std::unordered_map<std::u16string, std::u16string> m_rules;
};

// The tags of a page's line, near enough, for parts of a page inlined a number of lines at a
// time.
constexpr uint64_t kTagsOfALine = 16;

}  // namespace

NKLineCollectionExporter::Rendering NKLineCollectionExporter::HTMLSourceWithInlinedStyleInParts(
    const NKLineCollectionExporterHTMLStyle& style) {
    // The page is made without a style element: its rules go into the tags instead.
    Rendering rendering = HTMLSourceInParts(std::nullopt, style);
    if (rendering.m_none) return rendering;
    auto inliner = std::make_shared<StyleInliner>(style);
    auto pageWhole = std::make_shared<bool>(false);
    // Until the page is whole, each call writes `lines` lines into the rendering's text; the call
    // that completes it hands the whole text to the inliner, which empties it, and returns false,
    // so another call is always needed. Later calls write `lines` × kTagsOfALine tags, the product
    // kept from overflowing. Between calls the text holds first the page being made, then as much
    // of the inlined page as is done.
    rendering.m_next = [page = std::move(rendering.m_next), inliner, pageWhole](
                           std::u16string& text, uint64_t lines) {
        if (!*pageWhole) {
            if (!page(text, lines)) return false;
            *pageWhole = true;
            inliner->start(text);
            return false;
        }
        return inliner->inlineTags(
            text, lines > UINT64_MAX / kTagsOfALine ? UINT64_MAX : lines * kTagsOfALine);
    };
    return rendering;
}

bool NKLineCollectionExporter::Rendering::makeLines(uint64_t lines) {
    // A finished rendering reports true at once; asking for 0 lines reads 1, so every call moves
    // forward, and the closure is dropped once it reports the output whole.
    if (!m_next) return true;
    if (m_next(m_text, std::max<uint64_t>(lines, 1))) m_next = nullptr;
    return !m_next;
}

std::optional<std::u16string> NKLineCollectionExporter::Rendering::take() {
    // Runs the rest in one part; a rendering with no collection yields none.
    while (!makeLines(UINT64_MAX)) {
    }
    if (m_none) return std::nullopt;
    // The text is moved out, so the rendering holds it no longer.
    return std::move(m_text);
}

std::optional<std::u16string> NKLineCollectionExporter::columnatedTextWithSeparator(
    const std::optional<std::u16string>& separator,
    const std::optional<std::u16string>& fieldEncloser, const NSIndexSet* lineIndexes,
    bool headerRow) {
    return columnatedTextInParts(separator, fieldEncloser, lineIndexes, headerRow).take();
}

std::optional<std::u16string> NKLineCollectionExporter::CSVText(const NSIndexSet* lineIndexes,
                                                                bool headerRow) {
    return CSVTextInParts(lineIndexes, headerRow).take();
}

NKLineCollectionExporter::Rendering NKLineCollectionExporter::columnatedTextInParts(
    const std::optional<std::u16string>& separator,
    const std::optional<std::u16string>& fieldEncloser, const NSIndexSet* lineIndexes,
    bool headerRow) {
    // Defaults: a comma separator and no encloser, which leaves fields unenclosed and unescaped;
    // an encloser that is given is escaped with a backslash, not doubled.
    return columnatedText(separator.value_or(u","), fieldEncloser.value_or(u""), lineIndexes,
                          headerRow, false);
}

NKLineCollectionExporter::Rendering NKLineCollectionExporter::CSVTextInParts(
    const NSIndexSet* lineIndexes, bool headerRow) {
    // Comma-separated, every field in double quotes, quotes doubled as RFC 4180 has it, and both
    // fields on each row.
    return columnatedText(u",", u"\"", lineIndexes, headerRow, true);
}

namespace {

// An exported text's row: its fields enclosed, the answer's only when it has both.
void appendRow(std::u16string& text, const std::u16string& expression, const std::u16string& answer,
               bool bothFields, const std::u16string& separator, const std::u16string& encloser,
               bool rfc4180) {
    // Without both fields only the expression field is written, with no separator after it.
    appendField(text, expression, encloser, rfc4180);
    if (bothFields) {
        text += separator;
        appendField(text, answer, encloser, rfc4180);
    }
}

}  // namespace

NKLineCollectionExporter::Rendering NKLineCollectionExporter::columnatedText(
    const std::u16string& separator, const std::u16string& encloser, const NSIndexSet* lineIndexes,
    bool headerRow, bool rfc4180) {
    Rendering rendering;
    if (!m_lineCollection) {
        rendering.m_none = true;
        return rendering;
    }
    // The header always has both fields and its own line break, in the localized words.
    if (headerRow) {
        appendRow(rendering.m_text, NSLocalizedString(u"expression"), NSLocalizedString(u"answer"),
                  true, separator, encloser, rfc4180);
        rendering.m_text += u"\n"sv;
    }

    // What the rows read, kept as the rows are made.
    struct Rows {
        // Answers are written as plain text, the exponent after a caret.
        Rows() : answerOptions(markPlainAnswer) {}
        std::vector<uint64_t> indexes;
        size_t next = 0;
        AnswerOptions answerOptions;
    };
    auto rows = std::make_shared<Rows>();
    const uint64_t count = m_lineCollection->countOfLines();
    // Only the set's indexes within the collection at this call are exported, in the order the set
    // gives them; without a set every line is.
    if (lineIndexes) {
        for (uint64_t index : lineIndexes->indexes())
            if (index < count) rows->indexes.push_back(index);
    } else {
        rows->indexes.reserve(count);
        for (uint64_t index = 0; index < count; ++index) rows->indexes.push_back(index);
    }
    rendering.m_next = [this, rows, separator, encloser, rfc4180](std::u16string& text,
                                                                  uint64_t lines) {
        // The last line to be exported: the set's last index within the collection, or the
        // collection's last line.
        const uint64_t lastIndex = rows->indexes.empty() ? UINT64_MAX : rows->indexes.back();
        // For this part only: the lines may change between parts.
        NKTokenAnswerCache referencedAnswers;
        // Each part reads up to `lines` indexes, skipped ones included; references resolved in it
        // share this part's referencedAnswers.
        for (uint64_t made = 0; made < lines && rows->next < rows->indexes.size(); ++made) {
            const uint64_t index = rows->indexes[rows->next++];
            std::shared_ptr<NCLine> line = m_lineCollection->lineAtIndex(index);
            // A line the collection no longer gives is passed over with neither row nor line
            // break.
            if (!line) continue;
            // As a copy of the window's text writes the line: no stored form of a reference.
            std::u16string expression =
                m_resolveLineReferences
                    ? NKShownTextOfLine(*line, m_lineCollection.get(), NKTokenAnswerStyle::Written,
                                        &referencedAnswers)
                    : std::u16string(line->expressionText());
            std::u16string answer;
            if (m_includeAnswers) {
                std::shared_ptr<NCResult> result = line->result();
                // Only value results are written; any other result leaves the answer empty, as
                // with answers not included.
                if (result && result->resultType() == NCResultTypeValue)
                    answer =
                        NCResultFormatter::sharedInstance()
                            .stringValueForResult(result.get(), rows->answerOptions.forLine(*line))
                            .value_or(u"");
            }
            // With answers not included every answer is empty, so m_skipLinesWithoutAnswer then
            // skips every line.
            const bool skipped = (m_skipEmptyLines && expression.empty()) ||
                                 (m_skipLinesWithoutAnswer && answer.empty());
            // Example: separator ",", no encloser and a line note without an answer give the row
            // note, or note, with a trailing comma when m_delimitEmptyAnswers is set; under RFC
            // 4180 it is "note","".
            if (!skipped) {
                // One line of the document is one line of the text, whatever its text holds.
                NCReplaceLineBreaksWithSpaces(expression);
                NCReplaceLineBreaksWithSpaces(answer);
                // A spreadsheet reads uneven rows as misplaced columns.
                appendRow(text, expression, answer,
                          rfc4180 || m_delimitEmptyAnswers || !answer.empty(), separator, encloser,
                          rfc4180);
            }
            // The line break follows every written line but the last one asked for, even when
            // the last one itself was skipped.
            if (index != lastIndex || m_appendsNewLineToEnd) {
                if (!skipped) text += u"\n";
            }
            if (index == lastIndex && !m_appendsNewLineToEnd && skipped && !text.empty() &&
                text.back() == u'\n')
                text.pop_back();
        }
        // Done once every index is read; a later call to the rendering then returns at once.
        return rows->next >= rows->indexes.size();
    };
    return rendering;
}
