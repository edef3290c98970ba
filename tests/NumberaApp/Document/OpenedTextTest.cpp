// A document opened in a window: the window's text and the document's lines are the same lines
// with the same texts, whatever characters the file's texts hold (a carriage return, a
// paragraph or line separator, the character that stands for a token, references stored or
// typed as words). A text the window cannot show as it is stored is taken as the window shows it.
#include <QTextDocument>
#include <random>
#include <string>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBAppController.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"
#include "NBTextViewMetrics.h"
#include "NCExpression.h"
#include "NCLine.h"
#include "NCLineCollection.h"

namespace {

class OpenedText : public AppTest {
  protected:
    NBDocumentWindow* open(const QStringList& lines) {
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        NBAppController& app = launch();
        const QString path = root() + "/opened.numbera";
        writeDocumentFile(path, lines);
        return app.documents().openDocument(path);
    }

    // Where the window's lines and the document's lines part, or success.
    static ::testing::AssertionResult windowHoldsTheLines(NBDocumentWindow& window) {
        const std::shared_ptr<NCLineCollection> lines = window.document().lineCollection();
        NBTextViewMetrics& metrics = *window.textView()->metricsInfo();
        const uint64_t blocks = static_cast<uint64_t>(window.textView()->document()->blockCount());
        if (lines->countOfLines() != blocks)
            return ::testing::AssertionFailure()
                   << lines->countOfLines() << " lines in the document, " << blocks
                   << " in the window";
        for (uint64_t i = 0; i < blocks; ++i) {
            const std::u16string shown = metrics.stringForLineAtIndex(i, false, true).value_or(u"");
            const std::u16string held(lines->lineAtIndex(i)->expressionText());
            if (shown != held)
                return ::testing::AssertionFailure()
                       << "line " << i << ": the window shows \""
                       << QString::fromStdU16String(shown).toStdString()
                       << "\", the document holds \""
                       << QString::fromStdU16String(held).toStdString() << "\"";
        }
        return ::testing::AssertionSuccess();
    }
};

QString stored(int offset) {
    return QString::fromStdU16String(NCExpression::relativeLineReferenceTokenWithOffset(offset));
}

TEST_F(OpenedText, EveryLineIsInTheWindowAsTheDocumentHoldsIt) {
    const QStringList lines{
        QStringLiteral("a = 3"),
        QStringLiteral("a * 2"),
        stored(-1) + QStringLiteral(" + 1"),
        QStringLiteral("line 2 * 4"),
        QStringLiteral("1 + 2\r3 + 4"),
        QStringLiteral("5") + QChar(QChar::ParagraphSeparator) + QStringLiteral("6"),
        QStringLiteral("7") + QChar(QChar::LineSeparator) + QStringLiteral("8"),
        QStringLiteral("9 ") + QChar(QChar::ObjectReplacementCharacter) + QStringLiteral(" 10"),
        QStringLiteral("\t12 kg"),
        QString(),
        QStringLiteral("sum"),
    };
    NBDocumentWindow* window = open(lines);
    ASSERT_NE(window, nullptr);
    pumpEventsFor(50);
    EXPECT_TRUE(windowHoldsTheLines(*window));
}

// Lines made at random of the same pieces: numbers, words, operators, the characters above, and
// references stored and typed.
TEST_F(OpenedText, RandomLinesAreInTheWindowAsTheDocumentHoldsThem) {
    const QStringList pieces{QStringLiteral("12"),
                             QStringLiteral(" + "),
                             QStringLiteral("kg"),
                             QStringLiteral("a"),
                             QStringLiteral(" = "),
                             QStringLiteral("line 1"),
                             QStringLiteral("line 3"),
                             stored(-1),
                             stored(-2),
                             QStringLiteral("\r"),
                             QString(QChar(QChar::ParagraphSeparator)),
                             QString(QChar(QChar::LineSeparator)),
                             QString(QChar(QChar::ObjectReplacementCharacter)),
                             QStringLiteral("\t"),
                             QStringLiteral("€ 5"),
                             QStringLiteral("\U0001F600"),
                             QStringLiteral("sqrt(2)"),
                             QStringLiteral("("),
                             QStringLiteral(")"),
                             QStringLiteral(" ")};
    std::mt19937 random(20261213);
    QStringList lines;
    for (int i = 0; i < 300; ++i) {
        QString line;
        const int count = static_cast<int>(random() % 6);
        for (int p = 0; p < count; ++p) line += pieces[static_cast<int>(random() % pieces.size())];
        lines << line;
    }
    NBDocumentWindow* window = open(lines);
    ASSERT_NE(window, nullptr);
    pumpEventsFor(50);
    EXPECT_TRUE(windowHoldsTheLines(*window));
}

}  // namespace
