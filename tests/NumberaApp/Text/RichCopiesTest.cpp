// Copies for other programs' rich text: the lines are read as the copy is made, their coloured
// forms (HTML, RTF) made from what was read only when a program asks for them, so a copy of a
// long document keeps the window answering and still gives the lines as they were copied.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBHTMLRTFConverter.h"
#include "NBTextView.h"
#include "TestCaseNames.h"

namespace {

// A copy's page as the plain text it shows.
QString shownText(const QString& html) {
    QTextDocument page;
    page.setHtml(html);
    return page.toPlainText();
}

struct RichCopyCase {
    const char* name;
    // How the copy is made: a key, or a command of the Edit menu.
    const char* command;
    QString copied;
};

class RichCopies : public AppTest, public ::testing::WithParamInterface<RichCopyCase> {};

TEST_P(RichCopies, AreMadeWhenReadFromTheLinesAsCopied) {
    const RichCopyCase& c = GetParam();
    NBDocumentWindow* window = windowWithTypedLines({"x = 3", "x + 2", "words"});
    NBTextView* view = window->textView();
    QTextCursor all(view->document());
    all.select(QTextCursor::Document);
    view->setTextCursor(all);
    QCoreApplication::processEvents();
    QApplication::clipboard()->clear();
    if (QString::fromLatin1(c.command) == QLatin1String("copy"))
        view->copy();
    else
        ASSERT_TRUE(window->document().performCommand(QString::fromLatin1(c.command), -1));
    QCoreApplication::processEvents();
    const auto* copied = dynamic_cast<const NBTextMimeData*>(QApplication::clipboard()->mimeData());
    ASSERT_NE(copied, nullptr) << c.name;
    QStringList rich = NBHTMLRTFConverter::RTFTypes();
    rich << QStringLiteral("text/html");
    for (const QString& format : rich) {
        EXPECT_TRUE(copied->hasFormat(format)) << c.name << " " << format.toStdString();
        EXPECT_FALSE(copied->isMade(format)) << c.name << " " << format.toStdString();
    }

    // The lines change before a program reads the copy: it gets them as they were.
    QTextCursor changed(view->document());
    changed.select(QTextCursor::Document);
    changed.insertText(QStringLiteral("7"));
    QCoreApplication::processEvents();
    EXPECT_EQ(copied->text(), c.copied) << c.name;
    EXPECT_EQ(shownText(copied->html()), c.copied) << c.name;
    for (const QString& type : NBHTMLRTFConverter::RTFTypes())
        EXPECT_FALSE(copied->data(type).isEmpty()) << c.name << " " << type.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Copies, RichCopies,
    ::testing::Values(RichCopyCase{"the selection", "copy", "x = 3\nx + 2\nwords"},
                      RichCopyCase{"expressions and results",
                                   "copyExpressionAndResult:", "x = 3\nx + 2 = 5\nwords"}),
    CaseName());

}  // namespace
