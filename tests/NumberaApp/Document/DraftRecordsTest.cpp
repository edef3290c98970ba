// A draft is made of the lines' records kept from the draft before, only the lines changed since
// made again: after every kind of change a user makes (typing, pasting, undoing, formatting,
// a line moved under a reference, an answer changed through a variable), the next draft holds
// the lines exactly as a document written whole holds them, and reads back as the window shows
// the document.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <functional>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentDrafts.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NCExpression.h"
#include "NCFile.h"
#include "NCLineCollection.h"

namespace {

using DraftRecords = AppTest;

// The "lines" element of a document file, as written.
QByteArray linesOf(const QByteArray& file) {
    // A missing opening tag, or a closing tag found before it, gives an empty array; otherwise the
    // slice runs from "<lines" up to, but not including, "</lines>", so two files compare equal on
    // that element alone.
    const qsizetype start = file.indexOf("<lines");
    const qsizetype end = file.indexOf("</lines>");
    return start < 0 || end < start ? QByteArray() : file.mid(start, end - start);
}

// A file that is missing or cannot be opened reads as empty, so a comparison against it fails
// instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void caretAtEndOfLine(NBTextView* text, int line) {
    QTextCursor cursor(text->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    text->setTextCursor(cursor);
}

// The changes run in order on one window, each starting from the document the change before it
// left.
struct UserChange {
    const char* name;
    std::function<void(NBDocumentWindow&)> change;
};

TEST_F(DraftRecords, EachKindOfChangeIsInTheNextDraftAsAWholeDocumentWouldWriteIt) {
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    const QString path = root() + "/working.numbera";
    const QString reference =
        QString::fromStdU16String(NCExpression::absoluteLineReferenceTokenWithIndex(2));
    // The fourth line refers to another line through the token built for index 2, so the later
    // paste above it moves the line it names.
    writeDocumentFile(path, {"rate = 12", "hours = 3", "rate * hours", reference + " * 2",
                             "5 km + 300 m", "a note", "10"});
    NBAppController& app = launch({path});
    ASSERT_EQ(app.documents().documents().size(), 1u);
    NBDocumentWindow* window = app.documents().documents().front();
    NBTextView* text = window->textView();
    NBDocumentController& document = window->document();
    const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
    const QString fresh = root() + "/fresh.numbera";
    // Called once per change and again on every poll below; each call writes the collection's
    // present lines to a new file.
    auto freshLines = [&] {
        // Every line laid out anew, none kept from an earlier write.
        QFile::remove(fresh);
        EXPECT_TRUE(NCFile::initWithLineCollection(lines)->writeToPath(fresh.toStdString()));
        return linesOf(readAll(fresh));
    };
    // Order matters: the undo takes back the paste just before it, and the later edits find their
    // lines at the block numbers of the document as written above.
    const UserChange changes[] = {
        {"typing",
         [&](NBDocumentWindow&) {
             caretAtEndOfLine(text, 2);
             QTest::keyClicks(text, "+1");
         }},
        {"a paste of two lines above the referenced line",
         [&](NBDocumentWindow&) {
             text->setTextCursor(QTextCursor(text->document()->findBlockByNumber(0)));
             QApplication::clipboard()->setText("4\n5 kg\n");
             QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
         }},
        {"undo", [&](NBDocumentWindow&) { QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier); }},
        {"a variable's value, read by other lines",
         [&](NBDocumentWindow&) {
             caretAtEndOfLine(text, 0);
             QTest::keyClick(text, Qt::Key_Backspace);
             QTest::keyClick(text, Qt::Key_Backspace);
             QTest::keyClicks(text, "20");
         }},
        {"decimal places",
         [&](NBDocumentWindow&) {
             caretAtEndOfLine(text, 2);
             document.performCommand("setPrecision:", 4);
         }},
        {"base", [&](NBDocumentWindow&) { document.performCommand("setBase:", 2); }},
        {"alignment",
         [&](NBDocumentWindow&) {
             caretAtEndOfLine(text, 5);
             document.performCommand("alignText:", 1);
         }},
        {"trigonometry mode",
         [&](NBDocumentWindow&) { document.performCommand("setTrigMode:", 2); }},
        {"Return in the middle of a line",
         [&](NBDocumentWindow&) {
             QTextCursor cursor(text->document()->findBlockByNumber(4));
             // Block 4 is "5 km + 300 m"; four steps right put the caret after "5 km", so Return
             // splits it into "5 km" and " + 300 m".
             cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
             text->setTextCursor(cursor);
             QTest::keyClick(text, Qt::Key_Return);
         }},
        {"a line removed",
         [&](NBDocumentWindow&) {
             caretAtEndOfLine(text, 1);
             QTextCursor cursor = text->textCursor();
             cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
             cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
             text->setTextCursor(cursor);
             QTest::keyClick(text, Qt::Key_Backspace);
         }},
    };
    QByteArray previous;
    for (const UserChange& change : changes) {
        SCOPED_TRACE(change.name);
        change.change(*window);
        QCoreApplication::processEvents();
        const QByteArray expected = freshLines();
        // Each change must alter the written lines; otherwise a draft left over from the change
        // before could pass the check below unchanged.
        EXPECT_NE(expected.toStdString(), previous.toStdString())
            << "the change shows in no line of the file";
        previous = expected;
        QString draft;
        // Polled until exactly one draft exists and its lines equal a fresh write made on that
        // same poll.
        ASSERT_TRUE(pumpEventsUntil(
            [&] {
                const QStringList drafts = NBDocumentDrafts::drafts(dataFolder());
                if (drafts.size() != 1) return false;
                draft = drafts.front();
                return linesOf(readAll(draft)) == freshLines();
            },
            8000))
            << "the draft holds other lines than the document:\n"
            << linesOf(readAll(draft)).toStdString() << "\nagainst\n"
            << freshLines().toStdString();
        // Read back, the draft is the document the window shows.
        auto read = NCFile::initWithContentsOfFileAtPath(QFile::encodeName(draft).toStdString())
                        ->lineCollection();
        ASSERT_TRUE(read);
        // Comparing the answers with "=" dividers, not only the text, catches a draft whose kept
        // records hold answers the window no longer shows.
        EXPECT_EQ(read->jumpedAnswerStyleStringWithDivider(u"="),
                  lines->jumpedAnswerStyleStringWithDivider(u"="));
    }
    // Taken before quitting so the restored window can be checked against what the user last saw.
    const QStringList shown = blockTexts(*text);
    saveScreenshot(window, "draft-records-after-every-kind-of-change");
    quit();
    // The next launch restores the last draft: the document as it was left.
    NBAppController& again = launch();
    ASSERT_EQ(again.documents().documents().size(), 1u);
    NBDocumentWindow* restored = again.documents().documents().front();
    EXPECT_EQ(blockTexts(*restored->textView()), shown);
    saveScreenshot(restored, "draft-records-restored");
}

}  // namespace
