// A desktop case whose web services answer from a server of the test's own on 127.0.0.1: the
// case adds its routes to `m_server` in SetUp, then starts serving, which points the
// application's quote and data services (and the bitcoin rate's, when asked) at it.
#ifndef NUMBERA_TESTS_QUOTE_SERVER_DESKTOP_TEST_H
#define NUMBERA_TESTS_QUOTE_SERVER_DESKTOP_TEST_H

#include <httplib.h>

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
    void TearDown() override {
        m_server.stop();
        if (m_thread.joinable()) m_thread.join();
        NumberaDesktopTest::TearDown();
    }

    httplib::Server m_server;

  private:
    int m_port = 0;
    std::thread m_thread;
};

#endif
