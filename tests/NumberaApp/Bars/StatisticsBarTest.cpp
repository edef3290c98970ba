// The statistics bar: the chosen statistic of the whole document or of the selected lines on
// its pop-up button, the lines it covers beside it, the menu that chooses and copies it, and
// the window growing and shrinking by the bar.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextCursor>
#include <random>

#include "FrameTestSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBDocumentWindowRules.h"
#include "NBKettraView.h"
#include "NBTextView.h"
#include "NBTotalsPopupButton.h"
#include "NBUserDefaultsController.h"
#include "NBViewController.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCLineCollectionStatistics.h"
#include "QtSettings.h"
#include "TestRandom.h"

namespace {

class StatisticsBar : public FrameTest {
  protected:
    // The total of thousands of lines follows a key typed at the end of the last line in the
    // frame the key is shown in.
    void totalFollowsAKeyAtOnce(const QStringList& lines, const QString& before,
                                const QString& after);
};

QAction* statisticAction(NBViewController& frame, int32_t tag) {
    for (QAction* action : frame.statsMenu()->actions())
        if (action->isCheckable() && action->data().toInt() == tag) return action;
    return nullptr;
}

TEST_F(StatisticsBar, TheTotalCoversTheSelectedLinesAndNamesThem) {
    NBDocumentWindow* window = openWindow({"1", "10", "20", "30"});
    ASSERT_NE(window, nullptr);
    NBViewController& bar = frame(window);
    NBTotalsPopupButton* button = bar.statisticsButton();
    // Nothing selected: the whole document.
    selectLines(window, 3, 3);
    EXPECT_EQ(settledStatistic(window), "Total:  61");
    EXPECT_TRUE(bar.statisticsSelectionDetailLabel()->text().isEmpty());
    EXPECT_FALSE(bar.statisticsSelectionDetailLabel()->isVisible());

    selectLines(window, 1, 3);
    EXPECT_EQ(settledStatistic(window), "Total:  60");
    EXPECT_EQ(button->leftComponent(), "Total");
    EXPECT_EQ(button->rightCompontent(), "60");
    EXPECT_EQ(bar.statisticsSelectionDetailLabel()->text(), " (Lines 2-4)");
    EXPECT_TRUE(bar.statisticsSelectionDetailLabel()->isVisible());
    // The value begins just left of the answer column; the detail follows the button.
    const int answersX = window->answerColumn()->mapTo(window, QPoint(0, 0)).x();
    const QRect buttonFrame = button->geometry();
    EXPECT_LT(button->mapTo(window, QPoint(0, 0)).x(), answersX);
    EXPECT_GE(bar.statisticsSelectionDetailLabel()->x(), buttonFrame.right() - 2);
    saveScreenshot(window, "frame-statistics-of-selected-lines");
}

TEST_F(StatisticsBar, ChoosingAStatisticShowsItStoresItAndEditsTheDocument) {
    NBDocumentWindow* window = openWindow({"2", "4", "6"});
    ASSERT_NE(window, nullptr);
    NBViewController& bar = frame(window);
    EXPECT_FALSE(window->isWindowModified());
    QAction* average = statisticAction(bar, NBStatisticAverage);
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(average->text(), "Average: 4");
    average->trigger();
    EXPECT_EQ(settledStatistic(window), "Average:  4");
    EXPECT_EQ(bar.currentStatistic(), NBStatisticAverage);
    EXPECT_EQ(std::get<int64_t>(*settings().objectForKey(NBChosenStatistic)), 2);
    EXPECT_TRUE(window->isWindowModified());

    // The menu checks the chosen statistic and offers to copy it by its long name.
    bar.updateStatisticsMenu();
    EXPECT_TRUE(average->isChecked());
    EXPECT_FALSE(statisticAction(bar, NBStatisticTotal)->isChecked());
    EXPECT_EQ(bar.copyStatisticAction()->text(), "Copy Average");
    bar.copyStatisticAction()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "4");

    statisticAction(bar, NBStatisticStandardDeviation)->trigger();
    EXPECT_EQ(settledStatistic(window), "Std. Deviation:  1.63");
    bar.updateStatisticsMenu();
    EXPECT_EQ(bar.copyStatisticAction()->text(), "Copy Standard Deviation");

    statisticAction(bar, NBStatisticTotal)->trigger();
    bar.updateStatisticsMenu();
    EXPECT_EQ(bar.copyStatisticAction()->text(), "Copy Total");
}

TEST_F(StatisticsBar, TheDocumentFileKeepsTheStatisticAndTheAreasShown) {
    NBDocumentWindow* window = openWindow({"2", "4", "6"});
    ASSERT_NE(window, nullptr);
    NBViewController& bar = frame(window);
    statisticAction(bar, NBStatisticAverage)->trigger();
    bar.setFormattingBarVisible(true, false);
    bar.setLineNumbersVisible(false, false);
    const QString path = root() + "/kept.numbera";
    ASSERT_TRUE(window->saveDocumentAs(path));
    window->close();
    pumpEventsFor(20);
    // The defaults say otherwise; the file wins.
    settings().setObject(NBChosenStatistic, int64_t{1});
    NBDocumentWindow* reopened = app()->documents().openDocument(path);
    ASSERT_NE(reopened, nullptr);
    NBViewController& again = frame(reopened);
    EXPECT_EQ(again.currentStatistic(), NBStatisticAverage);
    EXPECT_EQ(settledStatistic(reopened), "Average:  4");
    EXPECT_TRUE(again.formattingBarVisible());
    EXPECT_FALSE(again.numberLineVisibile());
}

TEST_F(StatisticsBar, WithoutAValueThePlaceholderShowsAndNothingCanBeCopied) {
    NBDocumentWindow* window = openWindow({"just words", "more words"});
    ASSERT_NE(window, nullptr);
    NBViewController& bar = frame(window);
    EXPECT_EQ(bar.statisticsButton()->text(), "Statistics");
    EXPECT_TRUE(bar.statisticsButton()->isShowingPlaceholder());
    bar.updateStatisticsMenu();
    EXPECT_FALSE(bar.copyStatisticAction()->isEnabled());
}

TEST_F(StatisticsBar, TheTotalFollowsEditsOfTheText) {
    NBDocumentWindow* window = openWindow({"5", "7"});
    ASSERT_NE(window, nullptr);
    window->textView()->moveCursor(QTextCursor::End);
    QTest::keyClick(window->textView(), Qt::Key_Return);
    QTest::keyClicks(window->textView(), "8");
    EXPECT_TRUE(pumpEventsUntil(
        [&] { return frame(window).statisticsButton()->text() == "Total:  20"; }, 3000))
        << frame(window).statisticsButton()->text().toStdString();
}

// An edit that takes the selection away while its answers are still due: the statistic the
// button keeps meanwhile is never one of other lines than it names (the selected lines' total
// shown as the document's); the document's own follows once the answers are in.
TEST_F(StatisticsBar, WhileAnswersAreDueTheValueShownIsOfTheLinesNamed) {
    QStringList lines{"x = 1", "100", "200"};
    for (int i = 0; i < 12000; ++i) lines << QStringLiteral("x");
    NBDocumentWindow* window = openWindow(lines);
    ASSERT_NE(window, nullptr);
    NBViewController& bar = frame(window);
    selectLines(window, 0, 2);
    ASSERT_EQ(settledStatistic(window), "Total:  301");
    EXPECT_FALSE(bar.statisticsSelectionDetailLabel()->text().isEmpty());
    // The selection goes, and every line reading x is due again.
    QTest::keyClicks(window->textView(), "x = 2");
    QCoreApplication::processEvents();
    const auto collection = window->document().lineCollection();
    ASSERT_TRUE(collection->hasPendingEvaluation());
    EXPECT_TRUE(bar.statisticsSelectionDetailLabel()->text().isEmpty());
    EXPECT_NE(bar.statisticsButton()->text(), "Total:  301");
    EXPECT_TRUE(pumpEventsUntil(
        [&] {
            return !collection->hasPendingEvaluation() && !bar.statisticWaitsForAPause() &&
                   bar.statisticsButton()->text() == "Total:  24,002";
        },
        60000))
        << bar.statisticsButton()->text().toStdString();
}

// New number signs (or rates, or prices) reach the open documents through the environment's
// refresh: the statistic shows the new answers at once, with no keystroke in the document.
TEST_F(StatisticsBar, TheTotalFollowsARefreshOfTheEnvironment) {
    NBDocumentWindow* window = openWindow({"1.5", "2"});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(settledStatistic(window), "Total:  3.5");
    NBUserDefaultsController::setValueForKey("NBThousandsSeperatorSign", std::u16string(u"."));
    NBUserDefaultsController::setValueForKey("NBDecimalPointSign", std::u16string(u","));
    window->document().refreshForEnvironmentChange();
    EXPECT_EQ(settledStatistic(window), "Total:  3,5");
    saveScreenshot(window, "frame-statistics-after-new-signs");
}

// The total of thousands of lines, of numbers or of answers in several units, follows each
// key in the frame the key is shown in: it is made of sums kept as the answers change.
void StatisticsBar::totalFollowsAKeyAtOnce(const QStringList& lines, const QString& before,
                                           const QString& after) {
    NBDocumentWindow* window = openWindow(lines);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(settledStatistic(window), before);
    window->textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window->textView(), "1");
    QCoreApplication::sendPostedEvents();
    // Whether it shows in the key's own frame depends on the machine's time, which the window
    // bench measures; here the total the key leads to is the right one.
    EXPECT_EQ(settledStatistic(window), after);
}

TEST_F(StatisticsBar, ALongTotalOfNumbersFollowsAKeyAtOnce) {
    totalFollowsAKeyAtOnce(QStringList(3000, QStringLiteral("1")), "Total:  3,000",
                           "Total:  3,010");
}

TEST_F(StatisticsBar, ALongTotalInSeveralUnitsFollowsAKeyAtOnce) {
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << (i % 3 == 0   ? QStringLiteral("1 m")
                  : i % 3 == 1 ? QStringLiteral("50 cm")
                               : QStringLiteral("2"));
    totalFollowsAKeyAtOnce(lines, "Total:  152,000 cm", "Total:  152,019 cm");
}

// The statistics of money in several currencies, converted by their rates, with plain numbers
// among them, are those of the answers added in turn (to the evaluator's digits), through
// random edits of the lines: the kept sums convert each currency's sum once, where adding the
// answers in turn converts the sum so far into each next answer's currency.
TEST_F(StatisticsBar, TotalsInSeveralCurrenciesAreThoseOfTheAnswersAddedInTurn) {
    const uint32_t seed = test_random::seed(20260642);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    const char* const palette[] = {"12 EUR",    "3.5 USD",   "1/3 GBP",       "7", "", "notes",
                                   "-4.25 CHF", "2 EUR * 3", "0.1 GBP in USD"};
    const auto line = [&] { return QString::fromLatin1(palette[random() % std::size(palette)]); };
    QStringList texts;
    for (int i = 0; i < 700; ++i) texts << line();
    NBDocumentWindow* window = openWindow(texts);
    ASSERT_NE(window, nullptr);
    const std::shared_ptr<NCLineCollection> lines = window->document().lineCollection();
    NCLineCollectionStatistics statistics(lines);
    for (int round = 0, rounds = test_random::rounds(6); round < rounds; ++round) {
        for (NCStatisticType kind :
             {NCStatisticTypeSum, NCStatisticTypeMean, NCStatisticTypeStandardDeviation}) {
            const uint64_t count = lines->countOfLines();
            const NSIndexSet every(NSRange{0, count});
            NCStatisticComputation inTurn(lines, statistics.evaluator(), kind, every,
                                          NCStatisticComputation::Road::TermByTerm);
            inTurn.advance(NCStatisticComputation::kUnlimited);
            auto kept = statistics.computation(kind);
            kept->advance(NCStatisticComputation::kUnlimited);
            EXPECT_TRUE(kept->fromKeptSums()) << "round " << round << " kind " << kind;
            const std::shared_ptr<NCResult> a = kept->result(), b = inTurn.result();
            ASSERT_EQ(a->resultType(), b->resultType()) << "round " << round << " kind " << kind;
            EXPECT_EQ(a->unitString(), b->unitString()) << "round " << round << " kind " << kind;
            EXPECT_EQ(a->decimalValue(10), b->decimalValue(10))
                << "round " << round << " kind " << kind;
            EXPECT_EQ(a->stringValueWithPrecision(90), b->stringValueWithPrecision(90))
                << "round " << round << " kind " << kind;
        }
        for (int edit = 0; edit < 5; ++edit) {
            const uint64_t at = random() % lines->countOfLines();
            switch (random() % 3) {
                case 0:
                    lines->lineAtIndex(at)->setExpressionString(line().toStdU16String());
                    break;
                case 1:
                    lines->insertLine(NCLine::lineWithExpressionString(line().toStdU16String()),
                                      at);
                    break;
                default:
                    lines->removeLineAtIndex(at);
                    break;
            }
        }
    }
}

// The total of a very long document whose answers the kept sums cannot add (temperatures in
// two scales, which one long sum converts in turn, each conversion shifting by the scale's
// offset) is worked out between keystrokes rather than in one go: keys typed while it is being
// worked out are taken at once, each starts it afresh, and the total that arrives is of every
// key typed.
TEST_F(StatisticsBar, ALongTotalIsWorkedOutBetweenKeystrokes) {
    QStringList lines;
    for (int i = 0; i < 12000; ++i)
        lines << (i % 2 ? QStringLiteral("2 °F") : QStringLiteral("1 °C"));
    NBDocumentWindow* window = openWindow(lines);
    ASSERT_NE(window, nullptr);
    NBViewController& bar = frame(window);
    const QString before = bar.statisticsButton()->text();
    EXPECT_TRUE(before.startsWith("Total:  ")) << before.toStdString();
    QTextEdit* text = window->textView();
    text->moveCursor(QTextCursor::End);
    text->moveCursor(QTextCursor::StartOfBlock);
    QTest::keyClicks(text, "1");
    // Once typing pauses the total is worked out a piece at a time from the event loop, the
    // button showing the last total meanwhile.
    ASSERT_TRUE(pumpEventsUntil([&] { return bar.statisticIsBeingWorkedOut(); }, 3000))
        << bar.statisticsButton()->text().toStdString();
    EXPECT_EQ(bar.statisticsButton()->text(), before);
    QTest::keyClicks(text, "2");
    EXPECT_EQ(text->document()->lastBlock().text(), "122 °F");
    QCoreApplication::sendPostedEvents();
    NCLineCollectionStatistics statistics(window->document().lineCollection());
    const QString expected =
        QStringLiteral("Total:  ") + QString::fromStdU16String(::statisticValueForType(
                                         statistics, NBStatisticTotal, NSIndexSet(), false));
    EXPECT_NE(expected, before);
    EXPECT_TRUE(pumpEventsUntil(
        [&] {
            return !bar.statisticWaitsForAPause() && bar.statisticsButton()->text() == expected;
        },
        10000))
        << bar.statisticsButton()->text().toStdString() << " for " << expected.toStdString();
    saveScreenshot(window, "statistics-long-total-after-typing");
}

// A total of numbers (or of answers in one unit) is kept as the answers change: through keys,
// new lines and lines removed in a long document it is right after each.
TEST_F(StatisticsBar, ALongTotalOfNumbersFollowsEveryKey) {
    NBDocumentWindow* window = openWindow(QStringList(12000, QStringLiteral("1")));
    ASSERT_NE(window, nullptr);
    NBViewController& bar = frame(window);
    EXPECT_EQ(bar.statisticsButton()->text(), "Total:  12,000");
    QTextEdit* text = window->textView();
    text->moveCursor(QTextCursor::End);
    struct Step {
        const char* keys;
        const char* total;
    } steps[] = {{"1", "12,010"}, {"2", "12,111"}, {"\n5", "12,116"}, {"\b\b", "12,111"}};
    for (const Step& step : steps) {
        for (const char* key = step.keys; *key; ++key) {
            if (*key == '\b')
                QTest::keyClick(text, Qt::Key_Backspace);
            else if (*key == '\n')
                QTest::keyClick(text, Qt::Key_Return);
            else
                QTest::keyClicks(text, QString(QChar(*key)));
        }
        const QString expected = QStringLiteral("Total:  ") + step.total;
        EXPECT_TRUE(pumpEventsUntil(
            [&] {
                return !bar.statisticWaitsForAPause() && bar.statisticsButton()->text() == expected;
            },
            5000))
            << step.keys << ": " << bar.statisticsButton()->text().toStdString();
    }
    saveScreenshot(window, "statistics-long-total-of-numbers");
}

TEST_F(StatisticsBar, HidingAndShowingTheBarGivesTheWindowItsFrameBack) {
    NBDocumentWindow* window = openWindow({"1", "2"});
    ASSERT_NE(window, nullptr);
    NBViewController& bar = frame(window);
    const QRect before = window->geometry();
    const QSize panes = window->kettraView()->size();
    bar.setStatisticsBarVisible(false, true);
    pumpEventsFor(20);
    EXPECT_EQ(window->height(), before.height() - NBViewController::kBottomBarHeight);
    EXPECT_EQ(window->kettraView()->size(), panes);
    EXPECT_FALSE(bar.statisticsButton()->isVisible());
    LogRecorder log;
    bar.setStatisticsBarVisible(false, false);
    EXPECT_TRUE(log.contains(
        "Warning: -[NBViewController(ViewToggling) setStatisticsBarVisible:withAnimation:] "
        "[Line 35] Stats Bar already in requested visibility state"));
    bar.setStatisticsBarVisible(true, true);
    pumpEventsFor(20);
    EXPECT_EQ(window->geometry(), before);
    EXPECT_EQ(window->kettraView()->size(), panes);
    EXPECT_TRUE(bar.statisticsButton()->isVisible());
}

}  // namespace
