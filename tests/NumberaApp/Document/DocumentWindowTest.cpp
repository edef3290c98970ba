// The document window: typing evaluates each line into the answer column, the clipboard and
// the keys give one block per line, documents round-trip through their files, a failed save
// loses nothing, a file that is no document opens no window, and closing asks to save.
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "AppTestFixture.h"
#include "Diagnostics.h"
#include "DocumentWindowSupport.h"
#include "NBAnswerColumnController.h"
#include "NBAnswerColumnRules.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBEnvironmentController.h"
#include "NBKettraView.h"
#include "NBMenuController.h"
#include "NBTextView.h"
#include "NBTextViewMetrics.h"
#include "NCLineCollection.h"
#include "NKTextAction.h"
#include "NotificationCenter.h"
#include "QtSettings.h"
#include "TestCaseNames.h"

namespace {

// Fixture for driving one document window through real key events; each helper processes pending
// events afterwards so that evaluation and normalisation queued by the edit have run before the
// test checks anything.
class DocumentWindow : public AppTest {
  protected:
    // The window the fixture's launch opened, not a newly created one; tests that open files still
    // call it so that a first window exists.
    NBDocumentWindow* newWindow() { return firstDocumentWindow(); }
    // Sends each character as its own key click, so typing aids and per-keystroke evaluation act
    // exactly as they would for a user.
    static void type(NBDocumentWindow* window, const QString& text) {
        QTest::keyClicks(window->textView(), text);
        QCoreApplication::processEvents();
    }
    static void key(NBDocumentWindow* window, Qt::Key key,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->textView(), key, modifiers);
        QCoreApplication::processEvents();
    }
    // Replaces the clipboard with plain text only, so the paste goes through the plain-text path
    // rather than the app's own line formats.
    static void paste(NBDocumentWindow* window, const QString& text) {
        QApplication::clipboard()->setText(text);
        key(window, Qt::Key_V, Qt::ControlModifier);
    }
};

// One typed line and the exact answer text the answer column must show for it; an empty answer
// means the line has no result.
struct AnswerCase {
    const char* typed;
    const char16_t* answer;
};

// Names the case by what is typed, so a test's name is the same in every run.
void PrintTo(const AnswerCase& answerCase, std::ostream* out) {
    *out << '"' << answerCase.typed << '"';
}

// Runs the answer test once per AnswerCase; PrintTo above and casesNamedBy below keep each case's
// name equal to its typed text.
class TypedAnswers : public DocumentWindow, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(TypedAnswers, TheAnswerColumnShowsTheLinesAnswer) {
    NBDocumentWindow* window = newWindow();
    type(window, QString::fromUtf8(GetParam().typed));
    // A single line of typing without Return must stay a single line in the collection.
    ASSERT_EQ(window->document().lineCollection()->countOfLines(), 1u);
    EXPECT_EQ(answerTexts(window->document()),
              QStringList({QString::fromStdU16String(GetParam().answer)}));
    // Typing alone marks the window modified; no save or other call is needed.
    EXPECT_TRUE(window->isWindowModified());
}

// The cases cover a number, two different error messages, and plain words, which answer with the
// empty string.
INSTANTIATE_TEST_SUITE_P(Lines, TypedAnswers,
                         ::testing::Values(AnswerCase{"2+3", u"5"},
                                           AnswerCase{"1/0", u"Error: Divide by Zero"},
                                           AnswerCase{"3 m + 2 kg", u"Error: Incompatible Units"},
                                           AnswerCase{"just words", u""}),
                         casesNamedBy(&AnswerCase::typed));

// A screen reader names the calculation text and the answers beside it.
TEST_F(DocumentWindow, ThePanesHaveAccessibleNames) {
    NBDocumentWindow* window = newWindow();
    for (const auto& [pane, name] :
         {std::pair<QWidget*, const char*>{window->textView(), "Calculations"},
          {window->answerColumn(), "Answers"}}) {
        // Goes through Qt's accessibility layer, so the names checked are the ones a screen reader
        // would actually receive.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pane);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
    }
}

TEST_F(DocumentWindow, ReturnMakesANewLineAndEachLineIsEvaluated) {
    NBDocumentWindow* window = newWindow();
    type(window, "2+3");
    key(window, Qt::Key_Return);
    type(window, "10*4");
    // Shift+Return must break the line just as Return does; the three expected blocks prove it.
    key(window, Qt::Key_Return, Qt::ShiftModifier);
    type(window, "1/0");
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"2+3", "10*4", "1/0"}));
    EXPECT_EQ(lineTexts(window->document()), QStringList({"2+3", "10*4", "1/0"}));
    EXPECT_EQ(answerTexts(window->document()), QStringList({"5", "40", "Error: Divide by Zero"}));
    // Backspace at a line's start joins it to the line above.
    window->textView()->setSelectedRange({9, 0});
    key(window, Qt::Key_Backspace);
    EXPECT_EQ(lineTexts(window->document()), QStringList({"2+3", "10*41/0"}));
}

// Both CR and CRLF pasted as line ends split into separate blocks, and the lines follow the
// blocks.
TEST_F(DocumentWindow, PastedLineEndsGiveOneLineEachAndThinSpacesBecomeSpaces) {
    NBDocumentWindow* window = newWindow();
    paste(window, "a\rb\r\nc");
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"a", "b", "c"}));
    EXPECT_EQ(lineTexts(window->document()), QStringList({"a", "b", "c"}));
    // The leading "\n" starts a new line after "c", U+2009 (thin space) becomes a plain space, and
    // U+2028 (line separator) starts a new line, giving "1 2+3" and "x".
    paste(window, QString::fromUtf16(u"\n1\u20092+3\u2028x"));
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"a", "b", "c", "1 2+3", "x"}));
    EXPECT_EQ(lineTexts(window->document()), QStringList({"a", "b", "c", "1 2+3", "x"}));
}

TEST_F(DocumentWindow, CopiedLinesPasteWithTheirText) {
    NBDocumentWindow* window = newWindow();
    type(window, "4*5");
    key(window, Qt::Key_Return);
    type(window, "6");
    window->textView()->selectAll();
    key(window, Qt::Key_C, Qt::ControlModifier);
    // After Ctrl+C the clipboard carries the app's own formats, so the paste below goes through
    // them rather than through plain text.
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat("NBLinesPboardType"));
    EXPECT_TRUE(copied->hasFormat("NBTextAttachmentPboardType"));
    window->textView()->moveCursor(QTextCursor::End);
    key(window, Qt::Key_Return);
    key(window, Qt::Key_V, Qt::ControlModifier);
    // The copied lines keep their text and evaluate again in their new places: 4*5 gives 20 and 6
    // gives 6.
    EXPECT_EQ(lineTexts(window->document()), QStringList({"4*5", "6", "4*5", "6"}));
    EXPECT_EQ(answerTexts(window->document()), QStringList({"20", "6", "20", "6"}));
}

TEST_F(DocumentWindow, ATypedDocumentSavedClosedAndReopenedIsTheSame) {
    NBDocumentWindow* window = newWindow();
    type(window, "price = 12");
    key(window, Qt::Key_Return);
    type(window, "price * 3");
    key(window, Qt::Key_Return);
    type(window, "1/0");
    // Selects four characters starting at 3. The selection is saved with the document and must
    // come back at the same place on reopening.
    window->textView()->setSelectedRange({3, 4});
    const QString path = root() + "/saved.numbera";
    ASSERT_TRUE(window->saveDocumentAs(path));
    // A successful save clears the modified mark and renames the window after the file.
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->displayName(), "saved.numbera");
    const QStringList text = blockTexts(*window->textView());
    const QStringList answers = answerTexts(window->document());
    EXPECT_EQ(answers, QStringList({"12", "36", "Error: Divide by Zero"}));
    window->close();
    // Closing is completed by event processing, so events are pumped before checking that the
    // manager holds no documents.
    pumpEventsFor(20);
    EXPECT_TRUE(app()->documents().documents().empty());

    NBDocumentWindow* reopened = app()->documents().openDocument(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(blockTexts(*reopened->textView()), text);
    EXPECT_EQ(lineTexts(reopened->document()), text);
    EXPECT_EQ(answerTexts(reopened->document()), answers);
    // The selection stored at save time (3+4) is restored on open.
    EXPECT_EQ(reopened->textView()->selectedRange().location, 3u);
    EXPECT_EQ(reopened->textView()->selectedRange().length, 4u);
    EXPECT_FALSE(reopened->isWindowModified());
    // A freshly opened document starts with an empty undo stack, so its loading cannot be undone.
    EXPECT_FALSE(reopened->textView()->document()->isUndoAvailable());
}

TEST_F(DocumentWindow, RevertingReadsTheSavedFileAndAFailedRevertKeepsTheEdits) {
    NBDocumentWindow* window = newWindow();
    type(window, "a = 2");
    key(window, Qt::Key_Return);
    type(window, "a * 5");
    const QString path = root() + "/revert.numbera";
    ASSERT_TRUE(window->saveDocumentAs(path));
    key(window, Qt::Key_Return);
    type(window, "a + 1");
    // Replaces the first line, "a = 2", with "a = 7": the answers become 7, 7*5 = 35 and 7+1 = 8.
    window->textView()->setSelectedRange({0, 5});
    type(window, "a = 7");
    ASSERT_EQ(answerTexts(window->document()), QStringList({"7", "35", "8"}));

    // Tells the fixture that a modal sheet is about to appear, until it is switched off again at
    // the end.
    expectModalDialog(true);
    window->revertDocumentToSaved();
    ASSERT_NE(window->sheet(), nullptr);
    // The revert asks first, and only the button named "revert" goes on to read the file.
    window->sheet()->findChild<QPushButton*>("revert")->click();
    EXPECT_TRUE(pumpEventsUntil([&] { return !window->isWindowModified(); }));
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"a = 2", "a * 5"}));
    EXPECT_EQ(lineTexts(window->document()), QStringList({"a = 2", "a * 5"}));
    // The reverted text is the saved text, so the answers are again 2 and 2*5 = 10, and the third
    // line is gone.
    EXPECT_EQ(answerTexts(window->document()), QStringList({"2", "10"}));
    // Revert clears undo history, so the reverted edits cannot be undone into the document.
    EXPECT_FALSE(window->textView()->document()->isUndoAvailable());
    // Typing goes on from the reverted text.
    window->textView()->setSelectedRange({5, 0});
    type(window, "0");
    EXPECT_EQ(answerTexts(window->document()), QStringList({"20", "100"}));

    pumpEventsFor(20);
    // The saved file is removed, so the second revert must fail to read it.
    ASSERT_TRUE(QFile::remove(path));
    window->revertDocumentToSaved();
    ASSERT_NE(window->sheet(), nullptr);
    window->sheet()->findChild<QPushButton*>("revert")->click();
    // A failed revert shows the document alert and keeps the edited text, its answers and the
    // modified mark unchanged.
    EXPECT_TRUE(pumpEventsUntil(
        [&] { return window->sheet() && window->sheet()->objectName() == "documentAlert"; }));
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"a = 20", "a * 5"}));
    EXPECT_EQ(answerTexts(window->document()), QStringList({"20", "100"}));
    EXPECT_TRUE(window->isWindowModified());
    window->sheet()->close();
    pumpEventsFor(20);
    expectModalDialog(false);
}

TEST_F(DocumentWindow, AStoredSelectionPastTheTextIsIgnored) {
    const QString path = root() + "/selection.numbera";
    auto collection = std::make_shared<NCLineCollection>();
    collection->addLine(NCLine::lineWithExpressionString(u"1+1"));
    std::string error;
    // The stored selection starts at 2 and is 9 long, but "1+1" has only 3 characters, so the
    // range runs past the text.
    ASSERT_TRUE(collection->archiveToPath(
        path.toStdString(),
        {{"NBTextSelectionLocation", int64_t{2}}, {"NBTextSelectionLength", int64_t{9}}}, &error));
    newWindow();
    NBDocumentWindow* window = app()->documents().openDocument(path);
    ASSERT_NE(window, nullptr);
    // A range past the text is not clamped but replaced by an empty selection at 0.
    EXPECT_EQ(window->textView()->selectedRange().location, 0u);
    EXPECT_EQ(window->textView()->selectedRange().length, 0u);
}

TEST_F(DocumentWindow, AFailedSaveIsAnAlertAndLosesNothing) {
    NBDocumentWindow* window = newWindow();
    type(window, "7*6");
    const QString path = root() + "/kept.numbera";
    ASSERT_TRUE(window->saveDocumentAs(path));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray before = saved.readAll();
    saved.close();

    type(window, "+1");
    ASSERT_TRUE(window->isWindowModified());
    // The folder of the new path is a file.
    const QString blocker = root() + "/blocker";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    expectModalDialog(true);
    // The path's folder "blocker" is a plain file, so the save cannot create new.numbera and
    // returns false.
    EXPECT_FALSE(window->saveDocumentAs(blocker + "/new.numbera"));
    ASSERT_NE(window->sheet(), nullptr);
    EXPECT_TRUE(window->sheet()->isVisible());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->document().isDocumentEdited());
    // A failed Save As keeps the earlier path instead of taking the new one.
    EXPECT_EQ(window->filePath(), QFileInfo(path).absoluteFilePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file saved earlier keeps its bytes, so the failure lost nothing on disk.
    EXPECT_EQ(saved.readAll(), before);
    window->sheet()->close();
    expectModalDialog(false);
}

TEST_F(DocumentWindow, AFileThatIsNoDocumentIsAnAlertAndNoWindow) {
    NBDocumentWindow* window = newWindow();
    const QString path = root() + "/hello.numbera";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    std::vector<std::string> log;
    // Captures diagnostics for the scope, so the warning the refused open logs can be checked
    // below.
    Diagnostics::ScopedSink sink(
        [&](Diagnostics::Stream, const std::string& message) { log.push_back(message); });
    expectModalDialog(true);
    // Opening returns null, adds no document, and leaves the first window as the only one.
    EXPECT_EQ(app()->documents().openDocument(path), nullptr);
    ASSERT_EQ(app()->documents().documents().size(), 1u);
    EXPECT_EQ(app()->documents().documents().front(), window);
    ASSERT_NE(app()->documents().openErrorAlert(), nullptr);
    EXPECT_TRUE(app()->documents().openErrorAlert()->text().contains("hello.numbera"));
    EXPECT_NE(std::find(log.begin(), log.end(), "Warning: Could not open old NB Document"),
              log.end());
    app()->documents().openErrorAlert()->close();
    expectModalDialog(false);
    // Nothing is left of the refused document.
    int documentWindows = 0;
    // Counts visible document windows among all top-level widgets, to show that the refused file
    // did not leave a hidden or half-built window behind.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<NBDocumentWindow*>(widget) && widget->isVisible()) ++documentWindows;
    EXPECT_EQ(documentWindows, 1);
}

TEST_F(DocumentWindow, ClosingAnEditedDocumentAsksAndCancelKeepsIt) {
    NBDocumentWindow* window = newWindow();
    type(window, "1+2");
    expectModalDialog(true);
    // Closing an edited document does not close it at once but shows the save question as a sheet.
    window->close();
    QMessageBox* question = window->sheet();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible());
    // Cancel keeps both the window and its document.
    question->findChild<QPushButton*>("cancel")->click();
    pumpEventsFor(20);
    ASSERT_EQ(app()->documents().documents().size(), 1u);
    EXPECT_TRUE(window->isVisible());

    window->close();
    ASSERT_NE(window->sheet(), nullptr);
    // "dontSave" closes without saving, and the document leaves the manager once events are
    // processed.
    window->sheet()->findChild<QPushButton*>("dontSave")->click();
    EXPECT_TRUE(pumpEventsUntil([this] { return app()->documents().documents().empty(); }));
    expectModalDialog(false);
}

TEST_F(DocumentWindow, AnUneditedDocumentClosesWithoutAsking) {
    NBDocumentWindow* window = newWindow();
    window->close();
    pumpEventsFor(20);
    EXPECT_TRUE(app()->documents().documents().empty());
}

TEST_F(DocumentWindow, OnlyAFileInsideTheResourcesIsTheExample) {
    newWindow();
    // The folder's name starts with the resources folder's path but is a different folder, so a
    // test of the path prefix alone would take it for the example.
    const QString lookalike = resourcesFolder() + "-mine";
    QDir().mkpath(lookalike);
    writeDocumentFile(lookalike + "/work.numbera", {"1+1"});
    NBDocumentWindow* mine = app()->documents().openDocument(lookalike + "/work.numbera");
    ASSERT_NE(mine, nullptr);
    // The look-alike is an ordinary document: typing marks it modified.
    EXPECT_FALSE(mine->document().isExampleDocument());
    type(mine, "0");
    EXPECT_TRUE(mine->isWindowModified());

    writeDocumentFile(resourcesFolder() + "/Example.numbera", {"2+2"});
    NBDocumentWindow* example =
        app()->documents().openDocument(resourcesFolder() + "/Example.numbera");
    ASSERT_NE(example, nullptr);
    EXPECT_TRUE(example->document().isExampleDocument());
    type(example, "0");
    // Typing in the example does not mark it modified, and saving it fails with an alert instead.
    EXPECT_FALSE(example->isWindowModified());
    expectModalDialog(true);
    EXPECT_FALSE(example->saveDocument());
    ASSERT_NE(example->sheet(), nullptr);
    EXPECT_EQ(example->sheet()->text(), "You can't save the example document");
    example->sheet()->close();
    expectModalDialog(false);
}

TEST_F(DocumentWindow, AnActionRemovingTheLineAtTheCountIsNotValid) {
    NBDocumentWindow* window = newWindow();
    type(window, "1");
    key(window, Qt::Key_Return);
    type(window, "2");
    NBDocumentController& document = window->document();
    ASSERT_EQ(document.lineCollection()->countOfLines(), 2u);
    // The text has one line fewer than the collection, so one removal would fit by count;
    // only its index decides.
    window->textView()->metricsInfo()->mirror().setString(u"1");
    window->textView()->metricsInfo()->resetAllCaches();
    NKTextAction atCount;
    atCount.setIndexesToRemove(NSIndexSet(2));
    // Removing index 2 is refused: indexes must be below the count of 2, so index 1 is the last
    // that may be removed.
    EXPECT_FALSE(document.textViewController().editingSession().isApplicable(atCount));
    NKTextAction last;
    last.setIndexesToRemove(NSIndexSet(1));
    EXPECT_TRUE(document.textViewController().editingSession().isApplicable(last));
    // Restores the mirror to the window's real two-line text and clears the caches again, so
    // nothing after this test runs against the shortened string.
    window->textView()->metricsInfo()->mirror().setString(u"1\n2");
    window->textView()->metricsInfo()->resetAllCaches();
}

TEST_F(DocumentWindow, AnswerRowsStayWithTheirLinesWhenScrolled) {
    NBDocumentWindow* window = newWindow();
    QStringList lines;
    // Every ninth line (i % 9 == 4) is long enough to wrap, so the rows checked have different
    // heights.
    for (int i = 0; i < 80; ++i)
        lines << (i % 9 == 4 ? QString("a long line that wraps around the narrow window %1 + %1 "
                                       "+ %1 + %1 + %1 + %1")
                                   .arg(i)
                             : QString("%1*%1").arg(i));
    paste(window, lines.join("\n"));
    window->show();
    // Scrolled to the end, so the rows are compared at an offset rather than only at the top.
    window->textView()->verticalScrollBar()->setValue(
        window->textView()->verticalScrollBar()->maximum());
    pumpEventsFor(20);
    NBTextView* text = window->textView();
    NBAnswerColumnView* column = window->answerColumn();
    int checked = 0;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = text->document()->documentLayout()->blockBoundingRect(block);
        // The block's y is in document coordinates; subtracting the scroll value gives the
        // viewport's y, which is then mapped into the window's coordinates.
        const int blockTop = text->viewport()
                                 ->mapTo(window, QPoint(0, static_cast<int>(bounds.y()) -
                                                               text->verticalScrollBar()->value()))
                                 .y();
        const QRectF row = column->rectOfRow(static_cast<uint64_t>(block.blockNumber()));
        const int rowTop = column->mapTo(window, row.topLeft().toPoint()).y();
        // Each answer row's top and height must lie within one pixel of its text block, wrapped
        // lines included.
        EXPECT_LE(std::abs(rowTop - blockTop), 1) << block.blockNumber();
        EXPECT_NEAR(row.height(), bounds.height(), 1.0) << block.blockNumber();
        ++checked;
    }
    EXPECT_EQ(checked, 80);
    saveScreenshot(window, "document-window-80-lines-scrolled-to-end");
}

TEST_F(DocumentWindow, Screenshots) {
    NBDocumentWindow* window = newWindow();
    window->show();
    pumpEventsFor(20);
    saveScreenshot(window, "document-window-empty");
    const QStringList lines = {"Groceries",
                               "apples = 3 * 1.25",
                               "bread = 2.40",
                               "apples + bread",
                               "",
                               "12 km in miles",
                               "1/0",
                               "3 m + 2 kg",
                               "2^10",
                               "sqrt(2)",
                               "100 / 7",
                               "20% of 150",
                               "1,234,567 * 3",
                               "pi * 2",
                               "sin(30)",
                               "5 ft + 3 in",
                               "1e30 * 1e30",
                               "x = 4",
                               "x * x + 1",
                               "just a note"};
    paste(window, lines.join("\n"));
    EXPECT_EQ(lineTexts(window->document()), lines);
    // Index 3 is "apples + bread": 3*1.25 = 3.75, and 3.75 + 2.40 = 6.15, so it depends on the two
    // earlier lines' assignments.
    EXPECT_EQ(answerTexts(window->document())[3], "6.15");
    window->textView()->moveCursor(QTextCursor::Start);
    window->textView()->verticalScrollBar()->setValue(0);
    pumpEventsFor(20);
    saveScreenshot(window, "document-window-twenty-lines");
    window->textView()->verticalScrollBar()->setValue(
        window->textView()->verticalScrollBar()->maximum());
    pumpEventsFor(20);
    saveScreenshot(window, "document-window-twenty-lines-scrolled");
}

TEST_F(DocumentWindow, NumberaFileOpensTheDocument) {
    const QString path = root() + "/given.numbera";
    writeDocumentFile(path, {"6*7", "1/0"});
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch({path});
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentWindow* window = app.documents().documents().front();
    EXPECT_EQ(window->displayName(), "given.numbera");
    // "[*]" is Qt's placeholder for the modified mark in a window's title.
    EXPECT_EQ(window->windowTitle(), "given.numbera[*]");
    EXPECT_EQ(answerTexts(window->document()), QStringList({"42", "Error: Divide by Zero"}));
}

}  // namespace

namespace {

TEST_F(DocumentWindow, APastedLineNumberOutsideTheDocumentIsRefusedAndItsTextPasted) {
    NBDocumentWindow* window = newWindow();
    type(window, "2*");
    std::vector<std::string> log;
    Diagnostics::ScopedSink sink(
        [&](Diagnostics::Stream, const std::string& message) { log.push_back(message); });
    auto* data = new QMimeData;
    data->setData("NBTextAttachmentPboardType",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>NBLineNumber</key><integer>99</integer>"
                  "<key>NBRequestedTokenType</key><integer>1</integer>"
                  "<key>NBInternalString</key><string>21</string></dict></plist>\n");
    QApplication::clipboard()->setMimeData(data);
    key(window, Qt::Key_V, Qt::ControlModifier);
    // The line reference is dropped and its text pasted, so "2*" becomes "2*21", which answers 42,
    // and a warning is logged.
    EXPECT_EQ(lineTexts(window->document()), QStringList({"2*21"}));
    EXPECT_EQ(answerTexts(window->document()), QStringList({"42"}));
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Warning: a pasted line number lies outside the document"),
              log.end());
}

}  // namespace

namespace {

TEST_F(DocumentWindow, ABiggerFontKeepsTheAnswerRowsWithTheirLines) {
    NBDocumentWindow* window = newWindow();
    paste(window, "1+1\n2*2\n3^3");
    const qreal before = window->textView()->document()->defaultFont().pointSizeF();
    app()->menuController().action("makeFontBigger:")->trigger();
    pumpEventsFor(20);
    EXPECT_EQ(window->textView()->document()->defaultFont().pointSizeF(), before + 1);
    // The answer column's registered font size follows the text's size, which keeps the row
    // heights checked below in step with the blocks.
    EXPECT_EQ(std::get<double>(registeredAnswerColumnAttributes(false).at(NSFontSizeAttributeName)),
              before + 1);
    NBTextView* text = window->textView();
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        const QRectF bounds = text->document()->documentLayout()->blockBoundingRect(block);
        EXPECT_NEAR(window->answerColumn()->rectOfRow(block.blockNumber()).height(),
                    bounds.height(), 1.0);
    }
}

TEST_F(DocumentWindow, QuittingAsksAboutAnEditedDocumentFirst) {
    NBDocumentWindow* window = newWindow();
    type(window, "5*5");
    expectModalDialog(true);
    // Quitting stops at the first edited document's save question; Cancel leaves the document
    // open.
    app()->menuController().action("terminate:")->trigger();
    ASSERT_NE(window->sheet(), nullptr);
    EXPECT_TRUE(window->sheet()->isVisible());
    EXPECT_EQ(app()->documents().documents().size(), 1u);
    window->sheet()->findChild<QPushButton*>("cancel")->click();
    pumpEventsFor(20);
    EXPECT_EQ(app()->documents().documents().size(), 1u);
    expectModalDialog(false);
}

}  // namespace

namespace {

// The lines a reference's text names move with an edit: the text view shows the rewritten line.
TEST_F(DocumentWindow, AReferenceFollowsItsLineAndTheTextShowsTheRewrite) {
    const QString path = root() + "/references.numbera";
    // The last line refers two lines up, from index 5 to index 3 ("4"), so it answers 4*2 = 8.
    writeDocumentFile(path, {"1", "2", "3", "4", "5", "(___rel_line(-2))*2"});
    newWindow();
    NBDocumentWindow* window = app()->documents().openDocument(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(answerTexts(window->document()).last(), "8");

    // A new line between the reference and its target.
    const QTextBlock five = window->textView()->document()->findBlockByNumber(4);
    // One past the start of "5" is its end, so Return adds an empty line after "5". The reference,
    // now at index 6, is rewritten to -3 so that it still reaches "4".
    window->textView()->setSelectedRange({static_cast<uint64_t>(five.position() + 1), 0});
    key(window, Qt::Key_Return);
    pumpEventsFor(20);
    EXPECT_EQ(blockTexts(*window->textView()),
              QStringList({"1", "2", "3", "4", "5", "", "(___rel_line(-3))*2"}));
    EXPECT_EQ(lineTexts(window->document()), blockTexts(*window->textView()));
    EXPECT_EQ(answerTexts(window->document()).last(), "8");
    // The caret stays where Return left it.
    EXPECT_EQ(window->textView()->selectedRange().location,
              static_cast<uint64_t>(five.position() + 2));

    // Its target removed, the reference answers nothing and says so in its text.
    const QTextBlock four = window->textView()->document()->findBlockByNumber(3);
    // Selects "4" and the line break after it, so Backspace removes that line together with the
    // reference's target.
    window->textView()->setSelectedRange({static_cast<uint64_t>(four.position()), 2});
    key(window, Qt::Key_Backspace);
    pumpEventsFor(20);
    const QStringList after = blockTexts(*window->textView());
    EXPECT_EQ(lineTexts(window->document()), after);
    // The reference's text changes, and its answer must match that of a fresh document read from
    // the shown text.
    EXPECT_NE(after.last(), "(___rel_line(-3))*2");
    FreshDocument fresh(after);
    EXPECT_EQ(answerTexts(window->document()), answerTexts(fresh.document()));
}

// The text view shows references as tokens; every edit brings the lines the stored text of the
// lines it changed, references included, whatever the edit: the lines read as the text does,
// and answer as the same text read afresh.
TEST_F(DocumentWindow, EditsNextToTokensGiveTheLinesTheirStoredText) {
    const QString path = root() + "/tokens.numbera";
    writeDocumentFile(path, {"10", "(___rel_line(-1))*2", "(___abs_line(0))+1"});
    newWindow();
    NBDocumentWindow* window = app()->documents().openDocument(path);
    ASSERT_NE(window, nullptr);
    struct Edit {
        const char* what;
        int line, column;  // where the caret goes, in the text view's characters
        QString typed;     // "\n" is Return
        const char* lineAfter;
        int lineIndexAfter;
    };
    const Edit edits[] = {
        {"typed after a token", 1, 3, "+1", "(___rel_line(-1))*2+1", 1},
        {"typed before a token", 2, 0, "3*", "3*(___abs_line(0))+1", 2},
        {"a line inserted above a token's line", 1, 0, "\n", "(___rel_line(-2))*2+1", 2},
        {"a line split before an absolute token", 3, 2, "\n", "(___abs_line(0))+1", 4},
        {"typed before a relative token", 2, 0, "5+", "5+(___rel_line(-2))*2+1", 2},
        {"a line split before a relative token", 2, 2, "\n", "(___rel_line(-3))*2+1", 3},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        const QTextBlock block = window->textView()->document()->findBlockByNumber(edit.line);
        ASSERT_TRUE(block.isValid());
        window->textView()->setSelectedRange(
            {static_cast<uint64_t>(block.position() + edit.column), 0});
        // Each "\n" in the typed text becomes a Return between the typed pieces; empty pieces type
        // nothing.
        const QStringList pieces = edit.typed.split('\n');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0) key(window, Qt::Key_Return);
            if (!pieces[i].isEmpty()) type(window, pieces[i]);
        }
        pumpEventsFor(20);
        const QStringList shown = blockTexts(*window->textView());
        EXPECT_EQ(lineTexts(window->document()), shown);
        ASSERT_GT(shown.size(), edit.lineIndexAfter);
        EXPECT_EQ(shown[edit.lineIndexAfter], edit.lineAfter);
        FreshDocument fresh(shown);
        EXPECT_EQ(answerTexts(window->document()), answerTexts(fresh.document()));
    }
}

}  // namespace

namespace {

TEST_F(DocumentWindow, UndoAndRedoRebuildTheLinesAndTheEditedStateFollows) {
    NBDocumentWindow* window = newWindow();
    type(window, "2+3");
    key(window, Qt::Key_Return);
    ASSERT_TRUE(window->isWindowModified());
    // Two undos take the text back to empty, and the window is no longer modified.
    key(window, Qt::Key_Z, Qt::ControlModifier);
    key(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({""}));
    EXPECT_EQ(lineTexts(window->document()), QStringList({""}));
    EXPECT_FALSE(window->isWindowModified());
    // Redo rebuilds the lines from the text and marks the window modified again.
    key(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(lineTexts(window->document()), blockTexts(*window->textView()));
    EXPECT_EQ(answerTexts(window->document()).first(), "5");
    EXPECT_TRUE(window->isWindowModified());
}

}  // namespace

namespace {

TEST_F(DocumentWindow, NewNumberSignsRewriteTheDocumentAndItsAnswers) {
    NBDocumentWindow* window = newWindow();
    type(window, "1.5+1");
    ASSERT_EQ(answerTexts(window->document()), QStringList({"2.5"}));
    settings().setObject("NBDecimalPointSign", std::u16string(u","));
    settings().setObject("NBThousandsSeperatorSign", std::u16string(u"."));
    // The settings change alone rewrites nothing; the notification makes open documents rewrite
    // their text and answers with the new signs.
    NotificationCenter::defaultCenter().post(NBSimpleLocaleChanged);
    pumpEventsFor(20);
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"1,5+1"}));
    EXPECT_EQ(lineTexts(window->document()), QStringList({"1,5+1"}));
    EXPECT_EQ(answerTexts(window->document()), QStringList({"2,5"}));
    // The rewrite counts as an edit, so the window becomes modified.
    EXPECT_TRUE(window->isWindowModified());
    // The caret stays at the end of the line.
    type(window, "0");
    EXPECT_EQ(lineTexts(window->document()), QStringList({"1,5+10"}));
    EXPECT_EQ(answerTexts(window->document()), QStringList({"11,5"}));
}

}  // namespace

namespace {

TEST_F(DocumentWindow, AlignedLinesKeepTheirAlignmentThroughTheirFile) {
    NBDocumentWindow* window = newWindow();
    paste(window, "1+1\n2+2\n3+3");
    window->document().textViewController().setAlignment(1, NSIndexSet(1));
    EXPECT_TRUE(window->isWindowModified());
    NBTextView* text = window->textView();
    EXPECT_EQ(text->document()->findBlockByNumber(1).blockFormat().alignment(), Qt::AlignRight);
    EXPECT_EQ(text->document()->findBlockByNumber(0).blockFormat().alignment(), Qt::AlignLeft);
    EXPECT_EQ(lineTexts(window->document()), QStringList({"1+1", "2+2", "3+3"}));
    EXPECT_EQ(answerTexts(window->document()), QStringList({"2", "4", "6"}));
    const QString path = root() + "/aligned.numbera";
    ASSERT_TRUE(window->saveDocumentAs(path));
    window->close();
    pumpEventsFor(20);
    NBDocumentWindow* reopened = app()->documents().openDocument(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->textView()->document()->findBlockByNumber(1).blockFormat().alignment(),
              Qt::AlignRight);
    EXPECT_EQ(reopened->textView()->document()->findBlockByNumber(2).blockFormat().alignment(),
              Qt::AlignLeft);
    // The alignment comes back from the file, and reading it does not mark the document modified.
    EXPECT_FALSE(reopened->isWindowModified());
}

}  // namespace
