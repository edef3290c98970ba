// Restoring a long document's window at launch: the states its lines were left in (angle mode,
// answer formatting, alignment) come back without the window waiting for every answer. Only the
// lines a state changes are answered anew, those in view first and the rest from the event
// loop, and once all are in every answer is the one the document gets when its states are
// applied and every line is evaluated whole.
#include <QTextBlock>
#include <QTextDocument>
#include <memory>
#include <random>
#include <vector>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBLineState.h"
#include "NBTextView.h"
#include "NBWindowRestoration.h"
#include "NCExpression.h"
#include "NCExpressionFormattingOptions.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResultFormattingOptions.h"
#include "NCTrigonometryMode.h"
#include "NSKeyedArchive.h"
#include "TestRandom.h"

namespace {

constexpr int kLines = 1500;

// A random document: lines whose answers follow the angle mode (directly, or through a line or
// a variable that does), lines that do not, headings, notes and empty lines.
QStringList randomDocument(std::mt19937& random) {
    const auto number = [&random](int below) { return QString::number(random() % below); };
    QStringList lines{QStringLiteral("angle = sin(30)")};
    while (lines.size() < kLines) {
        const QString above =
            QString::fromStdU16String(NCExpression::relativeLineReferenceTokenWithOffset(
                -1 - static_cast<int64_t>(random() % std::min<qsizetype>(lines.size(), 5))));
        switch (random() % 8) {
            case 0:
                lines << QStringLiteral("cos(%1) / 3").arg(number(90));
                break;
            case 1:
                lines << above + QStringLiteral(" * ") + number(9);
                break;
            case 2:
                lines << QStringLiteral("angle + ") + number(1000);
                break;
            case 3:
                lines << number(300) + QStringLiteral(" km in miles");
                break;
            case 4:
                lines << QStringLiteral("x%1 = tan(%2)").arg(number(3), number(80));
                break;
            case 5:
                lines << QStringLiteral("x%1 * 2 + ").arg(number(3)) + above;
                break;
            case 6:
                lines << QStringLiteral("@ Part ") + number(50);
                break;
            default:
                lines << (random() % 2 ? QString() : QStringLiteral("// note ") + number(99));
                break;
        }
    }
    return lines;
}

// The line states of a window left as a user leaves it, as runs of lines in one state: each run
// in an angle mode, with or without places of its own, aligned one way or another.
std::vector<std::pair<NSKeyedArchive, qsizetype>> randomStates(std::mt19937& random) {
    std::vector<std::pair<NSKeyedArchive, qsizetype>> runs;
    qsizetype lines = 0;
    while (lines < kLines) {
        NCLine line;
        line.setTrigonometryMode(random() % 2 ? NCTrigonometryModeDegrees
                                              : NCTrigonometryModeRadians);
        if (random() % 2) {
            auto options = std::make_shared<NCResultFormattingOptions>();
            options->setDecimalPlaces(random() % 7);
            line.setCustomFormattingOptions(options);
        }
        auto alignment = std::make_shared<NCExpressionFormattingOptions>();
        alignment->setTextAlignment(static_cast<int32_t>(random() % 3));
        line.setExpressionFormattingOptions(alignment);
        NSKeyedArchive state;
        NBLineState::initFromLine(&line).encodeWithCoder(state);
        const qsizetype run = std::min<qsizetype>(1 + random() % 400, kLines - lines);
        runs.emplace_back(state, run);
        lines += run;
    }
    return runs;
}

class RestoringLongDocument : public AppTest {};

TEST_F(RestoringLongDocument, TheWindowWaitsForNoAnswerAndEveryAnswerIsTheWholeEvaluations) {
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    for (int round = 0, rounds = test_random::rounds(3); round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const QStringList text = randomDocument(random);
        const QString path = root() + QStringLiteral("/restored-%1.numbera").arg(round);
        writeDocumentFile(path, text);
        const std::vector<std::pair<NSKeyedArchive, qsizetype>> runs = randomStates(random);
        std::vector<NSKeyedArchive> states;
        for (const auto& [state, lines] : runs)
            states.insert(states.end(), static_cast<size_t>(lines), state);

        // What the states gave before: each line's state applied and every line evaluated
        // whole, at once.
        FreshDocument whole(text);
        const std::shared_ptr<NCLineCollection> wholeLines = whole.document().lineCollection();
        wholeLines->finishPendingEvaluation();
        for (int i = 0; i < kLines; ++i) {
            NBLineState::initWithCoder(states[i]).applyToLine(
                *wholeLines->lineAtIndex(static_cast<uint64_t>(i)));
            wholeLines->lineAtIndex(static_cast<uint64_t>(i))->invalidateResult();
        }
        wholeLines->evaluateLines();
        const QStringList expected = answerTexts(whole.document());
        ASSERT_EQ(expected.size(), kLines);

        // The window as a launch restores it: opened, then its lines' states given back while
        // the answers of the opening are still coming.
        NBDocumentWindow* window = app.documents().openDocument(path);
        ASSERT_NE(window, nullptr);
        window->resize(760, 520);
        NBDocumentController& document = window->document();
        const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
        document.restoreLineStates(runs);
        // Back at once, with answers still to come.
        EXPECT_TRUE(lines->hasPendingEvaluation());
        for (int i = 0; i < kLines; ++i) {
            const auto& options =
                lines->lineAtIndex(static_cast<uint64_t>(i))->expressionFormattingOptions();
            const int32_t alignment = options ? options->textAlignment() : 0;
            ASSERT_EQ(alignment, NBLineState::initWithCoder(states[i])
                                     .expressionFormattingOptions()
                                     ->textAlignment())
                << "line " << i;
        }
        // No line shows an answer of the state it was in before.
        const QStringList shown = answerTexts(document);
        ASSERT_EQ(shown.size(), kLines);
        for (int i = 0; i < kLines; ++i)
            if (!shown[i].isEmpty()) ASSERT_EQ(shown[i], expected[i]) << "line " << i;
        // The first lines, which the window shows, are answered before the last.
        ASSERT_TRUE(pumpEventsUntil([&] {
            for (uint64_t i = 0; i < 10; ++i)
                if (!lines->lineAtIndex(i)->isEvaluated()) return false;
            return true;
        }));
        const QStringList first = answerTexts(document);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(first[i], expected[i]) << "line " << i;
        // The text is the file's, line for line.
        const QTextDocument* shownText = window->textView()->document();
        ASSERT_EQ(shownText->blockCount(), kLines);
        // (A reference shows as its token, a character of its own.)
        for (int i = 0; i < kLines; ++i)
            if (!text[i].contains(QStringLiteral("___")))
                ASSERT_EQ(shownText->findBlockByNumber(i).text(), text[i]) << "line " << i;
        saveScreenshot(window, "restoring-long-document-first-lines");

        ASSERT_TRUE(pumpEventsUntil([&] { return !lines->hasPendingEvaluation(); }));
        const QStringList answers = answerTexts(document);
        for (int i = 0; i < kLines; ++i) ASSERT_EQ(answers[i], expected[i]) << "line " << i;
        EXPECT_FALSE(window->isWindowModified());
        window->closeWithoutAsking();
    }
}

// The states of a window's lines taken as runs, as the window state keeps them: each line's
// state is the one its run writes, whether its options are shared with the lines around it,
// equal to theirs in an object of its own, or different; and the window state they make is
// the one made line by line.
TEST_F(RestoringLongDocument, StatesTakenAsRunsAreEachLinesOwn) {
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    launch();
    const uint32_t seed = test_random::seed(20261215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    for (int round = 0, rounds = test_random::rounds(3); round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FreshDocument fresh(randomDocument(random));
        NBDocumentController& document = fresh.document();
        const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
        ASSERT_EQ(lines->countOfLines(), static_cast<uint64_t>(kLines));
        std::vector<std::shared_ptr<NCResultFormattingOptions>> shared;
        for (int places = 0; places < 3; ++places) {
            shared.push_back(std::make_shared<NCResultFormattingOptions>());
            shared.back()->setDecimalPlaces(places);
        }
        int mode = NCTrigonometryModeDegrees;
        int32_t alignment = 0;
        int kind = 0;
        int which = 0;
        for (int i = 0; i < kLines; ++i) {
            NCLine& line = *lines->lineAtIndex(static_cast<uint64_t>(i));
            // Mostly like the line above, as a user's lines are.
            if (random() % 5 == 0)
                mode = random() % 2 ? NCTrigonometryModeDegrees : NCTrigonometryModeRadians;
            if (random() % 5 == 0) alignment = static_cast<int32_t>(random() % 3);
            if (random() % 4 == 0) {
                kind = static_cast<int>(random() % 4);
                which = static_cast<int>(random() % 3);
            }
            line.setTrigonometryMode(static_cast<NCTrigonometryMode>(mode));
            auto expression = std::make_shared<NCExpressionFormattingOptions>();
            expression->setTextAlignment(alignment);
            line.setExpressionFormattingOptions(expression);
            if (kind == 0) {
                line.setCustomFormattingOptions(nullptr);
            } else if (kind == 1) {
                line.setCustomFormattingOptions(shared[which]);
            } else {
                auto own = std::make_shared<NCResultFormattingOptions>(*shared[which]);
                if (kind == 3) own->setDecimalPlaces(3 + random() % 5);
                line.setCustomFormattingOptions(own);
            }
        }
        const std::vector<NSKeyedArchive> each = document.encodeRestorableLineStates();
        const std::vector<std::pair<NSKeyedArchive, qsizetype>> runs =
            document.encodeRestorableLineStateRuns();
        std::vector<NSKeyedArchive> expanded;
        for (const auto& [state, count] : runs)
            expanded.insert(expanded.end(), static_cast<size_t>(count), state);
        ASSERT_EQ(expanded.size(), each.size());
        for (size_t i = 0; i < each.size(); ++i)
            ASSERT_TRUE(expanded[i].values() == each[i].values()) << "line " << i;
        // Neighbours in equal states share a run, whatever object holds their options.
        for (size_t r = 1; r < runs.size(); ++r)
            EXPECT_FALSE(runs[r].first.values() == runs[r - 1].first.values()) << "run " << r;
        NBWindowRestoration::Entry byLine;
        byLine.filePath = root() + "/a.numbera";
        byLine.lineStates = each;
        NBWindowRestoration::Entry byRuns;
        byRuns.filePath = byLine.filePath;
        byRuns.lineStateRuns = runs;
        EXPECT_EQ(NBWindowRestoration::stateFileText({byLine}),
                  NBWindowRestoration::stateFileText({byRuns}));
    }
}

}  // namespace
