// Opening a long document: the window shows its text before the answers are all worked out,
// a line still to be answered shows no answer rather than a wrong one, the lines in view are
// answered before those further down, and once all are in (or saved before) every answer is
// that of the document evaluated whole.
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <optional>
#include <string>
#include <vector>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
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

}  // namespace
