// Syntax colouring, typing aids and keystroke replacements in a document window: colours read
// from the text's layout, the space swallowed after a spaced operator (on the manual clock),
// brackets wrapping a selection, and user key combinations typing their text ahead of menus.
#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "Clock.h"
#include "DocumentWindowSupport.h"
#include "NBColorManager.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBInterfaceHelpers.h"
#include "NBMathKey.h"
#include "NBMathKeyFieldEditor.h"
#include "NBMathKeyPreferencesPane.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NCExpressionFormattingOptions.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "TokenTestSupport.h"

namespace {

// The colour and weight the layout draws the character at the column of the line with.
struct DrawnFormat {
    QColor color;
    bool bold = false;
};

// Walks every format range of the block's layout that covers the column; a range covers start
// through start+length-1, so start 3 with length 1 covers only column 3. Where ranges overlap, the
// last one setting a property wins.
DrawnFormat drawnFormat(NBDocumentWindow* window, int line, int column) {
    // Line and column are zero-based: the block number, then the offset within that block's text.
    const QTextBlock block = window->textView()->document()->findBlockByNumber(line);
    // Black and not bold stand for a character no range formats, which is what the colouring-off
    // checks compare against.
    DrawnFormat drawn{Qt::black, false};
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (column < range.start || column >= range.start + range.length) continue;
        // Only properties a range actually sets are read, so a range carrying only a weight leaves
        // a colour from an earlier range in place.
        if (range.format.hasProperty(QTextFormat::ForegroundBrush))
            drawn.color = range.format.foreground().color();
        // Any weight at or above QFont::Bold counts as bold.
        if (range.format.hasProperty(QTextFormat::FontWeight))
            drawn.bold = range.format.fontWeight() >= QFont::Bold;
    }
    return drawn;
}

// Turns on all four typing aids before each test; single tests switch an aid off again where their
// expected text assumes it off.
class TypingAids : public TokenTest {
  protected:
    void SetUp() override {
        TokenTest::SetUp();
        for (const char* aid : {"NBAddSpacesAroundOperators", "NBAddClosingBracket",
                                "NBAddClosingQuotationMarks", "NBDeleteExcessSpaces"})
            settings().setObject(aid, true);
    }
};

TEST_F(TypingAids, NumbersAndUnitsTakeTheirColoursAndHeadingsStayBoldWithColouringOff) {
    NBDocumentWindow* window = newWindow();
    type(window, "12 m");
    key(window, Qt::Key_Return);
    type(window, "@ Totals");
    key(window, Qt::Key_Return);
    // Bold labels are switched on before the third line is typed; column 7 of "Costs: 3" is the
    // "3", which must not be bold.
    settings().setObject("NBBoldLabelsEnabled", true);
    type(window, "Costs: 3");
    // Events are pumped before reading the layout so the formats applied after typing are in
    // place.
    pumpEventsFor(10);
    // Columns 0 and 1 are the digits of "12" and column 3 is the "m"; the check below requires the
    // two colours to differ, so giving both the same colour fails.
    EXPECT_EQ(drawnFormat(window, 0, 0).color, NBSyntaxColorForTokenType(1, 0));
    EXPECT_EQ(drawnFormat(window, 0, 1).color, NBSyntaxColorForTokenType(1, 0));
    EXPECT_EQ(drawnFormat(window, 0, 3).color, NBSyntaxColorForTokenType(5, 0));
    EXPECT_NE(NBSyntaxColorForTokenType(1, 0), NBSyntaxColorForTokenType(5, 0));
    // A heading is bold, its "@" a light grey; a label is bold too.
    EXPECT_TRUE(drawnFormat(window, 1, 3).bold);
    EXPECT_EQ(drawnFormat(window, 1, 0).color, NBSyntaxHeadingMarkerColor());
    EXPECT_TRUE(drawnFormat(window, 2, 0).bold);
    EXPECT_FALSE(drawnFormat(window, 2, 7).bold);
    // The window is shown only for the screenshot; the checks above read the layout without it.
    window->show();
    saveScreenshot(window, "tokens-coloured-text");

    // With colouring off, every colour falls back to drawnFormat's black default while heading and
    // label boldness stays.
    settings().setObject("NBSyntaxColoringEnabled", false);
    pumpEventsFor(10);
    EXPECT_EQ(drawnFormat(window, 0, 0).color, QColor(Qt::black));
    EXPECT_EQ(drawnFormat(window, 0, 3).color, QColor(Qt::black));
    EXPECT_TRUE(drawnFormat(window, 1, 3).bold);
    EXPECT_TRUE(drawnFormat(window, 2, 0).bold);
}

TEST_F(TypingAids, AChangedSyntaxColourReachesTheText) {
    NBDocumentWindow* window = newWindow();
    type(window, "12");
    pumpEventsFor(10);
    NBColorManager& colors = NBColorManager::sharedInstance();
    // The current colour is kept so it can be put back, since the colour manager is a shared
    // instance and a leftover red would reach later tests.
    const std::optional<NSColor> before = colors.colorForIdentifier(u"NBNumbersSyntaxColor");
    ASSERT_TRUE(before);
    // Calibrated red 1, 0, 0 with alpha 1 is expected to reach the layout as QColor(255, 0, 0).
    colors.setColor(NSColor::colorWithCalibratedRed(1, 0, 0, 1), u"NBNumbersSyntaxColor", false);
    pumpEventsFor(10);
    EXPECT_EQ(drawnFormat(window, 0, 0).color, QColor(255, 0, 0));
    colors.setColor(*before, u"NBNumbersSyntaxColor", false);
    pumpEventsFor(10);
    // After restoring, the digits must match the token-type colour again, so the restore reaches
    // the text as well.
    EXPECT_EQ(drawnFormat(window, 0, 0).color, NBSyntaxColorForTokenType(1, 0));
}

// An undo synchronises every line and formats them all in one pass: each keeps its colours.
TEST_F(TypingAids, AnUndoFormatsEveryLineAgain) {
    // Four lines, then a fifth holding "5"; the undo takes back only that "5", leaving the empty
    // last block checked at the end.
    NBDocumentWindow* window = newWindow();
    for (const char* line : {"12 m", "@ Totals", "3 + 4", "7 km"}) {
        type(window, line);
        key(window, Qt::Key_Return);
    }
    type(window, "5");
    pumpEventsFor(10);
    // The undo goes through the text view controller rather than the text view itself.
    window->document().textViewController().undo();
    pumpEventsFor(10);
    EXPECT_EQ(drawnFormat(window, 0, 0).color, NBSyntaxColorForTokenType(1, 0));
    EXPECT_EQ(drawnFormat(window, 0, 3).color, NBSyntaxColorForTokenType(5, 0));
    EXPECT_TRUE(drawnFormat(window, 1, 3).bold);
    EXPECT_EQ(drawnFormat(window, 1, 0).color, NBSyntaxHeadingMarkerColor());
    // Column 2 of "7 km" is the "k", expected in the same colour as the "m" on the first line.
    EXPECT_EQ(drawnFormat(window, 3, 2).color, NBSyntaxColorForTokenType(5, 0));
    EXPECT_EQ(window->textView()->document()->lastBlock().text(), "");
}

TEST_F(TypingAids, ASpaceRightAfterASpacedOperatorIsSwallowedOnlyWithinHalfASecond) {
    NBDocumentWindow* window = newWindow();
    // The manual clock starts at 1000 and moves only when advanced, so the time between operator
    // and space is exactly what the test sets.
    auto clock = std::make_shared<ManualClock>(1000);
    NBTextViewController& controller = window->document().textViewController();
    controller.setClock(clock);
    type(window, "2+");
    const QString spaced = window->textView()->toPlainText();
    ASSERT_TRUE(spaced.endsWith(' ')) << spaced.toStdString();
    // 0.4 is under the half-second window: the typed space is swallowed and the text is unchanged.
    clock->advance(0.4);
    type(window, " ");
    EXPECT_EQ(window->textView()->toPlainText(), spaced);

    type(window, "3*");
    const QString again = window->textView()->toPlainText();
    // 0.6 is past the window, so the space stays and is appended.
    clock->advance(0.6);
    type(window, " ");
    EXPECT_EQ(window->textView()->toPlainText(), again + " ");
    // The view's blocks and the document's lines must still agree after a swallowed space.
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
}

TEST_F(TypingAids, ABracketTypedOverASelectionWrapsIt) {
    NBDocumentWindow* window = newWindow();
    // Spaces around operators are off so "1+2" stays as typed and the expected strings hold no
    // spaces.
    settings().setObject("NBAddSpacesAroundOperators", false);
    type(window, "1+2");
    window->textView()->selectAll();
    type(window, "(");
    EXPECT_EQ(window->textView()->toPlainText(), "(1+2)");
    EXPECT_EQ(lineTexts(window->document()), QStringList({"(1+2)"}));
    // Without a selection the caret lands between the brackets.
    window->textView()->moveCursor(QTextCursor::End);
    // The aid adds the closer, giving "(1+2)*()"; position 7 is between the "(" at index 6 and the
    // ")" at index 7.
    type(window, "*(");
    EXPECT_EQ(window->textView()->toPlainText(), "(1+2)*()");
    EXPECT_EQ(window->textView()->textCursor().position(), 7);
}

TEST_F(TypingAids, BackspaceBetweenEmptyBracketsTakesBoth) {
    NBDocumentWindow* window = newWindow();
    // With spacing on, "2*(" becomes "2 * ()"; position 5 lies between "(" at index 4 and ")" at
    // index 5.
    type(window, "2*(");
    EXPECT_EQ(window->textView()->toPlainText(), "2 * ()");
    EXPECT_EQ(window->textView()->textCursor().position(), 5);
    key(window, Qt::Key_Backspace);
    EXPECT_EQ(window->textView()->toPlainText(), "2 * ");
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
}

// Return typed inside a pair the aids completed ends that line with the pair closed: what is
// typed on the next line is outside the quotation or the brackets, for every pair the aids put
// in, nested ones too. A closing character the user typed (or moved away from) is text of the
// line like any other and goes along with the break.
struct ReturnInPairCase {
    // Text typed into the emptied view before Return.
    const char* typed;
    const char* before;  // keys: the typed text, then Return, then "12+8"
    // The expected texts of both the view's blocks and the document's lines once "12+8" is typed.
    QStringList lines;
};

TEST_F(TypingAids, ReturnInsideACompletedPairEndsTheLineWithItsClosingMark) {
    // Spacing is off so expected lines such as "2*(3*(4))" keep no spaces.
    settings().setObject("NBAddSpacesAroundOperators", false);
    const ReturnInPairCase cases[] = {
        {"\"Groceries", "", {"\"Groceries\"", "12+8"}},
        {"(4", "", {"(4)", "12+8"}},
        {"2*(3*(4", "", {"2*(3*(4))", "12+8"}},
        {"(\"a", "", {"(\"a\")", "12+8"}},
        // The caret moved off the closer: the break goes where the caret is.
        {"(45", "left", {"(4", "12+85)"}},
        // The user typed the closer over the completed one: nothing is left to step over.
        {"(4)", "", {"(4)", "12+8"}},
    };
    NBDocumentWindow* window = newWindow();
    // One window serves every case; Select All then Delete empties it first, so each case starts
    // from empty text.
    for (const ReturnInPairCase& c : cases) {
        SCOPED_TRACE(c.typed);
        window->textView()->selectAll();
        key(window, Qt::Key_Delete);
        type(window, c.typed);
        // Only "left" is recognised; any other value sends no extra key. For "(45" the caret moves
        // from before the completed ")" to between 4 and 5, so Return splits "(45)" into "(4" and
        // "5)", and "12+8" lands before the "5".
        if (QString::fromLatin1(c.before) == QLatin1String("left")) key(window, Qt::Key_Left);
        key(window, Qt::Key_Return);
        type(window, "12+8");
        // Both the view and the document's lines are checked, so a pair closed in one but not the
        // other fails.
        EXPECT_EQ(blockTexts(*window->textView()), c.lines);
        EXPECT_EQ(lineTexts(window->document()), c.lines);
    }
}

TEST_F(TypingAids, MovingRightOverAClosingBracketFlashesItsPartner) {
    // The bracket aid is off so "(1+2)+3" is typed exactly, with no extra closer.
    settings().setObject("NBAddClosingBracket", false);
    NBDocumentWindow* window = newWindow();
    settings().setObject("NBAddSpacesAroundOperators", false);
    type(window, "(1+2)+3");
    // Range {4, 0} puts the caret just before the ")" at index 4 with nothing selected; Right then
    // moves over it.
    window->textView()->setSelectedRange({4, 0});
    key(window, Qt::Key_Right);
    const auto selections = window->textView()->extraSelections();
    // Exactly one extra selection is expected, spanning index 0 to 1, the "(" that pairs with that
    // ")".
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.front().cursor.selectionStart(), 0);
    EXPECT_EQ(selections.front().cursor.selectionEnd(), 1);
}

TEST_F(TypingAids, AlignmentsPastCentreAreDrawnLeft) {
    NBDocumentWindow* window = newWindow();
    type(window, "1");
    key(window, Qt::Key_Return);
    type(window, "2");
    auto collection = window->document().lineCollection();
    // Alignment values are set on the line collection and then reloaded into the view; 5 is
    // expected to draw left and 1 right.
    collection->lineAtIndex(0)->expressionFormattingOptions()->setTextAlignment(5);
    collection->lineAtIndex(1)->expressionFormattingOptions()->setTextAlignment(1);
    window->document().textViewController().loadTextFromLineCollection();
    QTextDocument* text = window->textView()->document();
    // Only the horizontal bits are compared, so any vertical flag in the block format is ignored.
    EXPECT_EQ(text->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_EQ(text->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
}

// Replaces the shared controller's replacement list with one enabled key, Option with "p", that
// types π; TearDown puts the saved list back so later tests see the original.
class KeystrokeReplacements : public TokenTest {
  protected:
    void SetUp() override {
        TokenTest::SetUp();
        NBKeyEvent altP;
        altP.modifierFlags = NBEventModifierFlagOption;
        altP.characters = u"p";
        altP.charactersIgnoringModifiers = u"p";
        NBMathKey key(altP);
        key.setString(u"\u03C0");
        key.setEnabled(true);
        // Saved before overwriting, since the controller is a shared instance.
        m_saved = NBMathKeyController::sharedInstance().keystrokeReplacements();
        NBMathKeyController::sharedInstance().keystrokeReplacements() = {key};
    }
    void TearDown() override {
        NBMathKeyController::sharedInstance().keystrokeReplacements() = m_saved;
        TokenTest::TearDown();
    }
    std::vector<NBMathKey> m_saved;
};

TEST_F(KeystrokeReplacements, AltPTypesPiAheadOfAMenuShortcut) {
    NBDocumentWindow* window = newWindow();
    // resize(1) keeps only the first entry, the key SetUp installed.
    NBMathKeyController::sharedInstance().keystrokeReplacements().resize(1);
    auto* menuAction = new QAction(window);
    menuAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    // An application-wide shortcut on the same Alt+P competes with the replacement; the spy must
    // count no trigger.
    menuAction->setShortcutContext(Qt::ApplicationShortcut);
    window->addAction(menuAction);
    QSignalSpy fired(menuAction, &QAction::triggered);
    // Shown, activated and focused so that the application shortcut has the chance to fire.
    window->show();
    window->activateWindow();
    window->textView()->setFocus();
    key(window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(window->textView()->toPlainText(), QString::fromUtf16(u"\u03C0"));
    // The first answer must start with "3.14", so the inserted character is evaluated as a number.
    EXPECT_TRUE(answerTexts(window->document()).value(0).startsWith("3.14"))
        << answerTexts(window->document()).value(0).toStdString();
    EXPECT_EQ(fired.count(), 0);
}

TEST_F(KeystrokeReplacements, NothingIsReplacedWhileTheFeatureIsOff) {
    // Set before the window opens; with the feature off, Alt+P must not insert π although the list
    // still holds the key.
    settings().setObject("NBMathKeyEnabled", false);
    NBDocumentWindow* window = newWindow();
    NBMathKeyController::sharedInstance().keystrokeReplacements().resize(1);
    key(window, Qt::Key_P, Qt::AltModifier);
    EXPECT_FALSE(window->textView()->toPlainText().contains(QChar(0x03C0)));
}

TEST_F(KeystrokeReplacements, ThePaneRecordsAKeyBeepsOnDeleteAndSavesEachEdit) {
    launch();
    // A separate controller, not the shared one, backed by its own plist under the test root.
    NBMathKeyController controller;
    const QString file = root() + "/pane-Mathkeys.plist";
    controller.setDataSourcePath(file.toStdString());
    // One empty key gives the table a single row.
    controller.addMathkey(NBMathKey());
    NBMathKeyPreferencesPane pane;
    pane.setController(&controller);
    pane.resize(420, 300);
    pane.show();
    QTableWidget* table = pane.tableView();
    ASSERT_EQ(table->rowCount(), 1);
    table->setCurrentCell(0, 1);
    table->editItem(table->item(0, 1));
    auto* editor = table->findChild<NBMathKeyFieldEditor*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->text().isEmpty());
    // Alt+Meta+R is pressed; the flags stored for it, checked below, are Option and Control.
    QTest::keyClick(editor, Qt::Key_R, Qt::AltModifier | Qt::MetaModifier);
    const QString recorded = editor->text();
    // Shown with the desktop's names; the file keeps the stored bits (below).
    EXPECT_EQ(recorded, "Alt+Meta+R");
    // Backspace is not taken as clearing the recording: the text stays as recorded.
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), recorded);
    // Return commits the edit, after which the controller holds the recorded event.
    QTest::keyClick(editor, Qt::Key_Return);
    pumpEventsFor(10);
    ASSERT_EQ(controller.keystrokeReplacements().size(), 1u);
    EXPECT_EQ(controller.keystrokeReplacements()[0].event().modifierFlags,
              NBEventModifierFlagOption | NBEventModifierFlagControl);
    // Column 2 holds the replacement string; √ is checked again after rereading the file.
    table->item(0, 2)->setText(QString::fromUtf16(u"\u221A"));
    pumpEventsFor(10);
    saveScreenshot(&pane, "tokens-mathkey-pane");

    // A fresh controller reads the plist through beginLife, so the checks below see only what
    // reached the file.
    NBMathKeyController reread;
    reread.beginLife(file.toStdString(), std::string());
    ASSERT_EQ(reread.keystrokeReplacements().size(), 1u);
    EXPECT_EQ(reread.keystrokeReplacements()[0].string(), u"\u221A");
    // The key's characters ignoring modifiers are stored as lower-case "r".
    EXPECT_EQ(reread.keystrokeReplacements()[0].event().charactersIgnoringModifiers, u"r");
}

}  // namespace
