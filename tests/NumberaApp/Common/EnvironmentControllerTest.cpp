// The application's environment: loaded in the background, completed once whoever asks
// first, told of the user's number signs when they change, and of new rates and prices with
// the names by which lines read what changed.
#include <algorithm>

#include "AppTestFixture.h"
#include "NBEnvironmentController.h"
#include "NKCurrenciesManager.h"
#include "NKEnvironment.h"
#include "NKNotifications.h"
#include "NKStock.h"
#include "NKStocksManager.h"
#include "NotificationCenter.h"

namespace {

struct CountingDelegate : NBEnvironmentControllerDelegate {
    int willLoad = 0;
    int didLoad = 0;
    bool unitsWereThereBeforeTheLoad = false;
    void environmentControllerWillLoadEnvironment(NBEnvironmentController&,
                                                  NKEnvironment& environment) override {
        ++willLoad;
        unitsWereThereBeforeTheLoad = environment.unitsManager() != nullptr;
    }
    void environmentControllerDidLoadEnvironment(NBEnvironmentController&,
                                                 NKEnvironment& environment) override {
        ++didLoad;
        EXPECT_TRUE(environment.bundleLoaded());
    }
};

class EnvironmentController : public AppTest {};

// A document calls completeLoading before any events are pumped, so the load is finished on the
// spot; pumping afterwards lets the load's main-queue callback run, and didLoad staying at 1 shows
// that callback finds the load done and does nothing, as does a second completeLoading.
TEST_F(EnvironmentController, ADocumentAskingFirstCompletesTheLoadAndTheCallbackDoesNothing) {
    CountingDelegate delegate;
    NBEnvironmentController controller(resourcesFolder().toStdString(), dataFolder().toStdString());
    controller.setDelegate(&delegate);
    controller.loadEnvironment();
    EXPECT_EQ(delegate.willLoad, 1);
    // The will-load callback has already run inside loadEnvironment, and the environment it was
    // handed had a units manager at that point.
    EXPECT_TRUE(delegate.unitsWereThereBeforeTheLoad);
    // loadEnvironment makes the controller's environment the shared one, so code reaching it
    // through NKEnvironment sees the same object.
    EXPECT_EQ(NKEnvironment::sharedEnvironment(), controller.environment());
    // A document needs the environment before the load's main-queue callback has run.
    controller.completeLoading();
    EXPECT_TRUE(controller.isLoaded());
    EXPECT_EQ(delegate.didLoad, 1);
    EXPECT_NE(controller.environment()->fullCurrenciesManager(), nullptr);
    pumpEventsFor(200);
    EXPECT_EQ(delegate.didLoad, 1);
    controller.completeLoading();
    EXPECT_EQ(delegate.didLoad, 1);
}

// Nobody calls completeLoading here, so only the main-queue callback can finish the load; the test
// pumps events until isLoaded turns true and then checks that the delegate was told exactly once.
TEST_F(EnvironmentController, TheLoadCallbackCompletesTheLoadWhenNoDocumentAsked) {
    CountingDelegate delegate;
    NBEnvironmentController controller(resourcesFolder().toStdString(), dataFolder().toStdString());
    controller.setDelegate(&delegate);
    controller.loadEnvironment();
    ASSERT_TRUE(pumpEventsUntil([&] { return controller.isLoaded(); }));
    EXPECT_EQ(delegate.didLoad, 1);
}

// The new signs are written to the settings before the notification is posted; the refresh handler
// is waited for through the event loop, and only after it has run are the environment's locale
// characters checked.
TEST_F(EnvironmentController, ChangedNumberSignsReachTheEnvironment) {
    NBEnvironmentController controller(resourcesFolder().toStdString(), dataFolder().toStdString());
    controller.loadEnvironment();
    controller.completeLoading();
    int refreshed = 0;
    controller.setRefreshHandler([&] { ++refreshed; });
    settings().setObject("NBDecimalPointSign", std::u16string(u","));
    settings().setObject("NBThousandsSeperatorSign", std::u16string(u"."));
    NotificationCenter::defaultCenter().post(NBSimpleLocaleChanged);
    ASSERT_TRUE(pumpEventsUntil([&] { return refreshed == 1; }));
    const NCSimpleLocale locale = controller.environment()->locale();
    EXPECT_EQ(locale.decimalPointChar, u',');
    EXPECT_EQ(locale.groupingChar, u'.');
}

// Linear search, so a name that appears twice in the list still counts as present.
bool holds(const std::vector<std::u16string>& names, const std::u16string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(EnvironmentController, NewRatesAndPricesNameWhatChangedAndNothingElse) {
    NBEnvironmentController controller(resourcesFolder().toStdString(), dataFolder().toStdString());
    controller.loadEnvironment();
    controller.completeLoading();
    const auto environment = controller.environment();
    const auto currencies = environment->fullCurrenciesManager();
    // Web updates are switched off so that rates change only when the test sets them and posts the
    // notification itself.
    currencies->setAutomaticallyUpdatesValuesFromWeb(false);
    const auto variables = environment->variablesManager();
    variables->addVariableNamed(u"rent");
    ASSERT_TRUE(
        variables->setValueOfVariable(variables->variableNamed(u"rent"), u"700 EUR", nullptr));
    // A stock priced in pounds and named "acme" gives a name that must stay out of the euro news
    // but come in with the pound's.
    auto stock = NKStock::stockWithCompany(u"Company", u"ACME", u"50");
    stock->setName(std::u16string(u"acme"));
    stock->setCurrencyCode(std::u16string(u"GBP"));
    environment->fullStocksManager()->addStock(stock);
    // Events raised by this setup are delivered before the values handler is installed, so they
    // never land in told.
    pumpEventsFor(50);
    std::vector<NBChangedVariableNames> told;
    controller.setValuesHandler(
        [&](const NBChangedVariableNames& changed) { told.push_back(changed); });
    // tell clears told, posts the notification and pumps until the values handler reports,
    // returning its last report. The handler is expected to run even when nothing changed, which
    // is why an unchanged rate yields an empty report rather than a timeout.
    const auto tell = [&](const char* name, const void* sender) {
        told.clear();
        NotificationCenter::defaultCenter().post(name, sender);
        EXPECT_TRUE(pumpEventsUntil([&] { return !told.empty(); })) << name;
        return told.empty() ? NBChangedVariableNames() : told.back();
    };

    const auto euro = currencies->currencyWithCode(u"EUR");
    // Both the rate text and its double value are set, so the euro reads 0.5 in both forms.
    euro->setRate(u"0.5");
    euro->setRateDoubleValue(0.5);
    NBChangedVariableNames changed = tell(NKCurrenciesSuccessfullyUpdated, currencies.get());
    // The euro by its code, names and aliases, its symbol in its own case only; the variable
    // holding euros; nothing of the pound, nor of the stock priced in pounds.
    for (const std::u16string name : {u"EUR", u"euro", u"euros", u"rent"})
        EXPECT_TRUE(holds(changed.names, name)) << NBFUTF16ToUTF8(name);
    // The euro sign is reported only among the exact-case names and never among the plain names.
    EXPECT_TRUE(holds(changed.exactCaseNames, u"\u20AC"));
    EXPECT_FALSE(holds(changed.names, u"\u20AC"));
    for (const std::u16string name : {u"GBP", u"pound", u"acme"})
        EXPECT_FALSE(holds(changed.names, name)) << NBFUTF16ToUTF8(name);
    // A rate change alters values only; no word is reported as having changed its meaning.
    EXPECT_FALSE(changed.wordsChangedMeaning);

    // The same rates again change nothing.
    EXPECT_TRUE(tell(NKCurrenciesSuccessfullyUpdated, currencies.get()).empty());

    // A new price names its stock alone, whether its variable's own news or the stocks' bring
    // it; the same price again names nothing.
    std::vector<std::u16string> priced;
    // The variables handler gathers names that come through the stock variable's own news, so
    // priced holds names from both paths.
    controller.setVariablesHandler(
        [&](const std::vector<std::shared_ptr<NCVariable>>&, const NBChangedVariableNames& names) {
            priced.insert(priced.end(), names.names.begin(), names.names.end());
        });
    // Setting the stock's variable from 50 to 61 is what the stocks notification then has to
    // report.
    stock->ncVariable()->setDelocalizedValue(u"61", 0, stock->ncVariable()->unit());
    const auto stocks = environment->fullStocksManager();
    changed = tell(NKStocksSuccessfulyUpdated, stocks.get());
    priced.insert(priced.end(), changed.names.begin(), changed.names.end());
    EXPECT_TRUE(changed.exactCaseNames.empty());
    ASSERT_FALSE(priced.empty());
    // Whichever path reported the new price, every name it carried is "acme".
    EXPECT_TRUE(std::all_of(priced.begin(), priced.end(),
                            [](const std::u16string& name) { return name == u"acme"; }));
    EXPECT_TRUE(tell(NKStocksSuccessfulyUpdated, stocks.get()).empty());

    // The pound's new rate reaches the stock priced in pounds.
    const auto pound = currencies->currencyWithCode(u"GBP");
    // A new pound rate changes the stock priced in pounds and the pound's own names, but not
    // "rent", which holds euros.
    pound->setRate(u"0.25");
    pound->setRateDoubleValue(0.25);
    changed = tell(NKCurrenciesSuccessfullyUpdated, currencies.get());
    EXPECT_TRUE(holds(changed.names, u"acme"));
    EXPECT_TRUE(holds(changed.names, u"pounds"));
    EXPECT_FALSE(holds(changed.names, u"rent"));
}

}  // namespace
