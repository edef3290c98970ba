// A desktop case whose web services answer from a server of the test's own on 127.0.0.1: the
// case adds its routes to `m_server` in SetUp, then starts serving, which points the
// application's quote and data services (and the bitcoin rate's, when asked) at it.
#ifndef NUMBERA_TESTS_QUOTE_SERVER_DESKTOP_TEST_H
#define NUMBERA_TESTS_QUOTE_SERVER_DESKTOP_TEST_H

#include <httplib.h>

#include <QImage>
#include <atomic>
#include <string>
#include <thread>

#include "DesktopTestSupport.h"

class QuoteServerDesktopTest : public NumberaDesktopTest {
  protected:
    // A settled user whose Numbers window opens on the pane, with a short web timeout.
    void startServing(const std::string& pane, bool bitcoinToo) {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        const std::string origin = "http://127.0.0.1:" + std::to_string(m_port);
        home().setSettledUser();
        home().setSetting("NBQuoteServiceAddress", origin);
        home().setSetting("NBDataServiceAddress", origin);
        if (bitcoinToo) home().setSetting("NBBitcoinServiceAddress", origin);
        home().setSetting("NBWebRequestTimeout", "2");
        home().setSetting("NBSelectedNumeralsPane", pane);
    }
    // The quote service's rates: a failure (500) until `m_answering` is set, the body after;
    // `m_asked` counts the requests, so that a case sees the launch's own update come.
    void serveRatesWhenAnswering(const std::string& body) {
        m_server.Get("/d/quotes.csv",
                     [this, body](const httplib::Request&, httplib::Response& reply) {
                         ++m_asked;
                         if (!m_answering) {
                             reply.status = 500;
                             return;
                         }
                         reply.set_content(body, "text/csv");
                     });
    }
    // The document's window, moved to `place`, once the launch's own update (due for the
    // bundled rates' old date) has asked the service: the requests were `askedBefore` at the
    // launch.
    Desktop::WindowInfo documentAfterTheLaunchUpdate(Desktop::App& app, const std::string& title,
                                                     const Desktop::Rect& place,
                                                     int askedBefore = 0) {
        Desktop::WindowInfo document = activeWindowTitled(app, title);
        x().moveResize(document.id, place);
        Desktop::waitFor(0.5);
        Desktop::waitUntil([&] { return m_asked > askedBefore; }, 10);
        Desktop::waitFor(1.0);
        if (const auto now = x().window(document.id)) document = *now;
        return document;
    }
    // The answer column: the right third of the document's client area, below its toolbar.
    QImage answerColumn(const Desktop::WindowInfo& window) {
        return x().capture(Desktop::Rect{window.client.x + window.client.width * 2 / 3,
                                         window.client.y + 40, window.client.width / 3 - 4, 80});
    }
    void TearDown() override {
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
        NumberaDesktopTest::TearDown();
    }

    httplib::Server m_server;
    std::atomic<int> m_asked{0};
    std::atomic<bool> m_answering{false};

  private:
    int m_port = 0;
    std::thread m_thread;
};

#endif
