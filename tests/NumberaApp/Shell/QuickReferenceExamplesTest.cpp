// Every example of the quick reference, put into a document with the default settings, shows
// the answer the page prints beside it. Each table of examples is one document, its lines in
// order, so an example may use the variables and lines above it as the page shows.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBDialogsController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBTextView.h"

namespace {

struct Example {
    QString line;
    QString answer;  // empty where the page shows none
};

// The text of a cell of the page as the reference window shows it: entities read, tags gone,
// a no-break space a space.
QString cellText(const QString& html) {
    QString text = QTextDocumentFragment::fromHtml(html).toPlainText();
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text.trimmed();
}

// The tables of examples, each a list of lines with the answers printed beside them.
std::vector<std::vector<Example>> exampleTables(const QString& page) {
    std::vector<std::vector<Example>> tables;
    static const QRegularExpression table(QStringLiteral("<table class=\"ex\"[^>]*>(.*?)</table>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression row(
        QStringLiteral("<td class=\"in\"[^>]*>(.*?)</td><td class=\"out\"[^>]*>(.*?)</td>"),
        QRegularExpression::DotMatchesEverythingOption);
    for (auto tables_ = table.globalMatch(page); tables_.hasNext();) {
        const QString rows = tables_.next().captured(1);
        std::vector<Example> examples;
        for (auto rows_ = row.globalMatch(rows); rows_.hasNext();) {
            const QRegularExpressionMatch cells = rows_.next();
            examples.push_back({cellText(cells.captured(1)), cellText(cells.captured(2))});
        }
        if (!examples.empty()) tables.push_back(std::move(examples));
    }
    return tables;
}

// The answer column's text of a row as it reads: the same no-break spaces read as spaces, and
// an error shows no answer beside its line.
QString shownAnswer(const QString& answer) {
    QString text = answer;
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text.startsWith(QStringLiteral("Error")) ? QString() : text.trimmed();
}

class QuickReferenceExamples : public AppTest {};

TEST_F(QuickReferenceExamples, EachReadsInADocumentAsThePagePrintsIt) {
    QFile file(resourcesFolder() + "/Reference/reference_index.html");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<std::vector<Example>> tables =
        exampleTables(QString::fromUtf8(file.readAll()));
    size_t examples = 0;
    for (const auto& table : tables) examples += table.size();
    ASSERT_GT(examples, 150u) << "the page's tables of examples were not found";

    settings().setObject("NBShowWelcomeWindowOnLaunch", false);
    NBAppController& app = launch();
    int number = 0;
    for (const auto& table : tables) {
        QStringList lines;
        for (const Example& example : table) lines << example.line;
        // A new document, the table's lines pasted into it as a user pastes them.
        NBDocumentWindow* window = app.documents().newDocument();
        ASSERT_NE(window, nullptr);
        window->resize(900, 600);
        window->show();
        QApplication::setActiveWindow(window);
        window->textView()->setFocus();
        QApplication::clipboard()->setText(lines.join('\n'));
        QTest::keyClick(window->textView(), Qt::Key_V, Qt::ControlModifier);
        pumpEventsFor(50);
        const QStringList answers = answerTexts(window->document());
        saveScreenshot(window, QStringLiteral("quick-reference-examples-%1").arg(++number));
        ASSERT_EQ(answers.size(), static_cast<int>(table.size())) << lines.join('\n').toStdString();
        for (int i = 0; i < answers.size(); ++i)
            EXPECT_EQ(shownAnswer(answers[i]).toStdString(),
                      table[static_cast<size_t>(i)].answer.toStdString())
                << table[static_cast<size_t>(i)].line.toStdString();
        window->closeWithoutAsking();
        pumpEventsFor(10);
    }
    // The page as the reference window shows it, where its answers are raised to powers.
    app.dialogs().showReferenceWindow();
    ASSERT_TRUE(app.dialogs().showSection(QStringLiteral("numbers")));
    pumpEventsFor(50);
    saveScreenshot(app.dialogs().referenceWindow(), QStringLiteral("quick-reference-numbers"));
}

}  // namespace
