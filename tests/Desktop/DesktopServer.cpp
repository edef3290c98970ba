/*
 * Starts and stops the processes behind a private desktop: Xvfb, which reports the display number
 * it chose on a pipe, then, if asked, openbox with a fixed configuration, and then, if asked, a
 * dbus-daemon session bus with the at-spi bus launcher on it. start() takes these steps in order
 * against one shared deadline. Any failure records m_error, with the tail of that step's log, and
 * calls stop(). stop() tears down in reverse order: the accessibility tree, the launcher's
 * children and the launcher, then the bus, the manager and the X server, and finally the temporary
 * folder. A static list of open trees lets a Qt post routine close them while the QCoreApplication
 * still exists.
 */
#include "DesktopServer.h"

// clang-format off
// Qt's headers before Xlib's, whose macros (Status, Bool) they cannot stand.
#include <QCoreApplication>

#include "AccessibilityTree.h"
// clang-format on

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "ChildProcess.h"

namespace Desktop {

namespace {

// No key bindings at all: every key reaches the application. A press in a window focuses and
// raises it; a title bar moves its window; the close button closes.
const char* const kWindowManagerConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
  <applications/>
</openbox_config>
)";

// A session bus for the desktop alone: anyone may own any name and send anything, and nothing
// is started on demand, so no service of the machine's own comes up on it.
const char* const kSessionBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Where at-spi2-core puts its bus launcher.
const char* const kBusLaunchers[] = {"/usr/libexec/at-spi-bus-launcher",
                                     "/usr/lib/at-spi2-core/at-spi-bus-launcher",
                                     "/usr/lib/at-spi2/at-spi-bus-launcher"};

// Keeps the last 600 characters of a log for an error message. A log that is missing or can't be
// read gives an empty string.
std::string tail(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

// The first line a child writes to the pipe, without its end; empty when none came in time.
std::string firstLine(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string line;
    // Each pass waits only for the time left before the deadline, so the total wait never passes
    // it. A timeout, a poll error, end of file or a read error ends the loop.
    while (line.empty() || line.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd waiting{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&waiting, 1, static_cast<int>(left)) <= 0) break;
        char bytes[256];
        const ssize_t n = ::read(fd, bytes, sizeof bytes);
        if (n <= 0) break;
        line.append(bytes, static_cast<size_t>(n));
    }
    // Text without a final newline counts as nothing: a child that wrote "1" and then died gives
    // "".
    if (line.empty() || line.back() != '\n') return {};
    line.pop_back();
    return line;
}

// The trees still open, closed before the QCoreApplication goes (their connections need it).
std::vector<std::unique_ptr<AccessibilityTree>*>& openTrees() {
    // Holds pointers to the m_tree members of live Servers. Each Server's stop() removes its own
    // entry, so no pointer outlives its Server.
    static std::vector<std::unique_ptr<AccessibilityTree>*> trees;
    return trees;
}

void closeTrees() {
    // Resets through the pointer, which leaves the Server's m_tree null, so a later stop() finds
    // nothing left to reset.
    for (std::unique_ptr<AccessibilityTree>* tree : openTrees()) tree->reset();
    openTrees().clear();
}

}  // namespace

// All starting happens here. Callers learn of a failure only through ok() and error().
Server::Server(Options options) : m_options(options) { start(); }

Server::~Server() { stop(); }

void Server::start() {
    // mkdtemp rewrites the trailing XXXXXX in place through data(), which yields the unique folder
    // name.
    std::string folder =
        (std::filesystem::temp_directory_path() / "numbera-desktop-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        m_error = "cannot make a folder for the X server";
        return;
    }
    m_folder = folder;
    // startSeconds is a double, so it passes through duration<double>. For example, 30 sets a
    // deadline 30 s from now, which Xvfb, openbox and the session bus all share.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(m_options.startSeconds));

    int pipeFds[2];
    // O_CLOEXEC keeps both ends of the pipe out of any other program this process starts.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_error = "cannot make a pipe for the X server";
        return;
    }
    // For example, 1280 by 800 gives "1280x800x24", a 24-bit screen.
    const std::string screen =
        std::to_string(m_options.width) + "x" + std::to_string(m_options.height) + "x24";
    ChildProcess::Options server;
    // -displayfd 3 has Xvfb pick a free display and write its number to descriptor 3. -noreset
    // keeps the server from resetting when its last client leaves. XTEST is the extension used for
    // synthetic input.
    server.arguments = {"Xvfb",  "-displayfd", "3",    "-screen",  "0",
                        screen,  "-nolisten",  "tcp",  "-noreset", "+extension",
                        "XTEST", "+extension", "RANDR"};
    server.outputPath = m_folder + "/Xvfb.log";
    server.extraFd = pipeFds[1];
    m_server = std::make_unique<ChildProcess>(server);
    ::close(pipeFds[1]);
    // Closing our write end first means that if Xvfb dies, the read sees end of file instead of
    // waiting until the deadline.
    const std::string number = firstLine(pipeFds[0], deadline);
    ::close(pipeFds[0]);
    // The number comes with its newline: a line "7" makes the display ":7".
    if (number.empty()) {
        m_error = "Xvfb did not start: " + tail(m_folder + "/Xvfb.log");
        stop();
        return;
    }
    m_display = ":" + number;

    // Returning here also skips startAccessibility, so the accessibility bus only starts when a
    // window manager is running.
    if (!m_options.windowManager) return;
    const std::string config = m_folder + "/rc.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openbox reads it.
    std::ofstream(config) << kWindowManagerConfig;
    ChildProcess::Options manager;
    manager.arguments = {"openbox", "--sm-disable", "--config-file", config};
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so openbox reads no configuration
    // outside it.
    manager.environment = {
        {"DISPLAY", m_display}, {"HOME", m_folder}, {"XDG_CONFIG_HOME", m_folder + "/config"}};
    manager.outputPath = m_folder + "/openbox.log";
    m_windowManager = std::make_unique<ChildProcess>(manager);
    // Ready once it names itself on the root window.
    Display* x = XOpenDisplay(m_display.c_str());
    if (!x) {
        m_error = "cannot connect to the new X server " + m_display;
        stop();
        return;
    }
    // The manager counts as ready when this root window property holds exactly one window id.
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            count == 1)
            ready = true;
        if (data) XFree(data);
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A manager that has exited ends the wait at once instead of waiting out the deadline.
        if (!m_windowManager->running()) break;
    }
    XCloseDisplay(x);
    if (!ready) {
        // The log tail is read before stop(), because stop() deletes the folder that holds the
        // log.
        m_error = "the window manager did not start: " + tail(m_folder + "/openbox.log");
        stop();
        return;
    }
    if (m_options.accessibility) startAccessibility(deadline);
}

void Server::startAccessibility(std::chrono::steady_clock::time_point deadline) {
    std::string config = kSessionBusConfig;
    // The 8 is the length of "@SOCKET@". The constant contains the placeholder, so find does not
    // return npos here.
    config.replace(config.find("@SOCKET@"), 8, m_folder + "/session-bus");
    std::ofstream(m_folder + "/session-bus.conf") << config;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_error = "cannot make a pipe for the session bus";
        stop();
        return;
    }
    ChildProcess::Options bus;
    // --nofork keeps the daemon itself as the child that stop() signals. --print-address=3 writes
    // the bus address, ending in a newline, to descriptor 3.
    bus.arguments = {"dbus-daemon", "--config-file=" + m_folder + "/session-bus.conf", "--nofork",
                     "--print-address=3"};
    bus.outputPath = m_folder + "/session-bus.log";
    bus.extraFd = pipeFds[1];
    m_sessionBus = std::make_unique<ChildProcess>(bus);
    ::close(pipeFds[1]);
    m_sessionBusAddress = firstLine(pipeFds[0], deadline);
    ::close(pipeFds[0]);
    if (m_sessionBusAddress.empty()) {
        m_error =
            "the session bus did not start (dbus-daemon): " + tail(m_folder + "/session-bus.log");
        stop();
        return;
    }
    // The first listed path that is executable wins.
    const auto launcher = std::find_if(std::begin(kBusLaunchers), std::end(kBusLaunchers),
                                       [](const char* path) { return ::access(path, X_OK) == 0; });
    if (launcher == std::end(kBusLaunchers)) {
        m_error = "no accessibility bus launcher (the package at-spi2-core)";
        stop();
        return;
    }
    // Its runtime folder holds the accessibility bus's socket: one of the desktop's own.
    const std::string runtime = m_folder + "/runtime";
    std::filesystem::create_directories(runtime);
    // Sets the runtime folder to owner-only access (0700), as XDG_RUNTIME_DIR is meant to be.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ChildProcess::Options accessibility;
    // Started at once, and with accessibility on, as a screen reader's session has it.
    accessibility.arguments = {*launcher, "--launch-immediately", "--a11y=1"};
    // GSETTINGS_BACKEND=memory keeps the launcher's settings in memory, away from the user's own
    // settings store.
    accessibility.environment = {{"DISPLAY", m_display},
                                 {"DBUS_SESSION_BUS_ADDRESS", m_sessionBusAddress},
                                 {"XDG_RUNTIME_DIR", runtime},
                                 {"HOME", m_folder},
                                 {"GSETTINGS_BACKEND", "memory"}};
    accessibility.outputPath = m_folder + "/accessibility.log";
    // Nothing waits for the accessibility bus here, so ok() stays true even if the launcher fails
    // after it starts.
    m_busLauncher = std::make_unique<ChildProcess>(accessibility);
}

AccessibilityTree& Server::accessibility() {
    // The tree is made on first call. Without accessibility, m_sessionBusAddress is empty and the
    // tree is built with an empty address.
    if (!m_tree) {
        m_tree = std::make_unique<AccessibilityTree>(m_sessionBusAddress);
        // qAddPostRoutine runs closeTrees when the QCoreApplication is destroyed. It is registered
        // only when the list is empty, so several Servers share one registration.
        if (openTrees().empty()) qAddPostRoutine(closeTrees);
        openTrees().push_back(&m_tree);
    }
    return *m_tree;
}

void Server::stop() {
    // Removing the pointer before resetting keeps closeTrees from touching this member once the
    // Server is gone.
    std::erase(openTrees(), &m_tree);
    m_tree.reset();
    // The launcher's bus and registry outlive a launcher told to end, and its bus leaves its
    // process group: its children go first, then the group.
    if (m_busLauncher) {
        const pid_t launcher = m_busLauncher->pid();
        // This /proc file lists the pids of the launcher's direct children, separated by spaces.
        // If the file is missing, the loop reads nothing.
        std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" +
                               std::to_string(launcher) + "/children");
        for (pid_t child = 0; children >> child;) ::kill(child, SIGKILL);
        m_busLauncher->kill();
    }
    m_busLauncher.reset();
    // Stops processes in the reverse of their start order, so the X server goes last.
    for (std::unique_ptr<ChildProcess>* process : {&m_sessionBus, &m_windowManager, &m_server}) {
        if (!*process) continue;
        (*process)->sendSignal(SIGTERM);
        // Each process gets up to 2 seconds to exit after SIGTERM before it is killed.
        if (!(*process)->waitForExit(2)) (*process)->kill();
        process->reset();
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        m_folder.clear();
    }
}

namespace {
Server* g_shared = nullptr;
}

Server& Server::shared(ServerOptions options) {
    // This is a function-local static, so the options of the first call win and later options are
    // ignored. It is destroyed at exit, which runs stop().
    static Server server(options);
    g_shared = &server;
    if (server.ok()) ::setenv("DISPLAY", server.display().c_str(), 1);
    return server;
}

// g_shared is set only inside shared(), so this stays null until shared() has been called once.
Server* Server::sharedIfStarted() { return g_shared; }

}  // namespace Desktop
