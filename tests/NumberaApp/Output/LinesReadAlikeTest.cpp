// A line reads in every output as the document window shows it. A table of lines holding
// references of every kind, in every place of a line (a comment, quoted text, a heading, a
// label, after where the engine stops reading), typed by line number or stored, to its own
// line, to lines that are not there and to lines no document can hold, goes through the window,
// the exports (the page, the page for mail, text, CSV), the previewer (page, text, CSV) and the
// thumbnail's page; each line must read the same in all of them. A page shows a token's text
// as the token shows it; a text writes it as a copy of the window's text does. PDF, RTF and
// printing are made from the page. The answers referred to are whole numbers, which read the
// same at the window's places and at the file's.
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include "AppTestFixture.h"
#include "DocumentAgreement.h"
#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBExportHelper.h"
#include "NBTextAttachment.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NCExpression.h"
#include "PreviewDocument.h"
#include "PreviewEnvironment.h"
#include "ProgramRunner.h"

namespace {

QString relative(int64_t offset) {
    return QString::fromStdU16String(NCExpression::relativeLineReferenceTokenWithOffset(offset));
}
QString absolute(uint64_t index) {
    return QString::fromStdU16String(NCExpression::absoluteLineReferenceTokenWithIndex(index));
}
QString fixedRelative(int64_t offset) {
    return QString::fromStdU16String(
        NCExpression::fixedRelativeLineReferenceTokenWithOffset(offset));
}
QString removed() { return QString::fromStdU16String(NCExpression::nullLineReferenceToken()); }

// What a line must show in the window, whatever else reads it: a line number typed where it is
// no reference, the first line's answer, ∞, ⚠.
enum class Shows { Anything, Typed, Answer, Itself, NoLine };

struct Row {
    QString stored;
    Shows shows = Shows::Anything;
};

// Line n of the table is line n of the document; the first holds 31.
std::vector<Row> rows() {
    return {
        {"31"},
        {"// see line1 for the total", Shows::Typed},
        {"note about line1", Shows::Answer},
        {"line1 * 2", Shows::Answer},
        {"\"quoted line1\" 5", Shows::Typed},
        {"@ heading line1", Shows::Typed},
        {"Rent: line1", Shows::Answer},
        {"x = line1 + 1", Shows::Answer},
        {"line0 + 1", Shows::Typed},
        {"line99 + 1"},
        {relative(-10) + " + 1"},
        {relative(0) + " + 1", Shows::Itself},
        {absolute(12), Shows::Itself},
        {"// me " + relative(0), Shows::Itself},
        {fixedRelative(-14) + " * 2"},
        {removed() + " + 1", Shows::NoLine},
        {"// total " + relative(-16)},
        {"\"quoted " + relative(-17) + "\" 5"},
        {"@ heading " + absolute(0)},
        {"Rent: " + relative(-19)},
        {"4)2 * " + relative(-20) + " + " + removed(), Shows::NoLine},
        {absolute(99) + " * 3"},
        {relative(-9223372036854775807LL - 1) + " + 1", Shows::NoLine},
        {relative(9223372036854775807LL) + " + 1", Shows::NoLine},
        {"(___abs_line(18446744073709551615))", Shows::NoLine},
        {"(___rel_line(99999999999999999999999)) + 1", Shows::NoLine},
        {"(___rel_line(-99999999999999999)) * 2", Shows::NoLine},
        {"1 ) (___rel_line(99999999999999999999)) " + relative(-27), Shows::NoLine},
        {"// far " + relative(-99999999999), Shows::NoLine},
    };
}

// The window's line as its tokens show.
QString shownLine(NBDocumentWindow& window, int index) {
    QTextDocument* document = window.textView()->document();
    const QTextBlock block = document->findBlockByNumber(index);
    NBTextAttachmentController* tokens =
        window.document().textViewController().textAttachmentController();
    QString text;
    for (int at = block.position(); at < block.position() + block.length() - 1; ++at) {
        const QChar c = document->characterAt(at);
        if (c != QChar(NBAttachmentCharacter)) {
            text += c;
        } else if (const std::optional<NBTextAttachment> token = NBTextAttachmentAt(document, at)) {
            text += QString::fromStdU16String(tokens->stringValueForAttachment(*token, index));
        }
    }
    return text;
}

// The line as the window copies it.
QString copiedLine(NBDocumentWindow& window, int index) {
    return QString::fromStdU16String(
        window.document().textViewController().detokenizedTextOfLine(static_cast<uint64_t>(index)));
}

// The expressions of a page, as a browser shows them: each line's is the text of its "pre".
QStringList pageExpressions(const QString& page) {
    static const QRegularExpression pre(QStringLiteral("<pre[^>]*>(.*?)</pre>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    QStringList expressions;
    for (auto found = pre.globalMatch(page); found.hasNext();)
        expressions
            << QTextDocumentFragment::fromHtml(found.next().captured(1)).toPlainText().trimmed();
    return expressions;
}

// The lines of a text export: "expression = answer", or the expression alone.
QStringList textExpressions(const QString& text, const std::vector<Desktop::FileLine>& csv) {
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    for (int i = 0; i < lines.size() && i < static_cast<int>(csv.size()); ++i) {
        const QString ending = " = " + QString::fromStdString(csv[static_cast<size_t>(i)].answer);
        if (!csv[static_cast<size_t>(i)].answer.empty() && lines[i].endsWith(ending))
            lines[i].chop(ending.size());
    }
    return lines;
}

QStringList csvExpressions(const std::vector<Desktop::FileLine>& csv) {
    QStringList lines;
    for (const Desktop::FileLine& line : csv) lines << QString::fromStdString(line.expression);
    return lines;
}

std::vector<Desktop::FileLine> csvLines(const std::string& csv) {
    return Desktop::fileLinesFromCSV(csv).value_or(std::vector<Desktop::FileLine>{});
}

class LinesReadAlike : public AppTest {
  protected:
    ProgramRun preview(const QString& path, const char* format) {
        return runProgram(
            NUMBERA_PREVIEW_PROGRAM, {"--format", format, path.toStdString()},
            {{"XDG_DATA_HOME", dataHome().toStdString()}, {"HOME", root().toStdString()}}, 120);
    }
};

TEST_F(LinesReadAlike, EveryOutputReadsEachLineAsTheWindowShowsIt) {
    const std::vector<Row> table = rows();
    QStringList stored;
    for (const Row& row : table) stored << row.stored;
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    const QString path = root() + "/references.numbera";
    writeDocumentFile(path, stored);
    NBDocumentWindow* window = app.documents().openDocument(path);
    ASSERT_NE(window, nullptr);
    window->show();
    pumpEventsFor(50);
    saveScreenshot(window, QStringLiteral("lines-read-alike-window"));
    window->textView()->verticalScrollBar()->setValue(
        window->textView()->verticalScrollBar()->maximum());
    pumpEventsFor(50);
    saveScreenshot(window, QStringLiteral("lines-read-alike-window-end"));

    QStringList shown, copied;
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        shown << shownLine(*window, i);
        copied << copiedLine(*window, i);
    }
    // The window itself: no stored form, no line before the first, its own line as ∞, a line
    // that can be no line as ⚠, a reference typed by line number as it was typed.
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        SCOPED_TRACE(table[static_cast<size_t>(i)].stored.toStdString());
        for (const QString& line : {shown[i], copied[i]}) {
            EXPECT_FALSE(line.contains("___")) << line.toStdString();
            EXPECT_FALSE(line.contains("Line -")) << line.toStdString();
        }
        switch (table[static_cast<size_t>(i)].shows) {
            case Shows::Typed:
                EXPECT_TRUE(shown[i].contains("line")) << shown[i].toStdString();
                break;
            case Shows::Answer:
                EXPECT_TRUE(shown[i].contains("31") && !shown[i].contains("line"))
                    << shown[i].toStdString();
                break;
            case Shows::Itself:
                EXPECT_TRUE(shown[i].contains(QChar(0x221E))) << shown[i].toStdString();
                break;
            case Shows::NoLine:
                EXPECT_TRUE(shown[i].contains(QChar(0x26A0))) << shown[i].toStdString();
                break;
            case Shows::Anything:
                break;
        }
    }

    const std::shared_ptr<NCLineCollection>& lines = window->document().lineCollection();
    const std::shared_ptr<NBExportHelper> exports = window->document().exportHelper();
    const auto exported = [&](int32_t format) {
        return QString::fromStdU16String(exports->exportData(lines, format).value_or(u""));
    };
    const std::vector<Desktop::FileLine> csv = csvLines(exported(NBExportFormatCSV).toStdString());
    const ProgramRun previewPage = preview(path, "html");
    const ProgramRun previewText = preview(path, "text");
    const ProgramRun previewCSV = preview(path, "csv");
    for (const ProgramRun* run : {&previewPage, &previewText, &previewCSV})
        ASSERT_EQ(run->exitStatus, 0) << run->err;
    const std::vector<Desktop::FileLine> previewedCSV = csvLines(previewCSV.out);
    const QString thumbnail =
        QString::fromStdU16String(NumberaPreview::thumbnailHTMLForLineCollection(
            lines, NumberaPreview::previewColorManager(), {std::nullopt, std::nullopt}));

    const std::pair<const char*, QStringList> pages[] = {
        {"the exported page", pageExpressions(exported(NBExportFormatHTML))},
        {"the page for mail", pageExpressions(exported(NBExportFormatInlinedHTML))},
        {"the previewer's page", pageExpressions(QString::fromStdString(previewPage.out))},
        {"the thumbnail's page", pageExpressions(thumbnail)},
    };
    const std::pair<const char*, QStringList> texts[] = {
        {"the exported text", textExpressions(exported(NBExportFormatText), csv)},
        {"the exported CSV", csvExpressions(csv)},
        {"the previewer's text",
         textExpressions(QString::fromStdString(previewText.out), previewedCSV)},
        {"the previewer's CSV", csvExpressions(previewedCSV)},
    };
    const auto compare = [&](const char* name, const QStringList& read, const QStringList& window) {
        ASSERT_EQ(read.size(), window.size()) << name;
        for (int i = 0; i < read.size(); ++i)
            EXPECT_EQ(read[i].toStdString(), window[i].toStdString())
                << name << ", line " << i + 1 << ", stored as "
                << table[static_cast<size_t>(i)].stored.toStdString();
    };
    for (const auto& [name, read] : pages) compare(name, read, shown);
    for (const auto& [name, read] : texts) compare(name, read, copied);
}

}  // namespace
