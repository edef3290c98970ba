// Preferences that do what they say and are kept: without "Open a new document at launch" a
// launch offers a file to open instead of a new document; the toolbar shown stays shown in new
// windows and at the next launch; the web time-out of the settings file ends a request that the
// server never answers.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <atomic>
#include <thread>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

class KeptPreferences : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }

    WindowInfo placed(App& app, const std::string& title) {
        WindowInfo window = activeWindowTitled(app, title);
        x().moveResize(window.id, {60, 60, 640, 400});
        waitFor(0.8);
        if (const auto now = x().window(window.id)) window = *now;
        return window;
    }
};

TEST_F(KeptPreferences, WithoutANewDocumentAtLaunchTheLaunchOffersAFileToOpen) {
    home().setSetting("NBWantsNewDocumentOnLaunch", "false");
    const std::string path = home().writeDocument("chosen.numbera", {"6*7"});
    auto app = launch();
    const auto dialog = app->waitForWindow([](const WindowInfo& w) { return !w.title.empty(); });
    ASSERT_TRUE(dialog) << app->describe();
    waitFor(1.0);
    screenshot("kept-preferences-open-at-launch");
    for (const std::string& title : app->titles())
        EXPECT_FALSE(titleStartsWith(title, "Untitled")) << app->describe();
    ASSERT_TRUE(app->waitUntilActive(dialog->id)) << app->describe();
    typePathIntoPanel(path);
    ASSERT_TRUE(app->waitForTitle("chosen.numbera", 20)) << app->describe();
    EXPECT_EQ(app->titles(), std::vector<std::string>{"chosen.numbera"});
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

TEST_F(KeptPreferences, TheToolbarShownStaysShownInNewWindowsAndAtTheNextLaunch) {
    const std::string path = home().writeDocument("toolbar.numbera", {"5*7"});
    {
        auto app = launch({{path}});
        const WindowInfo window = placed(*app, "toolbar.numbera");
        const int hidden = firstTextRow(window);
        ASSERT_GE(hidden, 0);
        chooseFromMenu({"View", "Show Toolbar"});
        ASSERT_TRUE(waitUntil([&] { return firstTextRow(window) > hidden + 10; }))
            << app->describe();
        // A new window comes with its toolbar.
        input().key("ctrl+n");
        const WindowInfo untitled = placed(*app, "Untitled");
        input().type("5*7");
        EXPECT_TRUE(waitUntil([&] { return firstTextRow(untitled) > hidden + 10; }))
            << "the new window has no toolbar";
        screenshot("kept-preferences-toolbar-new-window", &untitled);
        input().key("ctrl+w");
        answerQuestion(*app, "d");
        ASSERT_TRUE(activate(*app, window.id));
        input().key("ctrl+q");
        ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    }
    EXPECT_EQ(home().setting("NBToolbarVisible"), std::optional<std::string>("true"));
    auto again = launch({{path}});
    const WindowInfo window = placed(*again, "toolbar.numbera");
    screenshot("kept-preferences-toolbar-next-launch", &window);
    // The toolbar takes the band below the menu bar at once.
    EXPECT_TRUE(waitUntil([&] { return firstTextRow(window) > 20; }))
        << "the toolbar was not kept: " << firstTextRow(window);
    input().key("ctrl+q");
    EXPECT_TRUE(again->waitForExit(30)) << again->describe();
}

// A server that takes every connection and never answers: a request to it ends only by its
// time-out.
class SilentServer {
  public:
    SilentServer() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_socket, 16);
        m_thread = std::thread([this] {
            while (!m_stopping) {
                const int connection = ::accept(m_socket, nullptr, nullptr);
                if (connection < 0) break;
                ++m_accepted;
                m_held.push_back(connection);  // open, and silent
            }
        });
    }
    ~SilentServer() {
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        if (m_thread.joinable()) m_thread.join();
        for (int connection : m_held) ::close(connection);
    }
    int port() const { return m_port; }
    int accepted() const { return m_accepted; }

  private:
    int m_socket = -1;
    int m_port = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stopping{false};
    std::vector<int> m_held;
    std::thread m_thread;
};

TEST_F(KeptPreferences, TheWebTimeOutOfTheSettingsFileEndsARequestNeverAnswered) {
    SilentServer server;
    const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
    home().setSetting("NBQuoteServiceAddress", origin);
    home().setSetting("NBDataServiceAddress", origin);
    home().setSetting("NBWebRequestTimeout", "2");
    home().setSetting("NBSelectedNumeralsPane", "NBCurrenciesPane");
    auto app = launch();
    activeWindowTitled(*app, "Untitled");
    // The launch's own update, due for the bundled rates' old date, meets the silent server
    // and gives up after the time-out.
    waitUntil([&] { return server.accepted() > 0; }, 10);
    waitFor(4.0);
    const WindowInfo numbers = openNumbersWindow(*app, {60, 60, 900, 480});
    // "Update Rates", at the right end of the bottom bar: asked, the server stays silent.
    const Point update = numbers.client.at(numbers.client.width - 50, numbers.client.height - 14);
    const int before = server.accepted();
    input().click(update);
    ASSERT_TRUE(waitUntil([&] { return server.accepted() > before; }, 10))
        << "no request was made: " << app->describe();
    screenshot("kept-preferences-updating", &numbers);
    // Two seconds on, the request has ended: the button takes a click again.
    waitFor(5.0);
    screenshot("kept-preferences-update-timed-out", &numbers);
    const int afterFirst = server.accepted();
    input().click(update);
    EXPECT_TRUE(waitUntil([&] { return server.accepted() > afterFirst; }, 10))
        << "the first request never ended: the button stayed busy";
    input().key("ctrl+q");
    EXPECT_TRUE(app->waitForExit(30)) << app->describe();
}

}  // namespace
