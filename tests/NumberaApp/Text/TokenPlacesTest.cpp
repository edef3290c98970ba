// Tokens naming a line without an answer show the line by its number, which follows the line's
// place: random Returns and Backspaces joining lines above them leave every laid-out token as
// wide as the text it shows now, as if every token had been measured afresh, though only the
// tokens after the edit that show no answer are measured again.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <random>

#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTokenCell.h"
#include "NCExpression.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "TokenTestSupport.h"

namespace {

QString rel(int64_t offset) {
    return QString::fromStdU16String(NCExpression::relativeLineReferenceTokenWithOffset(offset));
}

class TokenPlaces : public TokenTest {
  protected:
    NBDocumentWindow* openedWindow(const QStringList& lines) {
        return TokenTest::openedWindow(lines, "places.numbera");
    }
};

// Every block laid out in one line whose text holds a token: the width its line was measured
// at against the width its text has now (each query shapes the text again, each token at its
// size now; the measured width stays as it was laid out). Answers the number of lines compared.
int expectTokenLinesAsWideAsTheirTexts(NBDocumentWindow* window, const std::string& step) {
    QTextDocument* document = window->textView()->document();
    int compared = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() != 1 || !block.text().contains(QChar(0xFFFC))) continue;
        const QTextLine line = layout->lineAt(0);
        const qreal now =
            line.cursorToX(line.textStart() + line.textLength()) - line.cursorToX(line.textStart());
        EXPECT_NEAR(line.naturalTextWidth(), now, 1.0 / 16)
            << step << ": line " << block.blockNumber() << " shows \""
            << tokenText(window, block.blockNumber(),
                         static_cast<int>(block.text().indexOf(QChar(0xFFFC))))
                   .toStdString()
            << "\"";
        ++compared;
    }
    return compared;
}

TEST_F(TokenPlaces, TokensShowingNoAnswerAreMeasuredAgainWhenLinesComeAndGoAboveThem) {
    const uint32_t seed = test_random::seed(6412);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    // Empty lines and notes, which have no answer, calculations, and lines reading one of the
    // three lines above them: their tokens show the calculation's answer or "Line 97", whose
    // number grows a digit as lines come in above it, and loses it as lines are joined.
    QStringList lines;
    for (int i = 0; i < 100; ++i) {
        switch (i % 4) {
            case 0:
                lines << QString();
                break;
            case 1:
                lines << QStringLiteral("// a note");
                break;
            case 2:
                lines << QString::number(i) + " * 2";
                break;
            default:
                lines << rel(-1 - pick(3)) + " + 1";
        }
    }
    NBDocumentWindow* window = openedWindow(lines);
    ASSERT_NE(window, nullptr);
    NBTextView* text = window->textView();
    QTextDocument* document = text->document();
    // The last lines in view, where the tokens naming lines near a hundred are.
    text->moveCursor(QTextCursor::End);
    pumpEventsFor(20);
    ASSERT_GT(expectTokenLinesAsWideAsTheirTexts(window, "opened"), 0);
    int threeDigits = 0;
    for (int step = 0, steps = test_random::rounds(30); step < steps; ++step) {
        const int count = document->blockCount();
        // Above the last lines, so that they move.
        const int line = 1 + pick(std::max(1, count - 30));
        const bool join = count > 100 && pick(4) == 0;
        QTextCursor cursor(document->findBlockByNumber(line));
        if (!join) cursor.movePosition(QTextCursor::EndOfBlock);
        text->setTextCursor(cursor);
        key(window, join ? Qt::Key_Backspace : Qt::Key_Return);
        pumpEventsFor(20);
        const std::string what = "step " + std::to_string(step) +
                                 (join ? ": join at line " : ": Return after line ") +
                                 std::to_string(line);
        expectTokenLinesAsWideAsTheirTexts(window, what);
        if (HasFailure()) return;
        for (int at = std::max(0, count - 20); at < document->blockCount(); ++at) {
            const QTextBlock block = document->findBlockByNumber(at);
            const int column = block.text().indexOf(QChar(0xFFFC));
            const QString shown = column >= 0 ? tokenText(window, at, column) : QString();
            if (shown.startsWith(QStringLiteral("Line ")) && shown.size() == 8) ++threeDigits;
        }
    }
    // Lines named by tokens came to numbers of three digits.
    EXPECT_GT(threeDigits, 0);
}

// A long document's lines below those coloured on opening wait to be formatted in view; those
// measured before their answers came in need not follow their place meanwhile. Wherever the view
// goes after random Returns and joins above them, the tokens it lays out are as wide as their
// texts, and those naming a line without an answer name its place now.
TEST_F(TokenPlaces, TokensOfALongDocumentShowTheirPlaceWhereverTheViewGoes) {
    const uint32_t seed = test_random::seed(6713);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    QStringList lines;
    for (int i = 0; i < 1600; ++i) {
        switch (i % 4) {
            case 0:
                lines << QString();
                break;
            case 1:
                lines << QStringLiteral("// a note");
                break;
            case 2:
                lines << QString::number(i) + " * 2";
                break;
            default:
                lines << rel(-1 - pick(3)) + " + 1";
        }
    }
    NBDocumentWindow* window = openedWindow(lines);
    ASSERT_NE(window, nullptr);
    NBTextView* text = window->textView();
    QTextDocument* document = text->document();
    window->document().lineCollection()->finishPendingEvaluation();
    pumpEventsFor(50);
    const auto viewAt = [&](int line) {
        text->setTextCursor(QTextCursor(document->findBlockByNumber(line)));
        text->ensureCursorVisible();
        pumpEventsFor(20);
    };
    int places = 0;
    for (int step = 0, steps = test_random::rounds(24); step < steps; ++step) {
        // Most above the hundredth line, so that the places named near it gain or lose a digit.
        const int count = document->blockCount();
        const int line = 1 + pick(pick(4) == 0 ? count - 2 : 110);
        const bool join = pick(3) == 0;
        QTextCursor cursor(document->findBlockByNumber(line));
        if (!join) cursor.movePosition(QTextCursor::EndOfBlock);
        text->setTextCursor(cursor);
        key(window, join ? Qt::Key_Backspace : Qt::Key_Return);
        pumpEventsFor(20);
        const int shown = pick(document->blockCount());
        viewAt(shown);
        const std::string what = "step " + std::to_string(step) +
                                 (join ? ": join at line " : ": Return after line ") +
                                 std::to_string(line) + ", view at line " + std::to_string(shown);
        expectTokenLinesAsWideAsTheirTexts(window, what);
        if (HasFailure()) return;
        // The tokens in view naming a note or an empty line name its place.
        const auto [first, last] = std::pair{std::max(0, shown - 10), shown + 10};
        for (int at = first; at < std::min(last, document->blockCount()); ++at) {
            const QTextBlock block = document->findBlockByNumber(at);
            const int column = block.text().indexOf(QChar(0xFFFC));
            if (column < 0) continue;
            const QString token = tokenText(window, at, column);
            if (!token.startsWith(QStringLiteral("Line "))) continue;
            const int named = token.mid(5).toInt() - 1;
            const QTextBlock target = document->findBlockByNumber(named);
            ASSERT_TRUE(target.isValid())
                << what << ": line " << at << " shows " << token.toStdString();
            EXPECT_TRUE(target.text().isEmpty() || target.text().startsWith(QStringLiteral("//")))
                << what << ": line " << at << " shows " << token.toStdString()
                << ", a line holding \"" << target.text().toStdString() << "\"";
            ++places;
        }
    }
    EXPECT_GT(places, 0);
}

}  // namespace
