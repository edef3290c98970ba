// Exported and printed documents as other programs show them: PDF files and pages printed to a
// file rendered to pictures with no text row cut by a sheet's edge and every answer whole in
// their text; RTF set by a word processor with its answers in one column inside the paper; the
// HTML page in a browser with no answer broken over two lines; Copy Expression & Result offering
// RTF as Copy does; a mail with no mail program set up; and the processing window, a title bar
// without the manager's buttons.
#include <unistd.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "DesktopTestSupport.h"
#include "OtherPrograms.h"
#include "PDFText.h"

namespace {

using namespace Desktop;
using namespace PDFText;
using namespace OtherPrograms;
namespace fs = std::filesystem;

// A document as people keep them: amounts in currencies, distances turned into other units
// (long answers with a unit), percentages, labels, comments, empty lines, expressions long
// enough to wrap, a line in error and a total at the end.
std::vector<std::string> realisticDocument(size_t count) {
    std::vector<std::string> lines;
    for (int i = 1; lines.size() + 1 < count; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 10) {
            case 0:
                lines.push_back("Flat " + n + ": 1200 EUR + " + n + " EUR");
                break;
            case 1:
                lines.push_back(n + "." + n + "7 km in miles");
                break;
            case 2:
                lines.push_back(
                    "Weekly shopping with fruit, vegetables, bread, cheese, coffee, tea and all "
                    "the other things we always forget, for " +
                    n + " people: " + n + " * 42.5 + 17.25");
                break;
            case 3:
                lines.push_back("");
                break;
            case 4:
                lines.push_back("// the figures below are estimates");
                break;
            case 5:
                lines.push_back(n + "% of 2500 USD");
                break;
            case 6:
                lines.push_back(n + " * 1.075 + 3");
                break;
            case 7:
                lines.push_back("Fuel: " + n + " l * 1.789 EUR/l");
                break;
            case 8:
                lines.push_back(n + " m in ft");
                break;
            default:
                lines.push_back(n + " / 7");
                break;
        }
        if (lines.size() == 12) lines.push_back("1/0");
    }
    lines.push_back("sum");
    return lines;
}

// Whether the pixel is the ink of text: darker than the tables' rules and backgrounds.
bool textInk(QRgb pixel) { return qGray(pixel) < 140; }

class ExportsElsewhere : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
        home().setSetting("NBDefaultPrecision", "10");
        home().setSetting("NBNumberLineVisible", "true");
        home().setSetting("NBStatisticsBarVisible", "true");
    }

    // The document's window, active.
    WindowInfo opened(App& app, const std::string& title) {
        const WindowInfo window = activeWindowTitled(app, title);
        waitFor(1.0);
        return window;
    }

    // File ▸ Export…, the format's key in the sheet, Save, and the file the panel proposes
    // (the path), once it is there.
    void exportThroughSheet(App& app, const WindowInfo& window, const std::string& key,
                            const std::string& path, double seconds = 60) {
        ASSERT_NO_FATAL_FAILURE(startExportThroughSheet(app, window, key));
        ASSERT_TRUE(waitUntil([&] { return fs::exists(path); }, seconds)) << app.describe();
    }

    // The file the panel proposes, saved, once it is there.
    void saveThroughPanel(App& app, const std::string& path, double seconds = 60) {
        ASSERT_TRUE(confirmFilePanel(app)) << app.describe();
        ASSERT_TRUE(waitUntil([&] { return fs::exists(path); }, seconds)) << app.describe();
    }

    // The answers the document shows, from its text export.
    std::vector<std::string> answersOf(App& app, const WindowInfo& window) {
        const std::string path = home().path() + "/ledger.txt";
        exportThroughSheet(app, window, "4", path);
        std::vector<std::string> answers;
        waitUntil([&] { return !(answers = answersOfTextExport(readFile(path))).empty(); }, 20);
        return answers;
    }

    // Renders every page of the PDF file into the screenshots as <name>-NN.png and checks that
    // no text row is cut by the edge of the printable area (36 points inside the paper): no ink
    // outside it, and no glyph touching its top or bottom; then that every word of the text
    // lies inside it and every answer stands whole at the end of one line.
    void expectNoRowCut(const std::string& pdf, const std::string& name,
                        const std::vector<std::string>& answers) {
        const std::string pdftoppm = programPath("pdftoppm");
        ASSERT_FALSE(pdftoppm.empty()) << missing("pdftoppm", "poppler-utils");
        const std::string prefix = screenshotFolder() + "/" + name;
        for (const auto& entry : fs::directory_iterator(screenshotFolder()))
            if (entry.path().filename().string().rfind(name + "-", 0) == 0)
                fs::remove(entry.path());
        const ToolRun rendered =
            runTool({pdftoppm, "-r", "72", "-png", pdf, prefix}, home().path());
        ASSERT_EQ(rendered.status, 0) << rendered.describe();
        std::vector<std::string> pictures;
        for (const auto& entry : fs::directory_iterator(screenshotFolder()))
            if (entry.path().filename().string().rfind(name + "-", 0) == 0)
                pictures.push_back(entry.path().string());
        std::sort(pictures.begin(), pictures.end());
        ASSERT_GE(pictures.size(), 2u) << "a long document fills several pages";
        constexpr int kMargin = 36;
        for (const std::string& picture : pictures) {
            const QImage page(QString::fromStdString(picture));
            ASSERT_FALSE(page.isNull()) << picture;
            const auto inkIn = [&](int from, int to) {
                int ink = 0;
                for (int y = std::max(0, from); y < std::min(page.height(), to); ++y)
                    for (int x = 0; x < page.width(); ++x) ink += textInk(page.pixel(x, y));
                return ink;
            };
            const int bottom = page.height() - kMargin;
            EXPECT_EQ(inkIn(0, kMargin), 0) << picture;
            EXPECT_EQ(inkIn(bottom, page.height()), 0) << picture;
            // A row cut at the edge leaves its glyphs' ink up to the edge itself.
            EXPECT_EQ(inkIn(kMargin, kMargin + 2), 0) << "text cut at the top: " << picture;
            EXPECT_EQ(inkIn(bottom - 2, bottom), 0) << "text cut at the bottom: " << picture;
            bool inked = false;
            for (int y = kMargin; y < bottom && !inked; ++y)
                for (int x = 0; x < page.width() && !inked; ++x) inked = textInk(page.pixel(x, y));
            EXPECT_TRUE(inked) << "an empty page: " << picture;
        }

        std::unique_ptr<Poppler::Document> document =
            Poppler::Document::load(QString::fromStdString(pdf));
        ASSERT_TRUE(document && document->numPages() == static_cast<int>(pictures.size()));
        const Answers shows(answers);
        std::map<std::string, int> shown;
        bool fourDigitNumber = false;
        for (int index = 0; index < document->numPages(); ++index) {
            std::unique_ptr<Poppler::Page> page = document->page(index);
            const QSizeF paper = page->pageSizeF();
            for (const Line& line : linesOf(*page)) {
                EXPECT_GE(line.top, kMargin - 0.5) << "page " << index + 1;
                EXPECT_LE(line.bottom, paper.height() - kMargin + 0.5) << "page " << index + 1;
                // The line number stands whole, on one line with its row.
                if (!line.words.empty() && line.words.front().first == "1000")
                    fourDigitNumber = line.words.size() > 1;
                if (const auto found = shows.atEndOf(line)) ++shown[found->first];
            }
        }
        EXPECT_TRUE(fourDigitNumber) << "line 1000's number does not stand on its row";
        const std::map<std::string, int>& expected = shows.expected();
        int whole = 0;
        for (const auto& [answer, times] : expected) {
            EXPECT_EQ(shown[answer], times) << "answer \"" << answer << "\"";
            whole += shown[answer] == times;
        }
        std::cout << pictures.size() << " pages, " << whole << " of " << expected.size()
                  << " answers whole\n";
    }

    // A document of `count` lines, opened, with the answers it shows.
    struct Opened {
        std::unique_ptr<App> app;
        WindowInfo window;
        std::vector<std::string> answers;
    };
    Opened openedLedger(size_t count) {
        Opened opened;
        const std::string path = home().writeDocument("ledger.numbera", realisticDocument(count));
        opened.app = launch({{path}});
        opened.window = this->opened(*opened.app, "ledger.numbera");
        opened.answers = answersOf(*opened.app, opened.window);
        EXPECT_GT(opened.answers.size(), count * 2 / 3);
        EXPECT_TRUE(activate(*opened.app, opened.window.id));
        return opened;
    }

    // Once the program has written the PDF file whole, its pages as expectNoRowCut wants them.
    void expectWrittenWithNoRowCut(App& app, const std::string& pdf, const std::string& name,
                                   const std::vector<std::string>& answers) {
        ASSERT_TRUE(waitUntil([&] { return fs::exists(pdf); }, 120)) << app.describe();
        ASSERT_TRUE(waitUntil(
            [&] {
                auto document = Poppler::Document::load(QString::fromStdString(pdf));
                return document && document->numPages() > 1;
            },
            30));
        expectNoRowCut(pdf, name, answers);
    }

    void quit(App& app) {
        input().key("ctrl+q");
        if (!app.waitForExit(30)) ADD_FAILURE() << screenshot("elsewhere-quit") << app.describe();
    }
};

TEST_F(ExportsElsewhere, APDFOfALongDocumentCutsNoRowAtAPageEdge) {
    Opened ledger = openedLedger(1010);
    App& app = *ledger.app;
    // File ▸ Save as PDF….
    chooseFromMenu({"File", "Save as PDF…"});
    const std::string pdf = home().path() + "/ledger.pdf";
    ASSERT_TRUE(confirmFilePanel(app)) << app.describe();

    // Meanwhile the processing window: a title bar of its own, no buttons of the manager's.
    const auto process = processingWindow(app, 30);
    ASSERT_TRUE(process) << app.describe();
    screenshot("elsewhere-processing-window");
    EXPECT_EQ(process->frame.width, process->client.width) << "the manager framed it";
    EXPECT_EQ(process->frame.height, process->client.height) << "the manager framed it";
    const QImage bar =
        x().capture({process->client.x + 1, process->client.y + 1, process->client.width - 2, 20});
    int titleInk = 0;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < bar.width(); ++x) titleInk += textInk(bar.pixel(x, y));
    EXPECT_GT(titleInk, 10) << "no title in its title bar";
    expectWrittenWithNoRowCut(app, pdf, "elsewhere-pdf-page", ledger.answers);
    quit(app);
}

TEST_F(ExportsElsewhere, PrintedToAFileTheRowsAreCutAtNoPageEdge) {
    Opened ledger = openedLedger(1010);
    App& app = *ledger.app;
    // File ▸ Print…: the print panel, its printer the file its Output file field proposes
    // in the home, "print.pdf".
    input().key("ctrl+p");
    const auto panel = app.waitForWindow(
        [](const WindowInfo& w) { return w.title.rfind("Print", 0) == 0 && w.hasState("MODAL"); },
        60);
    ASSERT_TRUE(panel) << app.describe();
    ASSERT_TRUE(app.waitUntilActive(panel->id)) << app.describe();
    waitFor(1.0);
    const std::string pdf = home().path() + "/print.pdf";
    screenshot("elsewhere-print-panel", &*panel);
    input().key("Return");
    expectWrittenWithNoRowCut(app, pdf, "elsewhere-printed-page", ledger.answers);
    quit(app);
}

TEST_F(ExportsElsewhere, AWordProcessorShowsTheRTFAnswersInOneColumnOnItsPaper) {
    const std::string soffice = programPath("soffice");
    ASSERT_FALSE(soffice.empty()) << missing("soffice", "libreoffice-writer-nogui");
    Opened ledger = openedLedger(300);
    const std::vector<std::string>& answers = ledger.answers;
    const std::string rtf = home().path() + "/ledger.rtf";
    exportThroughSheet(*ledger.app, ledger.window, "5", rtf);
    quit(*ledger.app);
    std::string written;
    ASSERT_TRUE(waitUntil([&] {
        return (written = readFile(rtf)).find("\\paperw") != std::string::npos;
    })) << written.substr(0, 400);

    // Read by the word processor, set on its pages as PDF.
    const std::string folder = home().path() + "/converted";
    fs::create_directories(folder);
    const ToolRun converted =
        runTool({soffice, "--headless", "--norestore",
                 "-env:UserInstallation=file://" + home().path() + "/office-profile",
                 "--convert-to", "pdf", "--outdir", folder, rtf},
                home().path(), {{"HOME", home().path()}});
    const std::string pdf = folder + "/ledger.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << converted.describe();
    const std::string pdftoppm = programPath("pdftoppm");
    ASSERT_FALSE(pdftoppm.empty()) << missing("pdftoppm", "poppler-utils");
    const ToolRun rendered =
        runTool({pdftoppm, "-r", "60", "-png", pdf, screenshotFolder() + "/elsewhere-rtf-page"},
                home().path());
    EXPECT_EQ(rendered.status, 0) << rendered.describe();

    // On the paper the file asks for, the answers start at one stop inside the margins.
    const auto twips = [&](const std::string& word) {
        const size_t at = written.find(word);
        int value = 0;
        if (at != std::string::npos)
            std::from_chars(written.data() + at + word.size(), written.data() + written.size(),
                            value);
        return value / 20.0;
    };
    std::unique_ptr<Poppler::Document> document =
        Poppler::Document::load(QString::fromStdString(pdf));
    ASSERT_TRUE(document && document->numPages() > 1);
    std::vector<double> starts;
    const Answers shows(answers);
    std::map<std::string, int> shown;
    for (int index = 0; index < document->numPages(); ++index) {
        std::unique_ptr<Poppler::Page> page = document->page(index);
        const QSizeF paper = page->pageSizeF();
        EXPECT_NEAR(paper.width(), twips("\\paperw"), 1);
        EXPECT_NEAR(paper.height(), twips("\\paperh"), 1);
        for (const Line& line : linesOf(*page))
            if (const auto found = shows.atEndOf(line)) {
                ++shown[found->first];
                starts.push_back(found->second.left());
                EXPECT_LE(line.words.back().second.right(), paper.width() - twips("\\margr") + 1)
                    << found->first;
            }
    }
    for (const auto& [answer, times] : shows.expected())
        EXPECT_EQ(shown[answer], times) << "answer \"" << answer << "\"";
    ASSERT_FALSE(starts.empty());
    const auto [least, most] = std::minmax_element(starts.begin(), starts.end());
    EXPECT_NEAR(*least, *most, 1) << "the answers are not in one column";
    std::cout << starts.size() << " answers start at " << *least << " to " << *most << " points\n";
}

TEST_F(ExportsElsewhere, ABrowserShowsEveryHTMLAnswerOnOneLine) {
    const std::string chromium = programPath("chromium");
    ASSERT_FALSE(chromium.empty()) << missing("chromium", "chromium");
    Opened ledger = openedLedger(300);
    const std::vector<std::string>& answers = ledger.answers;
    const std::string html = home().path() + "/ledger.html";
    exportThroughSheet(*ledger.app, ledger.window, "2", html);
    quit(*ledger.app);

    // The page as written (UTF-16), with a script that measures each answer's cell as the
    // browser lays it out at 800 pixels.
    std::string bytes;
    ASSERT_TRUE(waitUntil([&] { return (bytes = readFile(html)).size() > 2; }));
    QString page = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2),
                                      static_cast<qsizetype>((bytes.size() - 2) / 2));
    page.replace("charset=utf-16", "charset=utf-8");
    page.replace("</body>", R"(<script>
const cells = [];
for (const cell of document.querySelectorAll('td.answer')) {
  const text = cell.textContent.replace(/\u00a0/g, ' ').trim();
  if (!text) continue;
  const range = document.createRange();
  range.selectNodeContents(cell);
  cells.push([text, range.getBoundingClientRect().height,
              parseFloat(getComputedStyle(cell).fontSize)]);
}
const out = document.createElement('pre');
out.id = 'measured';
out.textContent = JSON.stringify(cells);
document.body.appendChild(out);
</script></body>)");
    const std::string measuring = home().path() + "/measuring.html";
    std::ofstream(measuring) << page.toStdString();
    const std::vector<std::string> browser = {
        chromium,
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
        "--user-data-dir=" + home().path() + "/browser-profile",
        "--window-size=800,1400"};
    std::vector<std::string> dump = browser;
    dump.insert(dump.end(), {"--dump-dom", "file://" + measuring});
    const ToolRun dumped = runTool(dump, home().path(), {{"HOME", home().path()}});
    const size_t start = dumped.output.find("<pre id=\"measured\">");
    const size_t end = dumped.output.find("</pre>", start);
    ASSERT_NE(start, std::string::npos) << dumped.describe();
    QString measured = QString::fromStdString(dumped.output.substr(start + 19, end - start - 19));
    measured.replace("&quot;", "\"")
        .replace("&amp;", "&")
        .replace("&lt;", "<")
        .replace("&gt;", ">");
    const QJsonArray cells = QJsonDocument::fromJson(measured.toUtf8()).array();
    std::map<std::string, int> shown, expected;
    for (const std::string& answer : answers) ++expected[answer];
    int tallest = 0;
    for (const auto& value : cells) {
        const QJsonArray cell = value.toArray();
        const std::string text = cell[0].toString().toStdString();
        const double height = cell[1].toDouble(), size = cell[2].toDouble();
        ++shown[text];
        tallest = std::max(tallest, static_cast<int>(height));
        EXPECT_LT(height, 1.75 * size) << "\"" << text << "\" is broken over lines";
    }
    for (const auto& [answer, times] : expected)
        EXPECT_EQ(shown[answer], times) << "answer \"" << answer << "\"";
    std::cout << cells.size() << " answer cells, the tallest " << tallest << " pixels\n";

    std::vector<std::string> picture = browser;
    picture.insert(picture.end(), {"--screenshot=" + screenshotFolder() + "/elsewhere-html.png",
                                   "file://" + html});
    const ToolRun pictured = runTool(picture, home().path(), {{"HOME", home().path()}});
    EXPECT_EQ(pictured.status, 0) << pictured.describe();
}

TEST_F(ExportsElsewhere, CopyExpressionAndResultOffersRTFAsCopyDoes) {
    const std::string path =
        home().writeDocument("copy.numbera", {"Rent: 1200 EUR + 30 EUR", "1250 km in miles"});
    auto app = launch({{path}});
    const WindowInfo window = opened(*app, "copy.numbera");
    // The text's menu on the second line: Copy Expression & Result is its "E".
    const std::string copied = clipboardAfter([&] {
        input().click({window.client.x + 120, window.client.y + 38 + 39});
        waitFor(0.3);
        rightClickForMenu({window.client.x + 120, window.client.y + 38 + 39});
        input().key("e");
    });
    EXPECT_EQ(copied, "1250 km in miles = 776.7139902967 miles");
    const std::string targets =
        x().selectionData(Selection::clipboard, "TARGETS").value_or("(no targets)");
    for (const char* type : {"text/html", "text/rtf", "application/rtf"})
        EXPECT_NE(targets.find(type), std::string::npos) << type << " missing in\n" << targets;
    const std::string rtf = x().selectionData(Selection::clipboard, "text/rtf").value_or("");
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    // The expression and its answer, each word in its colour.
    for (const char* word : {" 1250}", " km}", " in}", " = }", " 776.7139902967}"})
        EXPECT_NE(rtf.find(word), std::string::npos) << word << " missing in\n" << rtf;
    EXPECT_NE(rtf.find(" miles}"), rtf.rfind(" miles}")) << "the answer's unit: " << rtf;
    quit(*app);
}

TEST_F(ExportsElsewhere, WithNoMailProgramSetUpTheAlertSaysSoAndWhereThePageIs) {
    const std::string path = home().writeDocument("budget.numbera", {"Rent: 1200 EUR"});
    auto app = launch({{path}});
    const WindowInfo window = opened(*app, "budget.numbera");
    // File ▸ Send to Mail; xdg-email finds no mail
    // program and no browser in this home.
    chooseFromMenu({"File", "Send to Mail"});
    const auto alert = app->waitForWindow(
        [&](const WindowInfo& w) { return w.id != window.id && w.hasState("MODAL"); }, 60);
    ASSERT_TRUE(alert) << app->describe();
    waitFor(0.5);
    screenshot("elsewhere-no-mail-program", &*alert);
    std::vector<std::string> attached;
    const std::string folder = home().path() + "/.cache/Numbera/Mail";
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == "budget.html") attached.push_back(entry.path().string());
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_NE(readFile(attached.front()).find("1,200.00 EUR"), std::string::npos);
    EXPECT_NE(app->log().find("xdg-email failed with exit code 3"), std::string::npos)
        << app->log();
    input().key("Return");
    EXPECT_TRUE(waitUntil([&] {
        for (const WindowInfo& w : app->windows())
            if (w.id == alert->id) return false;
        return true;
    }));
    // Ctrl+Q once the document shows active again: the desktop hands the focus back a moment
    // after the alert goes, and keys sent before reach no window of the program.
    EXPECT_TRUE(app->waitUntilActive(window.id)) << app->describe();
    waitFor(0.3);
    quit(*app);
}

}  // namespace
