// Line-reference tokens in the calculation text: typed references become tokens that show the
// referenced answer and follow their line, a removed target shows "⚠", the token editor and
// the token menu change a reference as one undo step, and copying gives the answer as text
// and the stored reference in the private type.
#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NBTokenCell.h"
#include "NBTokenEditorController.h"
#include "NCExpression.h"
#include "NCLineCollection.h"
#include "NCPropertyListValue.h"
#include "TokenTestSupport.h"

namespace {

const QString kToken = QString(QChar(0xFFFC));

QString rel(int64_t offset) {
    return QString::fromStdU16String(NCExpression::relativeLineReferenceTokenWithOffset(offset));
}

class Tokens : public TokenTest {};

TEST_F(Tokens, ATypedReferenceBecomesATokenWhenTheCaretLeavesTheLine) {
    NBDocumentWindow* window = newWindow();
    type(window, "5");
    key(window, Qt::Key_Return);
    // Nothing typed after the reference ends it: it stays text while the caret is on it.
    type(window, "2*line1");
    EXPECT_EQ(window->textView()->document()->findBlockByNumber(1).text(), "2*line1");
    key(window, Qt::Key_Return);
    pumpEventsFor(10);
    EXPECT_EQ(window->textView()->document()->findBlockByNumber(1).text(), "2*" + kToken);
    EXPECT_EQ(lineTexts(window->document()), QStringList({"5", "2*" + rel(-1), ""}));
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
    EXPECT_EQ(answerTexts(window->document()), QStringList({"5", "10", ""}));
    EXPECT_EQ(tokenText(window, 1, 2), "5");
}

TEST_F(Tokens, TwoReturnsMakeAnEmptyLine) {
    NBDocumentWindow* window = newWindow();
    type(window, "3");
    key(window, Qt::Key_Return);
    key(window, Qt::Key_Return);
    type(window, "4");
    EXPECT_EQ(blockTexts(*window->textView()), QStringList({"3", "", "4"}));
    EXPECT_EQ(lineTexts(window->document()), QStringList({"3", "", "4"}));
}

TEST_F(Tokens, AnInsertedReferenceGetsTheDefaultOperatorInFront) {
    NBDocumentWindow* window = newWindow();
    type(window, "5");
    key(window, Qt::Key_Return);
    type(window, "3");
    window->document().textViewController().insertLineReference(2, 1, 0, true);
    pumpEventsFor(10);
    const QString line = lineTexts(window->document()).value(1);
    EXPECT_TRUE(line.startsWith("3") && line.endsWith(rel(-1)) && line.size() > 1 + rel(-1).size())
        << line.toStdString();
    EXPECT_FALSE(answerTexts(window->document()).value(1).isEmpty());
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
}

TEST_F(Tokens, LineZeroNamesNoLineAndStaysText) {
    NBDocumentWindow* window = newWindow();
    type(window, "line0+1");
    key(window, Qt::Key_Return);
    pumpEventsFor(10);
    EXPECT_EQ(window->textView()->document()->findBlockByNumber(0).text(), "line0+1");
    EXPECT_FALSE(window->textView()->toPlainText().contains(kToken));
}

// The line as the window shows it: each token as the text it draws.
QString shownLine(NBDocumentWindow* window, int line) {
    const QString text = window->textView()->document()->findBlockByNumber(line).text();
    QString shown;
    for (int column = 0; column < text.size(); ++column)
        shown +=
            text[column] == kToken[0] ? tokenText(window, line, column) : QString(text[column]);
    return shown;
}

// A line number typed into a line, whatever its number, reads the same in the window once the
// line is left, in the saved file and in the window of the reopened file; one that names no line
// a document can hold stays as typed, saved before the line is left or after.
TEST_F(Tokens, ATypedLineNumberReadsTheSameInTheWindowTheFileAndTheReopenedWindow) {
    struct Row {
        const char* typed;
        const char* shown;
    };
    const Row rows[] = {
        {"line1+1", "31+1"},
        {"line0+1", "line0+1"},
        {"line4", "Line 4"},  // one past the end
        {"line133964", "line133964"},
        {"line2147483648", "line2147483648"},
        {"line9223372036854775808", "line9223372036854775808"},
        {"line784476line1", "line78447631"},  // the first names no line, the second line 1
        {"line2 km", "2 km"},
        {"line133964 km", "line133964 km"},
    };
    int saved = 0;
    for (const Row& row : rows) {
        for (const bool leaveTheLine : {true, false}) {
            SCOPED_TRACE(std::string(row.typed) + (leaveTheLine ? ", the line left" : ""));
            NBDocumentWindow* window = newWindow();
            type(window, "31");
            key(window, Qt::Key_Return);
            type(window, "2");
            key(window, Qt::Key_Return);
            type(window, row.typed);
            if (leaveTheLine) key(window, Qt::Key_Up);
            pumpEventsFor(10);
            const QString shown = shownLine(window, 2);
            if (leaveTheLine) EXPECT_EQ(shown, row.shown);
            const QStringList stored = lineTexts(window->document());
            EXPECT_EQ(blockTexts(*window->textView()), stored);
            const QStringList answers = answerTexts(window->document());
            const QString path = root() + QString("/typed%1.numbera").arg(++saved);
            ASSERT_TRUE(window->saveDocumentAs(path));
            window->close();
            pumpEventsFor(20);
            NBDocumentWindow* reopened = app()->documents().openDocument(path);
            ASSERT_NE(reopened, nullptr);
            pumpEventsFor(10);
            EXPECT_EQ(answerTexts(reopened->document()), answers);
            // Saved before the line was left, a typed reference comes back as the token it
            // would have become.
            EXPECT_EQ(shownLine(reopened, 2), row.shown);
            if (leaveTheLine) EXPECT_EQ(lineTexts(reopened->document()), stored);
            if (QString(row.shown) == row.typed)
                EXPECT_EQ(lineTexts(reopened->document()).value(2), row.typed);
            reopened->close();
            pumpEventsFor(20);
        }
    }
}

TEST_F(Tokens, AnOperatorAtTheStartOfANewLineRefersToTheLineAbove) {
    settings().setObject("NBAddTokenToNewLine", true);
    NBDocumentWindow* window = newWindow();
    type(window, "5");
    key(window, Qt::Key_Return);
    type(window, "+2");
    EXPECT_EQ(window->textView()->document()->findBlockByNumber(1).text().left(1), kToken);
    EXPECT_EQ(answerTexts(window->document()), QStringList({"5", "7"}));
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
    // The en dash is text of its own, never an operator on the answer above.
    key(window, Qt::Key_Return);
    typeCharacters(window, QString::fromUtf16(u"\u2013"));
    EXPECT_FALSE(window->textView()->document()->findBlockByNumber(2).text().contains(kToken));
}

// A reference to an amount of money shows it with the currency's own places, as the answer
// column does: none for the yen, two for the euro.
TEST_F(Tokens, AReferenceToMoneyShowsTheCurrencysPlaces) {
    NBDocumentWindow* window = newWindow();
    for (const char* line : {"5000 JPY / 3", "12.5 EUR"}) {
        type(window, line);
        key(window, Qt::Key_Return);
    }
    for (uint64_t target = 0; target < 2; ++target) {
        window->document().textViewController().insertLineReference(1, 2 + target, target, false);
        key(window, Qt::Key_Return);
    }
    pumpEventsFor(10);
    const QStringList answers = answerTexts(window->document());
    ASSERT_GE(answers.size(), 2);
    EXPECT_FALSE(answers.value(0).contains('.')) << answers.value(0).toStdString();
    EXPECT_EQ(tokenText(window, 2, 0), answers.value(0));
    EXPECT_EQ(tokenText(window, 3, 0), answers.value(1));
}

TEST_F(Tokens, ATokenFollowsItsLineAndShowsWarningWhenTheLineGoes) {
    NBDocumentWindow* window = newWindow();
    type(window, "5");
    key(window, Qt::Key_Return);
    type(window, "6");
    key(window, Qt::Key_Return);
    window->document().textViewController().insertLineReference(2, 2, 0, false);
    pumpEventsFor(10);
    EXPECT_EQ(lineTexts(window->document()), QStringList({"5", "6", rel(-2)}));
    EXPECT_EQ(tokenText(window, 2, 0), "5");
    EXPECT_EQ(answerTexts(window->document()).value(2), "5");

    // A line inserted above the target: the token still names the 5.
    window->textView()->setSelectedRange({0, 0});
    key(window, Qt::Key_Return);
    pumpEventsFor(10);
    EXPECT_EQ(lineTexts(window->document()), QStringList({"", "5", "6", rel(-2)}));
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
    EXPECT_EQ(tokenText(window, 3, 0), "5");

    // The target's whole line removed: the token names no line.
    window->textView()->setSelectedRange({1, 2});
    key(window, Qt::Key_Backspace);
    pumpEventsFor(10);
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
    ASSERT_EQ(lineTexts(window->document()).size(), 3);
    EXPECT_EQ(lineTexts(window->document()).value(2),
              QString::fromStdU16String(NCExpression::nullLineReferenceToken()));
    EXPECT_EQ(tokenText(window, 2, 0), QString::fromUtf16(u"\u26A0"));
    const int position = tokenPosition(window, 2, 0);
    auto attachment = window->document().textViewController().textAttachmentAt(position);
    ASSERT_TRUE(attachment);
    EXPECT_EQ(attachment->type, NKLineReferenceTokenTypeNull);
    // No editor for a token that names no line.
    EXPECT_TRUE(window->document().textViewController().textViewMousePress(position, 2));
    EXPECT_FALSE(window->document().textViewController().tokenEditorController().editorIsVisible());
}

TEST_F(Tokens, AReferenceToItsOwnLineShowsInfinityAndSelfWhenHovered) {
    NBDocumentWindow* window = newWindow();
    type(window, "1+");
    NBTextViewController& controller = window->document().textViewController();
    controller.insertLineReference(1, 0, 0, false);
    pumpEventsFor(10);
    EXPECT_EQ(tokenText(window, 0, 2), QString::fromUtf16(u"\u221E"));
    controller.setHoveredCharacter(tokenPosition(window, 0, 2));
    EXPECT_EQ(tokenText(window, 0, 2), "self");
}

TEST_F(Tokens, HoveringHighlightsTheReferencedLine) {
    NBDocumentWindow* window = newWindow();
    type(window, "5");
    key(window, Qt::Key_Return);
    NBTextViewController& controller = window->document().textViewController();
    controller.insertLineReference(1, 1, 0, false);
    pumpEventsFor(10);
    const int position = tokenPosition(window, 1, 0);
    controller.setHoveredCharacter(position);
    auto selections = window->textView()->extraSelections();
    ASSERT_EQ(selections.size(), 1);
    EXPECT_EQ(selections.front().cursor.block().blockNumber(), 0);
    EXPECT_EQ(selections.front().format.background().color(), QColor::fromRgbF(0.96, 0.906, 0.97));
    controller.setHoveredCharacter(-1);
    EXPECT_TRUE(window->textView()->extraSelections().isEmpty());
}

TEST_F(Tokens, CopyGivesTheAnswerAsTextAndTheReferenceInThePrivateType) {
    NBDocumentWindow* window = newWindow();
    type(window, "2^40");
    key(window, Qt::Key_Return);
    window->document().textViewController().insertLineReference(2, 1, 0, false);
    pumpEventsFor(10);
    window->textView()->setSelectedRange({static_cast<uint64_t>(tokenPosition(window, 1, 0)), 1});
    key(window, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // As plain text the reference is its line's value in full, which computes the same
    // elsewhere; as styled text it reads as the token shows it, the exponent written out.
    EXPECT_EQ(answerTexts(window->document()).value(0), QString::fromUtf16(u"1.1\u00D71012"));
    EXPECT_EQ(copied->text(), QStringLiteral("1099511627776"));
    QTextDocument styled;
    styled.setHtml(copied->html());
    EXPECT_EQ(styled.toPlainText(), QString::fromUtf16(u"1.1\u00D710^12"));
    std::string error;
    auto list = NCPropertyListValue::readFromData(
        copied->data("NBTextAttachmentPboardType").toStdString(), &error);
    ASSERT_TRUE(list && list->isDictionary());
    auto internal = list->valueForKey(u"NBInternalString");
    ASSERT_TRUE(internal && internal->isString());
    EXPECT_EQ(QString::fromStdU16String(internal->string()), rel(-1));

    // Pasting the private type makes a token again, after the default operator.
    window->textView()->moveCursor(QTextCursor::End);
    key(window, Qt::Key_V, Qt::ControlModifier);
    pumpEventsFor(10);
    EXPECT_EQ(window->textView()->document()->findBlockByNumber(1).text().count(kToken), 2);
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
}

// A line holding a reference alone, copied whole with its line break and pasted after a number:
// the reference takes the operator it takes when copied without the break, and the break
// comes after it; never a product with the number.
TEST_F(Tokens, AWholeLineOfOneReferencePastedAfterANumberTakesTheOperator) {
    NBDocumentWindow* window = newWindow();
    type(window, "7");
    key(window, Qt::Key_Return);
    window->document().textViewController().insertLineReference(2, 1, 0, false);
    key(window, Qt::Key_Return);
    type(window, "9");
    pumpEventsFor(10);
    QTextDocument* text = window->textView()->document();
    window->textView()->setSelectedRange(
        {static_cast<uint64_t>(text->findBlockByNumber(1).position()),
         static_cast<uint64_t>(text->findBlockByNumber(1).length())});
    key(window, Qt::Key_C, Qt::ControlModifier);
    window->textView()->moveCursor(QTextCursor::End);
    key(window, Qt::Key_V, Qt::ControlModifier);
    pumpEventsFor(10);
    EXPECT_EQ(answerTexts(window->document()), QStringList({"7", "7", "16", ""}));
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
}

TEST_F(Tokens, TheMenuChangesTheTypeAndUntokenizeWritesTheAnswer) {
    NBDocumentWindow* window = newWindow();
    type(window, "7");
    key(window, Qt::Key_Return);
    NBTextViewController& controller = window->document().textViewController();
    controller.insertLineReference(2, 1, 0, false);
    pumpEventsFor(10);
    const int position = tokenPosition(window, 1, 0);
    QObject owner;
    QList<QAction*> items = controller.contextualMenuItemsForTextAttachment(position, &owner);
    // Each item has its letter; without the marks the titles read as the menu shows them.
    QStringList titles;
    for (QAction* item : items) {
        EXPECT_TRUE(item->text().contains(u'&')) << item->text().toStdString();
        titles << item->text().remove(u'&');
    }
    EXPECT_EQ(titles, QStringList({"Edit...", "Reference by Offset", "Untokenize"}));
    items[1]->trigger();
    pumpEventsFor(10);
    EXPECT_EQ(controller.textAttachmentAt(position)->type, NKLineReferenceTokenTypeByOffset);
    EXPECT_EQ(
        lineTexts(window->document()).value(1),
        QString::fromStdU16String(NCExpression::fixedRelativeLineReferenceTokenWithOffset(-1)));
    // Undo brings the reference by line back.
    key(window, Qt::Key_Z, Qt::ControlModifier);
    pumpEventsFor(10);
    EXPECT_EQ(controller.textAttachmentAt(position)->type, NKLineReferenceTokenTypeByLine);
    EXPECT_EQ(lineTexts(window->document()).value(1), rel(-1));

    controller.untokenize(position);
    pumpEventsFor(10);
    EXPECT_EQ(window->textView()->document()->findBlockByNumber(1).text(), "7");
    EXPECT_EQ(lineTexts(window->document()), QStringList({"7", "7"}));
}

TEST_F(Tokens, TheEditorsStepperSkipsTheTokensOwnLineAndOneOpeningIsOneUndoStep) {
    NBDocumentWindow* window = newWindow();
    type(window, "1");
    key(window, Qt::Key_Return);
    type(window, "2");
    key(window, Qt::Key_Return);
    type(window, "3");
    key(window, Qt::Key_Return);
    type(window, "x");
    key(window, Qt::Key_Return);
    type(window, "5");
    pumpEventsFor(10);
    ASSERT_EQ(blockTexts(*window->textView()), QStringList({"1", "2", "3", "x", "5"}));
    window->textView()->setSelectedRange({static_cast<uint64_t>(tokenPosition(window, 3, 0)), 1});
    pumpEventsFor(10);
    NBTextViewController& controller = window->document().textViewController();
    // The fourth line refers to the third by line number.
    controller.insertLineReference(2, 3, 2, false);
    pumpEventsFor(10);
    ASSERT_EQ(lineTexts(window->document()), QStringList({"1", "2", "3", rel(-1), "5"}));
    const int position = tokenPosition(window, 3, 0);
    window->show();
    controller.showEditorForTextAttachment(position);
    NBTokenEditorController& editor = controller.tokenEditorController();
    ASSERT_TRUE(editor.editorIsVisible());
    EXPECT_EQ(editor.referenceIndex(), 3);  // line number 3
    {
        // The editor is a window of its own: drawn onto the document window's picture.
        QPixmap picture = window->grab();
        QPainter painter(&picture);
        painter.drawPixmap(window->mapFromGlobal(editor.tokenEditor()->pos()),
                           editor.tokenEditor()->grab());
        painter.end();
        QLabel shown;
        shown.setPixmap(picture);
        shown.resize(picture.size());
        saveScreenshot(&shown, "tokens-token-editor-open");
    }
    editor.referenceField()->stepBy(1);  // line 4 is its own line: skipped to 5
    EXPECT_EQ(editor.referenceIndex(), 5);
    editor.referenceField()->stepBy(-1);  // back over its own line to 3
    EXPECT_EQ(editor.referenceIndex(), 3);
    editor.referenceField()->stepBy(-1);
    EXPECT_EQ(editor.referenceIndex(), 2);
    pumpEventsFor(10);
    ASSERT_TRUE(editor.editorIsVisible());
    EXPECT_EQ(lineTexts(window->document()).value(3), rel(-2));
    EXPECT_EQ(answerTexts(window->document()).value(3), "2");

    // Offsets: from -1 upwards the stepper gives 1, never 0.
    editor.setTextAttachmentType(NKLineReferenceTokenTypeByOffset);
    EXPECT_EQ(editor.referenceIndex(), -2);
    editor.referenceField()->stepBy(1);
    EXPECT_EQ(editor.referenceIndex(), -1);
    editor.referenceField()->stepBy(1);
    EXPECT_EQ(editor.referenceIndex(), 1);
    editor.referenceField()->stepBy(-2);
    EXPECT_EQ(editor.referenceIndex(), -1);
    // Escape saves.
    QTest::keyClick(editor.referenceField(), Qt::Key_Escape);
    pumpEventsFor(10);
    EXPECT_FALSE(editor.editorIsVisible());
    EXPECT_EQ(
        lineTexts(window->document()).value(3),
        QString::fromStdU16String(NCExpression::fixedRelativeLineReferenceTokenWithOffset(-1)));
    EXPECT_EQ(answerTexts(window->document()).value(3), "3");

    // One undo step takes back the whole editing.
    window->textView()->setFocus();
    key(window, Qt::Key_Z, Qt::ControlModifier);
    pumpEventsFor(10);
    EXPECT_EQ(lineTexts(window->document()).value(3), rel(-1));
    EXPECT_EQ(answerTexts(window->document()).value(3), "3");
}

TEST_F(Tokens, ReturnOnASelectedTokenOpensTheEditor) {
    NBDocumentWindow* window = newWindow();
    type(window, "4");
    key(window, Qt::Key_Return);
    NBTextViewController& controller = window->document().textViewController();
    controller.insertLineReference(2, 1, 0, false);
    pumpEventsFor(10);
    window->show();
    window->textView()->setSelectedRange({static_cast<uint64_t>(tokenPosition(window, 1, 0)), 1});
    key(window, Qt::Key_Return);
    EXPECT_TRUE(controller.tokenEditorController().editorIsVisible());
    EXPECT_EQ(window->textView()->document()->blockCount(), 2);
    // The editor losing the focus saves and closes it.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(controller.tokenEditorController().tokenEditor(), &deactivate);
    EXPECT_FALSE(controller.tokenEditorController().editorIsVisible());
}

TEST_F(Tokens, ASubtotalLineBelowTheSelectionRefersToEachSelectedLine) {
    NBDocumentWindow* window = newWindow();
    for (const char* line : {"1", "2", "3", "4"}) {
        type(window, line);
        key(window, Qt::Key_Return);
    }
    type(window, "end");
    NBTextViewController& controller = window->document().textViewController();
    controller.insertSubTotalLineForLines(NSIndexSet(NSRange{1, 3}));
    pumpEventsFor(10);
    ASSERT_EQ(lineTexts(window->document()).size(), 6);
    EXPECT_EQ(lineTexts(window->document()).value(4),
              "Subtotal: " + rel(-3) + " + " + rel(-2) + " + " + rel(-1));
    EXPECT_EQ(answerTexts(window->document()).value(4), "9");
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
}

TEST_F(Tokens, TokensOfEveryTypeDrawInTheirStyles) {
    NBDocumentWindow* window = newWindow();
    type(window, "# Tokens");
    key(window, Qt::Key_Return);
    type(window, "12 m");
    key(window, Qt::Key_Return);
    type(window, "3.5");
    key(window, Qt::Key_Return);
    NBTextViewController& controller = window->document().textViewController();
    controller.insertLineReference(2, 3, 1, false);
    type(window, " + ");
    controller.insertLineReference(1, 3, 2, false);
    type(window, " + ");
    controller.insertTokenizedText(NCExpression::fixedRelativeLineReferenceTokenWithOffset(-1));
    type(window, " + ");
    controller.insertTokenizedText(NCExpression::nullLineReferenceToken());
    pumpEventsFor(10);
    EXPECT_EQ(window->textView()->document()->findBlockByNumber(3).text().count(kToken), 4);
    EXPECT_EQ(blockTexts(*window->textView()), lineTexts(window->document()));
    window->show();
    saveScreenshot(window, "tokens-every-type");
    // The cell geometry: the capsule fits the text and dips below the baseline.
    NBTokenCell cell;
    cell.setFont(window->textView()->document()->defaultFont());
    cell.setStringValue("12 m");
    const QSizeF size = cell.cellSize();
    EXPECT_GE(size.width(), QFontMetricsF(cell.font()).horizontalAdvance("12 m"));
    EXPECT_EQ(cell.attachmentSize().height(),
              std::round(size.height()) + 2 * NBTokenCell::attachmentInset(size.height()));
    EXPECT_FALSE(cell.colorsForTokenStyle(6).isValid());
    EXPECT_EQ(cell.colorsForTokenStyle(3).fill, cell.colorsForTokenStyle(5).fill);
}

// Assistive technology reads each token as an element of its own: the answer it shows as
// its title, "Answer Token" as its description; the text reads the token as one character.
TEST_F(Tokens, EachTokenIsAnAccessibleElementOfTheText) {
    NBDocumentWindow* window = newWindow();
    type(window, "10");
    key(window, Qt::Key_Return);
    type(window, "line1 + 2");
    key(window, Qt::Key_Return);
    type(window, "line2*line1");
    key(window, Qt::Key_Return);
    pumpEventsFor(10);
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(window->textView());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->role(), QAccessible::EditableText);
    ASSERT_EQ(text->childCount(), 3);
    const QStringList titles = {text->child(0)->text(QAccessible::Name),
                                text->child(1)->text(QAccessible::Name),
                                text->child(2)->text(QAccessible::Name)};
    EXPECT_EQ(titles, QStringList({"10", "12", "10"}));
    QAccessibleInterface* token = text->child(1);
    EXPECT_EQ(token->role(), QAccessible::StaticText);
    EXPECT_EQ(token->text(QAccessible::Description), "Answer Token");
    EXPECT_EQ(token->parent(), text);
    EXPECT_EQ(text->indexOfChild(token), 1);
    EXPECT_FALSE(token->rect().isEmpty());
    ASSERT_NE(text->textInterface(), nullptr);
    EXPECT_EQ(text->textInterface()->text(0, text->textInterface()->characterCount()),
              "10\n" + kToken + " + 2\n" + kToken + "*" + kToken + "\n");
    // Editing the text makes the elements anew: the first line's new answer shows.
    window->textView()->moveCursor(QTextCursor::Start);
    type(window, "5");
    pumpEventsFor(10);
    EXPECT_EQ(text->child(0)->text(QAccessible::Name), "510");
}

}  // namespace
