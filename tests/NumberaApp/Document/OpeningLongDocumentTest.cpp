// Opening a long document: the window shows its text before the answers are all worked out,
// a line still to be answered shows no answer rather than a wrong one, the lines in view are
// answered before those further down, and once all are in (or saved before) every answer is
// that of the document evaluated whole.
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResult.h"

namespace {

constexpr int kLines = 4000;

// A variable at the top, then lines that read it, lines that read the line above, lines with
// functions and lines with units, over and over.
QStringList longDocument() {
    const QString above =
        QString::fromStdU16String(NCExpression::relativeLineReferenceTokenWithOffset(-1));
    QStringList lines{QStringLiteral("a = 3")};
    for (int i = 1; i < kLines; ++i) {
        switch (i % 4) {
            case 1:
                lines << QStringLiteral("a * %1").arg(i);
                break;
            case 2:
                lines << above + QStringLiteral(" + 1");
                break;
            case 3:
                lines << QStringLiteral("sqrt(%1) + sin(%1)^2").arg(i);
                break;
            default:
                lines << QStringLiteral("%1 km in miles").arg(i % 500);
                break;
        }
    }
    return lines;
}

// Each line's answer as the file holds it, "(none)" for a line without one.
std::vector<std::string> answersOfFile(const QByteArray& xml) {
    std::vector<std::string> answers;
    const QString text = QString::fromUtf8(xml);
    for (qsizetype at = text.indexOf(QStringLiteral("<line>")); at >= 0;
         at = text.indexOf(QStringLiteral("<line>"), at + 1)) {
        const qsizetype end = text.indexOf(QStringLiteral("</line>"), at);
        const QString line = text.mid(at, end - at);
        const qsizetype answer = line.indexOf(QStringLiteral("<answer>"));
        if (answer < 0) {
            answers.push_back("(none)");
            continue;
        }
        const qsizetype start = answer + 8;
        answers.push_back(line.mid(start, line.indexOf('<', start) - start).toStdString());
    }
    return answers;
}

class OpeningLongDocument : public AppTest {
  protected:
    NBDocumentWindow* open(const QString& name) {
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        NBAppController& app = launch();
        const QString path = root() + "/" + name;
        writeDocumentFile(path, longDocument());
        NBDocumentWindow* window = app.documents().openDocument(path);
        if (window) window->resize(760, 520);
        return window;
    }
    // The answers of the document evaluated whole, as its window would show them.
    static QStringList wholeAnswers() {
        FreshDocument whole(longDocument());
        return answerTexts(whole.document());
    }
    // The first and last lines the text view shows.
    static std::pair<int, int> linesInView(NBDocumentWindow* window) {
        NBTextView* text = window->textView();
        const int first = text->cursorForPosition(QPoint(2, 2)).blockNumber();
        const int last =
            text->cursorForPosition(QPoint(2, text->viewport()->height() - 2)).blockNumber();
        return {first, last};
    }
};

TEST_F(OpeningLongDocument, TheLinesInViewAreAnsweredFirstAndNoneShowsAWrongAnswer) {
    NBDocumentWindow* window = open(QStringLiteral("long.numbera"));
    ASSERT_NE(window, nullptr);
    NBDocumentController& document = window->document();
    const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
    // The window is there with its text while most answers are still to come.
    ASSERT_EQ(window->textView()->document()->blockCount(), kLines);
    ASSERT_TRUE(lines->hasPendingEvaluation());
    EXPECT_TRUE(lines->lineAtIndex(kLines - 1)->isEvaluationPending());
    // Worked out once the launch has loaded the environment its units and variables come from.
    const QStringList whole = wholeAnswers();
    ASSERT_EQ(whole.size(), kLines);
    ASSERT_EQ(whole[1], QStringLiteral("3")) << "the whole evaluation had no environment";
    auto noWrongAnswer = [&] {
        const QStringList shown = answerTexts(document);
        if (shown.size() != kLines) return ::testing::AssertionFailure() << shown.size() << " rows";
        for (int i = 0; i < kLines; ++i)
            if (!shown[i].isEmpty() && shown[i] != whole[i])
                return ::testing::AssertionFailure()
                       << "line " << i << " shows " << shown[i].toStdString() << ", not "
                       << whole[i].toStdString();
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(noWrongAnswer());
    EXPECT_EQ(answerTexts(document).last(), QString());

    // The middle of the document comes into view: its lines are answered before the last
    // ones.
    NBTextView* text = window->textView();
    QTextCursor middle(text->document()->findBlockByNumber(kLines / 2));
    text->setTextCursor(middle);
    text->ensureCursorVisible();
    std::pair<int, int> view;
    ASSERT_TRUE(pumpEventsUntil([&] {
        view = linesInView(window);
        if (view.first < kLines / 4) return false;
        for (int i = view.first; i <= view.second; ++i)
            if (!lines->lineAtIndex(static_cast<uint64_t>(i))->isEvaluated()) return false;
        return true;
    })) << "lines in view "
        << view.first << " to " << view.second;
    EXPECT_TRUE(lines->lineAtIndex(kLines - 1)->isEvaluationPending());
    EXPECT_FALSE(lines->lineAtIndex(kLines - 1)->isEvaluated());
    const QStringList shown = answerTexts(document);
    for (int i = view.first; i <= view.second; ++i) EXPECT_EQ(shown[i], whole[i]) << i;
    EXPECT_TRUE(noWrongAnswer());
    saveScreenshot(window, "opening-long-document-middle-answered");

    // The event loop brings the rest: every answer is the whole evaluation's.
    ASSERT_TRUE(pumpEventsUntil([&] { return !lines->hasPendingEvaluation(); }));
    EXPECT_EQ(answerTexts(document), whole);
    EXPECT_FALSE(window->isWindowModified());
}

// A save does not wait for the answers: it writes the file at once, and writes it again once
// they are all in, with the answers of the whole evaluation.
TEST_F(OpeningLongDocument, ASaveBeforeTheAnswersAreInWritesTheFileOfTheWholeEvaluation) {
    NBDocumentWindow* window = open(QStringLiteral("early.numbera"));
    ASSERT_NE(window, nullptr);
    NBDocumentController& document = window->document();
    const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
    ASSERT_TRUE(lines->hasPendingEvaluation());
    const QString early = root() + "/saved-early.numbera";
    QString error;
    ASSERT_TRUE(document.saveToURL(early, &error)) << error.toStdString();
    EXPECT_TRUE(lines->hasPendingEvaluation());
    EXPECT_FALSE(window->isWindowModified());

    // The same document, once its answers came in by themselves, writes the same file.
    ASSERT_TRUE(pumpEventsUntil([&] { return !lines->hasPendingEvaluation(); }));
    EXPECT_FALSE(document.fileChangedOnDisk());
    const QString late = root() + "/saved-late.numbera";
    ASSERT_TRUE(document.writeToURL(late, &error)) << error.toStdString();
    QFile earlyFile(early), lateFile(late);
    ASSERT_TRUE(earlyFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lateFile.open(QIODevice::ReadOnly));
    const QByteArray earlyBytes = earlyFile.readAll();
    EXPECT_EQ(earlyBytes, lateFile.readAll());

    // Each line's answer in the file is the one of the document read and evaluated whole.
    const std::shared_ptr<NCLineCollection> whole = NCLineCollection::lineCollectionFromPath(
        QFile::encodeName(root() + "/early.numbera").toStdString());
    ASSERT_TRUE(whole);
    const std::vector<std::string> saved = answersOfFile(earlyBytes);
    ASSERT_EQ(saved.size(), static_cast<size_t>(kLines));
    for (int i = 0; i < kLines; ++i) {
        const std::shared_ptr<NCResult> result =
            whole->lineAtIndex(static_cast<uint64_t>(i))->result();
        const std::optional<std::u16string> answer =
            result ? result->completeStringValue() : std::nullopt;
        EXPECT_EQ(saved[static_cast<size_t>(i)],
                  answer ? QString::fromStdU16String(*answer).toStdString() : "(none)")
            << "line " << i;
    }
}

// Random lines of every kind: references to lines above and below, units, empty lines, lines
// longer than a window, characters outside the basic plane.
QStringList randomDocument(std::mt19937& random, int count) {
    const QString kinds[] = {QStringLiteral("a * 2"),
                             QStringLiteral("12 km in miles"),
                             QString(),
                             QStringLiteral("sqrt(2) + 𝜋"),
                             QStringLiteral("Lunch: 12.40 + 3.90 // shared"),
                             QStringLiteral("b = 4"),
                             QString(400, QChar('7'))};
    QStringList lines{QStringLiteral("a = 3")};
    std::uniform_int_distribution<int> kind(0, 9), offset(1, 40);
    for (int i = 1; i < count; ++i) {
        const int k = kind(random);
        if (k == 7)
            lines << QString::fromStdU16String(
                         NCExpression::relativeLineReferenceTokenWithOffset(-offset(random))) +
                         QStringLiteral(" + 1");
        else if (k == 8)
            lines << QStringLiteral("2 * ") +
                         QString::fromStdU16String(
                             NCExpression::relativeLineReferenceTokenWithOffset(offset(random)));
        else if (k == 9)
            lines << QStringLiteral("(___abs_line(%1)) / 2").arg(offset(random));
        else
            lines << kinds[k];
    }
    return lines;
}

// Each block's text and formats, and each run of characters with its format.
struct Run {
    int position, length;
    QTextCharFormat format;
    bool operator==(const Run&) const = default;
};
struct Block {
    QString text;
    QTextBlockFormat format;
    QTextCharFormat breakFormat;
    std::vector<Run> runs;
    bool operator==(const Block&) const = default;
};
std::vector<Block> blocksOf(const QTextDocument& document) {
    std::vector<Block> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        Block& kept =
            blocks.emplace_back(Block{block.text(), block.blockFormat(), block.charFormat(), {}});
        for (QTextBlock::iterator run = block.begin(); !run.atEnd(); ++run)
            kept.runs.push_back(
                {run.fragment().position(), run.fragment().length(), run.fragment().charFormat()});
    }
    return blocks;
}
// The first block where two texts differ, or -1.
int firstDifference(const std::vector<Block>& a, const std::vector<Block>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || !(a[i] == b[i])) return static_cast<int>(i);
    return -1;
}

// A long document's text goes in by parts, the rest from the event loop; put in whole, it is
// the same text, block by block and run by run, for random lines with random alignments. The
// loading is no step to undo, and leaves the document unedited.
TEST_F(OpeningLongDocument, TheTextPutInByPartsIsTheTextPutInWhole) {
    constexpr int kRandomLines = 14000;
    std::mt19937 random(20261214);
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    const QString path = root() + "/parts.numbera";
    writeDocumentFile(path, randomDocument(random, kRandomLines));
    NBDocumentWindow* window = app.documents().openDocument(path);
    ASSERT_NE(window, nullptr);
    window->resize(760, 520);
    NBTextViewController& controller = window->document().textViewController();
    QTextDocument* text = window->textView()->document();
    // The first screens are in, the rest to come.
    ASSERT_TRUE(controller.isLoadingText());
    EXPECT_LT(text->blockCount(), kRandomLines);
    saveScreenshot(window, "opening-in-parts-first-screens");
    ASSERT_TRUE(pumpEventsUntil([&] { return !controller.isLoadingText(); }, 120000));
    ASSERT_EQ(text->blockCount(), kRandomLines);
    EXPECT_FALSE(text->isUndoAvailable());
    EXPECT_FALSE(window->isWindowModified());

    // Lines aligned right and centred, as the file would hold them, and the text loaded again.
    std::uniform_int_distribution<int> alignment(0, 5);
    NSIndexSet right, centred;
    for (uint64_t line = 0; line < kRandomLines; ++line) {
        const int a = alignment(random);
        if (a == 1) right.addIndex(line);
        if (a == 2) centred.addIndex(line);
    }
    controller.setAlignment(1, right);
    controller.setAlignment(2, centred);
    controller.loadTextFromLineCollection();
    ASSERT_TRUE(controller.isLoadingText());
    ASSERT_TRUE(pumpEventsUntil([&] { return !controller.isLoadingText(); }, 120000));
    EXPECT_FALSE(text->isUndoAvailable());
    const std::vector<Block> byParts = blocksOf(*text);

    controller.setLoadsTextByParts(false);
    controller.loadTextFromLineCollection();
    EXPECT_FALSE(controller.isLoadingText());
    EXPECT_EQ(firstDifference(byParts, blocksOf(*text)), -1);
    EXPECT_FALSE(text->isUndoAvailable());
    saveScreenshot(window, "opening-in-parts-whole");
}

}  // namespace
