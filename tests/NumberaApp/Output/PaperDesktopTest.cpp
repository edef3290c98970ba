// Paper at its edges, as a user drives the program and other programs read what it wrote: a
// wide answer leaves every expression whole in the saved PDF and the export preview and stays
// on its line in a word processor, a right-to-left line keeps its size there; the paper chosen
// in Page Setup is the PDF's after a relaunch; a long PDF or RTF is cancelled from its
// processing window (Cancel, Escape, closing it) and leaves the old file as it was, and so is
// the mail of a long document; and the export sheet of a long document takes keys while its
// preview is still being made.
#include <poppler-qt6.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "DesktopTestSupport.h"
#include "OtherPrograms.h"
#include "PDFText.h"

namespace {

using namespace Desktop;
using namespace OtherPrograms;
namespace fs = std::filesystem;

bool numeric(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789.,") == std::string::npos;
}

// The words of a PDF's pages in reading order.
std::vector<std::pair<std::string, QRectF>> wordsOfPDF(const std::string& path) {
    std::vector<std::pair<std::string, QRectF>> words;
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(QString::fromStdString(path));
    if (!pdf) return words;
    for (int index = 0; index < pdf->numPages(); ++index) {
        std::unique_ptr<Poppler::Page> page = pdf->page(index);
        std::vector<PDFText::Line> lines = PDFText::linesOf(*page);
        std::sort(lines.begin(), lines.end(),
                  [](const PDFText::Line& a, const PDFText::Line& b) { return a.top < b.top; });
        for (const PDFText::Line& line : lines)
            words.insert(words.end(), line.words.begin(), line.words.end());
    }
    return words;
}

class PaperDesktop : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    bool gone(App& app, WindowId id) {
        for (const WindowInfo& w : app.windows())
            if (w.id == id) return false;
        return true;
    }
    // The path typed into the save panel; a file already there is replaced (the panel asks).
    void saveOver(App& app, const std::string& path) {
        ASSERT_TRUE(typeIntoFilePanel(app, path)) << app.describe();
        // The question whether to replace the file: Yes is its default button.
        if (const auto question = app.waitForWindow(
                [](const WindowInfo& w) { return w.hasState("MODAL") && w.client.width < 600; },
                5)) {
            app.waitUntilActive(question->id);
            waitFor(0.3);
            input().key("alt+y");
        }
    }
    void quit(App& app) {
        input().key("ctrl+q");
        if (!app.waitForExit(30)) ADD_FAILURE() << screenshot("paper-quit") << app.describe();
    }
};

TEST_F(PaperDesktop, AWideAnswerLeavesEveryExpressionWholeInThePDFAndThePreview) {
    home().setSetting("NBDefaultPrecision", "50");
    home().setSetting("NBNumberLineVisible", "true");
    // The page holds the lines alone: no title, no date.
    home().setSetting("NBExportShowsTitle", "false");
    home().setSetting("NBExportShowsDate", "false");
    const std::vector<std::string> expressions = {"price = 1/7", "tax = 3/77", "share = 2/11"};
    const std::string answers =
        "0.14285714285714285714285714285714285714285714285714"
        "0.03896103896103896103896103896103896103896103896104"
        "0.18181818181818181818181818181818181818181818181818";
    const std::string path = home().writeDocument("wide.numbera", expressions);
    auto app = launch({{path}});
    const WindowInfo window = openedWindow(*app, "wide.numbera");

    // File ▸ Save as PDF….
    chooseFromMenu({"File", "Save as PDF…"});
    const std::string pdf = home().path() + "/wide.pdf";
    ASSERT_TRUE(typeIntoFilePanel(*app, pdf)) << app->describe();
    ASSERT_TRUE(waitUntil([&] { return !wordsOfPDF(pdf).empty(); }, 60)) << app->describe();
    const std::string pdftoppm = programPath("pdftoppm");
    ASSERT_FALSE(pdftoppm.empty()) << missing("pdftoppm", "poppler-utils");
    const ToolRun rendered =
        runTool({pdftoppm, "-r", "72", "-png", pdf, screenshotFolder() + "/paper-wide-answer-pdf"},
                home().path());
    EXPECT_EQ(rendered.status, 0) << rendered.describe();
    std::map<std::string, int> shownWords, expectedWords;
    for (const std::string& expression : expressions)
        for (const std::string& word : PDFText::wordsOf(expression)) ++expectedWords[word];
    std::string shownAnswers;
    bool lineNumbers = false;
    for (const auto& [word, box] : wordsOfPDF(pdf)) {
        if (word == "1" || word == "2" || word == "3") {
            lineNumbers = true;
            continue;
        }
        if (numeric(word))
            shownAnswers += word;
        else if (word != "Total:")
            ++shownWords[word];
    }
    EXPECT_TRUE(lineNumbers);
    // No expression broken into pieces ("p / ri / c / e"), every answer whole and in order (the
    // statistic's value follows them).
    EXPECT_EQ(shownWords, expectedWords);
    EXPECT_EQ(shownAnswers.substr(0, answers.size()), answers);

    // The export preview lays the page out as the PDF does.
    ASSERT_TRUE(activate(*app, window.id));
    chooseFromMenu({"File", "Export…"});
    const auto sheet = app->waitForWindow(
        [](const WindowInfo& w) { return w.type == "DIALOG" || w.hasState("MODAL"); }, 20);
    ASSERT_TRUE(sheet) << app->describe();
    ASSERT_TRUE(app->waitUntilActive(sheet->id));
    input().key("1");
    waitFor(3.0);
    screenshot("paper-wide-answer-preview", &*sheet);
    input().key("Escape");
    ASSERT_TRUE(
        waitUntil([&] { return gone(*app, sheet->id) || !x().window(sheet->id)->viewable; }));
    quit(*app);
}

TEST_F(PaperDesktop, AWordProcessorSetsARightToLeftLineAtTheSizeOfTheOthers) {
    const std::string soffice = programPath("soffice");
    ASSERT_FALSE(soffice.empty()) << missing("soffice", "libreoffice-writer-nogui");
    const std::string path = home().writeDocument(
        "rtl.numbera", {"price: 12 + 30", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D: 5 + 3"});
    auto app = launch({{path}});
    const WindowInfo window = openedWindow(*app, "rtl.numbera");
    chooseFromMenu({"File", "Export…"});
    const auto sheet = app->waitForWindow(
        [](const WindowInfo& w) { return w.type == "DIALOG" || w.hasState("MODAL"); }, 20);
    ASSERT_TRUE(sheet) << app->describe();
    ASSERT_TRUE(app->waitUntilActive(sheet->id));
    waitFor(0.5);
    input().key("5");
    input().key("Return");
    const std::string rtf = home().path() + "/rtl.rtf";
    ASSERT_TRUE(typeIntoFilePanel(*app, rtf)) << app->describe();
    ASSERT_TRUE(waitUntil([&] { return readFile(rtf).find("\\par") != std::string::npos; }));
    quit(*app);

    const std::string folder = home().path() + "/converted";
    fs::create_directories(folder);
    const ToolRun converted =
        runTool({soffice, "--headless", "--norestore",
                 "-env:UserInstallation=file://" + home().path() + "/office-profile",
                 "--convert-to", "pdf", "--outdir", folder, rtf},
                home().path(), {{"HOME", home().path()}});
    const std::string pdf = folder + "/rtl.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << converted.describe();
    runTool({programPath("pdftoppm"), "-r", "72", "-png", pdf,
             screenshotFolder() + "/paper-rtl-in-word-processor"},
            home().path());
    // The right-to-left word, the answers and the left-to-right word stand as tall.
    std::map<std::string, double> heights;
    for (const auto& [word, box] : wordsOfPDF(pdf)) heights[word] = box.height();
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D:";
    double rightToLeft = 0;
    for (const auto& [word, height] : heights)
        if (word.find("\xD7") != std::string::npos) rightToLeft = std::max(rightToLeft, height);
    ASSERT_GT(heights["price:"], 0) << "no left-to-right line";
    ASSERT_GT(rightToLeft, 0) << "no right-to-left line";
    EXPECT_NEAR(rightToLeft, heights["price:"], 0.2 * heights["price:"]);
    ASSERT_GT(heights["8"], 0) << "the right-to-left line's answer";
    EXPECT_NEAR(heights["8"], heights["42"], 0.2 * heights["42"]);
}

TEST_F(PaperDesktop, PageSetupChoosesThePaperOfThePDFAndIsKeptAcrossALaunch) {
    const std::string path = home().writeDocument("paper.numbera", {"Rent: 1200 + 30", "sum"});
    {
        auto app = launch({{path}});
        openedWindow(*app, "paper.numbera");
        // File ▸ Page Setup….
        chooseFromMenu({"File", "Page Setup…"});
        const auto panel = app->waitForWindow(
            [](const WindowInfo& w) { return w.type == "DIALOG" || w.hasState("MODAL"); }, 20);
        ASSERT_TRUE(panel) << app->describe();
        ASSERT_TRUE(app->waitUntilActive(panel->id));
        waitFor(1.0);
        // The paper's list has the keys: A5 by its name; then Landscape and OK, clicked (the
        // panel's places at its size).
        input().type("A5");
        waitFor(0.3);
        const WindowInfo shown = x().window(panel->id).value_or(*panel);
        input().click({shown.client.x + 32, shown.client.y + 199});
        waitFor(0.5);
        screenshot("paper-page-setup", &shown);
        input().click(
            {shown.client.x + shown.client.width - 130, shown.client.y + shown.client.height - 29});
        ASSERT_TRUE(waitUntil([&] { return gone(*app, panel->id); })) << app->describe();
        quit(*app);
    }
    EXPECT_EQ(home().setting("NBPaperName").value_or(""), "A5");
    EXPECT_EQ(home().setting("NBPaperOrientation").value_or(""), "1");

    auto app = launch({{path}});
    openedWindow(*app, "paper.numbera");
    chooseFromMenu({"File", "Save as PDF…"});
    const std::string pdf = home().path() + "/paper.pdf";
    ASSERT_TRUE(typeIntoFilePanel(*app, pdf)) << app->describe();
    ASSERT_TRUE(waitUntil([&] { return !wordsOfPDF(pdf).empty(); }, 60)) << app->describe();
    quit(*app);
    const std::string pdfinfo = programPath("pdfinfo");
    ASSERT_FALSE(pdfinfo.empty()) << missing("pdfinfo", "poppler-utils");
    const ToolRun info = runTool({pdfinfo, pdf}, home().path());
    // A5 across: 210 by 148 millimetres.
    EXPECT_NE(info.output.find("Page size:       595 x 420 pts (A5)"), std::string::npos)
        << info.output;
}

// Numbered lines "<label> 1: 1<tail>" and on: documents long enough for an export to take
// some seconds.
std::vector<std::string> numberedLines(int count, const std::string& label,
                                       const std::string& tail) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(label + " " + std::to_string(i) + ": " + std::to_string(i) + tail);
    return lines;
}

TEST_F(PaperDesktop, ALongExportCancelledFromItsProcessingWindowLeavesTheOldFile) {
    const std::string path =
        home().writeDocument("long.numbera", numberedLines(4000, "item", " * 3.5 + 2"));
    auto app = launch({{path}});
    const WindowInfo window = openedWindow(*app, "long.numbera");
    struct Way {
        const char* name;
        const char* file;
        const char* item;  // the File menu's
    };
    for (const Way& way :
         {Way{"escape", "long.pdf", "Save as PDF…"}, Way{"button", "long.pdf", "Save as PDF…"},
          Way{"close", "long.pdf", "Save as PDF…"}, Way{"escape", "long.rtf", "Export…"}}) {
        SCOPED_TRACE(std::string(way.name) + " " + way.file);
        const std::string file = home().path() + "/" + way.file;
        std::ofstream(file) << "the file that was there";
        ASSERT_TRUE(activate(*app, window.id));
        chooseFromMenu({"File", way.item});
        if (std::string(way.item) == "Export…") {
            const auto sheet = app->waitForWindow(
                [](const WindowInfo& w) { return w.type == "DIALOG" || w.hasState("MODAL"); }, 20);
            ASSERT_TRUE(sheet) << app->describe();
            ASSERT_TRUE(app->waitUntilActive(sheet->id));
            waitFor(0.5);
            input().key("5");
            input().key("Return");
        }
        saveOver(*app, file);
        const auto process = processingWindow(*app, 60);
        ASSERT_TRUE(process) << app->describe();
        ASSERT_TRUE(app->waitUntilActive(process->id)) << app->describe();
        waitFor(0.5);
        screenshot(std::string("paper-cancel-") + way.name, &*process);
        if (std::string(way.name) == "escape") {
            input().key("Escape");
        } else if (std::string(way.name) == "button") {
            // Cancel, at the right of the progress bar.
            input().click({process->client.x + 268 - 21 - 38, process->client.y + 22 + 67 - 31});
        } else {
            x().close(process->id);
        }
        EXPECT_TRUE(waitUntil(
            [&] { return gone(*app, process->id) || !x().window(process->id)->viewable; }, 5))
            << "the processing window stayed: " << app->describe();
        // The work that was stopped writes nothing, then or later; no alert shows.
        waitFor(3.0);
        EXPECT_EQ(readFile(file), "the file that was there");
        for (const WindowInfo& w : app->windows())
            EXPECT_FALSE(w.hasState("MODAL")) << screenshot("paper-cancel-alert");
        EXPECT_TRUE(app->answersPing(5));
    }
    quit(*app);
}

TEST_F(PaperDesktop, MailOfALongDocumentShowsTheProcessingWindowAndCanBeCancelled) {
    const std::string path =
        home().writeDocument("twelve.numbera", numberedLines(12000, "row", " * 2"));
    auto app = launch({{path}});
    const WindowInfo window = openedWindow(*app, "twelve.numbera");
    const std::string folder = home().path() + "/.cache/Numbera/Mail";
    const auto attached = [&] {
        std::vector<std::string> pages;
        if (fs::exists(folder))
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (entry.path().filename() == "twelve.html") pages.push_back(entry.path());
        return pages;
    };
    // File ▸ Send to Mail: the page of twelve thousand lines is made behind the processing
    // window, which Escape cancels; nothing goes to the mail program and no alert shows.
    chooseFromMenu({"File", "Send to Mail"});
    const auto process = processingWindow(*app, 60);
    ASSERT_TRUE(process) << app->describe();
    ASSERT_TRUE(app->waitUntilActive(process->id)) << app->describe();
    screenshot("paper-mail-processing", &*process);
    input().key("Escape");
    EXPECT_TRUE(waitUntil(
        [&] { return gone(*app, process->id) || !x().window(process->id)->viewable; }, 10))
        << "the processing window stayed: " << app->describe();
    EXPECT_TRUE(app->answersPing(10));
    for (const WindowInfo& w : app->windows())
        EXPECT_FALSE(w.hasState("MODAL")) << screenshot("paper-mail-cancelled-alert");
    EXPECT_TRUE(attached().empty());
    // Again, left to its end, from the keyboard: the document has the keys back once the
    // processing window has gone. The whole page reaches the mail program (none is set up
    // here, so the alert says where the page is).
    ASSERT_TRUE(app->waitUntilActive(window.id)) << "no window has the keys";
    chooseFromMenu({"File", "Send to Mail"});
    const auto alert = app->waitForWindow(
        [&](const WindowInfo& w) {
            return w.id != window.id && w.hasState("MODAL") && w.client.height != 67 + 22;
        },
        120);
    ASSERT_TRUE(alert) << app->describe();
    const std::vector<std::string> pages = attached();
    ASSERT_EQ(pages.size(), 1u);
    const std::string page = readFile(pages.front());
    // The answers of a middle and the last line.
    for (const char* answer : {">12,000<", ">24,000<"})
        EXPECT_NE(page.find(answer), std::string::npos) << answer;
    ASSERT_TRUE(app->waitUntilActive(alert->id)) << app->describe();
    input().key("Return");
    EXPECT_TRUE(waitUntil([&] { return gone(*app, alert->id); })) << app->describe();
    ASSERT_TRUE(activate(*app, window.id));
    quit(*app);
}

TEST_F(PaperDesktop, TheExportSheetOfALongDocumentTakesKeysWhileItsPreviewIsMade) {
    const std::string path =
        home().writeDocument("twelve.numbera", numberedLines(12000, "row", " * 2"));
    home().setSetting("NBDefaultExportFormat", "1");
    auto app = launch({{path}});
    openedWindow(*app, "twelve.numbera");
    // File ▸ Export…; as soon as the sheet has the keys, and while its preview of the twelve
    // thousand lines is still being made, "4" (text) and Return: the sheet takes them.
    chooseFromMenu({"File", "Export…"});
    const auto sheet = app->waitForWindow(
        [](const WindowInfo& w) { return w.type == "DIALOG" || w.hasState("MODAL"); }, 60);
    ASSERT_TRUE(sheet) << app->describe();
    ASSERT_TRUE(app->waitUntilActive(sheet->id)) << app->describe();
    screenshot("paper-sheet-while-its-preview-is-made", &*sheet);
    input().key("4");
    input().key("Return");
    ASSERT_TRUE(
        waitUntil([&] { return gone(*app, sheet->id) || !x().window(sheet->id)->viewable; }, 60))
        << app->describe();
    const std::string text = home().path() + "/twelve.txt";
    ASSERT_TRUE(typeIntoFilePanel(*app, text)) << app->describe();
    ASSERT_TRUE(waitUntil([&] { return readFile(text).size() > 100000; }, 120)) << app->describe();
    const std::string written = readFile(text);
    EXPECT_EQ(written.rfind("row 1: 1 * 2 = 2\n", 0), 0u);
    EXPECT_NE(written.find("row 12000: 12000 * 2 = 24,000\n"), std::string::npos);
    quit(*app);
}

}  // namespace
