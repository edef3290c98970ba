/*
 * Builds the export renderings of a line collection and turns them into files or a mail message.
 * startExportData sets an exporter up from the helper's fields and picks the rendering for the
 * format. NBExportRendering::makePart then advances that rendering in timed slices, and take
 * finishes it and hands the text over. exportDataBehindProcessWindow drives those parts behind the
 * processing window, and exportLineCollection encodes the result on a writer thread, or prints or
 * converts the HTML page for PDF and RTF. pageStyle copies the shared HTML style for each
 * rendering, so stripping colours never changes the helper's own style.
 */
#include "NBExportHelper.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>

#include "ATMailHelper.h"
#include "Diagnostics.h"
#include "NBAppResources.h"
#include "NBFileWriting.h"
#include "NBHTMLPrinter.h"
#include "NBHTMLRTFConverter.h"
#include "NBProcessWindow.h"
#include "NCLineCollection.h"
#include "NKLineCollectionExporter.h"
#include "NSLocalizedString.h"

namespace {

QString localized(const char16_t* key) { return NBAppResources::toQString(NSLocalizedString(key)); }

// Encodes UTF-16 code units little-endian, low byte first, after a byte-order mark. The mark
// 0xFEFF becomes FF FE and "A" (0x0041) becomes 41 00, so a one-unit text yields four bytes, which
// the reserve of 2 × (size + 1) covers exactly.
QByteArray utf16WithByteOrderMark(const std::u16string& text) {
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(2 * (text.size() + 1)));
    auto put = [&bytes](char16_t unit) {
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    };
    put(0xFEFF);
    for (char16_t unit : text) put(unit);
    return bytes;
}

// The page's own declaration of its encoding, made to name UTF-16.
std::u16string declaringUTF16(std::u16string page) {
    // Only the first exact, case-sensitive occurrence is replaced; a page without it is returned
    // unchanged.
    const std::u16string declared = u"charset=utf-8";
    const size_t at = page.find(declared);
    if (at != std::u16string::npos) page.replace(at, declared.size(), u"charset=utf-16");
    return page;
}

// Goes through QString to turn UTF-16 text into the UTF-8 bytes used for CSV, text and mail.
QByteArray utf8(const std::u16string& text) { return QString::fromStdU16String(text).toUtf8(); }

}  // namespace

// Starts with a default style so that htmlStyle is never null.
NBExportHelper::NBExportHelper()
    : m_htmlStyle(std::make_shared<NKLineCollectionExporterHTMLStyle>()) {}

void NBExportHelper::setHtmlStyle(std::shared_ptr<NKLineCollectionExporterHTMLStyle> style) {
    // A null style falls back to a fresh default one, keeping the never-null rule that pageStyle's
    // dereference relies on.
    m_htmlStyle = style ? std::move(style) : std::make_shared<NKLineCollectionExporterHTMLStyle>();
}

NKLineCollectionExporterHTMLStyle NBExportHelper::pageStyle() const {
    // Works on a copy, so the shared style that the export sheet edits keeps its colours when this
    // one loses them.
    NKLineCollectionExporterHTMLStyle style = *m_htmlStyle;
    if (style.enableSyntaxColoring()) return style;
    // As in the window with colouring off: every token in the text's colour, titles and
    // labels still bold.
    style.setNumberColor(std::nullopt);
    style.setOperatorColor(std::nullopt);
    style.setWordColor(std::nullopt);
    style.setUnitColor(std::nullopt);
    style.setVariableColor(std::nullopt);
    style.setFunctionColor(std::nullopt);
    style.setBracketColor(std::nullopt);
    style.setRightwardsTitleColor(std::nullopt);
    style.setLeftwardsTitleColor(std::nullopt);
    style.setInlineCommentColor(std::nullopt);
    style.setLeftwardsCommentColor(std::nullopt);
    style.setRightwardsCommentColor(std::nullopt);
    return style;
}

std::optional<std::u16string> NBExportHelper::exportData(
    const std::shared_ptr<NCLineCollection>& lines, int32_t format) const {
    // take makes the rendering whole in one go on the calling thread. With no rendering (null
    // lines, PDF, RTF, Mail or an unknown number) the result is none.
    return startExportData(lines, format)->take();
}

std::shared_ptr<NBExportRendering> NBExportHelper::startExportData(
    const std::shared_ptr<NCLineCollection>& lines, int32_t format) const {
    auto made = std::make_shared<NBExportRendering>();
    // Without lines the rendering stays unset: makePart then reports it whole at once, and take
    // gives none.
    if (!lines) return made;
    // The rendering owns the exporter, so the exporter lives on for as long as parts are still
    // being made after this call returns.
    made->m_exporter = std::make_unique<NKLineCollectionExporter>(lines);
    NKLineCollectionExporter& exporter = *made->m_exporter;
    exporter.setLocaleFormattingOptions(m_resultFormattingOptions);
    exporter.setDelimitEmptyAnswers(false);
    exporter.setDocumentTitle(NBAppResources::toU16(m_documentTitle));
    exporter.setDocumentStatistic(m_statistic);
    const NKLineCollectionExporterHTMLStyle style = pageStyle();
    switch (format) {
        case NBExportFormatHTML:
            made->m_rendering = exporter.HTMLSourceWithStyleInParts(style);
            break;
        case NBExportFormatInlinedHTML:
            made->m_rendering = exporter.HTMLSourceWithInlinedStyleInParts(style);
            break;
        case NBExportFormatCSV:
            // Spreadsheets read quotes doubled, not escaped with a backslash.
            made->m_rendering = exporter.CSVTextInParts(nullptr, false);
            break;
        case NBExportFormatText:
            made->m_rendering = exporter.columnatedTextInParts(u" = ", u"", nullptr, false);
            break;
        case NBExportFormatPDF:
            Diagnostics::error("Sorry we don't currenctly support the export source for PDF");
            break;
        case NBExportFormatRTF:
            Diagnostics::error("Sorry we don't currenctly support the export source for RTF");
            break;
        // Mail (5) and any other number leave the rendering unset, just as PDF and RTF do.
        default:
            break;
    }
    return made;
}

std::optional<std::u16string> NBExportHelper::exportDataBehindProcessWindow(
    const std::shared_ptr<NCLineCollection>& lines, int32_t format, bool* cancelled,
    bool moreToCome) const {
    const std::shared_ptr<NBExportRendering> rendering = startExportData(lines, format);
    // A false result is taken as the user's cancel. `cancelled` is set from it and no text is
    // returned, even if part of the rendering was already made.
    const bool made = NBMakeInPartsBehindProcessWindow(
        localized(u"Preparing Document..."), [&rendering] { return rendering->makePart(); },
        moreToCome);
    if (cancelled) *cancelled = !made;
    if (!made) return std::nullopt;
    return rendering->take();
}

bool NBExportRendering::makePart() {
    // With no rendering there is nothing to make, so it counts as whole straight away.
    if (!m_rendering) return true;
    // The lines still loading or waiting for their answers come first, a slice at a time:
    // reading one line's answer would finish them all at once, holding the window for as long
    // as the whole document takes to answer. The rendering then reads the answers as they
    // stand, as a whole one made at once would.
    constexpr double kSliceSeconds = 0.01;
    if (const std::shared_ptr<NCLineCollection>& lines = m_exporter->lineCollection()) {
        if (lines->isLoading()) {
            // Returning false after the slice hands control back between parts; the next call
            // resumes loading or evaluation where it stopped.
            lines->continueLoading(kSliceSeconds);
            return false;
        }
        if (lines->hasPendingEvaluation()) {
            lines->continuePendingEvaluation(kSliceSeconds);
            return false;
        }
    }
    // As many lines as took about ten milliseconds last time: lines differ in cost from
    // document to document, and the part's size follows them.
    constexpr qint64 kPartNanoseconds = 10'000'000;
    QElapsedTimer timer;
    timer.start();
    // The rendering is asked for m_partLines more lines, and it reports whether it is now
    // complete.
    const bool whole = m_rendering->makeLines(m_partLines);
    // The time is at least one nanosecond, so a part too quick to measure cannot divide by zero
    // below.
    const qint64 took = std::max<qint64>(timer.nsecsElapsed(), 1);
    // Aims the next part at 10 ms, changing its size by at most a factor of four each time.
    // Example: 16 lines taking 5 ms give a scale of 2, so 32 lines next. 16 lines taking 100 ms
    // give 0.1, which is clamped to 0.25, so 4 lines next.
    const double scale = std::clamp(static_cast<double>(kPartNanoseconds) / took, 0.25, 4.0);
    // The size stays between 1 and 1,048,576 (1 << 20) lines, so a part never asks for zero lines
    // nor grows without bound.
    m_partLines = std::clamp<uint64_t>(static_cast<uint64_t>(m_partLines * scale), 1, 1u << 20);
    return whole;
}

std::optional<std::u16string> NBExportRendering::take() {
    if (!m_rendering) return std::nullopt;
    return m_rendering->take();
}

bool NBExportHelper::exportLineCollection(const std::shared_ptr<NCLineCollection>& lines,
                                          const QString& path, int32_t format,
                                          bool /*hideExtension*/, QString* error,
                                          bool* cancelled) const {
    // reason carries the message for the user, filled in by the writer or the PDF printer. If it
    // is still empty at the end, the no-lines message is used instead.
    QString reason;
    bool written = false;
    bool stopped = false;
    // The file's bytes made from the rendering and written on a thread of their own: a long
    // document's page is tens of megabytes, and the window would stand still while they were
    // encoded and written.
    const auto write = [&path, &reason, &stopped](
                           std::function<std::optional<QByteArray>(const NBCancellation&)> bytes) {
        // stopped records a cancelled write, so that a cancel is never reported as a failure.
        const NBFileWrite outcome = NBWriteFileBehindProcessWindow(
            localized(u"Preparing Document..."), path, std::move(bytes), &reason);
        stopped = outcome == NBFileWrite::Cancelled;
        return outcome == NBFileWrite::Written;
    };
    switch (format) {
        case NBExportFormatPDF: {
            const std::optional<std::u16string> page =
                exportDataBehindProcessWindow(lines, NBExportFormatHTML, &stopped, true);
            if (!page) break;
            NBHTMLPrinter printer;
            printer.setHtml(NBAppResources::toQString(*page));
            written = printer.writePDFRepresentationToFile(path, false, &reason, &stopped);
            if (!written && !stopped)
                Diagnostics::error("Warning: PDF file could not be saved to " + path.toStdString() +
                                   ": " + reason.toStdString());
            break;
        }
        case NBExportFormatHTML: {
            std::optional<std::u16string> page =
                exportDataBehindProcessWindow(lines, NBExportFormatHTML, &stopped, true);
            if (!page) break;
            // The file is UTF-16: its page says so, or a browser would read it as UTF-8.
            written = write([page = std::move(*page)](const NBCancellation&) {
                return std::optional<QByteArray>(utf16WithByteOrderMark(declaringUTF16(page)));
            });
            if (!written && !stopped)
                Diagnostics::error("Warning: HTML file could not be saved to " +
                                   path.toStdString() + ": " + reason.toStdString());
            break;
        }
        case NBExportFormatRTF: {
            std::optional<std::u16string> page =
                exportDataBehindProcessWindow(lines, NBExportFormatHTML, &stopped, true);
            if (!page) break;
            // Written only once made, so a cancelled RTF leaves the file that was there. The
            // paper is read here: the user defaults are the GUI thread's.
            written = write([page = std::move(*page),
                             paper = NBPrintInfo().pageLayout()](const NBCancellation&) {
                return std::optional<QByteArray>(
                    NBHTMLRTFConverter(NBAppResources::toQString(page), paper).RTFData());
            });
            if (!written && !stopped)
                Diagnostics::error("Warning: RTF file could not be saved to " + path.toStdString() +
                                   ": " + reason.toStdString());
            break;
        }
        case NBExportFormatCSV:
        case NBExportFormatText: {
            std::optional<std::u16string> text =
                exportDataBehindProcessWindow(lines, format, &stopped, true);
            if (!text) break;
            written = write([text = std::move(*text)](const NBCancellation&) {
                return std::optional<QByteArray>(utf8(text));
            });
            if (!written && !stopped)
                Diagnostics::error(
                    "Warning: " + fileExtensionForExportFormat(format).toStdString() +
                    " file could not be saved");
            break;
        }
        default:
            // Mail, inlined HTML and unknown numbers reach this case; reason is set, so the result
            // is false with this message.
            reason = localized(u"This format cannot be saved to a file.");
            break;
    }
    // The page's processing window, should what was to follow it not have come.
    NBProcessWindow::sharedInstance().closeWindow();
    if (cancelled) *cancelled = stopped;
    if (!written && !stopped && error)
        *error = reason.isEmpty() ? localized(u"The document has no lines.") : reason;
    return written;
}

bool NBExportHelper::exportLineCollectionToMail(
    const std::shared_ptr<NCLineCollection>& lines, QString* error,
    std::function<void(const QString&)> laterFailure) const {
    bool cancelled = false;
    const std::optional<std::u16string> page =
        exportDataBehindProcessWindow(lines, NBExportFormatInlinedHTML, &cancelled);
    if (!page) {
        // Cancelled by the user: nothing to tell.
        if (error && !cancelled) *error = localized(u"The document has no lines.");
        return false;
    }
    // The page goes over as UTF-8 together with the document title; failures after the hand-over
    // are reported through laterFailure.
    return ATMailHelper::mailWebArchive(utf8(*page), m_documentTitle, error,
                                        std::move(laterFailure));
}

QString NBExportHelper::fileExtensionForExportFormat(int32_t format) {
    switch (format) {
        case NBExportFormatPDF:
            return QStringLiteral("pdf");
        case NBExportFormatHTML:
            return QStringLiteral("html");
        case NBExportFormatCSV:
            return QStringLiteral("csv");
        case NBExportFormatText:
            return QStringLiteral("txt");
        case NBExportFormatRTF:
            return QStringLiteral("rtf");
        default:
            return {};
    }
}

// Names go through the localisation table; Mail and inlined HTML get none.
QString NBExportHelper::fileNameForFormat(int32_t format) {
    switch (format) {
        case NBExportFormatPDF:
            return localized(u"PDF");
        case NBExportFormatHTML:
            return localized(u"HTML");
        case NBExportFormatCSV:
            return localized(u"CSV");
        case NBExportFormatText:
            return localized(u"Text");
        case NBExportFormatRTF:
            return localized(u"RTF");
        default:
            return {};
    }
}

bool NBExportHelper::formatHasOptions(int32_t format) {
    // Bits 0, 1, 4 and 5 of 0b110011 are set, so PDF (0), HTML (1), RTF (4) and Mail (5) have
    // options. CSV gives (0b110011 >> 2) & 1 = 0. The range test rejects 6 and negative numbers
    // before any shift.
    return format >= 0 && format <= 5 && ((0b110011 >> format) & 1) != 0;
}
