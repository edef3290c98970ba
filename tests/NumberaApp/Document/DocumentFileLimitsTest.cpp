// What the application writes it reads back: a document at the limits of what one document may
// hold is saved and opened again, one beyond them is not saved (the alert's reason says why,
// and the file that was there stays), one refused on opening names its reason, and one too
// costly to evaluate whole opens with all its text and says why part of it has no answers.
#include <QFile>
#include <QMessageBox>
#include <QTextDocument>

#include "AppTestFixture.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBFFile.h"
#include "NBTextView.h"
#include "NCExpressionFormattingOptions.h"
#include "NCFile.h"
#include "NCLine.h"
#include "NCLineCollection.h"

namespace {

class DocumentFileLimits : public AppTest {
  protected:
    // A document of so many lines, each of ordinary length (together the most text to
    // evaluate) with every formatting key at its widest, as the application saves it; `extra`
    // characters more on the last line.
    static std::shared_ptr<NCLineCollection> linesWithEveryFormatting(uint32_t count,
                                                                      size_t extra = 0) {
        auto lines = std::make_shared<NCLineCollection>();
        for (uint32_t i = 0; i < count; ++i) {
            std::u16string text = u"// " + QString::number(i).toStdU16String() + u" ";
            text.resize(kNBFFileOrdinaryLineLength + (i + 1 == count ? extra : 0), u'x');
            auto line = NCLine::lineWithExpressionString(text);
            auto options = std::make_shared<NCResultFormattingOptions>();
            options->setDecimalPlaces(1000);
            options->scientificNotationExponentGranularity = 1000;
            options->scientificNotationStyle = INT32_MIN;
            options->displayBase = 36;
            line->setCustomFormattingOptions(options);
            auto alignment = std::make_shared<NCExpressionFormattingOptions>();
            alignment->setTextAlignment(INT32_MIN);
            line->setExpressionFormattingOptions(alignment);
            lines->addLine(line);
        }
        return lines;
    }
};

TEST_F(DocumentFileLimits, TheMostLinesAreSavedAndOpenedAgain) {
    launch();
    const QString path = root() + "/most.numbera";
    std::string reason;
    ASSERT_TRUE(linesWithEveryFormatting(kNBFFileReaderMaximumLineCount)
                    ->archiveToPath(QFile::encodeName(path).toStdString(), {}, &reason))
        << reason;
    NBDocumentController document;
    QString error;
    ASSERT_TRUE(document.readFromURL(path, &error)) << error.toStdString();
    ASSERT_EQ(document.lineCollection()->countOfLines(), kNBFFileReaderMaximumLineCount);
    // Saved by the application, and opened once more.
    ASSERT_TRUE(document.writeToURL(path, &error)) << error.toStdString();
    NBDocumentController again;
    ASSERT_TRUE(again.readFromURL(path, &error)) << error.toStdString();
    EXPECT_EQ(again.lineCollection()->countOfLines(), kNBFFileReaderMaximumLineCount);
    const auto last = again.lineCollection()->lineAtIndex(kNBFFileReaderMaximumLineCount - 1);
    EXPECT_EQ(last->customFormattingOptions()->decimalPlaces(), 1000u);
    EXPECT_EQ(last->expressionFormattingOptions()->textAlignment(), INT32_MIN);
}

TEST_F(DocumentFileLimits, ADocumentBeyondTheLimitsIsNotSavedAndSaysWhy) {
    launch();
    const QString path = root() + "/kept.numbera";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's file");
    file.close();
    struct Row {
        const char* name;
        uint32_t lines;
        size_t extra;
        const char* reason;
    } rows[] = {
        {"one line more", kNBFFileReaderMaximumLineCount + 1, 0,
         "too many lines (more than 100,000)"},
        {"one character more", kNBFFileReaderMaximumLineCount, 1,
         "too much text to evaluate (more than 20,000,000 characters)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NBDocumentController document;
        document.lineCollectionController().setLineCollection(
            linesWithEveryFormatting(row.lines, row.extra));
        QString error;
        EXPECT_FALSE(document.saveToURL(path, &error));
        EXPECT_TRUE(error.contains(row.reason)) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "the user's file");
        file.close();
    }
}

TEST_F(DocumentFileLimits, ARefusedDocumentNamesItsReason) {
    launch();
    struct Row {
        const char* name;
        QByteArray bytes;
        QString reason;
    } rows[] = {
        {"damaged", "<?xml version=\"1.0\"?>\n<data>\n<lines>\n<line></lines>\n</data>\n",
         "could not be opened: not a valid Numbera document (damaged at line 4)."},
        {"another kind of XML", "<?xml version=\"1.0\"?>\n<html/>\n",
         "could not be opened: not a valid Numbera document."},
        {"text", "shopping: milk\n", "It is not a Numbera document."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = root() + "/refused.numbera";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.bytes);
        file.close();
        NBDocumentController document;
        QString error;
        EXPECT_FALSE(document.readFromURL(path, &error));
        EXPECT_TRUE(error.contains(row.reason)) << error.toStdString();
        EXPECT_FALSE(error.contains("error -4"));
    }
}

// Past the bound of tokens to evaluate, the lines are opened as plain text: the window says
// which and why, every line keeps its text (in the window and in the file saved again), the
// lines before answer as ever, and a line of them edited answers again.
TEST_F(DocumentFileLimits, ADocumentTooCostlyToEvaluateOpensWithItsTextAndSaysWhy) {
    launch();
    const QString path = root() + "/costly.numbera";
    // The first line, then lines of three references to it, some twenty tokens each (brackets,
    // names, numbers, operators): a bound of 60 evaluates the first few.
    std::vector<std::u16string> texts = {u"1/4"};
    for (int i = 1; i < 12; ++i)
        texts.push_back(u"(___abs_line(0)) + (___abs_line(0)) + (___abs_line(0))");
    {
        auto lines = std::make_shared<NCLineCollection>();
        for (const std::u16string& text : texts)
            lines->addLine(NCLine::lineWithExpressionString(text));
        std::string reason;
        ASSERT_TRUE(lines->archiveToPath(QFile::encodeName(path).toStdString(), {}, &reason))
            << reason;
    }
    auto* document = new NBDocumentController;
    document->setTokenLimit(60);
    QString error;
    ASSERT_TRUE(document->readFromURL(path, &error)) << error.toStdString();
    ASSERT_TRUE(document->firstLineLeftAsText());
    const uint32_t first = *document->firstLineLeftAsText();
    EXPECT_GT(first, 1u);
    EXPECT_LT(first, texts.size() - 1);
    expectModalDialog(true);
    auto* window = new NBDocumentWindow(document, QString());
    window->resize(700, 500);
    window->show();
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return window->sheet() && window->sheet()->objectName() == "documentAlert"; }));
    QMessageBox* alert = window->sheet();
    EXPECT_EQ(alert->text(), "The document “costly.numbera” holds too much to evaluate.");
    EXPECT_EQ(alert->informativeText(),
              QString("It holds more than 60 numbers, names, operators and references. Lines %1 "
                      "to 12 are shown as text, without answers; a line you edit is evaluated "
                      "again.")
                  .arg(first + 1));
    saveScreenshot(window, "costly-document-alert");
    alert->close();
    expectModalDialog(false);
    pumpEventsUntil([&] { return !document->lineCollection()->hasPendingEvaluation(); });
    const std::shared_ptr<NCLineCollection> lines = document->lineCollection();
    ASSERT_EQ(lines->countOfLines(), texts.size());
    EXPECT_EQ(window->textView()->document()->blockCount(), static_cast<int>(texts.size()));
    for (uint32_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines->lineAtIndex(i)->expressionText(), texts[i]);
        const std::optional<std::u16string> answer = lines->lineAtIndex(i)->formattedResult();
        EXPECT_EQ(answer.value_or(u""), i == 0 ? u"0.25" : i < first ? u"0.75" : u"");
    }
    // Saved again, the file keeps every line's text.
    ASSERT_TRUE(document->writeToURL(path, &error)) << error.toStdString();
    auto reread = NCFile::initWithContentsOfFileAtPath(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(reread->lineCollection());
    ASSERT_EQ(reread->lineCollection()->countOfLines(), texts.size());
    for (uint32_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(reread->lineCollection()->lineAtIndex(i)->expressionText(), texts[i]) << i;
    // A line left as text answers once its text is set again.
    lines->lineAtIndex(first)->setExpressionString(texts[first]);
    EXPECT_EQ(lines->lineAtIndex(first)->formattedResult().value_or(u""), u"0.75");
    window->closeWithoutAsking();
}

}  // namespace
