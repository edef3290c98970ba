// Lines that came or went by a key (Return, Backspace at a line's start, Delete at its end)
// with references the lines rewrote after it: one Ctrl+Z gives back the text as it was,
// references included, and one Ctrl+Shift+Z the text as the key left it; after each, the lines
// read as the text does and answer as the same text read afresh.
#include <QTest>
#include <QTextBlock>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"

namespace {

struct LineChangeCase {
    const char* name;
    Qt::Key key;
    int line;      // the caret's line
    bool atStart;  // at the line's start, or else at its end
};

class UndoneLineChanges : public AppTest, public ::testing::WithParamInterface<LineChangeCase> {
  protected:
    static void key(NBDocumentWindow* window, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->textView(), key, modifiers);
        pumpEventsFor(20);
    }
    // The lines read as the text does and answer as the text read afresh.
    static void expectLinesOfTheText(NBDocumentWindow* window) {
        const QStringList shown = blockTexts(*window->textView());
        EXPECT_EQ(lineTexts(window->document()), shown);
        FreshDocument fresh(shown);
        EXPECT_EQ(answerTexts(window->document()), answerTexts(fresh.document()));
    }
};

TEST_P(UndoneLineChanges, OneUndoGivesTheTextBackAndOneRedoTakesItAgain) {
    const LineChangeCase& edit = GetParam();
    const QString path = root() + "/references.numbera";
    // References across the edited lines, relative and absolute, to lines above and below.
    writeDocumentFile(path, {"1", "2", "30", "4", "5", "(___rel_line(-2))*2",
                             "(___rel_line(-4)) + (___abs_line(4))", "(___rel_line(-5))+1"});
    firstDocumentWindow();
    NBDocumentWindow* window = app()->documents().openDocument(path);
    ASSERT_NE(window, nullptr);
    pumpEventsFor(20);
    const QStringList before = blockTexts(*window->textView());
    const QStringList answersBefore = answerTexts(window->document());

    const QTextBlock block = window->textView()->document()->findBlockByNumber(edit.line);
    ASSERT_TRUE(block.isValid());
    const int caret = edit.atStart ? block.position() : block.position() + block.length() - 1;
    window->textView()->setSelectedRange({static_cast<uint64_t>(caret), 0});
    key(window, edit.key);
    const QStringList after = blockTexts(*window->textView());
    ASSERT_NE(after.size(), before.size());
    expectLinesOfTheText(window);

    key(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(blockTexts(*window->textView()), before);
    EXPECT_EQ(answerTexts(window->document()), answersBefore);
    expectLinesOfTheText(window);

    key(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(blockTexts(*window->textView()), after);
    expectLinesOfTheText(window);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, UndoneLineChanges,
    ::testing::Values(LineChangeCase{"BackspaceJoiningTheThirdLine", Qt::Key_Backspace, 3, true},
                      LineChangeCase{"DeleteJoiningTheFourthLine", Qt::Key_Delete, 3, false},
                      LineChangeCase{"ReturnAfterTheThirdLine", Qt::Key_Return, 2, false},
                      LineChangeCase{"BackspaceJoiningTheSecondLine", Qt::Key_Backspace, 1, true}),
    [](const ::testing::TestParamInfo<LineChangeCase>& info) { return info.param.name; });

}  // namespace
