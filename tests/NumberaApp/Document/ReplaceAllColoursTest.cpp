// Replace All, its undo and its redo over random sheets: the undo is reported from the first
// change to the last and only the changed lines are coloured again, so every line must show
// the colours, lines and answers it showed before the Replace All, the redo its lines and
// answers, and the window's copy of the text must read as the text at every step.
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <random>
#include <string>
#include <vector>

#include "DocumentWindowSupport.h"
#include "FrameTestSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "TestRandom.h"

namespace {

using ReplaceAllColours = FrameTest;

// Each block's drawn formats (start, length, colour, weight), its text, the lines' texts and
// answers.
std::vector<std::string> shown(NBDocumentWindow* window) {
    std::vector<std::string> rows;
    QTextDocument* text = window->textView()->document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        std::string row = block.text().toStdString() + " |";
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            row += " " + std::to_string(range.start) + "+" + std::to_string(range.length) + ":" +
                   range.format.foreground().color().name().toStdString() + ":" +
                   std::to_string(range.format.fontWeight());
        rows.push_back(row);
    }
    for (const QString& line : lineTexts(window->document()))
        rows.push_back("line " + line.toStdString());
    for (const QString& answer : answerTexts(window->document()))
        rows.push_back("answer " + answer.toStdString());
    return rows;
}

std::vector<std::pair<int, int>> placesOf(QTextDocument* document, const QString& word) {
    std::vector<std::pair<int, int>> ranges;
    for (QTextCursor found = document->find(word); !found.isNull();
         found = document->find(word, found))
        ranges.emplace_back(found.selectionStart(), found.selectionEnd());
    return ranges;
}

// The copy of the text the lines are read from agrees with the text, line by line.
void expectCopyReadsAsText(NBDocumentWindow* window) {
    QTextDocument* text = window->textView()->document();
    NBTextViewMetrics& view = *window->textView()->metricsInfo();
    NKTextViewMetrics& metrics = view;
    ASSERT_EQ(view.mirror().string(),
              text->toRawText().replace(QChar::ParagraphSeparator, '\n').toStdU16String());
    ASSERT_EQ(metrics.countOfLines(), static_cast<uint64_t>(text->blockCount()));
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        ASSERT_EQ(metrics.stringForLineAtIndex(static_cast<uint64_t>(block.blockNumber()), false),
                  block.text().toStdU16String())
            << "line " << block.blockNumber() + 1;
}

TEST_F(ReplaceAllColours, UndoShowsTheColoursLinesAndAnswersShownBefore) {
    const uint32_t seed = test_random::seed(7340);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t bound) {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
    };
    // Variables declared and read, units, labels, headings, comments: colours of every kind,
    // some hanging on a word that the replacement changes on other lines.
    const std::vector<QString> kinds = {
        "rate = %1",       "rate * %1 km", "Parking: %1 * 2", "@ Week %1", "// note %1",
        "pay = rate * %1", "pay + %1 EUR", "%1 m in cm",      "",          "total + %1"};
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back(kinds[pick(kinds.size())].arg(1 + static_cast<int>(pick(40))));
    NBDocumentWindow* window = openWindow(lines);
    ASSERT_NE(window, nullptr);
    NBTextViewController& text = window->document().textViewController();
    QTextDocument* document = window->textView()->document();
    const std::vector<std::pair<QString, QString>> replacements = {
        {"rate", "pace"}, {"km", "m"},    {"Parking", "Garage"}, {"pay", "rate"},
        {"1", "77"},      {"EUR", "USD"}, {"* ", "/ "}};

    const int rounds = test_random::rounds(6);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto& [word, by] = replacements[pick(replacements.size())];
        const std::vector<std::pair<int, int>> places = placesOf(document, word);
        if (places.size() < 2) continue;
        const std::vector<std::string> before = shown(window);
        ASSERT_TRUE(window->document().replaceText(places, by, "Replace All"));
        // The changed lines take their colours once drawn.
        window->repaint();
        pumpEventsFor(50);
        expectCopyReadsAsText(window);
        const QStringList replacedLines = lineTexts(window->document());
        const QStringList replacedAnswers = answerTexts(window->document());
        text.undo();
        QCoreApplication::processEvents();
        expectCopyReadsAsText(window);
        ASSERT_EQ(shown(window), before) << word.toStdString() << " undone";
        text.redo();
        window->repaint();
        pumpEventsFor(50);
        expectCopyReadsAsText(window);
        ASSERT_EQ(lineTexts(window->document()), replacedLines) << word.toStdString() << " redone";
        ASSERT_EQ(answerTexts(window->document()), replacedAnswers) << word.toStdString();
    }
}

}  // namespace
