// The document's commands: commenting, copying answers, clearing, the answers jumped into the
// text, the big answer, the answer column's clicks, drags and menu, and their validation.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAnswerColumnController.h"
#include "NBAnswerColumnView.h"
#include "NBAttributedText.h"
#include "NBBigAnswerViewer.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBFindPanel.h"
#include "NBMenuController.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBViewController.h"
#include "NCExpression.h"
#include "NCLineCollection.h"
#include "NCPropertyListValue.h"
#include "TestCaseNames.h"

namespace {

class DocumentCommands : public AppTest {
  protected:
    static NBDocumentController& document(NBDocumentWindow* window) { return window->document(); }
    static bool enabled(NBDocumentWindow* window, const char* command, int tag = -1) {
        return document(window).validateCommand(QString::fromLatin1(command), tag);
    }
    static QString title(NBDocumentWindow* window, const char* command) {
        QAction item;
        item.setData(-1);
        document(window).validateMenuItem(QString::fromLatin1(command), &item);
        return item.text();
    }
    static void run(NBDocumentWindow* window, const char* command, int tag = -1) {
        EXPECT_TRUE(document(window).performCommand(QString::fromLatin1(command), tag)) << command;
        QCoreApplication::processEvents();
    }
    static void selectLines(NBDocumentWindow* window, int first, int last) {
        QTextDocument* text = window->textView()->document();
        QTextCursor cursor(text);
        cursor.setPosition(text->findBlockByNumber(first).position());
        const QTextBlock end = text->findBlockByNumber(last);
        cursor.setPosition(end.position() + end.length() - 1, QTextCursor::KeepAnchor);
        window->textView()->setTextCursor(cursor);
        QCoreApplication::processEvents();
    }
};

TEST_F(DocumentCommands, AMixedSelectionIsCommentedAndCommentsOnlyAreUncommented) {
    NBDocumentWindow* window = windowWithTypedLines({"// a", "b"});
    selectLines(window, 0, 1);
    EXPECT_EQ(title(window, "commentLine:"), "Comment Lines");
    run(window, "commentLine:");
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"// a", "//b"}));
    EXPECT_EQ(lineTexts(document(window)), QStringList({"// a", "//b"}));

    selectLines(window, 0, 1);
    EXPECT_EQ(title(window, "commentLine:"), "Uncomment Lines");
    run(window, "commentLine:");
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({" a", "b"}));
    selectLines(window, 1, 1);
    EXPECT_EQ(title(window, "commentLine:"), "Comment Line");
}

struct CopyCase {
    const char* name;
    QStringList lines;
    const char* command;
    int tag;  // -1: every line selected
    QString copied;
};

class CopyCommands : public DocumentCommands, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyCommands, PutTheAnswersOnTheClipboard) {
    const CopyCase& c = GetParam();
    NBDocumentWindow* window = windowWithTypedLines(c.lines);
    if (c.tag == -1) selectLines(window, 0, static_cast<int>(c.lines.size()) - 1);
    ASSERT_TRUE(enabled(window, c.command, c.tag)) << c.name;
    QApplication::clipboard()->clear();
    run(window, c.command, c.tag);
    EXPECT_EQ(QApplication::clipboard()->text(), c.copied) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CopyCommands,
    ::testing::Values(CopyCase{"expressions and results",
                               {"x = 3", "x + 2"},
                               "copyExpressionAndResult:",
                               -1,
                               "x = 3\nx + 2 = 5"},
                      CopyCase{"a declaration of a sum",
                               {"y = 2 + 2"},
                               "copyExpressionAndResult:",
                               0,
                               "y = 2 + 2 = 4"},
                      CopyCase{"a line without answer",
                               {"words", "1+1"},
                               "copyExpressionAndResult:",
                               -1,
                               "words\n1+1 = 2"},
                      CopyCase{"a declaration's value", {"x = 3"}, "copyResult:", 0, "3"},
                      CopyCase{"results of lines", {"2*3", "10/4"}, "copyResult:", -1, "6\n2.5"},
                      CopyCase{"a raw result",
                               {"1/3"},
                               "copyUnformattedResult:",
                               0,
                               "0." + QString(50, QLatin1Char('3'))},
                      CopyCase{"a raw result without separators",
                               {"1234567"},
                               "copyUnformattedResult:",
                               0,
                               "1234567"}),
    CaseName());

TEST_F(DocumentCommands, TitlesArePluralForSeveralLines) {
    NBDocumentWindow* window = windowWithTypedLines({"1", "2"});
    selectLines(window, 0, 1);
    EXPECT_EQ(title(window, "copyResult:"), "Copy Results");
    EXPECT_EQ(title(window, "copyUnformattedResult:"), "Copy Raw Results");
    EXPECT_EQ(title(window, "copyExpressionAndResult:"), "Copy Expressions && Results");
    selectLines(window, 1, 1);
    EXPECT_EQ(title(window, "copyExpressionAndResult:"), "Copy Expression && Result");
    // Part of a line selected: the text's own copy, not the line's.
    window->textView()->setSelectedRange({0, 0});
    EXPECT_TRUE(enabled(window, "copyExpressionAndResult:"));
}

TEST_F(DocumentCommands, ClearLineAndClearAllFollowTheText) {
    NBDocumentWindow* window = windowWithTypedLines({"1+1", "2+2"});
    selectLines(window, 0, 1);
    EXPECT_FALSE(enabled(window, "clearLine:"));
    window->textView()->moveCursor(QTextCursor::End);
    EXPECT_TRUE(enabled(window, "clearLine:"));
    run(window, "clearLine:");
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"1+1", ""}));
    EXPECT_EQ(answerTexts(document(window)), QStringList({"2", ""}));
    EXPECT_FALSE(enabled(window, "clearLine:"));
    EXPECT_TRUE(enabled(window, "clearAll:"));
    run(window, "clearAll:");
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({""}));
    EXPECT_EQ(lineTexts(document(window)), QStringList({""}));
    EXPECT_FALSE(enabled(window, "clearAll:"));
    EXPECT_FALSE(enabled(window, "jumpAnswers:"));
}

TEST_F(DocumentCommands, InsertPreviousAnswerAsNumberTakesTheNearestAnswerAbove) {
    NBDocumentWindow* window = windowWithTypedLines({"2+3", "words", "10"});
    EXPECT_TRUE(enabled(window, "insertPreviousAnswer:", 1));
    EXPECT_TRUE(enabled(window, "insertPreviousAnswer:", 0));
    window->textView()->moveCursor(QTextCursor::End);
    run(window, "insertPreviousAnswer:", 1);
    EXPECT_EQ(blockTexts(*window->textView()).last(), "10+5");
    window->textView()->setSelectedRange({0, 0});
    QCoreApplication::processEvents();
    EXPECT_FALSE(enabled(window, "insertPreviousAnswer:", 1));
}

TEST_F(DocumentCommands, ReferenceCommandsInsertTokensToTheLinesTheyName) {
    NBDocumentWindow* window = windowWithTypedLines({"2+3", "words", "10", ""});
    // The nearest answer above, as a reference that follows its line.
    run(window, "insertPreviousAnswer:", 0);
    EXPECT_EQ(answerTexts(document(window)).last(), "10");
    EXPECT_TRUE(blockTexts(*window->textView()).last().contains("___"));
    QTest::keyClick(window->textView(), Qt::Key_Return);
    // Tags count lines from 1 for the relative form, from 0 for the absolute one.
    run(window, "insertAnswerTokenReferringToLineAtSendersTag:", 1);
    EXPECT_EQ(answerTexts(document(window)).last(), "5");
    QTest::keyClick(window->textView(), Qt::Key_Return);
    run(window, "insertAbsoluteAnswerFromLine:", 2);
    EXPECT_EQ(answerTexts(document(window)).last(), "10");
    QTest::keyClick(window->textView(), Qt::Key_Return);
    run(window, "insertNewToken:");
    EXPECT_EQ(answerTexts(document(window)).last(), "10");
    EXPECT_EQ(lineTexts(document(window)), blockTexts(*window->textView()));

    // A line cannot refer to itself; the first line has no earlier answer, while its reference
    // to the line above is there for a line put above it.
    const int current = static_cast<int>(document(window).keyLineNumber());
    EXPECT_FALSE(enabled(window, "insertAnswerTokenReferringToLineAtSendersTag:", current + 1));
    EXPECT_FALSE(enabled(window, "insertAbsoluteAnswerFromLine:", current));
    EXPECT_FALSE(enabled(window, "insertAbsoluteAnswerFromLine:", current + 1));
    window->textView()->setSelectedRange({0, 0});
    QCoreApplication::processEvents();
    EXPECT_TRUE(enabled(window, "insertNewToken:"));
    EXPECT_FALSE(enabled(window, "insertPreviousAnswer:", 0));
}

// Every reference the Edit menu inserts after a number comes with the default operator, as a
// paste or a drop of one does: "4" below "7" becomes "4 + 7", never the product "4⟨7⟩"; after
// an operator or on an empty line the reference comes alone. Each is one step to undo.
TEST_F(DocumentCommands, InsertedReferencesTakeTheOperatorTheyNeed) {
    settings().setObject("NBAddSpacesAroundOperators", true);
    struct Case {
        const char* command;
        int tag;
        QStringList typed;
        QStringList answers;
    };
    const Case cases[] = {
        {"insertNewToken:", -1, {"7", "4"}, {"7", "11"}},
        {"insertNewToken:", -1, {"7", "4*"}, {"7", "28"}},
        {"insertNewToken:", -1, {"7", ""}, {"7", "7"}},
        {"insertPreviousAnswer:", 0, {"7", "4"}, {"7", "11"}},
        {"insertAnswerTokenReferringToLineAtSendersTag:", 1, {"7", "4"}, {"7", "11"}},
        {"insertAbsoluteAnswerFromLine:", 0, {"7", "4"}, {"7", "11"}},
    };
    NBDocumentWindow* window = windowWithTypedLines({});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " after \"" + c.typed.last().toStdString() + "\"");
        window->textView()->selectAll();
        QTest::keyClick(window->textView(), Qt::Key_Delete);
        for (int i = 0; i < c.typed.size(); ++i) {
            if (i) QTest::keyClick(window->textView(), Qt::Key_Return);
            QTest::keyClicks(window->textView(), c.typed[i]);
        }
        QCoreApplication::processEvents();
        const QStringList before = blockTexts(*window->textView());
        run(window, c.command, c.tag);
        EXPECT_EQ(answerTexts(document(window)), c.answers);
        EXPECT_EQ(lineTexts(document(window)), blockTexts(*window->textView()));
        document(window).textViewController().undo();
        QCoreApplication::processEvents();
        EXPECT_EQ(blockTexts(*window->textView()), before);
        EXPECT_EQ(lineTexts(document(window)), before);
    }
}

// The menu's validation, item by item, against what each command is for, in the states a user
// meets: on the first line and on a later one, over several lines, on a comment line, and with
// the answers jumped into the text. The titles follow the selection.
TEST_F(DocumentCommands, EveryItemIsEnabledAsTheCommandsTableSays) {
    NBDocumentWindow* window = windowWithTypedLines({"2+3", "// note", "x = 4", "x*2"});
    window->show();
    window->activateWindow();
    window->textView()->setFocus();
    QCoreApplication::processEvents();
    struct State {
        const char* name;
        std::function<void()> enter;
    };
    const State states[] = {
        {"first line",
         [&] {
             window->textView()->setSelectedRange({0, 0});
         }},
        {"last line", [&] { window->textView()->moveCursor(QTextCursor::End); }},
        {"several lines", [&] { selectLines(window, 0, 2); }},
        {"a comment line", [&] { selectLines(window, 1, 1); }},
        {"answers jumped",
         [&] {
             window->textView()->moveCursor(QTextCursor::End);
             QCoreApplication::processEvents();
             run(window, "jumpAnswers:");
         }},
    };
    // One character per state, in the order above: '1' enabled, '0' disabled.
    struct Row {
        const char* command;
        int tag;
        const char* enabled;
    };
    const Row rows[] = {
        // Not several lines, not jumped, the tag a line of the document and not the current
        // (over several lines, the first: where the selection starts).
        {"insertAnswerTokenReferringToLineAtSendersTag:", 1, "01010"},
        {"insertAnswerTokenReferringToLineAtSendersTag:", 2, "11100"},
        {"insertAnswerTokenReferringToLineAtSendersTag:", 5, "00000"},
        // The current line 1 or more, not jumped, an earlier line with a value.
        {"insertPreviousAnswer:", 0, "01010"},
        // Not jumped.
        {"insertNewToken:", -1, "11110"},
        // Always.
        {"commentLine:", -1, "11111"},
        // Some line has a value.
        {"jumpAnswers:", -1, "11111"},
        // Not jumped, the current line not empty, fewer than two lines selected.
        {"clearLine:", -1, "11010"},
        {"clearAll:", -1, "11110"},
        // The answer column shows answers.
        {"showBigAnswer:", -1, "11110"},
        {"showAnswerPalette:", -1, "11110"},
        // The text has the keys.
        {"alignText:", 0, "11111"},
        // Not jumped, and a key line (or the tagged one) with a value.
        {"copyResult:", -1, "11100"},
        {"copyUnformattedResult:", -1, "11100"},
        {"copyExpressionAndResult:", -1, "11100"},
        {"copyResult:", 1, "00000"},
        // As by default.
        {"toggleThousandsSeperator:", -1, "11111"},
        {"setBase:", 0, "11111"},
        {"setPrecision:", 2, "11111"},
        {"setNotationMode:", 2, "11111"},
        {"setTrigMode:", 1, "11111"},
        {"toggleFormattingBarShown:", -1, "11111"},
        {"toggleNumberLineShown:", -1, "11111"},
        {"toggleStatisticsShown:", -1, "11111"},
        {"toggleWindowToolbarShown:", -1, "11111"},
        // Nothing is spoken.
        {"stopSpeech:", -1, "00000"},
    };
    const char* commentTitles[] = {"Comment Line", "Comment Line", "Comment Lines",
                                   "Uncomment Line", "Comment Line"};
    for (size_t i = 0; i < std::size(states); ++i) {
        SCOPED_TRACE(states[i].name);
        states[i].enter();
        QCoreApplication::processEvents();
        for (const Row& row : rows)
            EXPECT_EQ(enabled(window, row.command, row.tag), row.enabled[i] == '1')
                << row.command << " " << row.tag;
        EXPECT_EQ(title(window, "commentLine:"), commentTitles[i]);
    }
    // Chosen while the answers are jumped, Comment Line brings the text back, commenting
    // nothing, as a key does; a formatting command brings it back and formats the lines.
    run(window, "commentLine:");
    EXPECT_FALSE(document(window).textViewController().answersAreJumped());
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"2+3", "// note", "x = 4", "x*2"}));
    run(window, "jumpAnswers:");
    run(window, "setPrecision:", 3);
    EXPECT_FALSE(document(window).textViewController().answersAreJumped());
    EXPECT_EQ(
        document(window).lineCollection()->lineAtIndex(3)->formattingOptions()->decimalPlaces(),
        3u);
}

TEST_F(DocumentCommands, InsertSubtotalAddsALineOfTokensToTheSelectedLines) {
    NBDocumentWindow* window = windowWithTypedLines({"1", "2", "3"});
    // One line has no subtotal: the command would insert nothing.
    EXPECT_FALSE(enabled(window, "insertSubtotalOfSelectedLines:"));
    selectLines(window, 0, 2);
    EXPECT_TRUE(enabled(window, "insertSubtotalOfSelectedLines:"));
    EXPECT_FALSE(enabled(window, "insertSubtotalOfSelectedLines:", 0));
    run(window, "insertSubtotalOfSelectedLines:");
    const QStringList text = blockTexts(*window->textView());
    ASSERT_EQ(text.size(), 4);
    EXPECT_TRUE(text[3].startsWith("Subtotal: ")) << text[3].toStdString();
    EXPECT_EQ(text[3].count("___"), 3) << text[3].toStdString();
    EXPECT_EQ(answerTexts(document(window)), QStringList({"1", "2", "3", "6"}));
}

TEST_F(DocumentCommands, TheBarTogglesFlipTheirAreaAndEditTheDocument) {
    NBDocumentWindow* window = windowWithTypedLines({"1"});
    NBViewController& frame = *window->viewController();
    struct Toggle {
        const char* command;
        std::function<bool()> shown;
        QString hide;
    };
    const Toggle toggles[] = {
        {"toggleFormattingBarShown:", [&] { return frame.formattingBarVisible(); },
         "Hide Formatting Bar"},
        {"toggleNumberLineShown:", [&] { return frame.numberLineVisibile(); }, "Hide Line Numbers"},
        {"toggleStatisticsShown:", [&] { return frame.statisticsBarVisibile(); },
         "Hide Statistics Bar"},
    };
    for (const Toggle& toggle : toggles) {
        const bool before = toggle.shown();
        document(window).updateChangeCount(NBChangeCleared);
        run(window, toggle.command);
        pumpEventsFor(400);
        EXPECT_NE(toggle.shown(), before) << toggle.command;
        EXPECT_TRUE(document(window).isDocumentEdited()) << toggle.command;
        QString expected = toggle.hide;
        if (before) expected.replace("Hide", "Show");
        EXPECT_EQ(title(window, toggle.command), expected);
    }
}

TEST_F(DocumentCommands, JumpedAnswersShowReadOnlyAndJumpingBackRestoresEverything) {
    NBDocumentWindow* window = windowWithTypedLines({"2+3", "x = 4", "x*2", "note"});
    selectLines(window, 1, 1);
    window->textView()->setSelectedRange({7, 0});
    QCoreApplication::processEvents();
    QTextDocument* typed = window->textView()->document();
    const size_t hash = document(window).lineCollection()->hash();
    const bool modified = typed->isModified();
    const int undoSteps = typed->availableUndoSteps();
    ASSERT_TRUE(enabled(window, "jumpAnswers:"));
    run(window, "jumpAnswers:");

    EXPECT_NE(window->textView()->document(), typed);
    EXPECT_EQ(blockTexts(*window->textView()),
              QStringList({"2+3 = 5", "x = 4", "x*2 = 8", "note"}));
    EXPECT_TRUE(window->textView()->isReadOnly());
    EXPECT_FALSE(document(window).answerColumnController().answersVisible());
    // The insertion point sits at the end of the line it was on.
    EXPECT_EQ(window->textView()->textCursor().position(), 13);
    for (const char* command : {"copyResult:", "copyUnformattedResult:", "copyExpressionAndResult:",
                                "clearLine:", "clearAll:"})
        EXPECT_FALSE(enabled(window, command)) << command;
    EXPECT_FALSE(enabled(window, "insertPreviousAnswer:", 1));
    saveScreenshot(window, "commands-jumped-document");

    // A key that would edit the answers brings the typed text back, itself going nowhere;
    // jumped again, so does Backspace.
    QTest::keyClicks(window->textView(), "9");
    EXPECT_EQ(window->textView()->document(), typed);
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"2+3", "x = 4", "x*2", "note"}));
    run(window, "jumpAnswers:");
    EXPECT_NE(window->textView()->document(), typed);
    QTest::keyClick(window->textView(), Qt::Key_Backspace);
    EXPECT_EQ(window->textView()->document(), typed);
    EXPECT_FALSE(window->textView()->isReadOnly());
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"2+3", "x = 4", "x*2", "note"}));
    EXPECT_EQ(document(window).lineCollection()->hash(), hash);
    EXPECT_EQ(typed->isModified(), modified);
    EXPECT_EQ(typed->availableUndoSteps(), undoSteps);
    EXPECT_TRUE(document(window).answerColumnController().answersVisible());
    EXPECT_EQ(window->textView()->textCursor().position(), 9);
    EXPECT_EQ(answerTexts(document(window)), QStringList({"5", "4", "8", ""}));
    // Typing works again, through the edit road.
    QTest::keyClicks(window->textView(), "+1");
    EXPECT_EQ(answerTexts(document(window)), QStringList({"5", "5", "10", ""}));
}

TEST_F(DocumentCommands, TheBigAnswerShowsNoAnswerForAnErrorAndAnyKeyClosesIt) {
    NBDocumentWindow* window = windowWithTypedLines({"1/0"});
    EXPECT_EQ(title(window, "showBigAnswer:"), "Show Big Answer");
    run(window, "showBigAnswer:");
    NBBigAnswerViewer* viewer = document(window).bigAnswerViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(viewer->visible());
    NBBigAnswerWindow* panel = viewer->window();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), "No Answer");
    EXPECT_EQ(title(window, "showBigAnswer:"), "Hide Big Answer");
    // Translucent exactly where windows are composited.
    EXPECT_EQ(panel->testAttribute(Qt::WA_TranslucentBackground),
              NBBigAnswerViewer::compositorAvailable());
    EXPECT_EQ(panel->isTranslucent(), NBBigAnswerViewer::compositorAvailable());
    pumpEventsFor(400);
    saveScreenshot(panel, "commands-big-answer");

    QTest::keyClick(panel, Qt::Key_A);
    EXPECT_FALSE(viewer->visible());
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"1/0"}));
    EXPECT_TRUE(pumpEventsUntil([&] { return !panel->isVisible(); }, 2000));
    // A toolbar click that closed the panel does not open it again at once.
    run(window, "showBigAnswer:");
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_FALSE(viewer->visible());
    EXPECT_TRUE(document(window).performCommand("showBigAnswer:", -1, true));
    EXPECT_FALSE(viewer->visible());
    EXPECT_TRUE(document(window).performCommand("showBigAnswer:", -1, true));
    EXPECT_TRUE(viewer->visible());
    viewer->setVisible(false);
}

TEST_F(DocumentCommands, ALongBigAnswerFitsTheMiddleOfTheScreen) {
    NBDocumentWindow* window =
        windowWithTypedLines({"123456789 * 987654321 * 123456789 * 987654321"});
    run(window, "showBigAnswer:");
    NBBigAnswerViewer* viewer = document(window).bigAnswerViewer();
    ASSERT_NE(viewer, nullptr);
    NBBigAnswerWindow* panel = viewer->window();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect allowed = viewer->maximalDisplayRect();
    EXPECT_EQ(allowed.width(), screen.width() - 2 * static_cast<int>(screen.width() * 0.15));
    EXPECT_EQ(allowed.height(), screen.height() - 2 * static_cast<int>(screen.height() * 0.28));
    EXPECT_NE(panel->text(), "No Answer");
    // The answer is drawn as the formatter gives it: the exponent raised and smaller.
    const NBAttributedText& shown = panel->attributedText();
    ASSERT_EQ(shown.runs().size(), 3u) << panel->text().toStdString();
    EXPECT_EQ(shown.runs()[2].superscript, 1);
    EXPECT_LT(shown.runs()[2].font.pointSizeF(), shown.runs()[0].font.pointSizeF());
    EXPECT_LE(shown.width(), allowed.width());
    EXPECT_LE(shown.height(), allowed.height());
    // The size is the largest that fits: a tenth of it more would not.
    const double points = panel->textFont().pointSizeF();
    const auto widthAt = [&](double size) {
        double width = 0;
        for (const NBAttributedText::Run& run : shown.runs()) {
            QFont font = run.font;
            font.setPointSizeF(run.font.pointSizeF() * size / points);
            width += QFontMetricsF(font).horizontalAdvance(run.text);
        }
        return width;
    };
    EXPECT_GT(widthAt(points * 1.1), allowed.width());
    // The panel lies in the middle, its shadow margin around it.
    const QRect panelOnScreen = panel->panelRect().translated(panel->geometry().topLeft());
    EXPECT_TRUE(screen.contains(panelOnScreen));
    EXPECT_LE(std::abs(panelOnScreen.center().x() - allowed.center().x()), 1);
    EXPECT_EQ(panel->panelRect().width() % 2, 1);
    EXPECT_EQ(panel->panelRect().height() % 2, 0);
    EXPECT_EQ(NBBigAnswerViewer::fittingFontSize("x", panel->textFont(), QSizeF(20000, 100)), 0);
    viewer->setVisible(false);
}

TEST_F(DocumentCommands, TheAnswerMenuOfAMultiRowSelectionOffersOnlyTheCopyItems) {
    NBDocumentWindow* window = windowWithTypedLines({"1+1", "2+2", "3+3"});
    NBAnswerColumnView* column = window->answerColumn();
    column->selectRowIndexes(NSIndexSet(NSRange{0, 2}), false);
    const auto menuOn = [&](uint64_t row) {
        const QPoint at = column->rectOfRow(row).center().toPoint();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, column->mapToGlobal(at));
        QApplication::sendEvent(column, &event);
        return column->contextMenu();
    };
    QMenu* inside = menuOn(1);
    ASSERT_NE(inside, nullptr);
    QStringList names;
    for (QAction* action : inside->actions())
        if (!action->isSeparator()) names << action->objectName();
    EXPECT_EQ(names,
              QStringList({"copyResult:", "copyUnformattedResult:", "copyExpressionAndResult:"}));
    for (QAction* action : inside->actions()) {
        EXPECT_EQ(action->data().toInt(), -1);
        EXPECT_TRUE(action->isEnabled());
    }
    inside->actions().front()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "2\n4");
    inside->close();

    QMenu* outside = menuOn(2);
    ASSERT_NE(outside, nullptr);
    names.clear();
    for (QAction* action : outside->actions())
        if (!action->isSeparator()) names << action->objectName();
    EXPECT_EQ(names, QStringList({"showBigAnswer:", "speakAnswer:", "copyResult:",
                                  "copyUnformattedResult:", "copyExpressionAndResult:"}));
    for (QAction* action : outside->actions()) {
        if (!action->isSeparator()) {
            EXPECT_EQ(action->data().toInt(), 2);
        }
    }
    outside->adjustSize();
    saveScreenshot(outside, "commands-answer-context-menu");
    outside->actions().back()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "3+3 = 6");
    outside->close();

    // Hidden answers: no menu.
    document(window).answerColumnController().setAnswersVisible(false);
    EXPECT_EQ(menuOn(0), nullptr);
}

TEST_F(DocumentCommands, DoubleClicksOnTheAnswerColumn) {
    NBDocumentWindow* window = windowWithTypedLines({"2+3", "4"});
    NBAnswerColumnView* column = window->answerColumn();
    const QPoint row0 = column->rectOfRow(0).center().toPoint();
    const QPoint row1 = column->rectOfRow(1).center().toPoint();
    // On the current line's own row: a beep and nothing else.
    QTest::mouseDClick(column, Qt::LeftButton, Qt::NoModifier, row1);
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"2+3", "4"}));

    // With Alt, or Shift where the window manager takes Alt: the operator and the answer.
    window->textView()->moveCursor(QTextCursor::End);
    QTest::mouseDClick(column, Qt::LeftButton, Qt::AltModifier, row0);
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"2+3", "4+5"}));
    window->textView()->moveCursor(QTextCursor::End);
    QTest::mouseDClick(column, Qt::LeftButton, Qt::ShiftModifier, row0);
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"2+3", "4+5+5"}));
    EXPECT_EQ(answerTexts(document(window)), QStringList({"5", "14"}));
    // On another row: a reference to it, with the operator the line needs.
    window->textView()->moveCursor(QTextCursor::End);
    QTest::mouseDClick(column, Qt::LeftButton, Qt::NoModifier, row0);
    EXPECT_EQ(answerTexts(document(window)), QStringList({"5", "19"}));
    EXPECT_TRUE(blockTexts(*window->textView())[1].contains("___"));
}

TEST_F(DocumentCommands, DragsCarryTheTokenTypeAndPlainText) {
    NBDocumentWindow* window = windowWithTypedLines({"2+3", "words"});
    NBAnswerColumnView* column = window->answerColumn();
    column->deselectAll();
    const auto tokenType = [](const QMimeData& data) {
        std::string error;
        auto list = NCPropertyListValue::readFromData(
            data.data("NBTextAttachmentPboardType").toStdString(), &error);
        EXPECT_TRUE(list && list->isDictionary()) << error;
        EXPECT_EQ(list->valueForKey(u"NBLineNumber")->integer(), 0);
        EXPECT_TRUE(list->valueForKey(u"NBSourceDocument") != nullptr);
        return list->valueForKey(u"NBRequestedTokenType")->integer();
    };
    std::unique_ptr<QMimeData> plain(column->dragDataForRow(0, Qt::NoModifier));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->formats(), QStringList({"NBTextAttachmentPboardType", "text/plain"}));
    EXPECT_EQ(plain->text(), "5");
    EXPECT_EQ(tokenType(*plain), 2);
    std::unique_ptr<QMimeData> fixed(column->dragDataForRow(0, Qt::ControlModifier));
    EXPECT_EQ(tokenType(*fixed), 3);
    std::unique_ptr<QMimeData> text(column->dragDataForRow(0, Qt::AltModifier));
    EXPECT_EQ(text->formats(), QStringList({"text/plain"}));
    EXPECT_EQ(text->text(), "5");
    // No value, two rows selected, or answers hidden: no drag.
    EXPECT_EQ(column->dragDataForRow(1, Qt::NoModifier), nullptr);
    column->selectRowIndexes(NSIndexSet(NSRange{0, 2}), false);
    EXPECT_EQ(column->dragDataForRow(0, Qt::NoModifier), nullptr);
    column->deselectAll();
    document(window).answerColumnController().setAnswersVisible(false);
    EXPECT_EQ(column->dragDataForRow(0, Qt::NoModifier), nullptr);
}

TEST_F(DocumentCommands, SpokenLinesAreSentencesAndNeedASpeechEngine) {
    NBDocumentWindow* window = windowWithTypedLines({"2+3", "note", "", "7 × 6", ""});
    // A reference is spoken as the answer it shows, never as its stored form.
    run(window, "insertPreviousAnswer:", 0);
    QTest::keyClicks(window->textView(), " * 2");
    selectLines(window, 0, 4);
    // Symbols are spoken as the words of the operator lists.
    EXPECT_EQ(document(window).speechStringForKeyLines(),
              "2 plus 3 is 5. note. 7 times 6 is 42. 42 times 2 is 84");
    EXPECT_EQ(enabled(window, "speakSelectedLines:"), NBDocumentController::speechAvailable());
    EXPECT_EQ(enabled(window, "speakAnswer:", 0), NBDocumentController::speechAvailable());
    EXPECT_FALSE(enabled(window, "stopSpeech:"));
}

TEST_F(DocumentCommands, TheMenusAreValidatedAgainstTheActiveDocument) {
    NBDocumentWindow* window = windowWithTypedLines({"// a", "note"});
    NBMenuController& menus = app()->menuController();
    selectLines(window, 0, 1);
    menus.validateMenuItems();
    EXPECT_TRUE(menus.action("commentLine:")->isEnabled());
    EXPECT_EQ(menus.action("commentLine:")->text(), "Comment Lines");
    EXPECT_FALSE(menus.action("copyResult:")->isEnabled());
    EXPECT_FALSE(menus.action("insertPreviousAnswer:", 0)->isEnabled());
    menus.action("commentLine:")->trigger();
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"// a", "//note"}));
}

// Edit > Undo and Redo name the step they would take, whichever way it was made.
TEST_F(DocumentCommands, TheEditMenuNamesTheStepsOfUndoAndRedo) {
    NBDocumentWindow* window = windowWithTypedLines({"5", "line1"});
    NBTextView* text = window->textView();
    NBMenuController& menus = app()->menuController();
    const auto titles = [&] {
        menus.validateMenuItems();
        return std::make_pair(menus.action("undo:")->text(), menus.action("redo:")->text());
    };
    EXPECT_EQ(titles(), std::make_pair(QString("Undo Typing"), QString("Redo")));
    QApplication::clipboard()->setText("+2");
    text->moveCursor(QTextCursor::End);
    text->paste();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles().first, "Undo Paste");
    // The second line's reference is a token: changing its kind is a step of its own.
    const int token = text->document()->findBlockByNumber(1).position();
    ASSERT_EQ(text->document()->characterAt(token), QChar(0xFFFC));
    document(window).textViewController().changeTokenType(token, 3);
    EXPECT_EQ(titles().first, "Undo Modify Answer Token");
    menus.action("undo:")->trigger();
    EXPECT_EQ(titles(), std::make_pair(QString("Undo Paste"), QString("Redo Modify Answer Token")));
    menus.action("undo:")->trigger();
    EXPECT_EQ(titles().second, "Redo Paste");
    EXPECT_EQ(blockTexts(*text), lineTexts(document(window)));
    text->selectAll();
    document(window).textViewController().cut();
    EXPECT_EQ(titles().first, "Undo Cut");
}

// Replace All of the find panel changes every line holding the text as typing into each does:
// the lines answer anew, the reference inside a changed line and the line referring to one stay
// references; the whole is one step, which the Edit menu names, and one undo takes it back.
TEST_F(DocumentCommands, ReplaceAllIsOneStepThatTheEditMenuNames) {
    NBDocumentWindow* window = windowWithTypedLines({"5+5", "line1*2", "15", "line1+5"});
    NBTextView* text = window->textView();
    NBMenuController& menus = app()->menuController();
    const auto titles = [&] {
        menus.validateMenuItems();
        return std::make_pair(menus.action("undo:")->text(), menus.action("redo:")->text());
    };
    text->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    const QStringList before = lineTexts(document(window));
    ASSERT_TRUE(before[1].contains("___rel_line(-1)")) << before.join(" | ").toStdString();
    ASSERT_EQ(answerTexts(document(window)), QStringList({"10", "20", "15", "15"}));
    NBFindPanel& panel = app()->findPanel();
    panel.setFindString("5");
    panel.setReplaceString("7");
    EXPECT_EQ(panel.replaceAll(), 4);
    QCoreApplication::processEvents();
    QStringList replaced = before;
    for (QString& line : replaced) line.replace("5", "7");
    EXPECT_EQ(lineTexts(document(window)), replaced);
    EXPECT_EQ(blockTexts(*text), replaced);
    EXPECT_EQ(answerTexts(document(window)), QStringList({"14", "28", "17", "21"}));
    EXPECT_EQ(titles().first, "Undo Replace All");
    menus.action("undo:")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(lineTexts(document(window)), before);
    EXPECT_EQ(answerTexts(document(window)), QStringList({"10", "20", "15", "15"}));
    EXPECT_EQ(titles(), std::make_pair(QString("Undo Typing"), QString("Redo Replace All")));

    // Replace: the found text selected is replaced, then the next is found and selected.
    text->moveCursor(QTextCursor::Start);
    EXPECT_TRUE(panel.findNext());
    EXPECT_TRUE(panel.replace());
    QCoreApplication::processEvents();
    QString once = before.first();
    once[once.indexOf('5')] = '7';
    EXPECT_EQ(lineTexts(document(window)).first(), once);
    EXPECT_EQ(text->textCursor().selectionStart(), before.first().lastIndexOf('5'));
    EXPECT_EQ(text->textCursor().selectedText(), "5");
    EXPECT_EQ(titles().first, "Undo Replace");
    // Nothing to find: nothing replaced.
    panel.setFindString("x");
    EXPECT_EQ(panel.replaceAll(), 0);
    EXPECT_EQ(lineTexts(document(window)).first(), once);
    // While the answers are shown in the text, what it shows is no line's text: the document
    // replaces nothing.
    run(window, "jumpAnswers:");
    panel.setFindString("1");
    text->moveCursor(QTextCursor::Start);
    ASSERT_TRUE(panel.findNext());
    EXPECT_EQ(panel.replaceAll(), 0);
    EXPECT_FALSE(panel.replace());
    run(window, "jumpAnswers:");
    EXPECT_EQ(lineTexts(document(window)).first(), once);
    EXPECT_EQ(blockTexts(*text).first(), once);
}

// A way to take away the selected text, and the name of its step to undo.
struct TakeAwayCase {
    const char* name;
    QString step;
    std::function<void(NBDocumentController&, NBTextView&)> takeAway;
};

class TakenAwayLines : public DocumentCommands,
                       public ::testing::WithParamInterface<TakeAwayCase> {};

// A line that another refers to, taken away: the reference pointing nowhere since is part of the
// step, named for how the line went, and undone the line and the reference come back together.
TEST_P(TakenAwayLines, AndTheReferenceTheyBrokeAreOneStep) {
    NBDocumentWindow* window = windowWithTypedLines({"10", "line1 * 2", "3"});
    NBTextView* text = window->textView();
    NBMenuController& menus = app()->menuController();
    const auto titles = [&] {
        menus.validateMenuItems();
        return std::make_pair(menus.action("undo:")->text(), menus.action("redo:")->text());
    };
    QCoreApplication::processEvents();
    const QStringList before = lineTexts(document(window));
    ASSERT_EQ(before, QStringList({"10", "(___rel_line(-1)) * 2", "3"}));
    QTextCursor firstLine(text->document());
    firstLine.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    text->setTextCursor(firstLine);
    GetParam().takeAway(document(window), *text);
    // The reference is rewritten once Qt has reported the edit.
    QCoreApplication::processEvents();
    EXPECT_EQ(
        lineTexts(document(window)),
        QStringList(
            {QString::fromStdU16String(NCExpression::nullLineReferenceToken()) + " * 2", "3"}));
    EXPECT_EQ(titles().first, "Undo " + GetParam().step);
    menus.action("undo:")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(lineTexts(document(window)), before);
    EXPECT_EQ(blockTexts(*text).size(), 3);
    EXPECT_EQ(titles(), std::make_pair(QString("Undo Typing"), "Redo " + GetParam().step));
}

INSTANTIATE_TEST_SUITE_P(Ways, TakenAwayLines,
                         ::testing::Values(TakeAwayCase{"cut", "Cut",
                                                        [](NBDocumentController& d, NBTextView&) {
                                                            d.textViewController().cut();
                                                        }},
                                           TakeAwayCase{"backspace", "Delete",
                                                        [](NBDocumentController&, NBTextView& t) {
                                                            QTest::keyClick(&t, Qt::Key_Backspace);
                                                        }},
                                           TakeAwayCase{"delete", "Delete",
                                                        [](NBDocumentController&, NBTextView& t) {
                                                            QTest::keyClick(&t, Qt::Key_Delete);
                                                        }}),
                         [](const ::testing::TestParamInfo<TakeAwayCase>& info) {
                             return std::string(info.param.name);
                         });

// Completion lists the document's variables before the global ones ("k", "M" and "G" by
// default), each once, whatever the case of the typed word.
TEST_F(DocumentCommands, CompletionListsTheDocumentsVariablesBeforeTheGlobalOnes) {
    NBDocumentWindow* window = windowWithTypedLines({"kilo = 3", "Kmax = 4", "k = 2"});
    NBTextViewController& text = document(window).textViewController();
    EXPECT_EQ(text.completionsForPartialWord(u"k"),
              (std::vector<std::u16string>{u"kilo", u"Kmax", u"k"}));
    EXPECT_EQ(text.completionsForPartialWord(u"g"), (std::vector<std::u16string>{u"G"}));
    EXPECT_TRUE(text.completionsForPartialWord(u"zz").empty());
}

}  // namespace
