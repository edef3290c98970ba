// Exporting a document: the sheet and its keys, CSV as spreadsheets read it, HTML in UTF-16,
// PDF pages with clear margins, RTF escapes, mail through xdg-email, failures as alerts that
// store nothing, printing behind the processing window.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <map>

#include "ATMailHelper.h"
#include "AppTestFixture.h"
#include "DocumentWindowSupport.h"
#include "NBDocumentController.h"
#include "NBDocumentManager.h"
#include "NBDocumentWindow.h"
#include "NBExportHelper.h"
#include "NBExportWindowController.h"
#include "NBHTMLPrinter.h"
#include "NBHTMLRTFConverter.h"
#include "NBMenuController.h"
#include "NBPagePreview.h"
#include "NBProcessWindow.h"
#include "NBTextView.h"
#include "NBViewController.h"
#include "PDFText.h"
#include "TestCaseNames.h"

// A paper as a case's name says it, where the parameter is printed.
void PrintTo(const QPageLayout& paper, std::ostream* out) {
    *out << QPageSize::key(paper.pageSize().id()).toStdString()
         << (paper.orientation() == QPageLayout::Landscape ? " landscape" : "");
}

namespace {

// Fixture for every export case. It keeps the process's PATH while a test runs, because
// installFakeMailProgram and the missing-mail case rewrite it, and it gives each test a bin folder
// under root() for the fake xdg-email.
class Export : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // Read before any test touches PATH. TearDown writes this back, so a later test in the
        // same process looks up programs on the original PATH again.
        m_path = qgetenv("PATH");
        QDir().mkpath(binFolder());
    }
    void TearDown() override {
        qputenv("PATH", m_path);
        AppTest::TearDown();
    }

    // Fills the first document window by pasting: the lines, joined with '\n', go through the
    // clipboard and a Ctrl+V on the text view. The events are processed so the paste is handled
    // before the caller reads the document.
    NBDocumentWindow* windowWithLines(const QStringList& lines) {
        NBDocumentWindow* window = firstDocumentWindow();
        window->show();
        QApplication::clipboard()->setText(lines.join('\n'));
        QTest::keyClick(window->textView(), Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        return window;
    }
    // A titled document, read from its file.
    NBDocumentWindow* windowForFile(const QString& name, const QStringList& lines) {
        // The setting is written before launch(), so the launch reads it already false; the file
        // is then opened through the document manager.
        settings().setObject("NBShowWelcomeWindowOnLaunch", false);
        const QString path = root() + "/" + name;
        writeDocumentFile(path, lines);
        NBAppController& app = launch();
        // openDocument can give null, and then nothing is shown; callers assert on the returned
        // window.
        NBDocumentWindow* window = app.documents().openDocument(path);
        if (window) window->show();
        return window;
    }
    // exportDocument does not have the sheet on screen by the time it returns, so events are
    // pumped until the controller has a sheet and it is visible.
    static NBExportWindowController& openSheet(NBDocumentWindow* window) {
        window->document().exportDocument();
        NBExportWindowController& sheet = window->document().exportWindowController();
        pumpEventsUntil([&] { return sheet.sheet() && sheet.sheet()->isVisible(); });
        return sheet;
    }
    // Chooses the format with its key, presses Save and writes into the given folder.
    QString exportThroughPanel(NBDocumentWindow* window, char key, const QString& folder,
                               const QString& name = QString()) {
        // Turned on before the modal sheet and save panel appear, and off again only once the
        // panel has been accepted and its events handled.
        expectModalDialog(true);
        NBExportWindowController& sheet = openSheet(window);
        // The key picks the format in the pop-up. In these tests '1' is PDF, '2' HTML, '3' CSV,
        // '4' Text and '5' RTF, and the stored default is that key less one (CSV is stored as 2).
        QTest::keyClick(sheet.sheet()->findChild<QComboBox*>("formatPopUp"), key);
        sheet.sheet()->findChild<QPushButton*>("saveButton")->click();
        QFileDialog* panel = sheet.savePanel();
        // A format that has no save panel leaves savePanel() null, and the helper then returns an
        // empty path without accepting anything.
        if (!panel) return {};
        panel->setDirectory(folder);
        // The name is given without an extension. The chosen path is read before accept, so
        // "Budget" gives ".../Budget", while the file the export writes is Budget.csv.
        if (!name.isEmpty()) panel->selectFile(name);
        const QString chosen = panel->selectedFiles().value(0);
        // Calls the dialog's accept slot through the meta-object, the way its button would, and
        // then lets the events it posts run.
        QMetaObject::invokeMethod(panel, "accept");
        QCoreApplication::processEvents();
        expectModalDialog(false);
        return chosen;
    }
    // synchronize() flushes the app's settings first. A fresh QSettings on the INI file then
    // reports only what reached the disk, not a value held in memory.
    bool storedInSettings(const char* key) {
        settings().synchronize();
        return QSettings(settingsFile(), QSettings::IniFormat).contains(key);
    }
    QString binFolder() const { return root() + "/bin"; }
    // An xdg-email that writes each argument on a line of its own into the log.
    void installFakeMailProgram(int exitCode = 0) {
        // The script appends each argument on a line of its own to mail.log, then a line "---",
        // and exits with exitCode. A log of one mail is therefore its arguments followed by "---".
        const QString script = binFolder() + "/xdg-email";
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n"
                           "echo --- >> '%1'\nexit %2\n")
                .arg(mailLog())
                .arg(exitCode)
                .toUtf8());
        file.close();
        // The script gets owner read, write and execute rights, so the shell can run it by name.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The bin folder goes in front of the saved PATH, so this script is found before any
        // xdg-email installed on the system.
        qputenv("PATH", (binFolder() + ":" + QString::fromLocal8Bit(m_path)).toLocal8Bit());
    }
    QString mailLog() const { return root() + "/mail.log"; }
    // A missing or unreadable file reads as an empty array, so checks such as startsWith fail
    // instead of the test stopping.
    static QByteArray contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

  private:
    QByteArray m_path;
};

// Whether the picture has any pixel that is not white in the rectangle.
bool hasInk(const QImage& image, const QRect& area) {
    // The area is clipped to the image first. An area wholly outside it then loops over nothing
    // and reports no ink.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() < 250) return true;
    return false;
}

// RTF groups open and close in pairs, escaped braces aside.
bool bracesBalance(const QByteArray& rtf) {
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{') ++depth;
        // Returns at once when a '}' closes more groups than were opened, even if a later '{'
        // would even the count.
        if (rtf[i] == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// Each line becomes two quoted fields, the line itself and its answer, with inner quotes doubled.
// "Rent: 1200 + 30" gives "1,230", with a thousands separator.
TEST_F(Export, CSVDoublesTheQuotesOfItsFields) {
    NBDocumentWindow* window = windowWithLines({"price \"a, b\" 12", "Rent: 1200 + 30"});
    const QString path = exportThroughPanel(window, '3', root(), "Budget");
    EXPECT_TRUE(path.endsWith("/Budget"));
    EXPECT_EQ(QString::fromUtf8(contents(root() + "/Budget.csv")),
              "\"price \"\"a, b\"\" 12\",\"12\"\n\"Rent: 1200 + 30\",\"1,230\"\n");
    // CSV, chosen with key '3', is remembered as format 2 once the file is written.
    EXPECT_EQ(settings().objectForKey("NBDefaultExportFormat"), SettingsValue(int64_t{2}));
}

// The export helper's HTML style and statistic follow the window's own line-number and statistic
// settings, both off and on.
TEST_F(Export, ThePageShowsTheLineNumbersAndStatisticAsTheWindowDoes) {
    NBDocumentWindow* window = windowWithLines({"1", "2"});
    NBViewController& frame = *window->viewController();
    frame.setLineNumbersVisible(false, false);
    EXPECT_FALSE(window->document().exportHelper()->htmlStyle()->showsLineNumbers());
    frame.setLineNumbersVisible(true, false);
    frame.setSelectedStatistic(2);
    const auto helper = window->document().exportHelper();
    EXPECT_TRUE(helper->htmlStyle()->showsLineNumbers());
    EXPECT_EQ(helper->statistic(), 2);
}

// Every line with an answer gets " = answer" appended, even one already holding "=": "x = 4"
// becomes "x = 4 = 4". The umlaut and ß show the file is read back as UTF-8.
TEST_F(Export, TextIsUTF8WithAnswersAfterEqualSigns) {
    NBDocumentWindow* window = windowWithLines({"Größe: 2 * 3", "x = 4"});
    exportThroughPanel(window, '4', root(), "Plain");
    EXPECT_EQ(QString::fromUtf8(contents(root() + "/Plain.txt")),
              QString::fromUtf16(u"Größe: 2 * 3 = 6\nx = 4 = 4\n"));
}

// An untitled document proposes "Untitled.html". The file starts with the bytes FF FE, a
// little-endian UTF-16 byte-order mark, so the page is decoded from byte 2, with half the
// remaining bytes as code units.
TEST_F(Export, AnUntitledDocumentExportsAsUntitledHTMLInUTF16) {
    NBDocumentWindow* window = windowWithLines({"2 + 3", "<b>&"});
    expectModalDialog(true);
    NBExportWindowController& sheet = openSheet(window);
    QTest::keyClick(sheet.sheet()->findChild<QComboBox*>("formatPopUp"), '2');
    sheet.sheet()->findChild<QPushButton*>("saveButton")->click();
    QFileDialog* panel = sheet.savePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->labelText(QFileDialog::FileName), "Save HTML As:");
    panel->setDirectory(root());
    ASSERT_EQ(QFileInfo(panel->selectedFiles().value(0)).fileName(), "Untitled.html");
    QMetaObject::invokeMethod(panel, "accept");
    QCoreApplication::processEvents();
    const QByteArray bytes = contents(root() + "/Untitled.html");
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    const QString page = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // The document's "<b>&" must come out escaped, as "&lt;" and not as a tag. HTML is then
    // remembered as format 1.
    EXPECT_TRUE(page.contains("<html"));
    // The document's text is escaped.
    EXPECT_FALSE(page.contains("<b>"));
    EXPECT_TRUE(page.contains("&lt;"));
    EXPECT_EQ(settings().objectForKey("NBDefaultExportFormat"), SettingsValue(int64_t{1}));
}

TEST_F(Export, ASavedDocumentProposesItsNameWithoutTheDocumentExtension) {
    // The document extension is taken off wherever it appears: "Rent.numbera.plan.numbera" gives
    // the title "Rent.plan" and the proposed file "Rent.plan.pdf".
    NBDocumentWindow* window = windowForFile("Rent.numbera.plan.numbera", {"1"});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->document().exportTitle(), "Rent.plan");
    expectModalDialog(true);
    window->document().saveDocumentAsPDFTo();
    QFileDialog* panel = window->document().exportWindowController().savePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->labelText(QFileDialog::FileName), "Save PDF As:");
    EXPECT_EQ(QFileInfo(panel->selectedFiles().value(0)).fileName(), "Rent.plan.pdf");
    // A cancelled panel writes nothing and remembers nothing.
    panel->reject();
    QCoreApplication::processEvents();
    // Rejecting the PDF panel leaves no default format in the settings file.
    EXPECT_FALSE(storedInSettings("NBDefaultExportFormat"));
}

// One PDF export case: a name used for the test and its screenshot, the document's lines, and the
// fewest pages the PDF may have.
struct PDFCase {
    const char* name;
    QStringList lines;
    int pages;  // at least
};

// 80 lines of the form "item i: i * 3", long enough that the PDF has to run over several pages.
QStringList manyLines() {
    QStringList lines;
    for (int i = 1; i <= 80; ++i) lines << QStringLiteral("item %1: %1 * 3").arg(i);
    return lines;
}

// PDF-page cases share the Export fixture and take a PDFCase.
class PDFPages : public Export, public ::testing::WithParamInterface<PDFCase> {};

// The page is rendered at 72 dpi, so one pixel is one point. On every page the 36-point strips
// along all four edges must be white, and the area inside them must hold ink.
TEST_P(PDFPages, TheFirstPageHasNoInkWithin36PointsOfAnEdge) {
    NBDocumentWindow* window = windowWithLines(GetParam().lines);
    exportThroughPanel(window, '1', root(), "Page");
    const QByteArray bytes = contents(root() + "/Page.pdf");
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::loadFromData(bytes);
    ASSERT_TRUE(pdf && !pdf->isLocked());
    ASSERT_GE(pdf->numPages(), 1);
    EXPECT_GE(pdf->numPages(), GetParam().pages);
    // One pixel a point.
    const QImage image = pdf->page(0)->renderToImage(72, 72);
    ASSERT_FALSE(image.isNull());
    for (int index = 0; index < pdf->numPages(); ++index) {
        const QImage picture = index == 0 ? image : pdf->page(index)->renderToImage(72, 72);
        const QSize paper = picture.size();
        EXPECT_FALSE(hasInk(picture, {0, 0, paper.width(), 36})) << index;
        EXPECT_FALSE(hasInk(picture, {0, paper.height() - 36, paper.width(), 36})) << index;
        EXPECT_FALSE(hasInk(picture, {0, 0, 36, paper.height()})) << index;
        EXPECT_FALSE(hasInk(picture, {paper.width() - 36, 0, 36, paper.height()})) << index;
        EXPECT_TRUE(hasInk(picture, QRect(36, 36, paper.width() - 72, paper.height() - 72)));
    }
    // The page fills the paper's width: the answers' column reaches the page's side inset of
    // 30 points inside the margin.
    const QSize paper = image.size();
    // The answers' column must end 30 points inside the right margin. Ink must lie in the 4 pixels
    // just before width−66 and none in the 4 from width−64; for a 600-point page that is ink in
    // 530–533 and none in 536–539.
    EXPECT_TRUE(hasInk(image, QRect(paper.width() - 36 - 30 - 4, 36, 4, paper.height() - 72)));
    EXPECT_FALSE(hasInk(image, QRect(paper.width() - 36 - 30 + 2, 36, 4, paper.height() - 72)));
    QLabel picture;
    picture.setPixmap(QPixmap::fromImage(image));
    picture.resize(image.size());
    saveScreenshot(&picture, QStringLiteral("export-pdf-%1-page").arg(GetParam().name));
}

// Three documents: a short one, one whose single 400-character line must wrap, and "many", which
// must reach at least 3 pages.
INSTANTIATE_TEST_SUITE_P(
    Documents, PDFPages,
    ::testing::Values(PDFCase{"short", {"Rent: 1200 + 30", "Food: 400", "sum"}, 1},
                      PDFCase{"long", {QString(400, 'w') + " 5", "2 * 3"}, 1},
                      PDFCase{"many", manyLines(), 3}),
    [](const ::testing::TestParamInfo<PDFCase>& info) { return std::string(info.param.name); });

// Lines whose rows differ in height: short ones, labels, comments, expressions that wrap, empty
// lines, long answers with a unit, and one comment taller than any sheet.
QStringList rowsOfManyHeights() {
    QStringList lines;
    for (int i = 1; i <= 120; ++i) {
        switch (i % 6) {
            case 0:
                lines << QStringLiteral(
                             "Groceries, fruit, bread, cheese, coffee and tea for the "
                             "week, for %1 people: %1 * 42.5 + 17.25")
                             .arg(i);
                break;
            case 1:
                lines << QStringLiteral("%1.%1 km in miles").arg(i);
                break;
            case 2:
                lines << QString();
                break;
            case 3:
                lines << QStringLiteral("Rent %1: 1200 + %1").arg(i);
                break;
            case 4:
                lines << QStringLiteral("%1 / 7").arg(i);
                break;
            default:
                lines << QStringLiteral("// notes");
                break;
        }
        if (i == 60) lines << "// " + QStringLiteral("a very long note that goes on ").repeated(90);
    }
    return lines;
}

// Paper-size cases share the Export fixture and take a page layout.
class PaperSizes : public Export, public ::testing::WithParamInterface<QPageLayout> {};

// Whatever the paper, a sheet ends above a row it would cut (a row taller than a sheet between
// two of its lines): every line of text lies inside the printable area of one sheet, and every
// answer stands whole, once, at the end of a line of text.
TEST_P(PaperSizes, NoSheetCutsARowOrALineAndEveryAnswerStandsWhole) {
    // The HTML and text exports are made from the same line collection. The text export supplies
    // the answers the PDF must show, and there must be more than 50 of them for the check to mean
    // much.
    NBDocumentWindow* window = windowWithLines(rowsOfManyHeights());
    const auto helper = window->document().exportHelper();
    const auto lines = window->document().lineCollection();
    const std::optional<std::u16string> page = helper->exportData(lines, NBExportFormatHTML);
    const std::optional<std::u16string> text = helper->exportData(lines, NBExportFormatText);
    ASSERT_TRUE(page && text);
    const std::vector<std::string> answers =
        PDFText::answersOfTextExport(QString::fromStdU16String(*text).toStdString());
    ASSERT_GT(answers.size(), 50u);
    const QPageLayout& paper = GetParam();
    const QString path = root() + "/Sheets.pdf";
    QString error;
    // The HTML page is printed to PDF directly on the given paper, and writePDF's error text is
    // shown if it fails.
    ASSERT_TRUE(NBHTMLPrinter::writePDF(QString::fromStdU16String(*page), path, paper, &error))
        << error.toStdString();
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    ASSERT_TRUE(pdf && pdf->numPages() > 2);
    // The printable area is the paper less its margins, in points. Every text line must lie inside
    // it, allowing 0.5 point for rounding.
    const QRectF printable = paper.paintRectPoints();
    const PDFText::Answers shows(answers);
    std::map<std::string, int> shown;
    for (int index = 0; index < pdf->numPages(); ++index) {
        std::unique_ptr<Poppler::Page> sheet = pdf->page(index);
        // Each sheet is as wide as the paper within 1 point, so the landscape A4 case yields
        // sheets with the long side across.
        EXPECT_NEAR(sheet->pageSizeF().width(), paper.fullRectPoints().width(), 1);
        for (const PDFText::Line& line : PDFText::linesOf(*sheet)) {
            EXPECT_GE(line.top, printable.top() - 0.5) << "sheet " << index + 1;
            EXPECT_LE(line.bottom, printable.bottom() + 0.5) << "sheet " << index + 1;
            // Counts each answer found at the end of a PDF text line. The final loop compares
            // these counts with the expected ones, so an answer cut across two sheets or lines, or
            // printed twice, fails.
            if (const auto found = shows.atEndOf(line)) ++shown[found->first];
        }
        {
            QLabel picture;
            picture.setPixmap(QPixmap::fromImage(sheet->renderToImage(72, 72)));
            picture.resize(picture.pixmap().size());
            saveScreenshot(
                &picture,
                QStringLiteral("export-paper-%1%2-%3")
                    .arg(QPageSize::key(paper.pageSize().id()),
                         paper.orientation() == QPageLayout::Landscape ? "-landscape" : "")
                    .arg(index + 1, 2, 10, QLatin1Char('0')));
        }
    }
    for (const auto& [answer, times] : shows.expected()) EXPECT_EQ(shown[answer], times) << answer;
}

QPageLayout paperOf(QPageSize::PageSizeId size,
                    QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    // Every paper gets 36-point margins on all four sides, with the units in points, to match
    // paintRectPoints above.
    return QPageLayout(QPageSize(size), orientation, QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}

INSTANTIATE_TEST_SUITE_P(Papers, PaperSizes,
                         ::testing::Values(paperOf(QPageSize::A4), paperOf(QPageSize::Letter),
                                           paperOf(QPageSize::Legal), paperOf(QPageSize::A5),
                                           paperOf(QPageSize::A4, QPageLayout::Landscape)),
                         [](const ::testing::TestParamInfo<QPageLayout>& info) {
                             // Case names are the page-size key, with "Landscape" appended for
                             // landscape paper, for example "A4" and "A4Landscape".
                             std::string name =
                                 QPageSize::key(info.param.pageSize().id()).toStdString();
                             if (info.param.orientation() == QPageLayout::Landscape)
                                 name += "Landscape";
                             return name;
                         });

// The numbers of the RTF control word `word`, in order.
std::vector<int> controlValues(const QByteArray& rtf, const QByteArray& word) {
    // Collects the number after each occurrence of word. A minus sign is accepted only right after
    // the word, then digits are taken: "\paperw12240" gives 12240, and "\tx-5" gives -5.
    std::vector<int> values;
    for (qsizetype at = rtf.indexOf(word); at >= 0; at = rtf.indexOf(word, at + 1)) {
        qsizetype end = at + word.size();
        while (end < rtf.size() && (std::isdigit(static_cast<unsigned char>(rtf[end])) ||
                                    (end == at + word.size() && rtf[end] == '-')))
            ++end;
        bool ok = false;
        // An occurrence followed by no digits, such as a longer control word that starts with the
        // same letters, gives an empty string. toInt fails on it, so it is skipped.
        const int value = rtf.mid(at + word.size(), end - at - word.size()).toInt(&ok);
        if (ok) values.push_back(value);
    }
    return values;
}

TEST_F(Export, RTFSetsItsAnswersAtAStopInsideThePaperAndKeepsThemWhole) {
    // Ten digits of precision make the miles answer "776.7139902967", which the checks below look
    // for.
    settings().setObject("NBDefaultPrecision", int64_t{10});
    NBDocumentWindow* window =
        windowWithLines({"1250 km in miles", "Rent: 1200 + 30",
                         "Groceries, fruit, bread, cheese, coffee and tea for the week, for all "
                         "of us and the neighbours too: 12 * 42.5 + 17.25",
                         QString(300, 'w') + " 5"});
    exportThroughPanel(window, '5', root(), "Paper");
    const QByteArray rtf = contents(root() + "/Paper.rtf");
    // A paper and its margins, and every stop inside the printable width.
    const std::vector<int> width = controlValues(rtf, "\\paperw");
    const std::vector<int> left = controlValues(rtf, "\\margl");
    const std::vector<int> right = controlValues(rtf, "\\margr");
    // The document must have exactly one paper width, one left margin and one right margin, and
    // one paper height.
    ASSERT_EQ(width.size(), 1u);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(controlValues(rtf, "\\paperh").size(), 1u);
    const std::vector<int> stops = controlValues(rtf, "\\tx");
    ASSERT_FALSE(stops.empty());
    // Every tab stop, in the same RTF units, must lie before the printable width: the paper width
    // less both margins.
    for (int stop : stops) EXPECT_LT(stop, width[0] - left[0] - right[0]) << rtf.data();
    // Expressions that reach past the answers' stop wrap before it: the answer goes on from a
    // new line, at the stop.
    const QList<QByteArray> rows = rtf.split('\n');
    int wrapped = 0;
    for (const QByteArray& row : rows)
        if (row.contains("wwwww") || row.contains("neighbours")) {
            EXPECT_TRUE(row.contains("\\line \\tab ")) << row.data();
            wrapped += row.contains("\\line \\tab ");
        } else if (row.contains("Rent")) {
            EXPECT_FALSE(row.contains("\\line ")) << row.data();
        }
    EXPECT_EQ(wrapped, 2);
    // Answers never break inside: a word processor keeps their spaces.
    EXPECT_TRUE(rtf.contains("776.7139902967\\~miles")) << rtf.data();
}

TEST_F(Export, CopyExpressionAndResultOffersHTMLAndRTFAsCopyDoes) {
    settings().setObject("NBDefaultPrecision", int64_t{10});
    NBDocumentWindow* window = windowWithLines({"1250 km in miles"});
    // The plain text is "expression = answer". The same copy also carries HTML, and RTF under both
    // RTF MIME types.
    window->document().performCommand(QStringLiteral("copyExpressionAndResult:"), 0);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), "1250 km in miles = 776.7139902967 miles");
    EXPECT_TRUE(copied->hasHtml());
    for (const char* type : {"text/rtf", "application/rtf"}) {
        const QByteArray rtf = copied->data(type);
        EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << type;
        EXPECT_TRUE(rtf.contains("776.7139902967")) << type;
    }
}

TEST_F(Export, RTFEscapesBracesAndWritesOtherCharactersAsUnicode) {
    NBDocumentWindow* window = windowWithLines({"{x} € 5", "back\\slash 2"});
    exportThroughPanel(window, '5', root(), "Rich");
    const QByteArray rtf = contents(root() + "/Rich.rtf");
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(bracesBalance(rtf));
    EXPECT_TRUE(rtf.contains("\\{x\\}"));
    EXPECT_TRUE(rtf.contains("\\u8364?"));
    EXPECT_TRUE(rtf.contains("back\\\\slash"));
    EXPECT_TRUE(rtf.contains("\\fonttbl"));
    EXPECT_TRUE(rtf.contains("\\colortbl"));
    // Pure ASCII, one paragraph for each line of the document.
    EXPECT_FALSE(std::any_of(rtf.begin(), rtf.end(), [](char c) { return c & 0x80; }));
    EXPECT_GE(rtf.count("\\par\n"), 2);
}

TEST_F(Export, RTFOfAnAstralCharacterWritesBothHalvesAsNegativeUnits) {
    const QByteArray rtf = NBHTMLRTFConverter(QString::fromUtf16(u"<p>a\U0001F600b</p>")).RTFData();
    EXPECT_TRUE(rtf.contains("a\\u-10179?\\u-8704?b"));
    EXPECT_TRUE(bracesBalance(rtf));
}

TEST_F(Export, MailGoesToXdgEmailWithTheTitleAndTheAttachedPage) {
    installFakeMailProgram();
    // The title holds quotes, a semicolon, a $( ) command and "--attach". It must reach xdg-email
    // as one argument after --subject, and no file named in that command may appear.
    const QString name = QStringLiteral("Budget \"Q1\"; $(touch pwned) --attach x.numbera");
    NBDocumentWindow* window = windowForFile(name, {"Rent: 1200 + 30"});
    ASSERT_NE(window, nullptr);
    window->document().sendToMail();
    // The "---" line marks the end of the script's log entry. A further 100 ms lets any second run
    // show up in the log.
    ASSERT_TRUE(pumpEventsUntil([&] { return contents(mailLog()).contains("---"); }));
    pumpEventsFor(100);
    const QStringList arguments = QString::fromUtf8(contents(mailLog())).split('\n');
    const QString title = QStringLiteral("Budget \"Q1\"; $(touch pwned) --attach x");
    // Six entries: --subject, the title without ".numbera", --attach, the page's path, "---", and
    // the empty string after the final newline.
    ASSERT_EQ(arguments.size(), 6) << arguments.join('|').toStdString();
    EXPECT_EQ(arguments.mid(0, 3), QStringList({"--subject", title, "--attach"}));
    EXPECT_EQ(arguments[4], "---");
    const QString attachment = arguments[3];
    // The attached page is written under the cache folder. It uses inline style attributes and no
    // <style> element.
    EXPECT_TRUE(attachment.startsWith(root() + "/cache/Numbera/Mail/"));
    const QString page = QString::fromUtf8(contents(attachment));
    EXPECT_TRUE(page.contains("Rent: 1200 + 30") || page.contains("Rent"));
    EXPECT_TRUE(page.contains("style=\""));
    EXPECT_FALSE(page.contains("<style"));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/pwned"));
    EXPECT_EQ(window->findChild<QMessageBox*>("exportAlert"), nullptr);

    // The next launch removes the pages of earlier mails.
    quit();
    launch();
    EXPECT_FALSE(QFile::exists(attachment));
}

TEST_F(Export, TheMailFormatOfTheSheetMailsWithoutASavePanel) {
    // The mail format is chosen by its item data rather than by a key. Saving then opens no panel
    // and goes straight to xdg-email with the subject "Untitled".
    installFakeMailProgram();
    NBDocumentWindow* window = windowWithLines({"1 + 1"});
    expectModalDialog(true);
    NBExportWindowController& sheet = openSheet(window);
    QComboBox* popUp = sheet.sheet()->findChild<QComboBox*>("formatPopUp");
    popUp->setCurrentIndex(popUp->findData(NBExportFormatMail));
    EXPECT_EQ(sheet.selectedExportFormat(), NBExportFormatMail);
    EXPECT_TRUE(sheet.optionsView()->isVisible());
    sheet.sheet()->findChild<QPushButton*>("saveButton")->click();
    EXPECT_EQ(sheet.savePanel(), nullptr);
    ASSERT_TRUE(pumpEventsUntil([&] { return contents(mailLog()).contains("---"); }));
    EXPECT_TRUE(contents(mailLog()).startsWith("--subject\nUntitled\n--attach\n"));
}

TEST_F(Export, WithoutXdgEmailMailingShowsAnAlert) {
    // PATH is only the empty bin folder, so no xdg-email is found. The alert is already up when
    // sendToMail returns, with no events pumped.
    qputenv("PATH", binFolder().toLocal8Bit());
    NBDocumentWindow* window = windowWithLines({"1 + 1"});
    expectModalDialog(true);
    window->document().sendToMail();
    auto* alert = window->findChild<QMessageBox*>("exportAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), "The document could not be mailed.");
    EXPECT_TRUE(alert->informativeText().contains("xdg-email"));
}

// One exit code of the fake xdg-email, and the start of the alert's informative text expected for
// it.
struct MailFailure {
    int exitCode;
    const char* says;
};

// Names the failure by its exit code where gtest prints the parameter.
void PrintTo(const MailFailure& failure, std::ostream* out) { *out << "exit " << failure.exitCode; }

// Mail-failure cases share the Export fixture and take a MailFailure.
class MailFailures : public Export, public ::testing::WithParamInterface<MailFailure> {};

// xdg-email ends with 3 when it found no way to open a mail: no mail program is set up. Either
// way the alert says where the page is, to attach it by hand.
TEST_P(MailFailures, AMailProgramThatFailsLaterShowsAnAlertSayingWhereThePageIs) {
    // Here the program runs and only then fails, so the alert comes later and is waited for by
    // pumping events.
    installFakeMailProgram(GetParam().exitCode);
    NBDocumentWindow* window = windowWithLines({"1 + 1"});
    expectModalDialog(true);
    window->document().sendToMail();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(pumpEventsUntil([&] {
        alert = window->findChild<QMessageBox*>("exportAlert");
        return alert && alert->isVisible();
    }));
    EXPECT_EQ(alert->text(), "The document could not be mailed.");
    const QString said = alert->informativeText();
    EXPECT_TRUE(said.startsWith(GetParam().says)) << said.toStdString();
    const QStringList arguments = QString::fromUtf8(contents(mailLog())).split('\n');
    ASSERT_GE(arguments.size(), 4);
    // arguments[3] is the attached page's path. The alert must quote it in curly quotes, and the
    // page must still exist so it can be attached by hand.
    EXPECT_TRUE(said.contains(QStringLiteral("“%1”").arg(arguments[3]))) << said.toStdString();
    EXPECT_TRUE(QFile::exists(arguments[3]));
}

// Exit 3 is reported as no mail program being set up; 4 and 1 both fall to the general error text.
INSTANTIATE_TEST_SUITE_P(
    ExitCodes, MailFailures,
    ::testing::Values(MailFailure{3, "No mail program is set up on this computer."},
                      MailFailure{4, "The mail program reported an error."},
                      MailFailure{1, "The mail program reported an error."}),
    [](const ::testing::TestParamInfo<MailFailure>& info) {
        return "exit" + std::to_string(info.param.exitCode);
    });

// Each failed-export case takes a format number from 0 to 4.
class FailedExport : public Export, public ::testing::WithParamInterface<int32_t> {};

TEST_P(FailedExport, IntoAFolderThatIsAFileShowsAnAlertAndStoresNothing) {
    // An ordinary file named "blocker" makes "blocker/Budget" unwritable, because its parent is a
    // file and not a folder.
    QFile blocker(root() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    NBDocumentWindow* window = windowWithLines({"2 + 2"});
    expectModalDialog(true);
    // The controller is set up directly, without its sheet: a parent window for the alert, the
    // helper, the lines and the format are all set before saveToPath.
    NBExportWindowController& sheet = window->document().exportWindowController();
    sheet.setParentWindow(window);
    sheet.setExportHelper(window->document().exportHelper());
    sheet.setLineCollection(window->document().lineCollection());
    sheet.setSelectedExportFormat(GetParam());
    EXPECT_FALSE(sheet.saveToPath(root() + "/blocker/Budget", false));
    auto* alert = qobject_cast<QMessageBox*>(sheet.alert());
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    // The alert names the file by its base name and a dot, for example "Budget.csv".
    EXPECT_TRUE(alert->text().contains("Budget."));
    EXPECT_FALSE(alert->informativeText().isEmpty());
    // The failed export neither remembers its format nor replaces the blocking file.
    EXPECT_FALSE(storedInSettings("NBDefaultExportFormat"));
    EXPECT_TRUE(QFileInfo(root() + "/blocker").isFile());
}

INSTANTIATE_TEST_SUITE_P(Formats, FailedExport, ::testing::Values(0, 1, 2, 3, 4),
                         casesNamedBy([](int32_t format) {
                             return std::array{"PDF", "HTML", "CSV", "Text", "RTF"}.at(format);
                         }));

TEST_F(Export, TheSheetsKeysChooseFormatsAndItsSwitchesReachThePreview) {
    NBDocumentWindow* window = windowWithLines({"Rent: 1200 + 30", "Food: 400"});
    expectModalDialog(true);
    // A stored default of 1 must preselect HTML when the sheet opens.
    settings().setObject("NBDefaultExportFormat", int64_t{1});
    NBExportWindowController& sheet = openSheet(window);
    QWidget* dialog = sheet.sheet();
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), window);
    QComboBox* popUp = dialog->findChild<QComboBox*>("formatPopUp");
    EXPECT_EQ(popUp->currentData().toInt(), NBExportFormatHTML);
    ASSERT_TRUE(sheet.optionsView()->isVisible());
    NBPagePreview* preview = sheet.preview();
    // The pages are made after the sheet shows.
    ASSERT_TRUE(pumpEventsUntil([&] { return !preview->isPreparing(); }));
    EXPECT_TRUE(preview->text().contains("Rent: 1200 + 30"));
    EXPECT_EQ(preview->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(preview->contextMenuPolicy(), Qt::NoContextMenu);
    // On the paper of Page Setup.
    EXPECT_EQ(preview->paper().pageSize().id(), NBPrintInfo().pageLayout().pageSize().id());

    // Title, date and syntax colouring are remembered; line numbers and statistic are not.
    // Every switch reaches the preview.
    const std::pair<const char*, const char*> switches[] = {
        {"titleCheckBox", "NBExportShowsTitle"},
        {"dateCheckBox", "NBExportShowsDate"},
        {"syntaxColoringCheckBox", "NBExportWantsSyntaxColoring"},
        {"lineNumbersCheckBox", nullptr},
        {"statisticCheckBox", nullptr}};
    // Each switch is flipped from its current state, and the first sheet of the preview must then
    // differ. Switches with a key must also be stored on disk with the new value.
    for (const auto& [name, key] : switches) {
        QCheckBox* box = dialog->findChild<QCheckBox*>(name);
        ASSERT_NE(box, nullptr) << name;
        const QByteArray before = preview->firstSheet();
        const bool on = !box->isChecked();
        box->setChecked(on);
        ASSERT_TRUE(pumpEventsUntil([&] { return !preview->isPreparing(); })) << name;
        EXPECT_NE(preview->firstSheet(), before) << name;
        if (key) {
            EXPECT_EQ(settings().objectForKey(key), SettingsValue(on)) << name;
            EXPECT_TRUE(storedInSettings(key)) << name;
        }
    }
    EXPECT_FALSE(storedInSettings("NBLineNumbersVisible"));
    EXPECT_FALSE(storedInSettings("NBStatisticsBarVisible"));
    // The export helper's HTML style follows the sheet's line-number, statistic and title
    // switches.
    const NKLineCollectionExporterHTMLStyle& style = *sheet.exportHelper()->htmlStyle();
    EXPECT_EQ(style.showsLineNumbers(), sheet.showsLineNumbers());
    EXPECT_EQ(style.showsDocumentStatistic(), sheet.showsStatistic());
    EXPECT_EQ(style.showsDocumentTitle(), sheet.showsTitle());
    // Back to a title for the picture.
    dialog->findChild<QCheckBox*>("titleCheckBox")->setChecked(true);
    dialog->findChild<QCheckBox*>("syntaxColoringCheckBox")->setChecked(true);
    ASSERT_TRUE(pumpEventsUntil([&] { return !preview->isPreparing(); }));
    EXPECT_TRUE(preview->text().contains("Untitled"));
    saveScreenshot(dialog, "export-sheet-with-preview");

    struct KeyCase {
        char key;
        int format;
        bool options;
    };
    // '6' and '0' choose no format, so CSV from the '3' before them stays. Formats shown without
    // options, here CSV and Text, leave the sheet 248 pixels wide.
    for (const KeyCase& c :
         {KeyCase{'3', NBExportFormatCSV, false}, KeyCase{'6', NBExportFormatCSV, false},
          KeyCase{'0', NBExportFormatCSV, false}, KeyCase{'5', NBExportFormatRTF, true},
          KeyCase{'4', NBExportFormatText, false}, KeyCase{'1', NBExportFormatPDF, true}}) {
        QTest::keyClick(popUp, c.key);
        EXPECT_EQ(sheet.selectedExportFormat(), c.format) << c.key;
        EXPECT_EQ(popUp->currentData().toInt(), c.format) << c.key;
        EXPECT_EQ(sheet.optionsView()->isVisible(), c.options) << c.key;
        if (!c.options) {
            EXPECT_EQ(dialog->width(), 248) << c.key;
        }
    }
    QTest::keyClick(popUp, '3');
    saveScreenshot(dialog, "export-sheet-csv");
    // Cancelling hides the sheet and opens no save panel.
    sheet.cancel();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(sheet.savePanel(), nullptr);
}

TEST_F(Export, TheProcessingWindowIsOneAndShowsItsTitleWhenShown) {
    // sharedInstance returns the same window every time. A title set while the window is already
    // shown does not change its text field; the field stays empty.
    NBProcessWindow& window = NBProcessWindow::sharedInstance();
    EXPECT_EQ(&window, &NBProcessWindow::sharedInstance());
    window.setProcessTitle(QString());
    window.showWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.textField()->text(), "");
    window.setProcessTitle("Working");
    EXPECT_EQ(window.textField()->text(), "");
    window.closeWindow();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Export, PrintingShowsPreparingDocumentThenPrintsWithTheAddedSettings) {
    NBDocumentWindow* window = windowWithLines({"Rent: 1200 + 30"});
    const QString path = root() + "/printed.pdf";
    // The save job and save path write the print to a PDF file, with no panel shown.
    window->document().printDocumentWithSettings(
        {{NBPrintInfo::kJobDisposition, NBPrintInfo::kSaveJob}, {NBPrintInfo::kSavePath, path}},
        false);
    NBProcessWindow& process = NBProcessWindow::sharedInstance();
    EXPECT_TRUE(process.isVisible());
    // The processing window is up, with its text, by the time the print call returns. It hides
    // once the file is written.
    EXPECT_EQ(process.textField()->text(), "Preparing Document...");
    saveScreenshot(&process, "export-preparing-document");
    ASSERT_TRUE(pumpEventsUntil([&] { return !process.isVisible(); }));
    EXPECT_TRUE(contents(path).startsWith("%PDF"));
    // The settings went to a copy: the document's own print info is untouched.
    EXPECT_TRUE(window->document().printInfo().dictionary().isEmpty());
}

TEST_F(Export, PrintingIntoAFolderThatIsAFileShowsAnAlert) {
    QFile blocker(root() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    NBDocumentWindow* window = windowWithLines({"1 + 2"});
    expectModalDialog(true);
    // The blocking file makes the print's save path unwritable.
    window->document().printDocumentWithSettings(
        {{NBPrintInfo::kJobDisposition, NBPrintInfo::kSaveJob},
         {NBPrintInfo::kSavePath, root() + "/blocker/printed.pdf"}},
        false);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(pumpEventsUntil([&] {
        alert = window->findChild<QMessageBox*>("exportAlert");
        return alert && alert->isVisible();
    }));
    // The failure shows a print alert, hides the processing window and leaves the blocking file in
    // place.
    EXPECT_EQ(alert->text(), "The document could not be printed.");
    EXPECT_FALSE(NBProcessWindow::sharedInstance().isVisible());
    EXPECT_TRUE(QFileInfo(root() + "/blocker").isFile());
}

TEST_F(Export, PrintingWithThePanelWaitsForTheUser) {
    NBDocumentWindow* window = windowWithLines({"1 + 2"});
    expectModalDialog(true);
    // With true, the print panel is shown and nothing is prepared until the user answers. While
    // the panel waits, the processing window stays hidden.
    window->document().printDocumentWithSettings({}, true);
    QPrintDialog* panel = nullptr;
    ASSERT_TRUE(pumpEventsUntil([&] {
        panel = window->findChild<QPrintDialog*>("printPanel");
        return panel && panel->isVisible();
    }));
    EXPECT_FALSE(NBProcessWindow::sharedInstance().isVisible());
    panel->reject();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->findChild<QMessageBox*>("exportAlert"), nullptr);
    // Rejecting the panel shows no alert, and the document's HTML printer child goes away once
    // events have run.
    EXPECT_TRUE(pumpEventsUntil([&] { return !window->document().findChild<NBHTMLPrinter*>(); }));
}

// Accepts a panel as its OK button does and tells whether the panel was deleted before its
// accept() returned: the panel's own code goes on with itself after its signals.
bool deletedWhileAccepting(QDialog* panel) {
    // The flags live in shared_ptrs because the connection outlives this function; a later
    // destroyed signal still finds them valid. *deleted is true only if destruction happens during
    // accept().
    auto accepting = std::make_shared<bool>(true);
    auto deleted = std::make_shared<bool>(false);
    QObject::connect(panel, &QObject::destroyed, [accepting, deleted] { *deleted = *accepting; });
    panel->accept();
    *accepting = false;
    return *deleted;
}

// The write lets events run, including the deferred deletion of the accepted panel. The export
// therefore has to wait until the panel is done with itself.
TEST_F(Export, ALongPDFIsWrittenOnlyOnceItsPanelIsDoneWithItself) {
    // Writing lets events through (the processing window paints and the windows stay live), the
    // accepted panel's deletion among them.
    NBDocumentWindow* window = windowWithLines(manyLines());
    expectModalDialog(true);
    window->document().saveDocumentAsPDFTo();
    // A QPointer turns null if the panel is deleted, so deletion at any later point does not leave
    // a dangling pointer.
    QPointer<QFileDialog> savePanel = window->document().exportWindowController().savePanel();
    ASSERT_TRUE(savePanel);
    savePanel->setDirectory(root());
    EXPECT_FALSE(deletedWhileAccepting(savePanel));
    EXPECT_TRUE(
        pumpEventsUntil([&] { return contents(root() + "/Untitled.pdf").startsWith("%PDF"); }));

    const QString printed = root() + "/printed.pdf";
    window->document().printDocumentWithSettings({}, true);
    QPointer<QPrintDialog> printPanel;
    ASSERT_TRUE(pumpEventsUntil([&] {
        printPanel = window->findChild<QPrintDialog*>("printPanel");
        return printPanel && printPanel->isVisible();
    }));
    // The print panel's file-name field is set directly, so accepting it prints to that PDF path.
    QLineEdit* file = printPanel->findChild<QLineEdit*>("filename");
    ASSERT_NE(file, nullptr);
    file->setText(printed);
    EXPECT_FALSE(deletedWhileAccepting(printPanel));
    EXPECT_TRUE(pumpEventsUntil([&] { return contents(printed).startsWith("%PDF"); }));
    EXPECT_TRUE(pumpEventsUntil([&] { return !window->document().findChild<NBHTMLPrinter*>(); }));
    expectModalDialog(false);
}

}  // namespace

namespace {

TEST_F(Export, TheFileMenuOpensTheSheetAndThePDFPanelOnTheDocument) {
    NBDocumentWindow* window = windowWithLines({"1 + 2"});
    window->activateWindow();
    expectModalDialog(true);
    // The File menu's "export:" action opens the sheet on the active document, which is why the
    // window is activated first.
    app()->menuController().action("export:")->trigger();
    NBExportWindowController& sheet = window->document().exportWindowController();
    ASSERT_NE(sheet.sheet(), nullptr);
    EXPECT_TRUE(sheet.sheet()->isVisible());
    sheet.cancel();
    // The PDF action opens the save panel with a PDF label while the sheet stays hidden. The panel
    // is rejected so nothing is written.
    app()->menuController().action("saveDocumentAsPDFTo:")->trigger();
    ASSERT_NE(sheet.savePanel(), nullptr);
    EXPECT_EQ(sheet.savePanel()->labelText(QFileDialog::FileName), "Save PDF As:");
    EXPECT_FALSE(sheet.sheet()->isVisible());
    sheet.savePanel()->reject();
}

}  // namespace

namespace {

// One way to cancel: a case name, the format to export, and whether Escape or the Cancel button
// ends it.
struct Cancelling {
    const char* name;
    int32_t format;
    bool escape;  // Escape, else the Cancel button
};

void PrintTo(const Cancelling& c, std::ostream* out) { *out << c.name; }

// Cancelled-export cases share the Export fixture and take a Cancelling.
class CancelledExport : public Export, public ::testing::WithParamInterface<Cancelling> {};

// A long PDF or RTF shows the processing window with a Cancel button after half a second; the
// button or Escape ends the wait at once, and the file that was there is left as it was.
TEST_P(CancelledExport, LeavesTheOldFileAsItWasAndShowsNoAlert) {
    QStringList lines;
    // 1500 lines keep the export busy long enough for the processing window and its Cancel button
    // to appear.
    for (int i = 1; i <= 1500; ++i) lines << QStringLiteral("item %1: %1 * 3.5 + 2").arg(i);
    NBDocumentWindow* window = windowWithLines(lines);
    NBExportWindowController& sheet = window->document().exportWindowController();
    sheet.setParentWindow(window);
    sheet.setExportHelper(window->document().exportHelper());
    sheet.setLineCollection(window->document().lineCollection());
    sheet.setSelectedExportFormat(GetParam().format);
    const QString path =
        root() + "/Kept." + NBExportHelper::fileExtensionForExportFormat(GetParam().format);
    // The file that is already there holds a known text. After the cancel it must still read
    // exactly that.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the file that was there");
    old.close();
    NBProcessWindow& process = NBProcessWindow::sharedInstance();
    bool shown = false, cancellable = false;
    QTimer cancelling;
    // Every 100 ms, once the processing window shows, records that it appeared and whether Cancel
    // is visible. It then presses Escape or clicks Cancel and stops itself; this runs because
    // saveToPath lets events through while it works.
    QObject::connect(&cancelling, &QTimer::timeout, [&] {
        if (!process.isVisible()) return;
        shown = true;
        cancellable = process.cancelButton()->isVisible();
        saveScreenshot(&process, "export-processing-window-with-cancel");
        if (GetParam().escape)
            QTest::keyClick(&process, Qt::Key_Escape);
        else
            process.cancelButton()->click();
        cancelling.stop();
    });
    cancelling.start(100);
    QElapsedTimer waited;
    waited.start();
    // A cancelled save returns false, hides the processing window and shows no alert.
    EXPECT_FALSE(sheet.saveToPath(path, false));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(cancellable);
    EXPECT_FALSE(process.isVisible());
    EXPECT_EQ(sheet.alert(), nullptr);
    pumpEventsFor(300);
    EXPECT_EQ(contents(path), "the file that was there");
    // Nothing else in the folder: no file half made.
    EXPECT_EQ(QDir(root()).entryList({"Kept*"}, QDir::Files),
              QStringList{QFileInfo(path).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelledExport,
                         ::testing::Values(Cancelling{"PDFByEscape", NBExportFormatPDF, true},
                                           Cancelling{"PDFByButton", NBExportFormatPDF, false},
                                           Cancelling{"RTFByEscape", NBExportFormatRTF, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every file an export writes ends as files of its kind do: text with a line end after its
// last line, the pages' formats with their closing marks and a line end.
TEST_F(Export, EveryExportFormatEndsWithALineEnd) {
    // The empty line and "sum" give no answer. The CSV ends with an empty answer field, and the
    // text ends "\nsum\n" with no " = ".
    NBDocumentWindow* window = windowWithLines({"Rent: 1200 + 30", "Food: 400", "", "sum"});
    NBExportWindowController& sheet = window->document().exportWindowController();
    sheet.setParentWindow(window);
    sheet.setExportHelper(window->document().exportHelper());
    sheet.setLineCollection(window->document().lineCollection());
    const std::pair<int32_t, const char*> endings[] = {{NBExportFormatCSV, "\"sum\",\"\"\n"},
                                                       {NBExportFormatText, "\nsum\n"},
                                                       {NBExportFormatRTF, "}\n"},
                                                       {NBExportFormatPDF, "%%EOF\n"}};
    // Each format is saved to its own file through the same controller, and the file's last bytes
    // are shown if the ending differs.
    for (const auto& [format, ending] : endings) {
        sheet.setSelectedExportFormat(format);
        const QString path =
            root() + "/Ends." + NBExportHelper::fileExtensionForExportFormat(format);
        ASSERT_TRUE(sheet.saveToPath(path, false)) << format;
        EXPECT_TRUE(contents(path).endsWith(ending))
            << format << ": " << contents(path).right(40).data();
    }
    // HTML is checked apart from the others because it is UTF-16. The byte-order mark is skipped
    // and the decoded page must end with "</html>\n".
    sheet.setSelectedExportFormat(NBExportFormatHTML);
    const QString html = root() + "/Ends.html";
    ASSERT_TRUE(sheet.saveToPath(html, false));
    const QByteArray bytes = contents(html);
    EXPECT_TRUE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                   (bytes.size() - 2) / 2)
                    .endsWith("</html>\n"));
}

}  // namespace
