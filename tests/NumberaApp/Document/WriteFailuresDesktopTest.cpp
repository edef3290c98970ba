// No write destroys what was there. Every place the program writes a file, onto a full disk,
// a read-only disk and a folder the user may not write to: the file that was there stays byte
// for byte, no temporary file stays, and the user is told, naming the file and the reason. A
// write the user asked for says so at once in an alert on its window; one the user did not
// ask for (a draft, the settings, the data files at quit) is tried again and told once.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "DesktopTestSupport.h"
#include "TroubledFolder.h"

namespace {

using namespace Desktop;
namespace fs = std::filesystem;

// Where a place writes.
enum class Folder { documents, data, previewersCopy, settings, drafts };

class WriteFailures;

struct WritePlace {
    const char* name;
    Folder folder;
    // Puts the files that were there before into the folder (writable yet), by name.
    std::map<std::string, std::string> (*prepare)(WriteFailures& test, const std::string& folder);
    // Launches, makes the program write into the folder, and waits until the user is told.
    void (WriteFailures::*drive)(const std::string& folder);
    // What the alert or question the user is shown names, beside the reason.
    std::vector<std::string> told;
};

// A data file as the program reads it, of one empty list (or dictionary).
std::string plist(const std::string& key, const std::string& empty = "<array/>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>" + key +
           "</key>" + empty + "</dict></plist>\n";
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The reason the user reads for the trouble.
std::vector<std::string> reasonsOf(WriteTrouble trouble) {
    switch (trouble) {
        case WriteTrouble::fullDisk:
            return {"the disk is full", "the file is larger than the system allows"};
        case WriteTrouble::readOnlyDisk:
            return {"the disk is read-only", "you may not write into the folder"};
        case WriteTrouble::noPermission:
            return {"you may not write into the folder"};
    }
    return {};
}

class WriteFailures : public NumberaDesktopTest,
                      public ::testing::WithParamInterface<std::tuple<WritePlace, WriteTrouble>> {
  public:
    std::string documentsFolder() { return home().path() + "/docs"; }
    std::string folderOf(Folder folder) {
        switch (folder) {
            case Folder::documents:
                return documentsFolder();
            case Folder::data:
                return home().dataFolder();
            case Folder::previewersCopy:
                return home().dataFolder() + "/quicklook-data";
            case Folder::settings:
                return home().configFolder() + "/Numbera";
            case Folder::drafts:
                return home().draftsFolder();
        }
        return {};
    }

    // The document the cases work on, outside the troubled folder unless it is there.
    std::string budget(const std::string& folder = {}) {
        const std::string path = (folder.empty() ? home().path() : folder) + "/budget.numbera";
        writeBytes(path,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><info><version>0.6"
                   "</version></info><settings/><lines><line><expression>rent = 1200"
                   "</expression></line><line><expression>rent / 4</expression></line></lines>"
                   "</data>\n");
        return path;
    }

    std::unique_ptr<App> launchTroubled(std::vector<std::string> arguments = {}) {
        App::Options options{std::move(arguments)};
        options.launcher = m_launcher;
        return launch(options);
    }

    // The alert or question that shows on the program, saved as a picture.
    void waitUntilTold(App& app, const std::string& what) {
        // Not a panel or question answered on the way, while it closes.
        const auto alert = newDialog(app, 60);
        ASSERT_TRUE(alert) << "the user was not told: " << app.describe();
        ASSERT_NO_FATAL_FAILURE(inFront(alert->id));
        waitFor(0.5);
        screenshotOf(std::string("write-failure-") + m_caseName + "-" + what, alert->id);
    }

    // Saving the document in the folder with Ctrl+S.
    void save(const std::string& folder) {
        const std::string path = folder + "/budget.numbera";
        m_app = launchTroubled({path});
        activeWindowTitled(*m_app, "budget.numbera");
        input().type("*2");
        input().key("ctrl+s");
        ASSERT_NO_FATAL_FAILURE(waitUntilTold(*m_app, "alert"));
        input().key("Return");
        quitDiscarding();
    }

    // Save As over a file of the folder, confirming its replacement in the panel.
    void saveAs(const std::string& folder) {
        m_app = launchTroubled();
        activeWindowTitled(*m_app, "Untitled");
        input().type("12*3");
        input().key("ctrl+shift+s");
        ASSERT_NO_FATAL_FAILURE(typeIntoPanel(folder + "/other.numbera", true));
        ASSERT_NO_FATAL_FAILURE(waitUntilTold(*m_app, "alert"));
        input().key("Return");
        quitDiscarding();
    }

    // File ▸ Export…, the format chosen by its digit, Save, and the file of the folder
    // replaced in the panel.
    void exportAs(const std::string& folder, const std::string& digit, const std::string& file) {
        m_app = launchTroubled({budget()});
        activeWindowTitled(*m_app, "budget.numbera");
        chooseFromMenu({"File", "Export…"});
        const auto sheet = newDialog(*m_app, 20);
        ASSERT_TRUE(sheet) << m_app->describe();
        ASSERT_NO_FATAL_FAILURE(inFront(sheet->id));
        m_answered.push_back(sheet->id);
        waitFor(0.5);
        input().key(digit);
        input().key("Return");
        ASSERT_NO_FATAL_FAILURE(typeIntoPanel(folder + "/" + file, true));
        ASSERT_NO_FATAL_FAILURE(waitUntilTold(*m_app, "alert"));
        input().key("Return");
        quit();
        // A format that wrote nothing is not remembered as the one last used.
        EXPECT_FALSE(home().setting("NBDefaultExportFormat").has_value());
    }
    void exportPDF(const std::string& folder) { exportAs(folder, "1", "budget.pdf"); }
    void exportHTML(const std::string& folder) { exportAs(folder, "2", "budget.html"); }
    void exportCSV(const std::string& folder) { exportAs(folder, "3", "budget.csv"); }
    void exportText(const std::string& folder) { exportAs(folder, "4", "budget.txt"); }
    void exportRTF(const std::string& folder) { exportAs(folder, "5", "budget.rtf"); }

    // File ▸ Save as PDF…
    void saveAsPDF(const std::string& folder) {
        m_app = launchTroubled({budget()});
        activeWindowTitled(*m_app, "budget.numbera");
        chooseFromMenu({"File", "Save as PDF…"});
        ASSERT_NO_FATAL_FAILURE(typeIntoPanel(folder + "/budget.pdf", true));
        ASSERT_NO_FATAL_FAILURE(waitUntilTold(*m_app, "alert"));
        input().key("Return");
        quit();
    }

    // File ▸ Print… into a file of the folder, replacing it. The print panel opens the file
    // itself before it lets the print go: one it cannot open is refused by the panel, in the
    // toolkit's own words, and no print is made.
    void printToFile(const std::string& folder) {
        m_app = launchTroubled({budget()});
        activeWindowTitled(*m_app, "budget.numbera");
        input().key("ctrl+p");
        // The print panel, not the small window that stands while the page is made.
        const auto panel = newDialog(*m_app, 30, 300);
        ASSERT_TRUE(panel) << m_app->describe();
        ASSERT_NO_FATAL_FAILURE(inFront(panel->id));
        m_answered.push_back(panel->id);
        waitFor(0.5);
        // The output file's field, by its label's mnemonic.
        input().key("alt+f");
        input().key("ctrl+a");
        input().type(folder + "/budget.pdf");
        waitFor(0.3);
        screenshotOf("write-failure-" + m_caseName + "-panel", panel->id);
        // Print, by its mnemonic: a Return would go to the field's completion.
        input().key("alt+p");
        const auto asked = newDialog(*m_app, 20);
        ASSERT_TRUE(asked) << m_app->describe();
        ASSERT_NO_FATAL_FAILURE(inFront(asked->id));
        waitFor(0.3);
        // "… already exists. Do you want to overwrite it?": Yes. (The panel's own refusal has
        // no such button.)
        input().type("y");
        // The question goes at once; the panel's own refusal stays until it is answered.
        waitFor(2);
        const auto stays = x().window(asked->id);
        if (stays && stays->viewable) {
            // The panel's own refusal is what the user reads.
            m_toldByToolkit = true;
            screenshotOf("write-failure-" + m_caseName + "-toolkit", asked->id);
            input().key("Return");
            waitFor(0.5);
            input().key("Escape");
            quit();
            return;
        }
        m_answered.push_back(asked->id);
        ASSERT_NO_FATAL_FAILURE(waitUntilTold(*m_app, "alert"));
        input().key("Return");
        quit();
    }

    // Typing in an untitled document: its draft fails and the user is told once, however
    // long the typing goes on; once the folder takes writes again, the draft is written
    // without a word.
    void draft(const std::string& folder) {
        m_app = launchTroubled();
        activeWindowTitled(*m_app, "Untitled");
        input().type("12*3");
        ASSERT_NO_FATAL_FAILURE(waitUntilTold(*m_app, "alert"));
        input().key("Return");
        activeWindowTitled(*m_app, "Untitled");
        // More drafts fail: nothing more is shown.
        for (int round = 0; round < 2; ++round) {
            input().type("+1");
            waitFor(2.5);
        }
        for (const WindowInfo& shown : m_app->windows())
            EXPECT_FALSE(shown.type == "DIALOG" || shown.hasState("MODAL"))
                << "told again: " << m_app->describe();
        EXPECT_EQ(told(m_app->log()), 1) << m_app->log();
        // Room again: the draft is tried again and written, with no word.
        m_folder->disarm();
        EXPECT_TRUE(waitUntil([&] { return !m_folder->names().empty(); }, 90))
            << "the draft was not tried again: " << m_app->describe();
        EXPECT_EQ(told(m_app->log()), 1);
        // "Don't Save" takes the draft away, as it was before.
        quitDiscarding();
    }

    // Opening a document is noted among the recent ones, in the settings: they fail to be
    // written, and the user is told; quitting writes them once more and asks.
    void settings(const std::string&) {
        m_app = launchTroubled({budget()});
        ASSERT_TRUE(m_app->waitForTitle("budget.numbera")) << m_app->describe();
        ASSERT_NO_FATAL_FAILURE(waitUntilTold(*m_app, "alert"));
        input().key("Return");
        activeWindowTitled(*m_app, "budget.numbera");
        quitAnyway();
    }

    // Quitting writes the data files (and the window state, the keystroke list, the colours,
    // the previewers' copy): those that fail are asked about once.
    void dataFilesAtQuit(const std::string&) {
        m_app = launchTroubled({budget()});
        activeWindowTitled(*m_app, "budget.numbera");
        quitAnyway();
    }

  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        const auto& [place, trouble] = GetParam();
        m_caseName = std::string(place.name) + "-" + nameOf(trouble);
    }

    // Types the path into the file panel and, when the file is there, confirms replacing it.
    void typeIntoPanel(const std::string& path, bool replaces) {
        const auto panel = newDialog(*m_app, 20);
        ASSERT_TRUE(panel) << m_app->describe();
        ASSERT_NO_FATAL_FAILURE(inFront(panel->id));
        m_answered.push_back(panel->id);
        waitFor(0.3);
        typePathIntoPanel(path);
        if (!replaces) return;
        // "… already exists. Do you want to replace it?": Yes.
        const auto question = newDialog(*m_app, 20);
        ASSERT_TRUE(question) << "no question about replacing: " << m_app->describe();
        ASSERT_NO_FATAL_FAILURE(inFront(question->id));
        m_answered.push_back(question->id);
        waitFor(0.3);
        input().type("y");
    }

    // A panel, sheet, alert or question that shows on the program, not one answered on the
    // way (which may still be going away on a loaded machine).
    std::optional<WindowInfo> newDialog(App& app, double seconds, int minimumWidth = 0) {
        return app.waitForWindow(
            [&](const WindowInfo& w) {
                return (w.type == "DIALOG" || w.hasState("MODAL")) && w.viewable &&
                       w.client.width > minimumWidth &&
                       std::find(m_answered.begin(), m_answered.end(), w.id) == m_answered.end();
            },
            seconds);
    }

    // A user clicks a window that shows without the focus (a panel closing just before may
    // hand the focus back to the window under it).
    void inFront(WindowId window) {
        if (!m_app->waitUntilActive(window, 5)) {
            ASSERT_TRUE(activate(*m_app, window)) << m_app->describe();
        }
    }
    // The document window in front again, once the alert before it has gone.
    void focusDocument() {
        const auto window = m_app->waitForWindow(
            [](const WindowInfo& w) { return w.type != "DIALOG" && !w.hasState("MODAL"); }, 20);
        ASSERT_TRUE(window) << m_app->describe();
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const WindowInfo& shown : m_app->windows())
                    if (shown.hasState("MODAL")) return false;
                return true;
            },
            20))
            << m_app->describe();
        ASSERT_TRUE(activate(*m_app, window->id)) << m_app->describe();
    }
    void quit() {
        ASSERT_NO_FATAL_FAILURE(focusDocument());
        input().key("ctrl+q");
        EXPECT_TRUE(m_app->waitForExit(60)) << m_app->describe();
    }
    // Quits, answering the question about the edited document with "Don't Save".
    void quitDiscarding() {
        ASSERT_NO_FATAL_FAILURE(focusDocument());
        input().key("ctrl+q");
        answerQuestion(*m_app, "d");
        EXPECT_TRUE(m_app->waitForExit(60)) << m_app->describe();
    }
    // Quits, and answers the question about the files that could not be written with "Quit
    // Anyway", once it was seen.
    void quitAnyway() {
        ASSERT_NO_FATAL_FAILURE(focusDocument());
        input().key("ctrl+q");
        ASSERT_NO_FATAL_FAILURE(waitUntilTold(*m_app, "quit"));
        input().type("q");
        EXPECT_TRUE(m_app->waitForExit(60)) << m_app->describe();
    }

    // How many alerts about writes the user did not ask for were shown.
    static int told(const std::string& log) {
        int count = 0;
        const std::string alert = "Alert: Numbera could not save some of its files\n";
        for (size_t at = log.find(alert); at != std::string::npos; at = log.find(alert, at + 1))
            ++count;
        return count;
    }

    std::unique_ptr<App> m_app;
    TroubledFolder* m_folder = nullptr;
    // Panels and questions answered on the way to the alert.
    std::vector<WindowId> m_answered;
    // The toolkit's own panel refused the write before the program tried it.
    bool m_toldByToolkit = false;
    std::vector<std::string> m_launcher;
    std::string m_caseName;
};

std::map<std::string, std::string> budgetInFolder(WriteFailures& test, const std::string& folder) {
    const std::string path = test.budget(folder);
    std::ifstream in(path, std::ios::binary);
    return {{"budget.numbera", std::string(std::istreambuf_iterator<char>(in), {})}};
}

std::map<std::string, std::string> anotherDocument(WriteFailures&, const std::string& folder) {
    const std::string bytes =
        "<?xml version=\"1.0\"?><data><lines><line><expression>mine"
        "</expression></line></lines></data>\n";
    writeBytes(folder + "/other.numbera", bytes);
    return {{"other.numbera", bytes}};
}

// An earlier export of the same name, which the new one would replace.
template <const char* name>
std::map<std::string, std::string> earlierExport(WriteFailures&, const std::string& folder) {
    const std::string bytes = std::string("an earlier export, kept: ") + name + "\n";
    writeBytes(folder + "/" + name, bytes);
    return {{name, bytes}};
}
constexpr char kPDF[] = "budget.pdf";
constexpr char kHTML[] = "budget.html";
constexpr char kCSV[] = "budget.csv";
constexpr char kText[] = "budget.txt";
constexpr char kRTF[] = "budget.rtf";

std::map<std::string, std::string> nothing(WriteFailures&, const std::string&) { return {}; }

std::map<std::string, std::string> settingsFile(WriteFailures&, const std::string& folder) {
    std::ifstream in(folder + "/Numbera.conf", std::ios::binary);
    return {{"Numbera.conf", std::string(std::istreambuf_iterator<char>(in), {})}};
}

std::map<std::string, std::string> previewersCopy(WriteFailures&, const std::string& folder) {
    std::map<std::string, std::string> files = {
        {"Variables.plist", plist("NKVariables")},
        {"Currencies.plist", plist("NKCurrencies", "<dict/>")},
        {"Stocks.plist", plist("NKStocks")},
    };
    for (const auto& [name, bytes] : files) writeBytes(folder + "/" + name, bytes);
    return files;
}

// Every file the data folder holds at quit, as an earlier session left it (with the
// previewers' copy in its folder).
std::map<std::string, std::string> dataFiles(WriteFailures& test, const std::string& folder) {
    fs::create_directories(folder + "/quicklook-data");
    previewersCopy(test, folder + "/quicklook-data");
    std::map<std::string, std::string> files = previewersCopy(test, folder);
    files["Mathkeys.plist"] = plist("NBMathkeys");
    files["Colors.plist"] = plist("NBColors");
    files["WindowState.json"] = "{\"version\": 2, \"documents\": []}";
    for (const auto& [name, bytes] : files) writeBytes(folder + "/" + name, bytes);
    return files;
}

// Parameterised cases are listed by name.
void PrintTo(const WritePlace& place, std::ostream* out) { *out << place.name; }

const WritePlace kPlaces[] = {
    {"save",
     Folder::documents,
     budgetInFolder,
     &WriteFailures::save,
     {"The document “budget.numbera” could not be saved.", "/docs/budget.numbera"}},
    {"saveAs",
     Folder::documents,
     anotherDocument,
     &WriteFailures::saveAs,
     {"could not be saved as “other.numbera”", "/docs/other.numbera"}},
    {"exportPDF",
     Folder::documents,
     earlierExport<kPDF>,
     &WriteFailures::exportPDF,
     {"could not be exported as “budget.pdf”", "/docs/budget.pdf"}},
    {"exportHTML",
     Folder::documents,
     earlierExport<kHTML>,
     &WriteFailures::exportHTML,
     {"could not be exported as “budget.html”", "/docs/budget.html"}},
    {"exportCSV",
     Folder::documents,
     earlierExport<kCSV>,
     &WriteFailures::exportCSV,
     {"could not be exported as “budget.csv”", "/docs/budget.csv"}},
    {"exportText",
     Folder::documents,
     earlierExport<kText>,
     &WriteFailures::exportText,
     {"could not be exported as “budget.txt”", "/docs/budget.txt"}},
    {"exportRTF",
     Folder::documents,
     earlierExport<kRTF>,
     &WriteFailures::exportRTF,
     {"could not be exported as “budget.rtf”", "/docs/budget.rtf"}},
    {"saveAsPDF",
     Folder::documents,
     earlierExport<kPDF>,
     &WriteFailures::saveAsPDF,
     {"could not be exported as “budget.pdf”", "/docs/budget.pdf"}},
    {"printToFile",
     Folder::documents,
     earlierExport<kPDF>,
     &WriteFailures::printToFile,
     {"The document could not be printed.", "/docs/budget.pdf"}},
    {"draft",
     Folder::drafts,
     nothing,
     &WriteFailures::draft,
     {"Numbera could not save some of its files", "the draft of “Untitled”", "/Drafts"}},
    {"settings",
     Folder::settings,
     settingsFile,
     &WriteFailures::settings,
     {"Numbera could not save some of its files", "the settings", "/.config/Numbera”",
      "could not save some of its files before quitting"}},
    {"dataFilesAtQuit",
     Folder::data,
     dataFiles,
     &WriteFailures::dataFilesAtQuit,
     {"could not save some of its files before quitting", "the window state", "WindowState.json",
      "Variables.plist", "Currencies.plist", "Stocks.plist", "the keystroke list", "the colours"}},
    {"previewersCopy",
     Folder::previewersCopy,
     previewersCopy,
     &WriteFailures::dataFilesAtQuit,
     {"could not save some of its files before quitting", "the previewers’ copy of Variables.plist",
      "the previewers’ copy of Currencies.plist", "the previewers’ copy of Stocks.plist"}},
};

TEST_P(WriteFailures, KeepWhatWasThereAndTellTheUser) {
    const auto& [place, trouble] = GetParam();
    const std::string path = folderOf(place.folder);
    TroubledFolder folder(trouble, path);
    if (!folder.reachesOtherPrograms())
        GTEST_SKIP() << "a full disk for another program needs a file system of its own";
    // The settings are made in the folder of their own once it is in place.
    home().setSettledUser();
    const std::map<std::string, std::string> kept = place.prepare(*this, path);
    const std::set<std::string> names = folder.names();
    folder.arm();
    m_folder = &folder;
    m_launcher = folder.launcher();

    ASSERT_NO_FATAL_FAILURE((this->*place.drive)(path));
    const std::string log = m_toldByToolkit ? std::string() : m_app->log();
    for (const std::string& text : m_toldByToolkit ? std::vector<std::string>() : place.told)
        EXPECT_NE(log.find(text), std::string::npos) << text << " (" << folder.means() << ")\n"
                                                     << log;
    bool reasonTold = m_toldByToolkit;
    for (const std::string& reason : reasonsOf(trouble))
        reasonTold = reasonTold || log.find(reason) != std::string::npos;
    EXPECT_TRUE(reasonTold) << folder.means() << "\n" << log;

    for (const auto& [name, bytes] : kept) {
        std::ifstream in(folder.file(name), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes)
            << name << " was changed (" << folder.means() << ")";
    }
    folder.disarm();
    EXPECT_EQ(folder.names(), names) << "a file came or went (" << folder.means() << ")";
    EXPECT_TRUE(folder.strayTemporaryFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Places, WriteFailures,
    ::testing::Combine(::testing::ValuesIn(kPlaces), ::testing::ValuesIn(kWriteTroubles)),
    [](const ::testing::TestParamInfo<std::tuple<WritePlace, WriteTrouble>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + nameOf(std::get<1>(info.param));
    });

// Quitting with writes that fail: "Try Again" writes them once the folder takes writes; a
// termination signal asks nothing and ends, telling the log what was not written.
class QuitWrites : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        m_folder =
            std::make_unique<TroubledFolder>(WriteTrouble::readOnlyDisk, home().dataFolder());
        home().setSettledUser();
        m_budget = home().writeDocument("budget.numbera", {"rent = 1200"});
    }
    std::unique_ptr<TroubledFolder> m_folder;
    std::string m_budget;
};

TEST_F(QuitWrites, TryAgainWritesThemOnceTheFolderTakesWrites) {
    m_folder->arm();
    auto app = launch({{m_budget}, {}, m_folder->launcher()});
    activeWindowTitled(*app, "budget.numbera");
    input().key("ctrl+q");
    const auto question = waitForQuestion(*app);
    ASSERT_TRUE(question) << app->describe();
    EXPECT_FALSE(std::filesystem::exists(home().windowStateFile()));
    m_folder->disarm();
    ASSERT_TRUE(activate(*app, question->id));
    input().type("t");
    ASSERT_TRUE(app->waitForExit(60)) << app->describe();
    EXPECT_NE(readFile(home().windowStateFile()).find("budget.numbera"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(home().dataFolder() + "/Variables.plist"));
}

TEST_F(QuitWrites, ATerminationSignalAsksNothing) {
    m_folder->arm();
    auto app = launch({{m_budget}, {}, m_folder->launcher()});
    activeWindowTitled(*app, "budget.numbera");
    app->process().sendSignal(SIGTERM);
    ASSERT_TRUE(app->waitForExit(60)) << app->describe();
    EXPECT_NE(app->log().find("Warning: not written at quit: "), std::string::npos) << app->log();
    EXPECT_EQ(app->log().find("before quitting"), std::string::npos) << app->log();
}

}  // namespace
