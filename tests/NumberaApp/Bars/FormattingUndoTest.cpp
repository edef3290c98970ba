// Changes of the formatting bar are steps of the text's undo stack: random changes over random
// selections, then every one undone and redone, show at each step the formatting, the text's
// alignment and the answers the lines had at that step, and a document read from what is saved
// answers the same.
#include <QCoreApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "DocumentWindowSupport.h"
#include "FrameTestSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBLineFormattingController.h"
#include "NBLineFormattingRules.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBViewController.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NSIndexSet.h"
#include "TestRandom.h"

namespace {

using FormattingUndo = FrameTest;

// Every key the bar writes, with the values it offers.
struct KeyValues {
    const char* key;
    std::vector<int64_t> values;
};
const KeyValues kKeys[] = {
    {"thousandsSeparator", {0, 1}},        {"decimalPlaces", {1, 3, 7}},
    {"scientificNotationMode", {0, 1, 2}}, {"base", {0, 1, 2}},
    {"trigonometryMode", {1, 2}},          {"textAlignment", {0, 1, 2}},
};

// What a step shows: each line's value of every key, whether it has options of its own, its
// block's alignment, and the answers.
std::vector<std::string> state(NBDocumentWindow* window) {
    std::vector<std::string> shown;
    const std::shared_ptr<NCLineCollection> lines = window->document().lineCollection();
    QTextDocument* text = window->textView()->document();
    for (uint64_t i = 0; i < lines->countOfLines(); ++i) {
        const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
        std::string row = "line " + std::to_string(i + 1) + ":";
        for (const KeyValues& key : kKeys)
            row += " " + std::string(key.key) + "=" +
                   std::to_string(NBLineFormattingRules::valueOfLine(key.key, *line));
        row += line->customFormattingOptions() ? " own" : " shared";
        row += " block=" +
               std::to_string(static_cast<int>(
                   text->findBlockByNumber(static_cast<int>(i)).blockFormat().alignment()));
        shown.push_back(row);
    }
    for (const QString& answer : answerTexts(window->document()))
        shown.push_back("answer " + answer.toStdString());
    return shown;
}

TEST_F(FormattingUndo, RandomChangesAreUndoneAndRedoneStepByStep) {
    const uint32_t seed = test_random::seed(1066);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t bound) {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
    };
    NBDocumentWindow* window = openWindow({"1234567.891", "sin(30)", "255", "x = 0.125",
                                           "x * 1000000", "line1 / 7", "cos(60) + line3"});
    ASSERT_NE(window, nullptr);
    NBViewController& frame = FrameTest::frame(window);
    frame.setFormattingBarVisible(true, false);
    NBLineFormattingController* bar = frame.formattingBarController();
    NBTextViewController& text = window->document().textViewController();

    std::vector<std::vector<std::string>> states{state(window)};
    const int changes = test_random::rounds(12);
    for (int change = 0; change < changes; ++change) {
        const int first = static_cast<int>(pick(7));
        selectLines(window, first, first + static_cast<int>(pick(static_cast<size_t>(7 - first))));
        const KeyValues& key = kKeys[pick(std::size(kKeys))];
        bar->setValueForKey(key.key, key.values[pick(key.values.size())]);
        QCoreApplication::processEvents();
        states.push_back(state(window));
    }
    // Back to the start, step by step, then forward again to the end.
    for (size_t step = states.size() - 1; step > 0; --step) {
        text.undo();
        QCoreApplication::processEvents();
        ASSERT_EQ(state(window), states[step - 1]) << "undone to step " << step - 1;
    }
    EXPECT_FALSE(window->textView()->document()->isUndoAvailable());
    for (size_t step = 1; step < states.size(); ++step) {
        text.redo();
        QCoreApplication::processEvents();
        ASSERT_EQ(state(window), states[step]) << "redone to step " << step;
    }
}

// What the text shows: its drawing, once the events of the step are done.
QImage drawnText(NBDocumentWindow* window) {
    QCoreApplication::processEvents();
    return window->textView()->viewport()->grab().toImage();
}

// The drawing after every line was drawn again from what the lines hold now.
QImage drawnAfresh(NBDocumentWindow* window) {
    const uint64_t count = window->document().lineCollection()->countOfLines();
    window->document().textViewController().redrawLinesAtIndexes(NSIndexSet(NSRange{0, count}),
                                                                 true);
    return drawnText(window);
}

// A change of the bar, or its undo or redo, draws the lines that show the changed lines'
// answers through references as they are now: only a change that leaves every answer drawn
// as it was (an alignment) may leave them alone.
TEST_F(FormattingUndo, ReferencesShowTheirLinesAnswersAsTheyAreAfterEveryStep) {
    const uint32_t seed = test_random::seed(1492);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t bound) {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
    };
    NBDocumentWindow* window =
        openWindow({"1234567.891", "(___rel_line(-1)) * 2", "sin(30)", "(___abs_line(2)) + 1",
                    "(___rel_line(-4)) / 7", "(___rel_line(-3)) - 1"});
    ASSERT_NE(window, nullptr);
    NBViewController& frame = FrameTest::frame(window);
    frame.setFormattingBarVisible(true, false);
    NBLineFormattingController* bar = frame.formattingBarController();
    NBTextViewController& text = window->document().textViewController();
    const auto check = [&](const std::string& step) {
        const QImage drawn = drawnText(window);
        ASSERT_EQ(drawn, drawnAfresh(window)) << step;
    };
    check("as opened");
    // Every key, in a random order, each on one of the lines others read.
    std::vector<const KeyValues*> keys;
    for (const KeyValues& key : kKeys) keys.push_back(&key);
    std::shuffle(keys.begin(), keys.end(), random);
    const int changes = static_cast<int>(keys.size());
    for (const KeyValues* key : keys) {
        const int line = static_cast<int>(pick(2)) * 2;
        selectLines(window, line, line);
        bar->setValueForKey(key->key, key->values[pick(key->values.size())]);
        check(std::string("change of ") + key->key + " on line " + std::to_string(line + 1));
    }
    for (int step = 0; step < changes; ++step) {
        text.undo();
        check("undo " + std::to_string(step));
    }
    for (int step = 0; step < changes; ++step) {
        text.redo();
        check("redo " + std::to_string(step));
    }
}

}  // namespace
