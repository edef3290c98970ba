// Replace All, Comment Line and alignment changes over random sheets that hold references, each
// undone and redone. Qt reports such an undo as one change from the first changed line to the
// last; only the lines whose texts it changed are read again. At every step the text, lines,
// answers and colours are those of a fresh window of the same text, the undo shows exactly
// what was shown before the edit and the redo what the edit showed, and a line whose text (as
// the lines keep it, references included) the undo or redo left is not read again.
#include <QCoreApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <random>
#include <string>
#include <vector>

#include "DocumentWindowSupport.h"
#include "FrameTestSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBLineFormattingController.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTextViewMetrics.h"
#include "NBViewController.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "WordPlaces.h"

namespace {

class UndoOfLinesInPlace : public FrameTest {
  protected:
    // What a fresh window of the window's lines shows: colours, lines and answers.
    std::vector<std::string> freshShown(NBDocumentWindow* window);

  private:
    int m_freshWindows = 0;
};

// Answers due and the text drawn.
void settle(NBDocumentWindow* window) {
    QCoreApplication::processEvents();
    pumpEventsUntil([&] { return !window->document().lineCollection()->hasPendingEvaluation(); });
    window->repaint();
    pumpEventsFor(30);
}

// Each block's colours, the lines' texts and the answers.
std::vector<std::string> shown(NBDocumentWindow* window) {
    std::vector<std::string> rows = blockColours(*window->textView());
    for (const QString& line : lineTexts(window->document()))
        rows.push_back("line " + line.toStdString());
    for (const QString& answer : answerTexts(window->document()))
        rows.push_back("answer " + answer.toStdString());
    return rows;
}

// All that is shown, the blocks' texts and alignments, and the window's copy of the text.
std::vector<std::string> state(NBDocumentWindow* window) {
    std::vector<std::string> rows = shown(window);
    QTextDocument* text = window->textView()->document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        rows.push_back("block " +
                       std::to_string(static_cast<int>(block.blockFormat().alignment())));
    for (const QString& block : blockTexts(*window->textView()))
        rows.push_back("stored " + block.toStdString());
    rows.push_back("copy " +
                   QString::fromStdU16String(window->textView()->metricsInfo()->mirror().string())
                       .toStdString());
    rows.push_back("text " +
                   text->toRawText().replace(QChar::ParagraphSeparator, '\n').toStdString());
    return rows;
}

std::vector<std::string> UndoOfLinesInPlace::freshShown(NBDocumentWindow* window) {
    const QString path = root() + "/fresh" + QString::number(++m_freshWindows) + ".numbera";
    writeDocumentFile(path, lineTexts(window->document()));
    NBDocumentWindow* fresh = app()->documents().openDocument(path);
    if (!fresh) return {};
    fresh->resize(window->size());
    fresh->show();
    pumpEventsFor(30);
    settle(fresh);
    const std::vector<std::string> rows = shown(fresh);
    fresh->close();
    QCoreApplication::processEvents();
    return rows;
}

// Each line's expression: a line read again from the text gets a new one.
std::vector<const NCExpression*> expressions(NBDocumentWindow* window) {
    std::vector<const NCExpression*> read;
    for (const auto& line : window->document().lineCollection()->lines())
        read.push_back(line->expression().get());
    return read;
}

// Lines whose texts are the same on both sides were not read again.
void expectOnlyChangedLinesRead(const QStringList& textsBefore,
                                const std::vector<const NCExpression*>& before,
                                NBDocumentWindow* window, const char* step) {
    const QStringList texts = lineTexts(window->document());
    const std::vector<const NCExpression*> after = expressions(window);
    ASSERT_EQ(texts.size(), textsBefore.size());
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts[i] == textsBefore[i])
            EXPECT_EQ(after[static_cast<size_t>(i)], before[static_cast<size_t>(i)])
                << step << ": line " << i + 1 << " (" << texts[i].toStdString()
                << ") was read again";
}

TEST_F(UndoOfLinesInPlace, UndoAndRedoShowWhatAFreshWindowShowsAndReadOnlyChangedLines) {
    const uint32_t seed = test_random::seed(7460);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t bound) {
        return std::uniform_int_distribution<size_t>(0, bound - 1)(random);
    };
    // A reference to a line above, relative or absolute; a number on the first line.
    const auto reference = [&](int index) {
        if (index == 0) return QString::number(1 + pick(9));
        const std::u16string token =
            pick(2) ? NCExpression::relativeLineReferenceTokenWithOffset(
                          -1 - static_cast<int64_t>(pick(static_cast<size_t>(std::min(index, 8)))))
                    : NCExpression::absoluteLineReferenceTokenWithIndex(
                          pick(static_cast<size_t>(index)));
        return QString::fromStdU16String(token);
    };
    const std::vector<QString> kinds = {
        "rate = %1",   "rate * %1 km", "Parking: %1 * 2", "@ Week %1", "// note %1", "pay = %2",
        "%2 + %1 EUR", "%2 * rate",    "Parking: %2 + 1", "",          "total + %1", "%2 / %1"};
    // A sheet the window shows whole: lines evaluated again are coloured once in view.
    QStringList lines;
    for (int i = 0; i < 16; ++i)
        lines.push_back(QString(kinds[pick(kinds.size())])
                            .replace("%2", reference(i))
                            .replace("%1", QString::number(1 + pick(40))));
    NBDocumentWindow* window = openWindow(lines);
    ASSERT_NE(window, nullptr);
    NBDocumentController& document = window->document();
    NBTextViewController& text = document.textViewController();
    QTextDocument* qtText = window->textView()->document();
    NBViewController& frame = FrameTest::frame(window);
    frame.setFormattingBarVisible(true, false);
    NBLineFormattingController* bar = frame.formattingBarController();
    const std::vector<std::pair<QString, QString>> replacements = {
        {"rate", "pace"}, {"Parking", "Garage"}, {"EUR", "USD"},
        {"1", "77"},      {"* ", "/ "},          {"pay", "rate"}};
    settle(window);

    const int rounds = test_random::rounds(10);
    for (int round = 0; round < rounds; ++round) {
        const size_t kind = pick(3);
        std::string name;
        const std::vector<std::string> before = state(window);
        const QStringList textsBefore = lineTexts(document);
        if (kind == 0) {
            const auto& [word, by] = replacements[pick(replacements.size())];
            name = "Replace All " + word.toStdString();
            const std::vector<std::pair<int, int>> places = placesOf(qtText, word);
            if (places.size() < 2) continue;
            ASSERT_TRUE(document.replaceText(places, by, "Replace All"));
        } else {
            const int first = static_cast<int>(pick(12));
            selectLines(window, first, first + static_cast<int>(pick(4)));
            if (kind == 1) {
                name = "Comment Line";
                document.commentLine();
            } else {
                name = "alignment";
                bar->setValueForKey("textAlignment", static_cast<int64_t>(pick(3)));
            }
        }
        SCOPED_TRACE("round " + std::to_string(round) + ": " + name);
        settle(window);
        const std::vector<std::string> edited = state(window);
        if (edited == before) continue;
        ASSERT_EQ(shown(window), freshShown(window)) << "edited";
        const QStringList textsEdited = lineTexts(document);
        const std::vector<const NCExpression*> readEdited = expressions(window);

        text.undo();
        settle(window);
        ASSERT_EQ(state(window), before) << "undone";
        expectOnlyChangedLinesRead(textsEdited, readEdited, window, "undo");
        const std::vector<const NCExpression*> readUndone = expressions(window);

        text.redo();
        settle(window);
        ASSERT_EQ(state(window), edited) << "redone";
        expectOnlyChangedLinesRead(textsBefore, readUndone, window, "redo");
        ASSERT_EQ(shown(window), freshShown(window)) << "redone";
        if (HasFailure()) return;
    }
}

}  // namespace
