// A bad rate reply changes nothing the user keeps. The rate service answers from a server of
// the test's own on 127.0.0.1 with one good rate beside two that are no rates (1e308 for the
// franc, 1e-19 for the Australian dollar); no bitcoin service is configured. Fetched with the
// Numbers window's "Update Rates": the good rate reaches the document, the two bad ones do not
// and show as out of date in the panel; the saved data file keeps the good old rates; the
// document's answers read the same in the previewer after quitting and in the window after the
// next launch.
#include <QImage>
#include <filesystem>
#include <fstream>

#include "QuoteServerDesktopTest.h"

namespace {

using namespace Desktop;

class BadRatesDesktop : public QuoteServerDesktopTest {
  protected:
    void SetUp() override {
        QuoteServerDesktopTest::SetUp();
        serveRatesWhenAnswering(
            "\"USDEUR=X\",0.5\n\"USDCHF=X\",1e308\n\"USDAUD=X\",0.0000000000000000001\n");
        m_server.Get("/numbera/data/currencies.php",
                     [](const httplib::Request&, httplib::Response& reply) { reply.status = 500; });
        ASSERT_NO_FATAL_FAILURE(startServing("NBCurrenciesPane", false));
        // The franc and the Australian dollar among the favourites, so that the panel lists
        // them and its status names them first.
        std::filesystem::create_directories(home().dataFolder());
        std::ofstream(home().dataFolder() + "/Currencies.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>NKCurrencies</key><dict>"
               "<key>CHF</key><dict><key>favourite</key><true/></dict>"
               "<key>AUD</key><dict><key>favourite</key><true/></dict>"
               "</dict></dict></plist>\n";
    }
};

// The dates of the listed currencies: the right part of the table, where an out-of-date
// currency's date is drawn in red.
bool showsARedDate(const QImage& numbers) {
    int red = 0;
    for (int y = 60; y < numbers.height() - 40; ++y)
        for (int x = numbers.width() * 2 / 3; x < numbers.width(); ++x) {
            const QColor c = numbers.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    return red > 20;
}

TEST_F(BadRatesDesktop, ABadRateReplyChangesNoRateNorAnswerAcrossALaunch) {
    const std::string path =
        home().writeDocument("rates.numbera", {"1 CHF in USD", "1 AUD in USD", "100 EUR in USD"});
    const std::string expected =
        "1 CHF in USD = 1.19 USD\n1 AUD in USD = 0.68 USD\n100 EUR in USD = 200.00 USD\n";
    const Rect place{10, 40, 600, 360};
    // The answers as the user copies them (Edit ▸ Copy Results).
    std::vector<std::string> updated;
    {
        auto app = launch({{path}});
        // The launch's own update, due for the bundled rates' old date, fails.
        const WindowInfo document = documentAfterTheLaunchUpdate(*app, "rates.numbera", place);
        const QImage before = answerColumn(document);
        screenshot("bad-rates-document-before", &document);

        const WindowInfo numbers = openNumbersWindow(*app, {620, 40, 650, 460});
        EXPECT_FALSE(showsARedDate(x().capture(numbers.client)))
            << screenshot("bad-rates-numbers-before", &numbers);
        // "Update Rates", at the right end of the bottom bar.
        m_answering = true;
        input().click(numbers.client.at(numbers.client.width - 50, numbers.client.height - 14));
        // The good rate arrives: the euro line's answer changes.
        EXPECT_TRUE(waitUntil([&] { return answerColumn(document) != before; }, 20))
            << "no rate arrived: " << app->describe();
        waitFor(1.0);
        // The refused franc and Australian dollar (and the favourites the reply left out) are
        // out of date: their old dates show in red, next to the status that names them.
        const std::string shot = screenshot("bad-rates-numbers-updated", &numbers);
        EXPECT_TRUE(showsARedDate(x().capture(numbers.client))) << shot;
        screenshot("bad-rates-document-updated", &document);

        ASSERT_TRUE(activate(*app, document.id)) << app->describe();
        updated = shownDocument(document).results;
        EXPECT_EQ(updated, (std::vector<std::string>{"1.19 USD", "0.68 USD", "200.00 USD"}));
        // Saved; the previewer reads the rates the program leaves when it quits.
        EXPECT_NE(savedWithCtrlS(*app, path, "rates.numbera").find("1 CHF in USD = "),
                  std::string::npos);
        input().key("ctrl+q");
        ASSERT_TRUE(app->waitForExit(30)) << app->describe();
        EXPECT_EQ(app->log().find("rate is too large"), std::string::npos) << app->log();
    }
    // The data file keeps the good old rates and holds neither bad one.
    const std::string stored = readFile(home().dataFolder() + "/Currencies.plist");
    EXPECT_NE(stored.find("<string>0.8420</string>"), std::string::npos) << stored;
    EXPECT_NE(stored.find("<string>1.470</string>"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("1e308"), std::string::npos);
    EXPECT_EQ(stored.find("0.0000000000000000001"), std::string::npos);
    EXPECT_EQ(home().previewText(path), expected);

    // The next launch answers as the last one did, its own update refused again.
    const int asked = m_asked;
    auto app = launch({{path}});
    const WindowInfo document = documentAfterTheLaunchUpdate(*app, "rates.numbera", place, asked);
    screenshot("bad-rates-document-relaunched", &document);
    EXPECT_EQ(shownDocument(document).results, updated);
    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    EXPECT_EQ(home().previewText(path), expected);
}

}  // namespace
