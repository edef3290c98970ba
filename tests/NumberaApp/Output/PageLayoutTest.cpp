// The page as it is printed and saved as PDF, on every paper, at every font size, with answers
// of every width, read back as a PDF reader reads it: every word of every expression whole, the
// answers whole and in order, the expressions keeping their share of the width, nothing outside
// the printable area, and a large font scaled down rather than a page for each line.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <map>

#include "AppTestFixture.h"
#include "NBDocumentController.h"
#include "NBDocumentWindow.h"
#include "NBExportHelper.h"
#include "NBHTMLPrinter.h"
#include "NBPageColumns.h"
#include "NBTextView.h"
#include "PDFText.h"

namespace {

QPageLayout paperOf(QPageSize::PageSizeId size, QPageLayout::Orientation orientation) {
    return QPageLayout(QPageSize(size), orientation, QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}

QString nameOf(const QPageLayout& paper) {
    return QPageSize::key(paper.pageSize().id()) +
           (paper.orientation() == QPageLayout::Landscape ? "-landscape" : "");
}

// Expressions whose words are never all digits, so that the answers are the only numbers on
// the page; a long one wraps between its words.
QStringList pricedLines() {
    QStringList lines;
    for (const QString name : {"price", "cost", "fee"})
        lines << name + " = 1/7"
              << "tax = " + name + "*3/11"
              << "shipping = " + name + "*5/13"
              << "total = " + name + "+tax+shipping"
              << "Groceries for everyone in the house this week: " + name + "*17/3"
              << "sqrt(" + name + ")";
    return lines;
}

bool numeric(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789.,") == std::string::npos;
}

// The words of a PDF in reading order: page by page, line by line, left to right.
std::vector<PDFText::Line> linesOfPDF(Poppler::Document& pdf) {
    std::vector<PDFText::Line> lines;
    for (int index = 0; index < pdf.numPages(); ++index) {
        std::unique_ptr<Poppler::Page> page = pdf.page(index);
        std::vector<PDFText::Line> own = PDFText::linesOf(*page);
        std::sort(own.begin(), own.end(),
                  [](const PDFText::Line& a, const PDFText::Line& b) { return a.top < b.top; });
        lines.insert(lines.end(), own.begin(), own.end());
    }
    return lines;
}

class PageLayout : public AppTest, public ::testing::WithParamInterface<int> {
  protected:
    NBDocumentWindow* windowWithLines(const QStringList& lines) {
        settings().setObject("NBDefaultPrecision", int64_t{GetParam()});
        NBDocumentWindow* window = firstDocumentWindow();
        window->show();
        QApplication::clipboard()->setText(lines.join('\n'));
        QTest::keyClick(window->textView(), Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        return window;
    }
};

// Papers × font sizes for answers of 2, 50 and 100 decimal places.
TEST_P(PageLayout, EveryExpressionAndAnswerIsWholeAndInOrderOnEveryPaperAndFontSize) {
    NBDocumentWindow* window = windowWithLines(pricedLines());
    const auto lines = window->document().lineCollection();
    const auto helper = window->document().exportHelper();
    helper->htmlStyle()->setShowsLineNumbers(false);
    helper->htmlStyle()->setShowsDocumentStatistic(false);
    helper->htmlStyle()->setShowsDocumentTitle(false);
    helper->htmlStyle()->setShowsDocumentDate(false);
    const std::optional<std::u16string> text = helper->exportData(lines, NBExportFormatText);
    ASSERT_TRUE(text);
    std::map<std::string, int> expressionWords;
    std::string answers;
    for (const QString& row : QString::fromStdU16String(*text).split('\n', Qt::SkipEmptyParts)) {
        const qsizetype at = row.lastIndexOf(QStringLiteral(" = "));
        ASSERT_GT(at, 0) << row.toStdString();
        for (const std::string& word : PDFText::wordsOf(row.left(at).toStdString()))
            ++expressionWords[word];
        answers += row.mid(at + 3).remove(' ').toStdString();
    }
    ASSERT_GT(answers.size(), 18u * static_cast<size_t>(GetParam()));

    for (const QPageLayout& paper : {paperOf(QPageSize::A4, QPageLayout::Portrait),
                                     paperOf(QPageSize::A5, QPageLayout::Landscape),
                                     paperOf(QPageSize::A6, QPageLayout::Portrait)})
        for (const uint64_t size : {12u, 24u, 40u}) {
            SCOPED_TRACE(nameOf(paper).toStdString() + " at " + std::to_string(size) + " px");
            helper->htmlStyle()->setFontSize(size);
            const std::optional<std::u16string> page =
                helper->exportData(lines, NBExportFormatHTML);
            ASSERT_TRUE(page);
            const std::optional<QByteArray> bytes =
                NBHTMLPrinter::pdfData(QString::fromStdU16String(*page), paper);
            ASSERT_TRUE(bytes);
            std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(*bytes);
            ASSERT_TRUE(pdf && pdf->numPages() >= 1);
            const QRectF printable = paper.paintRectPoints();
            std::map<std::string, int> shownWords;
            std::string shownAnswers;
            double answersLeft = printable.right();
            for (const PDFText::Line& line : linesOfPDF(*pdf)) {
                EXPECT_GE(line.top, printable.top() - 0.5);
                EXPECT_LE(line.bottom, printable.bottom() + 0.5);
                EXPECT_GE(line.words.front().second.left(), printable.left() - 0.5);
                EXPECT_LE(line.words.back().second.right(), printable.right() + 0.5);
                for (const auto& [word, box] : line.words) {
                    if (!numeric(word)) {
                        ++shownWords[word];
                        continue;
                    }
                    shownAnswers += word;
                    answersLeft = std::min(answersLeft, box.left());
                }
            }
            // No expression broken inside a word ("p / ri / c / e"), none lost.
            EXPECT_EQ(shownWords, expressionWords);
            // Every answer, whole and in the document's order.
            EXPECT_EQ(shownAnswers, answers);
            // The expressions keep their share of the width.
            EXPECT_GE(answersLeft - printable.left(),
                      NBPageColumns::kExpressionShare * 0.85 * printable.width());
            if (size == 40) {
                QLabel picture;
                picture.setPixmap(QPixmap::fromImage(pdf->page(0)->renderToImage(72, 72)));
                picture.resize(picture.pixmap().size());
                saveScreenshot(&picture, QStringLiteral("page-layout-%1-%2px-%3-places")
                                             .arg(nameOf(paper))
                                             .arg(size)
                                             .arg(GetParam()));
            }
        }
}

INSTANTIATE_TEST_SUITE_P(DecimalPlaces, PageLayout, ::testing::Values(2, 50, 100),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "places" + std::to_string(info.param);
                         });

// A font too large for the paper sets the whole page smaller: many lines to a sheet, never a
// sheet for each line.
TEST(PageColumns, AFontTooLargeForThePaperScalesThePageDown) {
    const NBPageColumns wide = NBPageColumns::forPaper(523, 80, 40, 22, 1200);
    EXPECT_GT(wide.layoutWidth, 523);
    EXPECT_LT(wide.scaleFor(523), 0.7);
    const double room = wide.layoutWidth - 80;
    EXPECT_GE(room - wide.answerWidth, NBPageColumns::kExpressionShare * room);
    EXPECT_GE(room - wide.answerWidth, NBPageColumns::kExpressionCharacters * 22);
    EXPECT_DOUBLE_EQ(wide.answerScale(wide.answerWidth), 1);
    // Wider answers are set smaller, down to a third of the text's size; past that they wrap.
    EXPECT_DOUBLE_EQ(wide.answerScale(1200), wide.answerWidth / 1200);
    EXPECT_FALSE(wide.answerWraps(1200));
    EXPECT_DOUBLE_EQ(wide.answerScale(4000), NBPageColumns::kSmallestAnswer);
    EXPECT_TRUE(wide.answerWraps(4000));
    // Never below seven points on paper: a small text's answers wrap sooner.
    const NBPageColumns small = NBPageColumns::forPaper(523, 80, 12, 7, 2000);
    EXPECT_DOUBLE_EQ(small.answerScale(2000), 7.0 / 12);
    EXPECT_TRUE(small.answerWraps(2000));
    // Short answers at an ordinary size keep their width and the paper's.
    const NBPageColumns ordinary = NBPageColumns::forPaper(523, 80, 12, 7, 90);
    EXPECT_DOUBLE_EQ(ordinary.layoutWidth, 523);
    EXPECT_DOUBLE_EQ(ordinary.answerWidth, 90);
    EXPECT_DOUBLE_EQ(ordinary.scaleFor(523), 1);
}

class LargeFont : public AppTest {};

TEST_F(LargeFont, TwelveHundredLinesAt40PixelsFillFewPagesWithEveryAnswerWhole) {
    settings().setObject("NBDefaultPrecision", int64_t{2});
    QStringList lines;
    for (int i = 1; i <= 1200; ++i) lines << QStringLiteral("rent %1 = %1*7/3").arg(i);
    NBDocumentWindow* window = firstDocumentWindow();
    window->show();
    QApplication::clipboard()->setText(lines.join('\n'));
    QTest::keyClick(window->textView(), Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const auto helper = window->document().exportHelper();
    helper->htmlStyle()->setFontSize(40);
    const std::optional<std::u16string> page =
        helper->exportData(window->document().lineCollection(), NBExportFormatHTML);
    ASSERT_TRUE(page);
    const std::optional<QByteArray> bytes = NBHTMLPrinter::pdfData(
        QString::fromStdU16String(*page), paperOf(QPageSize::A4, QPageLayout::Portrait));
    ASSERT_TRUE(bytes);
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(*bytes);
    ASSERT_TRUE(pdf);
    EXPECT_LT(pdf->numPages(), 1200 / 10) << "a sheet for every few lines";
    // Each line's answer stands whole at the end of its line.
    const std::optional<std::u16string> text =
        helper->exportData(window->document().lineCollection(), NBExportFormatText);
    ASSERT_TRUE(text);
    std::map<std::string, std::string> answerOf;
    for (const QString& row : QString::fromStdU16String(*text).split('\n', Qt::SkipEmptyParts))
        answerOf[row.section(' ', 1, 1).toStdString()] = row.section(" = ", -1).toStdString();
    int whole = 0;
    for (const PDFText::Line& line : linesOfPDF(*pdf)) {
        // After the line number, when the window shows them.
        const auto rent = std::find_if(line.words.begin(), line.words.end(),
                                       [](const auto& word) { return word.first == "rent"; });
        if (rent != line.words.end() && rent + 1 != line.words.end())
            whole += line.words.back().first == answerOf[(rent + 1)->first];
    }
    EXPECT_EQ(whole, 1200);
}

}  // namespace
