// Keys in the middle of a long document whose text went in by parts, the first while the rest
// is still going in, the caret placed where the whole text has the line: each key, its undo
// and its redo read again only a few lines, and leave the text, the lines, the answers and the
// steps to undo of a window that put the same text in whole.
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextLayout.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "TestRandom.h"

namespace {

// More lines than a text takes in whole: the first screens go in at once, the rest by parts.
constexpr int kLines = 14000;
// Lines a key in the middle, its undo or its redo may read again: the edited ones and those
// near it whose references (a relative one reaches 40 lines) change, some twice as many when
// an undo reads the lines between the ends of its step. A key at the top reads a thousand.
constexpr size_t kFewLines = 200;

// A variable at the top that the lines read, lines that read lines above and below them, and
// lines that read the top lines by number: a key at the top would change a thousand of them.
QStringList referringDocument(std::mt19937& random) {
    QStringList lines{QStringLiteral("a = 3")};
    std::uniform_int_distribution<int> kind(0, 6), offset(1, 40);
    for (int i = 1; i < kLines; ++i) {
        switch (kind(random)) {
            case 0:
                lines << QString::fromStdU16String(
                             NCExpression::relativeLineReferenceTokenWithOffset(-offset(random))) +
                             QStringLiteral(" + 1");
                break;
            case 1:
                lines << QStringLiteral("2 * ") +
                             QString::fromStdU16String(
                                 NCExpression::relativeLineReferenceTokenWithOffset(
                                     std::min(offset(random), kLines - 1 - i)));
                break;
            case 2:
                lines << QStringLiteral("(___abs_line(%1)) / 2").arg(offset(random));
                break;
            case 3:
                lines << QStringLiteral("%1 km in miles").arg(i % 500);
                break;
            case 4:
                lines << QString();
                break;
            default:
                lines << QStringLiteral("a * %1").arg(i);
                break;
        }
    }
    return lines;
}

class KeysAfterOpeningByParts : public AppTest {
  protected:
    NBDocumentWindow* openFile(const QString& name, const QStringList& lines) {
        const QString path = root() + "/" + name;
        writeDocumentFile(path, lines);
        NBDocumentWindow* window = app()->documents().openDocument(path);
        if (window) window->resize(760, 520);
        return window;
    }
};

// Answers all in, and what followed the last edit done.
void settle(NBDocumentWindow* window) {
    pumpEventsUntil([&] {
        return !window->document().lineCollection()->hasPendingEvaluation() &&
               !window->document().textViewController().isLoadingText();
    });
    pumpEventsFor(20);
}

// The lines' texts and answers, the text, and the steps to undo.
std::vector<std::string> stateOf(NBDocumentWindow* window) {
    std::vector<std::string> rows;
    for (const QString& line : lineTexts(window->document()))
        rows.push_back("line " + line.toStdString());
    for (const QString& answer : answerTexts(window->document()))
        rows.push_back("answer " + answer.toStdString());
    QTextDocument* text = window->textView()->document();
    rows.push_back("text " + text->toRawText().toStdString());
    rows.push_back("undo steps " + std::to_string(text->availableUndoSteps()) + " redo steps " +
                   std::to_string(text->availableRedoSteps()) + " named " +
                   window->document().textViewController().undoActionName().toStdString());
    return rows;
}

// The first row where two states differ, both shown; empty when they agree.
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string left = i < a.size() ? a[i] : "(none)";
        const std::string right = i < b.size() ? b[i] : "(none)";
        if (left != right)
            return "row " + std::to_string(i) + ": " + left.substr(0, 200) +
                   " | whole: " + right.substr(0, 200);
    }
    return {};
}

std::unordered_set<const NCExpression*> expressionsOf(NBDocumentWindow* window) {
    std::unordered_set<const NCExpression*> read;
    for (const auto& line : window->document().lineCollection()->lines())
        read.insert(line->expression().get());
    return read;
}

// The lines whose expressions are new since: the lines read again.
size_t linesReadSince(const std::unordered_set<const NCExpression*>& before,
                      NBDocumentWindow* window) {
    size_t read = 0;
    for (const auto& line : window->document().lineCollection()->lines())
        if (!before.count(line->expression().get())) ++read;
    return read;
}

enum class Key { digit, returnKey, backspaceJoin };

// The caret put where the whole text has it (the end of the line, or the start of the next
// for Backspace), as a program places it, then the key typed.
void typeKey(NBDocumentWindow* window, Key key, uint64_t line) {
    NBTextViewMetrics& metrics = *window->textView()->metricsInfo();
    const NSRange range = metrics.rangeOfLineAtIndex(key == Key::backspaceJoin ? line + 1 : line,
                                                     key == Key::backspaceJoin);
    const uint64_t at = key == Key::backspaceJoin ? range.location : NSMaxRange(range);
    window->setSelectedLocation(static_cast<qsizetype>(at));
    switch (key) {
        case Key::digit:
            QTest::keyClick(window->textView(), Qt::Key_7);
            break;
        case Key::returnKey:
            QTest::keyClick(window->textView(), Qt::Key_Return);
            break;
        case Key::backspaceJoin:
            QTest::keyClick(window->textView(), Qt::Key_Backspace);
            break;
    }
}

TEST_F(KeysAfterOpeningByParts, KeysInTheMiddleReadFewLinesAndLeaveWhatAWholeOpeningLeaves) {
    const uint32_t seed = test_random::seed(20261215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    launch();
    const QStringList lines = referringDocument(random);
    NBDocumentWindow* whole = openFile(QStringLiteral("whole.numbera"), lines);
    ASSERT_NE(whole, nullptr);
    NBTextViewController& wholeText = whole->document().textViewController();
    wholeText.setLoadsTextByParts(false);
    wholeText.loadTextFromLineCollection();
    ASSERT_FALSE(wholeText.isLoadingText());
    settle(whole);
    NBDocumentWindow* byParts = openFile(QStringLiteral("parts.numbera"), lines);
    ASSERT_NE(byParts, nullptr);
    NBTextViewController& partsText = byParts->document().textViewController();
    // The first key comes while the rest of the text is still to go in.
    ASSERT_TRUE(partsText.isLoadingText());
    ASSERT_LT(byParts->textView()->document()->blockCount(), kLines / 2);

    std::uniform_int_distribution<uint64_t> middle(kLines / 4, 3 * kLines / 4);
    std::uniform_int_distribution<int> keys(0, 2);
    const int rounds = test_random::rounds(4);
    for (int round = 0; round < rounds; ++round) {
        const Key key = static_cast<Key>(keys(random));
        const uint64_t line = middle(random);
        SCOPED_TRACE("round " + std::to_string(round) + ": key " +
                     std::to_string(static_cast<int>(key)) + " on line " + std::to_string(line));
        // The same step in both windows: few lines read again, and the same state after it.
        const auto step = [&](const char* name, const std::function<void(NBDocumentWindow*)>& act) {
            const auto readBefore = expressionsOf(byParts);
            act(byParts);
            act(whole);
            settle(whole);
            settle(byParts);
            EXPECT_LE(linesReadSince(readBefore, byParts), kFewLines) << name;
            ASSERT_EQ(firstDifference(stateOf(byParts), stateOf(whole)), "") << name;
        };
        // Any input, to any window, puts the rest of the text in: the window opened by parts
        // takes the first.
        ASSERT_NO_FATAL_FAILURE(
            step("typed", [&](NBDocumentWindow* window) { typeKey(window, key, line); }));
        ASSERT_NO_FATAL_FAILURE(step("undone", [](NBDocumentWindow* window) {
            window->document().textViewController().undo();
        }));
        ASSERT_NO_FATAL_FAILURE(step("redone", [](NBDocumentWindow* window) {
            window->document().textViewController().redo();
        }));
    }
}

// The blocks that hold laid-out lines.
int blocksHoldingLines(const QTextDocument& text) {
    int holding = 0;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        if (block.layout() && block.layout()->lineCount() > 0) ++holding;
    return holding;
}

// The rest of a long text, put in by parts, is measured between events as a text put in whole
// is, its lines given back: holding them all, every block would be cleared at the first new
// width (a Return giving the line numbers a digit more).
TEST_F(KeysAfterOpeningByParts, TheRestOfTheTextKeepsNoLinesOnceMeasured) {
    std::mt19937 random(test_random::seed(20261216));
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    launch();
    NBDocumentWindow* window = openFile(QStringLiteral("parts.numbera"), referringDocument(random));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->document().textViewController().isLoadingText());
    QTextDocument* text = window->textView()->document();
    const auto* layout = qobject_cast<const NBTextLayout*>(text->documentLayout());
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(pumpEventsUntil(
        [&] {
            return !window->document().textViewController().isLoadingText() &&
                   layout->blocksToMeasure() == 0;
        },
        120000));
    window->repaint();
    pumpEventsFor(20);
    ASSERT_EQ(text->blockCount(), kLines);
    // The first screens, put in at once, and what is drawn: a tenth of the text at most.
    EXPECT_LE(blocksHoldingLines(*text), kLines / 10);
}

}  // namespace
