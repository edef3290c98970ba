// Edits of many lines at once in the middle of a long working document (WorkingDocument.h):
// two to two hundred whole lines deleted, cut or pasted, each undone and redone. The lines
// such an edit evaluates again reach far above it, and their new colours come in the same
// report of the change as the edit: each key must lay out no more than the lines it brought
// and those in view, not the lines between; and once every block is measured, the heights
// agree with those of a window that laid the same text out whole.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <random>
#include <string>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextLayout.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "WorkingDocument.h"

namespace {

constexpr int kLines = 3000;
// What a key may lay out besides the lines in view and those it brought (twice: pasted lines
// are laid out again once their references become tokens): the lines around the edit whose
// references it changed, a few times over.
constexpr size_t kFewMore = 60;

const NBTextLayout* layoutOf(NBDocumentWindow* window) {
    return qobject_cast<const NBTextLayout*>(window->textView()->document()->documentLayout());
}

class ManyLineEditsLayout : public AppTest {
  protected:
    NBDocumentWindow* openFile(const QString& name, const QStringList& lines) {
        const QString path = root() + "/" + name;
        writeDocumentFile(path, lines);
        NBDocumentWindow* window = app()->documents().openDocument(path);
        if (!window) return nullptr;
        window->resize(760, 520);
        settle(window);
        return window;
    }

    // Answers all in, the follow-ups of the last key done, and every block measured.
    static void settle(NBDocumentWindow* window) {
        const auto* layout = layoutOf(window);
        pumpEventsUntil(
            [&] {
                return !window->document().lineCollection()->hasPendingEvaluation() &&
                       !window->document().textViewController().isLoadingText() &&
                       layout->blocksToMeasure() == 0;
            },
            120000);
        pumpEventsFor(20);
        window->repaint();
    }
};

// The first and last blocks the text view shows.
std::pair<int, int> blocksInView(NBDocumentWindow* window) {
    const NBTextLayout* layout = layoutOf(window);
    const double top = window->textView()->verticalScrollBar()->value();
    return {layout->blockNumberAt(top),
            layout->blockNumberAt(top + window->textView()->viewport()->height())};
}

// The key, with what it posted and the paint it asked for: what the user waits for. Answers
// how many blocks that laid out.
size_t blocksLaidOutBy(NBDocumentWindow* window, int key, Qt::KeyboardModifiers modifiers) {
    const size_t before = layoutOf(window)->blocksLaidOut();
    QTest::keyClick(window->textView(), static_cast<Qt::Key>(key), modifiers);
    QCoreApplication::sendPostedEvents();
    window->repaint();
    return layoutOf(window)->blocksLaidOut() - before;
}

TEST_F(ManyLineEditsLayout, EachKeyLaysOutTheLinesItBroughtAndThoseInViewAlone) {
    const uint32_t seed = test_random::seed(20261217);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    launch();
    QStringList lines;
    for (const std::string& line : WorkingDocument::lines(kLines))
        lines << QString::fromStdString(line);
    NBDocumentWindow* window = openFile(QStringLiteral("edited.numbera"), lines);
    ASSERT_NE(window, nullptr);
    NBTextView* text = window->textView();
    QTextDocument* document = text->document();

    std::uniform_int_distribution<int> kinds(0, 2), sizes(2, 200);
    std::uniform_int_distribution<int> places(kLines / 3, kLines / 2);
    const int rounds = test_random::rounds(5);
    for (int round = 0; round < rounds; ++round) {
        const int kind = kinds(random);
        const int count = sizes(random);
        const int line = places(random);
        SCOPED_TRACE("round " + std::to_string(round) + ": edit " + std::to_string(kind) + " of " +
                     std::to_string(count) + " lines at line " + std::to_string(line));
        QTextCursor cursor(document->findBlockByNumber(line));
        if (kind == 2) {
            QString pasted;
            for (int i = 0; i < count; ++i)
                pasted +=
                    QString::fromStdString(WorkingDocument::line(line + i)) + QLatin1Char('\n');
            QApplication::clipboard()->setText(pasted);
        } else {
            cursor.setPosition(document->findBlockByNumber(line + count).position(),
                               QTextCursor::KeepAnchor);
        }
        text->setTextCursor(cursor);
        text->ensureCursorVisible();
        settle(window);
        const QString before = document->toRawText();
        const int blocksBefore = document->blockCount();

        const auto step = [&](const char* name, int key, Qt::KeyboardModifiers modifiers) {
            const size_t laidOut = blocksLaidOutBy(window, key, modifiers);
            const auto [first, last] = blocksInView(window);
            EXPECT_LE(laidOut, static_cast<size_t>(last - first + 1 + 2 * count) + kFewMore)
                << name << ": the view shows blocks " << first << " to " << last;
            settle(window);
            // The caret's line shows.
            const auto [shownFirst, shownLast] = blocksInView(window);
            const int caret = text->textCursor().blockNumber();
            EXPECT_LE(shownFirst, caret) << name;
            EXPECT_GE(shownLast, caret) << name;
        };
        if (kind == 0)
            step("deleted", Qt::Key_Backspace, Qt::NoModifier);
        else if (kind == 1)
            step("cut", Qt::Key_X, Qt::ControlModifier);
        else
            step("pasted", Qt::Key_V, Qt::ControlModifier);
        const QString after = document->toRawText();
        EXPECT_EQ(document->blockCount(), blocksBefore + (kind == 2 ? count : -count));
        step("undone", Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(document->toRawText(), before);
        step("redone", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(document->toRawText(), after);
    }

    // A window that lays the same lines out whole puts every block where the edited one does.
    NBDocumentWindow* whole =
        openFile(QStringLiteral("whole.numbera"), lineTexts(window->document()));
    ASSERT_NE(whole, nullptr);
    const QTextDocument* wholeText = whole->textView()->document();
    ASSERT_EQ(wholeText->toRawText(), document->toRawText());
    const double height = document->documentLayout()->documentSize().height();
    EXPECT_EQ(wholeText->documentLayout()->documentSize().height(), height);
    EXPECT_EQ(whole->textView()->verticalScrollBar()->maximum(),
              text->verticalScrollBar()->maximum());
    for (int i = 0; i <= 60; ++i) {
        const double y = height * i / 60;
        EXPECT_EQ(layoutOf(whole)->blockNumberAt(y), layoutOf(window)->blockNumberAt(y))
            << "at y " << y;
    }
}

}  // namespace
