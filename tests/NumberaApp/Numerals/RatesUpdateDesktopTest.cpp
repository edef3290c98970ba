// New rates fetched with the Numbers window's "Update Rates" button reach an open document
// with no key pressed in it: its answers change, it is edited, and once saved it reads with
// the new rates in the previewer too. The rate service answers from a server of the test's own
// on 127.0.0.1, and fails until the test asks for the rates, so that the launch's own
// scheduled update brings none.
#include "QuoteServerDesktopTest.h"

namespace {

using namespace Desktop;

class RatesUpdateDesktop : public QuoteServerDesktopTest {
  protected:
    void SetUp() override {
        QuoteServerDesktopTest::SetUp();
        serveRatesWhenAnswering("\"USDEUR=X\",0.5\n\"USDGBP=X\",0.25\n");
        ASSERT_NO_FATAL_FAILURE(startServing("NBCurrenciesPane", true));
    }
};

TEST_F(RatesUpdateDesktop, NewRatesShowInTheDocumentAndItsPreview) {
    const std::string path =
        home().writeDocument("rates.numbera", {"100 EUR in USD", "2 GBP in EUR", "5 km in m"});
    auto app = launch({{path}});
    // The launch's own update, due for the bundled rates' old date, fails.
    const WindowInfo document =
        documentAfterTheLaunchUpdate(*app, "rates.numbera", {10, 40, 600, 360});
    const QImage before = answerColumn(document);
    screenshot("rates-document-before", &document);

    chooseFromMenu({"Window", "Numbers"});
    const WindowInfo numbers = activeWindowOtherThan(*app, "rates.numbera");
    x().moveResize(numbers.id, {620, 40, 650, 460});
    waitFor(0.8);
    const WindowInfo shown = *x().window(numbers.id);
    screenshot("rates-numbers-window", &shown);
    screenshot("rates-document-behind-numbers", &document);

    // "Update Rates", at the right end of the bottom bar.
    m_answering = true;
    input().click(shown.client.at(shown.client.width - 50, shown.client.height - 14));
    EXPECT_TRUE(waitUntil([&] { return answerColumn(document) != before; }, 20))
        << "the answers kept their old rates: " << app->describe();
    screenshot("rates-numbers-window-updated", &shown);
    screenshot("rates-document-after", &document);
    // An answer changed: the document is edited.
    EXPECT_TRUE(app->waitForWindow(
        [&](const WindowInfo& w) { return w.id == document.id && w.title != "rates.numbera"; }, 10))
        << app->describe();

    ASSERT_TRUE(activate(*app, document.id)) << app->describe();
    input().key("ctrl+s");
    EXPECT_TRUE(
        app->waitForWindow([](const WindowInfo& w) { return w.title == "rates.numbera"; }, 20))
        << app->describe();
    input().key("ctrl+q");
    ASSERT_TRUE(app->waitForExit(30)) << app->describe();
    // 100 EUR at 0.5 to the dollar, 2 GBP at 0.25.
    EXPECT_EQ(home().previewText(path),
              "100 EUR in USD = 200.00 USD\n2 GBP in EUR = 4.00 EUR\n5 km in m = 5,000 m\n");
}

}  // namespace
