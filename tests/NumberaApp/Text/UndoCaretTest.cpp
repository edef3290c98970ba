// Undo and redo put the caret where the user's own edit had it: an undo where it stood before
// the edit, a redo where the edit left it, never at a line whose references the edit rewrote.
// A selection comes back as a caret where it ended, so that the next key does not replace it.
// Random Returns, joins, typing and typing over a selection in a working document, whose
// references to lines above and below change their numbers with each line that comes or goes.
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <random>
#include <string>

#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "TokenTestSupport.h"
#include "WorkingDocument.h"

namespace {

class UndoCaret : public TokenTest {
  protected:
    NBDocumentWindow* openedWindow(int count) {
        QStringList lines;
        for (const std::string& line : WorkingDocument::lines(count))
            lines << QString::fromStdString(line);
        return TokenTest::openedWindow(lines, "working.numbera");
    }
};

struct Caret {
    int anchor = 0, position = 0;
    bool operator==(const Caret&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Caret& caret) {
    return out << "anchor " << caret.anchor << ", position " << caret.position;
}

Caret caretOf(NBTextView* text) {
    const QTextCursor cursor = text->textCursor();
    return {cursor.anchor(), cursor.position()};
}

// The caret an undo or redo puts back for the user's caret or selection: where it ended.
Caret collapsed(Caret caret) {
    const int end = std::max(caret.anchor, caret.position);
    return {end, end};
}

TEST_F(UndoCaret, UndoAndRedoPutTheCaretWhereTheUsersEditHadIt) {
    const uint32_t seed = test_random::seed(7642);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    NBDocumentWindow* window = openedWindow(60);
    ASSERT_NE(window, nullptr);
    NBTextView* text = window->textView();
    NBTextViewController& controller = window->document().textViewController();
    QTextDocument* document = text->document();
    const auto settle = [&] {
        QCoreApplication::processEvents();
        pumpEventsUntil(
            [&] { return !window->document().lineCollection()->hasPendingEvaluation(); });
        pumpEventsFor(10);
    };
    settle();
    const char* const names[] = {"Return",
                                 "Backspace join",
                                 "Delete join",
                                 "typing",
                                 "typing over a selection",
                                 "cut of whole lines",
                                 "paste of a copied line"};
    for (int step = 0, steps = test_random::rounds(24); step < steps; ++step) {
        const int kind = pick(7);
        const int line = 1 + pick(document->blockCount() - 2);
        const QTextBlock block = document->findBlockByNumber(line);
        QTextCursor cursor(block);
        if (kind == 0 || kind == 3) {
            cursor.movePosition(pick(3) ? QTextCursor::EndOfBlock : QTextCursor::NoMove);
        } else if (kind == 5) {
            // One or two lines, with the break that ends them, as Shift+Down marks them.
            const int last = std::min(line + 1 + pick(2), document->blockCount() - 1);
            cursor.setPosition(document->findBlockByNumber(last).position(),
                               QTextCursor::KeepAnchor);
        } else if (kind == 6) {
            // Another line copied whole, pasted at this line's start.
            QTextCursor copied(document->findBlockByNumber(pick(document->blockCount() - 1)));
            copied.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            text->setTextCursor(copied);
            key(window, Qt::Key_C, Qt::ControlModifier);
        } else if (kind != 1) {
            cursor.setPosition(block.position() + pick(block.length()));
            if (kind == 4)
                cursor.setPosition(block.position() + pick(block.length()),
                                   QTextCursor::KeepAnchor);
        }
        text->setTextCursor(cursor);
        const Caret before = collapsed(caretOf(text));
        const QString original = document->toRawText();
        const QString what =
            QString("step %1: %2 at line %3, ").arg(step).arg(names[kind]).arg(line + 1);
        SCOPED_TRACE(what.toStdString());
        if (kind == 0) key(window, Qt::Key_Return);
        if (kind == 1) key(window, Qt::Key_Backspace);
        if (kind == 2) key(window, Qt::Key_Delete);
        if (kind == 3 || kind == 4) type(window, QStringLiteral("5"));
        if (kind == 5) key(window, Qt::Key_X, Qt::ControlModifier);
        if (kind == 6) key(window, Qt::Key_V, Qt::ControlModifier);
        settle();
        const Caret after = collapsed(caretOf(text));
        const QString edited = document->toRawText();

        controller.undo();
        settle();
        ASSERT_EQ(document->toRawText(), original);
        EXPECT_EQ(caretOf(text), before) << "after the undo";
        controller.redo();
        settle();
        ASSERT_EQ(document->toRawText(), edited);
        EXPECT_EQ(caretOf(text), after) << "after the redo";
        // The next key goes where the edit left the caret.
        const QTextBlock editedBlock = document->findBlock(after.position);
        const QString expected =
            QString(editedBlock.text()).insert(after.position - editedBlock.position(), '9');
        const int editedLine = editedBlock.blockNumber();
        text->setFocus();
        type(window, QStringLiteral("9"));
        settle();
        EXPECT_EQ(document->findBlockByNumber(editedLine).text().toStdString(),
                  expected.toStdString())
            << "9 typed after the redo";
        // Typing right after typing is one step with it: its undo takes both.
        controller.undo();
        settle();
        const bool merged = document->toRawText() != edited;
        EXPECT_EQ(caretOf(text), merged ? before : after) << "after the undo of the 9";
        if (HasFailure()) return;
    }
}

}  // namespace
