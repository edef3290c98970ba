// Typing at the head of a long chain of lines, each the line above plus one: the key returns
// with most of the chain still pending, the answer column and the statistics bar show the last
// answers until the new ones come from the event loop, and a file saved meanwhile holds the
// answers that follow from the typed text.
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "DocumentWindowSupport.h"
#include "FrameTestSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTotalsPopupButton.h"
#include "NBViewController.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"

namespace {

using ChainTyping = FrameTest;

constexpr int kLines = 1500;

QStringList chain() {
    QStringList lines{QStringLiteral("1")};
    const QString above =
        QString::fromStdU16String(NCExpression::relativeLineReferenceTokenWithOffset(-1));
    for (int i = 1; i < kLines; ++i) lines << above + QStringLiteral(" + 1");
    return lines;
}

// The sum of the chain from a head of `head`.
QString total(int head) {
    const long long sum =
        static_cast<long long>(kLines) * head + static_cast<long long>(kLines) * (kLines - 1) / 2;
    return QString::number(sum);
}

QString grouped(long long value) { return QLocale(QLocale::English).toString(value); }

void typeAtEndOfHead(NBDocumentWindow* window, Qt::Key key, const QString& text) {
    NBTextView* view = window->textView();
    QTextCursor cursor(view->document()->begin());
    cursor.movePosition(QTextCursor::EndOfBlock);
    view->setTextCursor(cursor);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(view, &press);
    // What the window runs before it paints again: the events posted meanwhile, not timers.
    QCoreApplication::sendPostedEvents();
}

TEST_F(ChainTyping, TheAnswersFollowTheKeyWhileTheWindowShowsTheLastOnes) {
    NBDocumentWindow* window = openWindow(chain());
    ASSERT_NE(window, nullptr);
    NBDocumentController& document = window->document();
    const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
    NBViewController& bar = frame(window);
    ASSERT_TRUE(pumpEventsUntil([&] { return answerTexts(document).size() == kLines; }));
    ASSERT_EQ(answerTexts(document).last(), grouped(kLines));
    const QString totalBefore = QStringLiteral("Total:  ") + grouped(total(1).toLongLong());
    ASSERT_TRUE(pumpEventsUntil([&] { return bar.statisticsButton()->text() == totalBefore; }))
        << bar.statisticsButton()->text().toStdString();

    typeAtEndOfHead(window, Qt::Key_5, QStringLiteral("5"));
    // The typed line has its answer; most of the chain is still to come and shows its last
    // answers, none of them evaluated to be shown.
    ASSERT_TRUE(lines->hasPendingEvaluation());
    const std::shared_ptr<NCLine> last = lines->lineAtIndex(kLines - 1);
    EXPECT_TRUE(last->isEvaluationPending());
    QStringList shown = answerTexts(document);
    EXPECT_EQ(shown.first(), "15");
    EXPECT_EQ(shown.last(), grouped(kLines));
    EXPECT_TRUE(last->isEvaluationPending());
    EXPECT_EQ(bar.statisticsButton()->text(), totalBefore);
    saveScreenshot(window, "chain-typing-pending");

    // The event loop brings the rest, then the statistic follows.
    ASSERT_TRUE(pumpEventsUntil([&] { return !lines->hasPendingEvaluation(); }));
    shown = answerTexts(document);
    for (int i = 0; i < kLines; i += 97) EXPECT_EQ(shown[i], grouped(15 + i)) << i;
    EXPECT_EQ(shown.last(), grouped(15 + kLines - 1));
    const QString totalAfter = QStringLiteral("Total:  ") + grouped(total(15).toLongLong());
    EXPECT_TRUE(pumpEventsUntil([&] { return bar.statisticsButton()->text() == totalAfter; }))
        << bar.statisticsButton()->text().toStdString();
    saveScreenshot(window, "chain-typing-caught-up");
}

TEST_F(ChainTyping, ASaveWhileTheChainIsPendingWritesTheAnswersOfTheTypedText) {
    NBDocumentWindow* window = openWindow(chain());
    ASSERT_NE(window, nullptr);
    NBDocumentController& document = window->document();
    const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
    typeAtEndOfHead(window, Qt::Key_7, QStringLiteral("7"));
    ASSERT_TRUE(lines->hasPendingEvaluation());
    const QString path = root() + "/saved.numbera";
    QString error;
    // The save writes at once, and again with the answers once the chain caught up.
    ASSERT_TRUE(document.saveToURL(path, &error)) << error.toStdString();
    EXPECT_TRUE(lines->hasPendingEvaluation());
    ASSERT_TRUE(pumpEventsUntil([&] { return !lines->hasPendingEvaluation(); }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    const int at = xml.lastIndexOf(QStringLiteral("<answer>"));
    ASSERT_GE(at, 0);
    const int start = at + 8;
    EXPECT_EQ(xml.mid(start, xml.indexOf('<', start) - start), QString::number(17 + kLines - 1));
    EXPECT_EQ(xml.count(QStringLiteral("<answer>")), kLines);
}

// Keys typed while the chain is pending: each joins the pending lines, and the answers end as
// those of the last text.
TEST_F(ChainTyping, KeysTypedWhileTheChainIsPendingEndWithTheAnswersOfTheLastText) {
    NBDocumentWindow* window = openWindow(chain());
    ASSERT_NE(window, nullptr);
    NBDocumentController& document = window->document();
    const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
    typeAtEndOfHead(window, Qt::Key_2, QStringLiteral("2"));
    QCoreApplication::processEvents();  // a slice or two
    typeAtEndOfHead(window, Qt::Key_3, QStringLiteral("3"));
    typeAtEndOfHead(window, Qt::Key_Backspace, QString());
    ASSERT_TRUE(pumpEventsUntil([&] { return !lines->hasPendingEvaluation(); }));
    const QStringList shown = answerTexts(document);
    ASSERT_EQ(shown.size(), kLines);
    for (int i = 0; i < kLines; i += 89) EXPECT_EQ(shown[i], grouped(12 + i)) << i;
    EXPECT_EQ(shown.last(), grouped(12 + kLines - 1));
}

}  // namespace
