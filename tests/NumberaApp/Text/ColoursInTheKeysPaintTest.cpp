// A key that makes lines in view read a name anew (a declaration renamed, or given its name back)
// has those lines evaluated again, and their colours change with it. They take the new colours
// before the window paints: the first paint after the key shows every line in view with the
// colours a fresh window of the same text shows, wherever the sheet is scrolled to and whichever
// declaration the key changed. Coloured in a later turn, they would be painted a second time.
#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DocumentWindowSupport.h"
#include "FrameTestSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextLayout.h"
#include "NBTextView.h"
#include "NCLineCollection.h"
#include "TestRandom.h"

namespace {

class ColoursInTheKeysPaint : public FrameTest {};

// The numbers of the first and last blocks in view.
std::pair<int, int> blocksInView(NBTextView* text) {
    const auto* layout = qobject_cast<NBTextLayout*>(text->document()->documentLayout());
    const int top = text->verticalScrollBar()->value();
    return {layout->blockNumberAt(top), layout->blockNumberAt(top + text->viewport()->height())};
}

// The colours of the blocks in view as the first paint of the text after the key found them,
// leaving out the caret's blinks.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(NBTextView* text) : m_text(text) {
        text->viewport()->installEventFilter(this);
    }
    std::optional<std::vector<std::string>> colours;
    std::pair<int, int> view{0, -1};

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || colours) return false;
        const QRect caret = m_text->cursorRect().adjusted(-8, -8, 8, 8);
        if (caret.contains(static_cast<QPaintEvent*>(event)->rect())) return false;
        view = blocksInView(m_text);
        colours = blockColours(*m_text);
        return false;
    }

  private:
    NBTextView* m_text;
};

TEST_F(ColoursInTheKeysPaint, LinesInViewShowAFreshWindowsColoursInTheFirstPaint) {
    const uint32_t seed = test_random::seed(7520);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    // Declarations of names of their own, each read by the lines after it; between them other
    // kinds of lines.
    QStringList lines;
    std::vector<int> declarations;
    for (int i = 0; i < 160; ++i) {
        const int name = static_cast<int>(declarations.size());
        if (i % 9 == 0) {
            declarations.push_back(i);
            lines << QString("v%1 = %2").arg(name).arg(1 + pick(40));
            continue;
        }
        const QStringList kinds = {"v%1 * %2", "%2 km in m + v%1", "Fuel: v%1 / %2",
                                   "// note %1, %2", "%2 + %1"};
        lines << kinds[pick(kinds.size())].arg(name - 1).arg(1 + pick(40));
    }
    NBDocumentWindow* window = openWindow(lines, QSize(760, 420));
    ASSERT_NE(window, nullptr);
    NBTextView* text = window->textView();
    QTextDocument* document = text->document();
    QScrollBar* scroll = text->verticalScrollBar();

    int freshWindows = 0;
    const auto freshColours = [&] {
        const QString path = root() + "/fresh" + QString::number(++freshWindows) + ".numbera";
        writeDocumentFile(path, lineTexts(window->document()));
        NBDocumentWindow* fresh = app()->documents().openDocument(path);
        EXPECT_NE(fresh, nullptr);
        if (!fresh) return std::vector<std::string>();
        fresh->resize(window->size());
        fresh->show();
        pumpEventsFor(30);
        pumpEventsUntil(
            [&] { return !fresh->document().lineCollection()->hasPendingEvaluation(); });
        fresh->repaint();
        pumpEventsFor(30);
        const std::vector<std::string> colours = blockColours(*fresh->textView());
        fresh->close();
        QCoreApplication::processEvents();
        return colours;
    };

    const int rounds = test_random::rounds(10);
    std::optional<int> renamed;  // the declaration whose name has a letter more
    for (int round = 0; round < rounds; ++round) {
        // A letter typed into a declaration's name, or the letter typed before taken out.
        const int line = renamed ? *renamed : declarations[pick(declarations.size() - 1)];
        SCOPED_TRACE("round " + std::to_string(round) + ", line " + std::to_string(line + 1));
        QTextCursor caret(document->findBlockByNumber(line));
        caret.setPosition(caret.position() + (renamed ? 3 : 2));
        text->setTextCursor(caret);
        // The sheet scrolled so that the line stands anywhere in view.
        const QRectF block = document->documentLayout()->blockBoundingRect(caret.block());
        const int lowest =
            std::max(0, static_cast<int>(block.bottom()) - text->viewport()->height());
        const int highest = std::min(scroll->maximum(), static_cast<int>(block.top()));
        scroll->setValue(lowest + pick(std::max(1, highest - lowest + 1)));
        window->repaint();
        pumpEventsFor(30);

        FirstPaint painted(text);
        if (renamed)
            QTest::keyClick(text, Qt::Key_Backspace);
        else
            QTest::keyClick(text, Qt::Key_Q, Qt::NoModifier);
        renamed = renamed ? std::nullopt : std::optional<int>(line);
        ASSERT_TRUE(pumpEventsUntil([&] { return painted.colours.has_value(); }, 5000));
        pumpEventsUntil(
            [&] { return !window->document().lineCollection()->hasPendingEvaluation(); });
        pumpEventsFor(30);
        saveScreenshot(window, QString("colours-in-the-keys-paint-%1").arg(round));

        const std::vector<std::string> expected = freshColours();
        ASSERT_EQ(painted.colours->size(), expected.size());
        const auto [first, last] = painted.view;
        ASSERT_LE(first, last);
        for (int i = first; i <= last; ++i)
            EXPECT_EQ((*painted.colours)[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
                << "line " << i + 1 << " in the first paint";
        // And once every follow-up is done.
        const std::vector<std::string> settled = blockColours(*text);
        for (int i = first; i <= last; ++i)
            EXPECT_EQ(settled[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
                << "line " << i + 1 << " once settled";
        if (HasFailure()) return;
    }
}

}  // namespace
