// Replace All, its undo and its redo over random sheets: the undo is reported from the first
// change to the last and only the changed lines are coloured again, so every line must show
// the colours, lines and answers it showed before the Replace All, the Replace All and the redo
// the colours a fresh document of their text shows, and the window's copy of the text must read
// as the text at every step. Edits of several lines as one (Replace All, Comment Line) report
// each change on its own and read the lines once all are in: the changed lines must show the
// colours of a fresh document of their text too.
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DocumentWindowSupport.h"
#include "FrameTestSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "WordPlaces.h"

namespace {

class ReplaceAllColours : public FrameTest {
  protected:
    // Every block shows, once drawn after an edit, the colours that block shows in a fresh
    // window of the same text.
    void expectColoursOfAFreshWindow(NBDocumentWindow* window, const QStringList& before);

  private:
    int m_freshWindows = 0;
};

std::vector<std::string> colours(NBDocumentWindow* window) {
    return blockColours(*window->textView());
}

// Each block's colours, the lines' texts and answers.
std::vector<std::string> shown(NBDocumentWindow* window) {
    std::vector<std::string> rows = colours(window);
    for (const QString& line : lineTexts(window->document()))
        rows.push_back("line " + line.toStdString());
    for (const QString& answer : answerTexts(window->document()))
        rows.push_back("answer " + answer.toStdString());
    return rows;
}

void ReplaceAllColours::expectColoursOfAFreshWindow(NBDocumentWindow* window,
                                                    const QStringList& before) {
    window->repaint();
    pumpEventsFor(50);
    const std::vector<std::string> changed = colours(window);
    // Another file in the same application, opened as the first was.
    const QString path = root() + "/fresh" + QString::number(++m_freshWindows) + ".numbera";
    writeDocumentFile(path, lineTexts(window->document()));
    NBDocumentWindow* fresh = app()->documents().openDocument(path);
    ASSERT_NE(fresh, nullptr);
    fresh->resize(window->size());
    fresh->show();
    pumpEventsFor(30);
    pumpEventsUntil([&] { return !fresh->document().lineCollection()->hasPendingEvaluation(); });
    fresh->repaint();
    pumpEventsFor(50);
    const std::vector<std::string> expected = colours(fresh);
    fresh->close();
    QCoreApplication::processEvents();
    const QStringList after = blockTexts(*window->textView());
    ASSERT_EQ(after.size(), before.size());
    ASSERT_EQ(changed.size(), expected.size());
    // Every block: a line left alone takes other colours when a name it reads is declared or
    // gone with the change.
    EXPECT_NE(after, before);
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_EQ(changed[i], expected[i]) << "line " << i + 1;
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
        const QStringList blocksBefore = blockTexts(*window->textView());
        ASSERT_TRUE(window->document().replaceText(places, by, "Replace All"));
        // The changed lines take their colours once drawn.
        expectColoursOfAFreshWindow(window, blocksBefore);
        expectCopyReadsAsText(window);
        const QStringList replacedLines = lineTexts(window->document());
        const QStringList replacedAnswers = answerTexts(window->document());
        text.undo();
        QCoreApplication::processEvents();
        expectCopyReadsAsText(window);
        ASSERT_EQ(shown(window), before) << word.toStdString() << " undone";
        text.redo();
        expectColoursOfAFreshWindow(window, blocksBefore);
        expectCopyReadsAsText(window);
        ASSERT_EQ(lineTexts(window->document()), replacedLines) << word.toStdString() << " redone";
        ASSERT_EQ(answerTexts(window->document()), replacedAnswers) << word.toStdString();
    }
}

// Edits of several lines as one, each over a short random sheet that the window shows whole:
// right after the edit every block shows the colours a fresh window of its text shows.
TEST_F(ReplaceAllColours, LinesEditedAsOneShowTheColoursOfAFreshWindow) {
    const uint32_t seed = test_random::seed(7341);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t bound) {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
    };
    const std::vector<QString> kinds = {"rate = %1",    "rate * %1 km", "Parking: %1 * 2",
                                        "@ Week %1",    "// note %1",   "pay = rate * %1",
                                        "pay + %1 EUR", "%1 m in cm",   "total + %1"};
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines.push_back(kinds[pick(kinds.size())].arg(1 + static_cast<int>(pick(40))));
    NBDocumentWindow* window = openWindow(lines);
    ASSERT_NE(window, nullptr);
    NBDocumentController& document = window->document();
    QTextDocument* text = window->textView()->document();
    struct Edit {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Edit> edits = {
        {"Replace All pay",
         [&] { document.replaceText(placesOf(text, "pay"), "rate", "Replace All"); }},
        {"Replace All EUR",
         [&] { document.replaceText(placesOf(text, "EUR"), "USD", "Replace All"); }},
        {"Replace All rate",
         [&] { document.replaceText(placesOf(text, "rate"), "pay", "Replace All"); }},
        {"Comment Line", [&] {
             const int first = static_cast<int>(pick(6));
             selectLines(window, first, first + static_cast<int>(pick(6)));
             document.commentLine();
         }}};
    const int rounds = test_random::rounds(24);
    for (int round = 0; round < rounds; ++round) {
        const Edit& edit = edits[pick(edits.size())];
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + ": " + edit.name);
        const QStringList before = blockTexts(*window->textView());
        edit.make();
        if (blockTexts(*window->textView()) == before) continue;
        expectColoursOfAFreshWindow(window, before);
        if (HasFatalFailure()) return;
    }
}

// A line the edit leaves alone takes the colours of a name the edit declares or takes away.
TEST_F(ReplaceAllColours, LinesLeftAloneShowANameDeclaredOrGoneWithTheEdit) {
    struct Case {
        const char* name;
        QStringList lines;
        std::function<void(NBDocumentWindow*)> edit;
    };
    const std::vector<Case> cases = {
        {"Replace All declares the name",
         {"rate = 4", "pay + 34 EUR", "rate * 2 km", "total"},
         [](NBDocumentWindow* window) {
             window->document().replaceText(placesOf(window->textView()->document(), "rate"), "pay",
                                            "Replace All");
         }},
        {"Replace All takes the declaration away",
         {"pay = 4", "x = pay * 2 km", "pay = 3", "pay + 3"},
         [](NBDocumentWindow* window) {
             window->document().replaceText(placesOf(window->textView()->document(), "pay ="),
                                            "rate =", "Replace All");
         }},
        {"Comment Line takes the declaration away",
         {"pay = 4", "pay + 3 EUR", "pay = 5", "pay km"},
         [](NBDocumentWindow* window) {
             selectLines(window, 0, 2);
             window->document().commentLine();
         }},
    };
    openWindow({""});
    int file = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QString path = root() + "/case" + QString::number(++file) + ".numbera";
        writeDocumentFile(path, each.lines);
        NBDocumentWindow* window = app()->documents().openDocument(path);
        ASSERT_NE(window, nullptr);
        window->show();
        pumpEventsUntil(
            [&] { return !window->document().lineCollection()->hasPendingEvaluation(); });
        const QStringList before = blockTexts(*window->textView());
        each.edit(window);
        expectColoursOfAFreshWindow(window, before);
    }
}

}  // namespace
