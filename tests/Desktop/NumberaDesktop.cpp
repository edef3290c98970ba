/*
 * Prepares and drives the numbera program for the desktop tests. A Home makes a private temporary
 * HOME with its XDG folders, writes Numbera.conf through QSettings and documents as XML files,
 * builds the environment each launch runs with, and runs the previewer to read a document back. An
 * App starts the program through ChildProcess with that environment plus its own overrides, and
 * sends its output to a numbered log in the home. It then finds the program's windows, titles and
 * activation through the shared XSession, polling with waitUntil. The free functions pick fault
 * lines out of logs and gather gdb thread stacks for failure messages.
 */
#include "NumberaDesktop.h"

#include <unistd.h>

#include <QSettings>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DesktopServer.h"
#include "DesktopWaiting.h"
#include "Diagnostics.h"

#ifndef NUMBERA_APP_PROGRAM
#define NUMBERA_APP_PROGRAM "numbera"
#endif
#ifndef NUMBERA_PREVIEW_PROGRAM
#define NUMBERA_PREVIEW_PROGRAM "numbera-preview"
#endif
#ifndef NUMBERA_TEST_PLUGIN_FOLDER
#define NUMBERA_TEST_PLUGIN_FOLDER "plugins"
#endif

namespace fs = std::filesystem;

namespace Desktop {

namespace {

// Only the three characters that matter inside element text are replaced, e.g. "a<b & c" becomes
// "a&lt;b &amp; c"; quotes pass through because the text never lands in an attribute.
std::string escapeXml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

// compare(0, n, start) looks only at the first n characters of the title, so an empty start
// matches every title and a title shorter than start never matches.
bool titleStartsWith(const std::string& title, const std::string& start) {
    return title.compare(0, start.size(), start) == 0;
}

Home::Home() {
    // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder, which is
    // why it is given the string's writable buffer.
    std::string folder = (fs::temp_directory_path() / "numbera-home-XXXXXX").string();
    if (::mkdtemp(folder.data())) m_path = folder;
    for (const std::string& sub :
         {configFolder(), m_path + "/.local/share", m_path + "/.cache", m_path + "/runtime"})
        fs::create_directories(sub);
    // The runtime folder gets owner-only access, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    fs::permissions(m_path + "/runtime", fs::perms::owner_all);
}

Home::~Home() {
    std::error_code ignored;
    // Setting NUMBERA_KEEP_TEST_HOMES leaves the home on disk for inspection; the error_code form
    // keeps a failed removal from throwing in a destructor.
    if (!m_path.empty() && !std::getenv("NUMBERA_KEEP_TEST_HOMES")) fs::remove_all(m_path, ignored);
}

void Home::setSetting(const std::string& key, const std::string& value) {
    QSettings settings(QString::fromStdString(settingsFile()), QSettings::IniFormat);
    settings.setValue(QString::fromStdString(key), QString::fromStdString(value));
    // sync() writes the file at once, so a launch that follows reads the new value.
    settings.sync();
}

std::optional<std::string> Home::setting(const std::string& key) const {
    QSettings settings(QString::fromStdString(settingsFile()), QSettings::IniFormat);
    // contains() tells a key that was never written apart from one stored with an empty value.
    if (!settings.contains(QString::fromStdString(key))) return std::nullopt;
    return settings.value(QString::fromStdString(key)).toString().toStdString();
}

void Home::setSettledUser() {
    setSetting("NBShowWelcomeWindowOnLaunch", "false");
    setSetting("NBTutorialHasRun", "true");
    // The three typing aids are all turned off, so the program keeps exactly the keys a test
    // types.
    for (const char* aid :
         {"NBAddSpacesAroundOperators", "NBAddClosingBracket", "NBAddClosingQuotationMarks"})
        setSetting(aid, "false");
}

std::map<std::string, std::string> Home::environment() const {
    const char* display = std::getenv("DISPLAY");
    const Server* desktop = Server::sharedIfStarted();
    // The session bus comes only from a desktop Server that has already been started; otherwise it
    // stays empty and the fallbacks below apply.
    const std::string sessionBus = desktop ? desktop->sessionBus() : std::string();
    return {{"HOME", m_path},
            {"XDG_CONFIG_HOME", configFolder()},
            {"XDG_DATA_HOME", m_path + "/.local/share"},
            {"XDG_CACHE_HOME", m_path + "/.cache"},
            {"XDG_RUNTIME_DIR", m_path + "/runtime"},
            {"DISPLAY", display ? display : ""},
            // The desktop's own session bus, where the program finds the accessibility bus and
            // shows its tree there (as it would to a screen reader), whether or not the session
            // says one runs. Without one (a desktop without accessibility) a bus that is not
            // there: with none named, the accessibility bridge may wait for ever on one being
            // found for it, while one that is not there fails at once.
            {"DBUS_SESSION_BUS_ADDRESS",
             sessionBus.empty() ? "unix:path=" + m_path + "/no-session-bus" : sessionBus},
            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", sessionBus.empty() ? "" : "1"},
            {"QT_QPA_PLATFORM", "xcb"},
            // No desktop's theme or input method: the same look on every machine.
            {"QT_QPA_PLATFORMTHEME", ""},
            // No desktop named, none of its themes: a case that tests a desktop's palette
            // names it.
            {"XDG_CURRENT_DESKTOP", ""},
            {"KDE_SESSION_VERSION", ""},
            {"GTK_THEME", ""},
            {"QT_IM_MODULE", ""},
            {"XMODIFIERS", ""},
            // No web browser: a mail or a page handed to the desktop opens nothing (a test
            // machine may well have one).
            {"BROWSER", "numbera-tests-have-no-browser"},
            {"NUMBERA_QUOTE_SERVICE", ""},
            {"NUMBERA_DATA_SERVICE", ""},
            {"NUMBERA_BITCOIN_SERVICE", ""}};
}

// Each line becomes one expression element under a fixed version-0.6 header; std::ofstream
// truncates, so an existing file of that name is replaced.
std::string Home::writeDocument(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = m_path + "/" + name;
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><info><version>0.6</version>"
           "</info><settings/><lines>";
    for (const std::string& line : lines)
        out << "<line><expression>" << escapeXml(line) << "</expression></line>";
    out << "</lines></data>\n";
    return path;
}

std::string Home::previewText(const std::string& documentPath, const std::string& format,
                              double seconds) const {
    ChildProcess::Options options;
    options.arguments = {NUMBERA_PREVIEW_PROGRAM, "--format", format, documentPath};
    options.environment = environment();
    // Output and errors go to fixed files in the home, and errors() is used only in the message
    // for a non-zero exit.
    options.outputPath = m_path + "/preview.out";
    options.errorPath = m_path + "/preview.err";
    ChildProcess preview(options);
    // A timeout or a failed run gives a parenthesised message instead of output, so the caller can
    // compare or print it either way.
    if (!preview.waitForExit(seconds)) return "(the previewer did not finish)";
    if (preview.exitStatus() != 0)
        return "(the previewer " + preview.describeEnd() + ": " + preview.errors() + ")";
    return preview.output();
}

std::vector<std::string> Home::programLogs() const {
    // Named by the launch's number (numbera-<n>.log), counted across the homes of a run.
    std::vector<std::pair<int, std::string>> numbered;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_path, ignored)) {
        const std::string name = entry.path().filename().string();
        // Only files named numbera-*.log count; atoi reads the digits after the 8-character
        // "numbera-" prefix.
        if (name.rfind("numbera-", 0) != 0 || entry.path().extension() != ".log") continue;
        numbered.emplace_back(std::atoi(name.c_str() + 8), entry.path().string());
    }
    // Sorting by the parsed number keeps launch order, e.g. numbera-9.log before numbera-10.log,
    // where plain name order would put 10 first.
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> logs;
    for (const auto& [number, path] : numbered) logs.push_back(path);
    return logs;
}

// Each line of the log is tested on its own with Diagnostics::isFaultLine, and the lines that
// match keep their order.
std::vector<std::string> faultLines(const std::string& log) {
    std::vector<std::string> faults;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (Diagnostics::isFaultLine(line)) faults.push_back(line);
    return faults;
}

App::App(Home& home, XSession& x, const Options& options) : m_x(x) {
    ChildProcess::Options run;
    run.arguments = options.launcher;
    // The launcher's arguments come first, then the program, then its own arguments, so the
    // launcher ends up running numbera with them.
    run.arguments.push_back(options.program.empty() ? NUMBERA_APP_PROGRAM : options.program);
    run.arguments.insert(run.arguments.end(), options.arguments.begin(), options.arguments.end());
    run.environment = home.environment();
    // The caller's variables are applied after the home's, so they override any variable of the
    // same name.
    for (const auto& [name, value] : options.environment) run.environment[name] = value;
    static int launches = 0;
    // The counter is shared by every App in the process, so each launch gets its own log number
    // even across different homes.
    const std::string log = home.path() + "/numbera-" + std::to_string(++launches) + ".log";
    run.outputPath = log;
    run.workingFolder = options.workingFolder.empty() ? home.path() : options.workingFolder;
    m_process = ChildProcess(run);
}

App::~App() {
    // A test that ends with the program still running was not careful; it goes anyway.
    m_process.kill();
}

std::optional<WindowInfo> App::waitForWindow(const std::function<bool(const WindowInfo&)>& match,
                                             double seconds) {
    std::optional<WindowInfo> found;
    // The wait also ends when the process has exited, and found then stays empty instead of the
    // wait lasting the whole time.
    waitUntil(
        [&] {
            for (const WindowInfo& window : windows())
                if (match(window)) {
                    found = window;
                    return true;
                }
            return !m_process.running();
        },
        seconds);
    return found;
}

bool App::answersPing(double seconds) {
    const std::vector<WindowInfo> shown = windows();
    // windows() lists bottom to top, so back() is the topmost window; with no visible window the
    // answer is false without a ping.
    return !shown.empty() && m_x.ping(shown.back().id, seconds);
}

std::optional<WindowInfo> App::waitForTitle(const std::string& start, double seconds) {
    return waitForWindow(
        [&](const WindowInfo& window) { return titleStartsWith(window.title, start); }, seconds);
}

bool App::waitUntilActive(WindowId window, double seconds) {
    // activeWindow() reads the manager's _NET_ACTIVE_WINDOW, so this waits for the manager to
    // report the change, not for the program's own focus.
    return waitUntil([&] { return m_x.activeWindow() == window; }, seconds);
}

std::string testPluginFolder() { return NUMBERA_TEST_PLUGIN_FOLDER; }

std::string threadStacks(pid_t pid) {
    // Whether gdb exists is checked once per process; without it, or for a pid not above zero, the
    // answer is empty.
    static const bool haveGdb = std::system("command -v gdb >/dev/null 2>&1") == 0;
    if (!haveGdb || pid <= 0) return {};
    const std::string path =
        (fs::temp_directory_path() / ("numbera-stacks-" + std::to_string(pid))).string();
    ChildProcess::Options options;
    options.arguments = {"gdb",    "-p",  std::to_string(pid),
                         "-batch", "-ex", "thread apply all bt 20"};
    options.outputPath = path;
    ChildProcess gdb(options);
    if (!gdb.waitForExit(60)) return "(gdb did not finish)";
    std::string stacks;
    std::istringstream lines(readFile(path));
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("#", 0) == 0 || line.rfind("Thread", 0) == 0) stacks += line + "\n";
    std::error_code ignored;
    fs::remove(path, ignored);
    return stacks;
}

std::string App::describe() const {
    std::string text = "numbera (pid " + std::to_string(m_process.pid()) + ") " +
                       m_process.describeEnd() + "; " + XSession::describe(windows());
    std::string output = log();
    // Only the last 3000 bytes of output are kept, with "…" in front to show the start was cut.
    if (output.size() > 3000) output = "…" + output.substr(output.size() - 3000);
    text += "\nits log:\n" + output;
    if (m_process.running()) text += "\nits threads:\n" + threadStacks(m_process.pid());
    return text;
}

}  // namespace Desktop
