// Copies for other programs' rich text: the lines are read as the copy is made, their coloured
// forms (HTML, RTF) made from what was read only when a program asks for them, so a copy of a
// long document keeps the window answering and still gives the lines as they were copied.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <random>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBHTMLRTFConverter.h"
#include "NBTextView.h"
#include "NBTextViewController.h"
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

// Every format of a copy, made when read after the text changed, holds the bytes the data
// made in full at the moment of the copy holds; the document's own formats too wait for a
// reader.
TEST_F(AppTest, CopiesReadLaterHoldWhatACopyMadeAtOnceHolds) {
    std::mt19937 random(77);
    const QStringList kinds = {"a = %1", "a * %1 + 2", "%1 m in cm", "words %1", "", "sum"};
    QStringList lines;
    for (int i = 0; i < 24; ++i)
        lines << kinds[random() % kinds.size()].arg(static_cast<int>(random() % 900));
    NBDocumentWindow* window = windowWithTypedLines(lines);
    NBTextView* view = window->textView();
    NBTextViewController& controller = window->document().textViewController();
    QCoreApplication::processEvents();
    const int length = view->document()->characterCount() - 1;
    std::vector<std::pair<int, int>> selections = {{0, length}, {0, 1}, {length - 1, length}};
    for (int i = 0; i < 12; ++i) {
        const int a = static_cast<int>(random() % length), b = static_cast<int>(random() % length);
        if (a != b) selections.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (const auto& [start, end] : selections) {
        const std::string name = std::to_string(start) + ".." + std::to_string(end);
        QTextCursor selection(view->document());
        selection.setPosition(start);
        selection.setPosition(end, QTextCursor::KeepAnchor);
        view->setTextCursor(selection);
        QCoreApplication::processEvents();
        QMimeData atOnce;
        controller.writeSelectionToPasteboard(atOnce);
        ASSERT_FALSE(atOnce.formats().isEmpty()) << name;
        view->copy();
        QCoreApplication::processEvents();
        const auto* copied =
            dynamic_cast<const NBTextMimeData*>(QApplication::clipboard()->mimeData());
        ASSERT_NE(copied, nullptr) << name;
        for (const QString& format : atOnce.formats())
            if (format != QLatin1String("text/plain"))
                EXPECT_FALSE(copied->isMade(format)) << name << " " << format.toStdString();

        QTextCursor edit(view->document());
        edit.insertText(QStringLiteral("9 + "));
        QCoreApplication::processEvents();
        QStringList formats = copied->formats(), expected = atOnce.formats();
        formats.sort();
        expected.sort();
        EXPECT_EQ(formats, expected) << name;
        for (const QString& format : expected)
            EXPECT_EQ(copied->data(format), atOnce.data(format))
                << name << " " << format.toStdString();
        edit.movePosition(QTextCursor::Start);
        edit.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 4);
        edit.removeSelectedText();
        QCoreApplication::processEvents();
    }
}

}  // namespace
