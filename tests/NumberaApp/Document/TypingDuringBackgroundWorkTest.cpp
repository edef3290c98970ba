// Keys typed at random right after a long document opened, while its answers, its text's
// layout, its statistic and its drafts are still being worked out in slices between the
// events: once the work is done, the answers, the Total and the draft are those of the final
// text opened afresh.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <random>

#include "DocumentWindowSupport.h"
#include "FrameTestSupport.h"
#include "MainQueue.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTotalsPopupButton.h"
#include "NBViewController.h"
#include "NCExpression.h"
#include "NCLineCollection.h"

namespace {

constexpr int kLines = 1200;

// A variable at the top, lines that read it, chains of lines that read the line above, and
// plain values: an edit near the top reaches far down.
QStringList longDocument() {
    const QString above =
        QString::fromStdU16String(NCExpression::relativeLineReferenceTokenWithOffset(-1));
    QStringList lines{QStringLiteral("a = 3")};
    for (int i = 1; i < kLines; ++i) {
        switch (i % 5) {
            case 1:
                lines << QStringLiteral("a * %1").arg(i % 17);
                break;
            case 2:
            case 3:
                lines << above + QStringLiteral(" + %1").arg(i % 7);
                break;
            case 4:
                lines << QStringLiteral("sqrt(%1)").arg(i % 50);
                break;
            default:
                lines << QStringLiteral("%1 km in m").arg(i % 30);
                break;
        }
    }
    return lines;
}

// The line elements of a document file, in order: what a line holds, its answer among it.
QStringList lineElements(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList elements;
    for (qsizetype at = text.indexOf(QStringLiteral("<line>")); at >= 0;
         at = text.indexOf(QStringLiteral("<line>"), at + 1))
        elements << text.mid(at, text.indexOf(QStringLiteral("</line>"), at) - at);
    return elements;
}

class TypingDuringBackgroundWork : public FrameTest {
  protected:
    NBDocumentWindow* open(NBAppController& app, const QString& name, const QStringList& lines) {
        const QString path = root() + "/" + name;
        writeDocumentFile(path, lines);
        NBDocumentWindow* window = app.documents().openDocument(path);
        if (!window) return nullptr;
        window->resize(760, 520);
        window->show();
        return window;
    }
    static void press(NBDocumentWindow* window, Qt::Key key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(window->textView(), &down);
        QApplication::sendEvent(window->textView(), &up);
    }
    static void caretToEndOfLine(NBDocumentWindow* window, int line) {
        NBTextView* text = window->textView();
        QTextCursor cursor(text->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        text->setTextCursor(cursor);
    }
    static void caretToStart(NBDocumentWindow* window) {
        NBTextView* text = window->textView();
        text->setTextCursor(QTextCursor(text->document()));
    }
};

TEST_F(TypingDuringBackgroundWork, AnswersTotalAndDraftEndAsTheFinalTextOpenedAfresh) {
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    std::mt19937 random(1214);
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        NBDocumentWindow* window =
            open(app, QStringLiteral("typed-%1.numbera").arg(round), longDocument());
        ASSERT_NE(window, nullptr);
        NBDocumentController& document = window->document();
        const std::shared_ptr<NCLineCollection> lines = document.lineCollection();
        ASSERT_TRUE(lines->hasPendingEvaluation());
        // Keys at lines near the top (whose readers reach far) and in view, with a few turns
        // of the event loop between them, each running slices of whatever work is due.
        int background = 0;
        for (int key = 0; key < 40; ++key) {
            if (key % 8 == 0) caretToEndOfLine(window, pick(key % 16 == 0 ? 12 : 40));
            switch (pick(8)) {
                case 0:
                    press(window, Qt::Key_Backspace, QString());
                    break;
                case 1:
                    press(window, Qt::Key_Plus, QStringLiteral("+"));
                    break;
                case 2:
                    press(window, Qt::Key_Asterisk, QStringLiteral("*"));
                    break;
                default: {
                    const int digit = 1 + pick(9);
                    press(window, static_cast<Qt::Key>(Qt::Key_0 + digit), QString::number(digit));
                    break;
                }
            }
            for (int turns = pick(4); turns > 0; --turns) QCoreApplication::processEvents();
            background += lines->hasPendingEvaluation() ? 1 : 0;
        }
        // The keys came while the answers were still due.
        EXPECT_GT(background, 0);
        caretToStart(window);

        // The same text opened afresh, its work left to finish.
        const QStringList typed = lineTexts(document);
        ASSERT_EQ(typed.size(), kLines);
        NBDocumentWindow* fresh = open(app, QStringLiteral("fresh-%1.numbera").arg(round), typed);
        ASSERT_NE(fresh, nullptr);
        ASSERT_TRUE(pumpEventsUntil([&] {
            return !lines->hasPendingEvaluation() &&
                   !fresh->document().lineCollection()->hasPendingEvaluation();
        }));
        EXPECT_EQ(answerTexts(document), answerTexts(fresh->document()));
        const QString total = settledStatistic(window);
        EXPECT_TRUE(total.startsWith(QStringLiteral("Total"))) << total.toStdString();
        EXPECT_EQ(total, settledStatistic(fresh));

        // The draft comes back for the answers it left out: it ends holding the lines of the
        // fresh document's file, answers and all.
        const QString freshFile = root() + QStringLiteral("/fresh-written-%1.numbera").arg(round);
        QString error;
        ASSERT_TRUE(fresh->document().writeToURL(freshFile, &error)) << error.toStdString();
        const QStringList expected = lineElements(freshFile);
        ASSERT_EQ(expected.size(), kLines);
        EXPECT_TRUE(pumpEventsUntil([&] {
            return !document.draftPath().isEmpty() &&
                   lineElements(document.draftPath()) == expected;
        })) << "the draft holds "
            << lineElements(document.draftPath()).size() << " lines";
        // And the work of the slices comes to an end: nothing goes on turning by itself.
        EXPECT_TRUE(pumpEventsUntil([] { return !MainQueue::shared()->slices().hasWork(); }));
        fresh->closeWithoutAsking();
        window->closeWithoutAsking();
        pumpEventsFor(20);
    }
}

}  // namespace
