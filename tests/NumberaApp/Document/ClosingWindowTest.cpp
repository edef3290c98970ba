// Closing a document window takes the window down without editing the document on the way:
// the text that goes with the window is no edit of the lines, so no line is read, parsed or
// answered again, whatever the window held (tokens, coloured headings, units, an edit not yet
// saved).
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>
#include <vector>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NCResult.h"

namespace {

class ClosingWindow : public AppTest {};

// What a line is made of when a pass reads it again: its text, its parse and its answer.
struct LineParts {
    std::shared_ptr<NCLine> line;
    std::u16string text;
    std::shared_ptr<NCExpression> expression;
    std::shared_ptr<NCResult> result;
};

TEST_F(ClosingWindow, ClosingAnEditedWindowReadsNoLineAgain) {
    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    const QString above =
        QString::fromStdU16String(NCExpression::relativeLineReferenceTokenWithOffset(-1));
    QStringList texts;
    for (int i = 0; i < 300; ++i) {
        switch (i % 6) {
            case 0:
                texts << QStringLiteral("@ Part %1").arg(i);
                break;
            case 1:
                texts << QStringLiteral("rate = %1").arg(i);
                break;
            case 2:
                texts << above + QStringLiteral(" * 2");
                break;
            case 3:
                texts << QStringLiteral("%1 km in miles").arg(i);
                break;
            case 4:
                texts << QStringLiteral("Lunch: rate + 3 // noted");
                break;
            default:
                texts << QString();
                break;
        }
    }
    const QString path = root() + "/closing.numbera";
    writeDocumentFile(path, texts);
    NBDocumentWindow* window = app.documents().openDocument(path);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return !window->document().lineCollection()->hasPendingEvaluation(); }));
    // An edit not saved: the window holds the document edited.
    NBTextView* text = window->textView();
    QTextCursor cursor(text->document()->findBlockByNumber(1));
    cursor.movePosition(QTextCursor::EndOfBlock);
    text->setTextCursor(cursor);
    QTest::keyClicks(text, QStringLiteral("7"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->isWindowModified());

    const std::shared_ptr<NCLineCollection> lines = window->document().lineCollection();
    std::vector<LineParts> before;
    for (uint64_t i = 0; i < lines->countOfLines(); ++i) {
        const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
        before.push_back({line, std::u16string(line->expressionText()), line->expression(),
                          line->hasResult() ? line->result() : nullptr});
    }
    window->closeWithoutAsking();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    ASSERT_EQ(lines->countOfLines(), before.size());
    for (uint64_t i = 0; i < before.size(); ++i) {
        const std::shared_ptr<NCLine> line = lines->lineAtIndex(i);
        EXPECT_EQ(line, before[i].line) << "line " << i;
        EXPECT_EQ(std::u16string(line->expressionText()), before[i].text) << "line " << i;
        EXPECT_EQ(line->expression(), before[i].expression) << "line " << i << " parsed again";
        EXPECT_EQ(line->hasResult() ? line->result() : nullptr, before[i].result)
            << "line " << i << " answered again";
    }
}

}  // namespace
