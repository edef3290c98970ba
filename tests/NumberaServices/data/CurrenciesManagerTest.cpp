// The currency list: defaults, the data file (also the array format of old builds), units,
// enabled and favourite changes, locale and saving.
#include <gtest/gtest.h>

#include "CurrenciesTestSupport.h"
#include "NKCurrencyParsers.h"
#include "NKNotifications.h"

namespace {

// Although the defaults list USD first, the codes come back in alphabetical order. USD's "2" is
// replaced by "1.00" both as text and as a value, and lookup by code is case sensitive.
TEST(Currencies, DefaultsAreSortedDatedAndKeepTheDollarAtOne) {
    CapturedLog log;
    CurrenciesFixture f;
    std::vector<std::u16string> codes;
    for (const auto& currency : f.manager->allCurrencies()) codes.push_back(currency->identifier());
    EXPECT_EQ(codes, (std::vector<std::u16string>{u"BTC", u"EUR", u"GBP", u"JPY", u"USD", u"XTS"}));
    EXPECT_EQ(f.rate(u"USD"), u"1.00");
    EXPECT_EQ(f.manager->currencyWithCode(u"USD")->rateDoubleValue(), 1.0);
    EXPECT_EQ(f.manager->lastCurrencyUpdateDate(), kDefaultsDate);
    EXPECT_EQ(f.manager->currencyWithCode(u"usd"), nullptr);

    // A second registration after loading is refused with a log line and adds nothing, not even a
    // new code such as CHF.
    f.manager->registerDefaultCurrencies(
        *plistValue("<dict>" + currencyEntry("CHF", "0.9", true) + "</dict>"));
    EXPECT_TRUE(log.contains("Registering Defaults but actual currencies already exist"));
    EXPECT_EQ(f.manager->currencyWithCode(u"CHF"), nullptr);
}

TEST(Currencies, ADefaultWithoutASourceDateIsDatedInTheDistantPast) {
    ManualTime time;
    // Builds a manager with no units manager, so only the list itself is tested.
    auto manager = NKCurrenciesManager::create(nullptr, time.queue);
    manager->registerDefaultCurrencies(*plistValue("<dict>" +
                                                   currencyEntry("AUD", "1.5", true, "") +
                                                   currencyEntry("EUR", "0.9", true) + "</dict>"));
    EXPECT_EQ(manager->currencyWithCode(u"AUD")->sourceDate(), NKDistantPast);
    EXPECT_EQ(manager->currencyWithCode(u"EUR")->sourceDate(), kDefaultsDate);
    // The first currency by code dates the list: an undated default makes the first update due.
    EXPECT_EQ(manager->lastCurrencyUpdateDate(), NKDistantPast);
}

// XTS has no unit in the localization file, so it is disabled at registration and gets no unit
// instead of USD's.
TEST(Currencies, ACurrencyWithoutAUnitIsDisabledAndNeverBorrowsTheDollars) {
    CapturedLog log;
    CurrenciesFixture f;
    auto xts = f.manager->currencyWithCode(u"XTS");
    EXPECT_FALSE(xts->enabled());
    EXPECT_EQ(xts->mutableUnit(), nullptr);
    EXPECT_TRUE(log.contains("Associated unit for XTS could not be found"));
    auto usd = f.manager->currencyWithCode(u"USD");
    ASSERT_NE(usd->mutableUnit(), nullptr);
    EXPECT_EQ(*usd->mutableUnit()->identifier(), u"USD");

    f.manager->updateUnitRatesFromAllCurrencies();
    // USD's factor comes from its forced rate 1.00, not from the "2" in the defaults.
    EXPECT_EQ(f.factor(u"USD"), std::optional<std::u16string>(u"1/1.00"));
    // Enabling a currency without a unit is refused with a warning and posts no enabled-state
    // notification.
    xts->setEnabled(true);
    EXPECT_FALSE(xts->enabled());
    EXPECT_EQ(f.recorder.count(NKCurrenciesEnabledStateChanged), 0u);
    EXPECT_TRUE(log.contains("Warning: Currency XTS has no unit and stays disabled"));
}

TEST(Currencies, EnabledCurrenciesPutTheirUnitsIntoTheCollection) {
    CurrenciesFixture f;
    const auto& collection = *f.units->ncUnitManager();
    // The four enabled currencies that have units are in the collection, while disabled BTC is
    // not.
    for (const char16_t* code : {u"EUR", u"GBP", u"JPY", u"USD"})
        EXPECT_NE(collection.unitWithName(std::u16string(code)), nullptr) << NKUTF8(code);
    EXPECT_EQ(collection.unitWithName(std::u16string(u"BTC")), nullptr);

    auto bitcoin = f.manager->currencyWithCode(u"BTC");
    // Enabling adds the unit and posts one notification whose object is a vector holding just the
    // changed currency, which anyCurrencyEnabledIn reads as true.
    bitcoin->setEnabled(true);
    EXPECT_NE(collection.unitWithName(std::u16string(u"BTC")), nullptr);
    ASSERT_EQ(f.recorder.count(NKCurrenciesEnabledStateChanged), 1u);
    const auto object = f.recorder.last(NKCurrenciesEnabledStateChanged)
                            ->objectAs<std::vector<std::shared_ptr<NKCurrency>>>();
    ASSERT_EQ(object.size(), 1u);
    EXPECT_EQ(object[0], bitcoin);
    EXPECT_TRUE(f.manager->anyCurrencyEnabledIn(*f.recorder.last(NKCurrenciesEnabledStateChanged)));

    // Disabling removes the unit again, and the new post reads as no currency enabled.
    bitcoin->setEnabled(false);
    EXPECT_EQ(collection.unitWithName(std::u16string(u"BTC")), nullptr);
    EXPECT_FALSE(
        f.manager->anyCurrencyEnabledIn(*f.recorder.last(NKCurrenciesEnabledStateChanged)));

    f.manager->currencyWithCode(u"EUR")->setFavourite(true);
    EXPECT_EQ(f.recorder.count(NKCurrenciesFavouriteStateChanged), 1u);

    // A copy carries the values and the unit but changes nothing in the manager's list.
    auto copy = f.manager->currencyWithCode(u"GBP")->copy();
    // The copy holds the same unit pointer, yet its setters below neither post nor touch the
    // collection.
    EXPECT_EQ(copy->mutableUnit(), f.manager->currencyWithCode(u"GBP")->mutableUnit());
    copy->setFavourite(true);
    copy->setEnabled(false);
    EXPECT_EQ(f.recorder.count(NKCurrenciesFavouriteStateChanged), 1u);
    EXPECT_NE(collection.unitWithName(std::u16string(u"GBP")), nullptr);
    EXPECT_EQ(f.manager->favouriteCurrencies().size(), 2u);  // USD and EUR
}

// A factor is the rate itself as an exact ratio: an amount converts by multiplying or dividing
// by the rate the file holds, never by a rounded reciprocal.
TEST(Currencies, RatesBecomeExactUnitFactors) {
    CapturedLog log;
    CurrenciesFixture f;
    struct Row {
        const char16_t* code;
        const char16_t* rate;
        std::optional<std::u16string> factor;  // none: the factor stays
    };
    // Each row sets the text and the value together before pushing them to the units, and rows run
    // in order on one manager. GBP "0.5" gives 1/0.5, then "0", "N/A" (read as 0), 1e308 and 1e-19
    // each leave 1/0.5 in place. The "0" row logs the rate-0 warning checked below.
    const std::vector<Row> rows = {
        {u"EUR", u"0.9050", u"1/0.9050"}, {u"GBP", u"0.5", u"1/0.5"},
        {u"JPY", u"160", u"1/160"},       {u"JPY", u"2.5e-5", u"1/2.5e-5"},
        {u"GBP", u"0", std::nullopt},     {u"GBP", u"N/A", std::nullopt},
        {u"GBP", u"1e308", std::nullopt}, {u"GBP", u"0.0000000000000000001", std::nullopt},
    };
    for (const auto& row : rows) {
        auto currency = f.manager->currencyWithCode(row.code);
        const auto before = f.factor(row.code);
        currency->setRate(row.rate);
        currency->setRateDoubleValue(NKCurrency::rateValueOfText(row.rate));
        NKCurrencyRatesToUnitsHelper::updateUnitRatesFromCurrencies({currency});
        EXPECT_EQ(f.factor(row.code), row.factor ? row.factor : before) << NKUTF8(row.rate);
    }
    EXPECT_TRUE(
        log.contains("Warning: Unit for currency GBP could not be updated as the rate is 0"));
    // A currency without a unit only logs a warning here.
    NKCurrencyRatesToUnitsHelper::updateUnitRatesFromCurrencies(
        {f.manager->currencyWithCode(u"XTS")});
    EXPECT_TRUE(log.contains("Warning: Currency XTS has no corresponding unit"));
}

TEST(Currencies, RatesAreTrimmedAndReadAsNumbers) {
    NKCurrency currency;
    CapturedLog log;
    // Leading and trailing spaces and the newline are trimmed, and the newline also logs a
    // warning.
    currency.setRate(u"  0.9123\n");
    EXPECT_EQ(currency.rate(), u"0.9123");
    EXPECT_TRUE(log.contains("Warning: a newline got into the currencies rate somehow"));
    EXPECT_EQ(NKCurrency::rateValueOfText(u"0.9123"), 0.9123);
    // Text that is no number, and empty text, both read as 0.0.
    EXPECT_EQ(NKCurrency::rateValueOfText(u"N/A"), 0.0);
    EXPECT_EQ(NKCurrency::rateValueOfText(u""), 0.0);
}

// changes says whether setLocale should take effect and post a locale change.
struct LocaleRow {
    NCSimpleLocale locale;
    bool changes;
};

TEST(Currencies, TheLocaleChangesOnlyWhenBothCharactersDiffer) {
    CurrenciesFixture f;
    // The rows share one manager, so each starts from the locale the previous row left. The fourth
    // row repeats the third, so it matches the current locale and changes nothing. After every
    // row, each currency carries the manager's locale.
    const std::vector<LocaleRow> rows = {
        {{u'.', u' '}, false},
        {{u',', u','}, false},
        {{u',', u'.'}, true},
        {{u',', u'.'}, false},
    };
    for (const auto& row : rows) {
        const size_t before = f.recorder.count(NKCurrenciesLocaleChanged);
        const NCSimpleLocale old = f.manager->locale();
        f.manager->setLocale(row.locale);
        EXPECT_EQ(f.recorder.count(NKCurrenciesLocaleChanged), before + (row.changes ? 1 : 0));
        const NCSimpleLocale expected = row.changes ? row.locale : old;
        EXPECT_EQ(f.manager->locale(), expected);
        for (const auto& currency : f.manager->allCurrencies())
            EXPECT_EQ(currency->locale(), expected);
    }
}

// Each test gets a fresh folder and captured log. write overwrites Currencies.plist every time and
// returns its path.
class CurrencyFileTest : public ::testing::Test {
  protected:
    TemporaryFolder folder;
    CapturedLog log;
    std::string write(const std::string& body) {
        folder.write("Currencies.plist",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
                         "</plist>");
        return folder.file("Currencies.plist");
    }
};

TEST_F(CurrencyFileTest, AKeyedFileOverlaysTheDefaultsAndTheLaterDateWins) {
    // Built without completeLoading, so the file loads onto the registered defaults.
    CurrenciesFixture f(false, false);
    // EUR's file rate and disabled flag are taken, while USD is forced back to 1.00 and CHF, which
    // was never registered, is skipped. The file date 2024-02-01 is 30 days after the defaults'
    // 2024-01-02, so the list date becomes 725846400 + 2592000 = 728438400.
    const std::string path = write(
        "<dict><key>NKCurrencies</key><dict>" + currencyEntry("EUR", "0.95", false) +
        currencyEntry("USD", "3", true) + currencyEntry("CHF", "0.9", true) +
        "</dict><key>NKDataSourceDate</key><date>2024-02-01T00:00:00Z</date>"
        "<key>NKVersionInfo</key><dict><key>CreatorBuild</key><string>3001</string></dict></dict>");
    EXPECT_TRUE(f.manager->loadCurrenciesFromPath(path));
    EXPECT_EQ(f.rate(u"EUR"), u"0.95");
    EXPECT_FALSE(f.manager->currencyWithCode(u"EUR")->enabled());
    EXPECT_EQ(f.rate(u"USD"), u"1.00");
    EXPECT_EQ(f.manager->currencyWithCode(u"CHF"), nullptr);  // not registered: skipped
    EXPECT_EQ(f.manager->lastCurrencyUpdateDate(), kDefaultsDate + 30 * 86400);
}

TEST_F(CurrencyFileTest, AnEarlierFileDateKeepsTheRegisteredDate) {
    CurrenciesFixture f(false, false);
    write("<dict><key>NKCurrencies</key><dict>" + currencyEntry("EUR", "0.95", true) +
          "</dict><key>NKDataSourceDate</key><date>2023-01-01T00:00:00Z</date></dict>");
    EXPECT_TRUE(f.manager->loadCurrenciesFromPath(folder.file("Currencies.plist")));
    // A file dated before the defaults leaves the later registered date in place.
    EXPECT_EQ(f.manager->lastCurrencyUpdateDate(), kDefaultsDate);
}

struct LegacyRow {
    const char* what;
    std::string versionInfo;
    bool loads;
};

TEST_F(CurrencyFileTest, OldArrayFilesEnableExactlyTheirCurrenciesAndKeepTheDefaultRates) {
    const std::string list =
        "<key>NKCurrencies</key><array>"
        "<dict><key>identifier</key><string>GBP</string><key>enabled</key><true/>"
        "<key>rate</key><string>0.1</string></dict>"
        "<dict><key>identifier</key><string>BTC</string><key>enabled</key><true/></dict>"
        "<dict><key>identifier</key><string>JPY</string><key>enabled</key><false/></dict>"
        "</array><key>NKDataSourceDate</key><date>2030-01-01T00:00:00Z</date>";
    // Builds 2737 (as text) and 100 (as an integer) load the array format; build 2738, or no
    // version info at all, fails with error 2.
    const std::vector<LegacyRow> rows = {
        {"build 2737 as text",
         "<key>NKVersionInfo</key><dict><key>CreatorBuild</key><string>2737</string></dict>", true},
        {"build 100 as a number",
         "<key>NKVersionInfo</key><dict><key>CreatorBuild</key><integer>100</integer></dict>",
         true},
        {"build 2738",
         "<key>NKVersionInfo</key><dict><key>CreatorBuild</key><string>2738</string></dict>",
         false},
        {"no version information", "", false},
    };
    for (const auto& row : rows) {
        CurrenciesFixture f(false, false);
        // The log is cleared for each row, so the error check only sees that row's load.
        log.clear();
        EXPECT_EQ(
            f.manager->loadCurrenciesFromPath(write("<dict>" + list + row.versionInfo + "</dict>")),
            row.loads)
            << row.what;
        std::vector<std::u16string> enabled;
        for (const auto& currency : f.manager->activeCurrencies())
            enabled.push_back(currency->identifier());
        if (row.loads) {
            // Only entries marked true in the array, BTC and GBP, stay enabled and every other
            // currency is turned off. GBP keeps its default rate 0.8 rather than the file's 0.1.
            EXPECT_EQ(enabled, (std::vector<std::u16string>{u"BTC", u"GBP"})) << row.what;
            EXPECT_EQ(f.rate(u"GBP"), u"0.8") << row.what;
            // A converted file does not date the list.
            EXPECT_EQ(f.manager->lastCurrencyUpdateDate(), kDefaultsDate) << row.what;
        } else {
            // A refused file leaves the five registered active currencies as they were.
            EXPECT_EQ(enabled.size(), 5u) << row.what;
            EXPECT_TRUE(log.contains("Invalid currency data store error 2")) << row.what;
        }
    }
}

// A file written before rates were checked may hold a service's mistake: such a rate is not
// taken, the registered one stays, and the next save writes that one back.
TEST_F(CurrencyFileTest, AStoredRateThatIsNoRateKeepsTheRegisteredOne) {
    CurrenciesFixture f(false, false);
    // EUR 1e308, GBP 1e-19 and JPY "N/A" are rejected in favour of 0.9, 0.8 and 150. BTC 0.000025
    // differs from its default 0.00002 but is taken.
    const std::string path = write(
        "<dict><key>NKCurrencies</key><dict>" + currencyEntry("EUR", "1e308", true) +
        currencyEntry("GBP", "0.0000000000000000001", true) + currencyEntry("JPY", "N/A", true) +
        currencyEntry("BTC", "0.000025", true) + "</dict></dict>");
    EXPECT_TRUE(f.manager->loadCurrenciesFromPath(path));
    f.manager->completeLoading();
    f.manager->updateUnitRatesFromAllCurrencies();
    EXPECT_EQ(f.rate(u"EUR"), u"0.9");
    EXPECT_EQ(f.rate(u"GBP"), u"0.8");
    EXPECT_EQ(f.rate(u"JPY"), u"150");
    EXPECT_EQ(f.rate(u"BTC"), u"0.000025");
    EXPECT_EQ(f.factor(u"EUR"), std::optional<std::u16string>(u"1/0.9"));
    EXPECT_TRUE(log.contains("Warning: invalid rate (1e308) found for currency EUR; kept 0.9"));
    ASSERT_TRUE(f.manager->saveCurrenciesToPath(path, {{u"CreatorBuild", u"4000"}}));
    // The save writes the kept rates, so the rejected text no longer appears in the file.
    EXPECT_EQ(folder.read("Currencies.plist").find("1e308"), std::string::npos);
}

TEST_F(CurrencyFileTest, MissingAndUnreadableFilesKeepTheDefaults) {
    CurrenciesFixture f(false, false);
    // Both a missing file and content that is no property list return false, each with its own log
    // line, and the default EUR rate 0.9 stays.
    EXPECT_FALSE(f.manager->loadCurrenciesFromPath(folder.file("none.plist")));
    EXPECT_TRUE(log.contains("could not load currencies, nothing there."));
    folder.write("bad.plist", "this is not a property list");
    EXPECT_FALSE(f.manager->loadCurrenciesFromPath(folder.file("bad.plist")));
    EXPECT_TRUE(log.contains("Invalid currency data store error 1"));
    EXPECT_EQ(f.rate(u"EUR"), u"0.9");
}

TEST_F(CurrencyFileTest, AFileWithoutRegisteredDefaultsBecomesTheDefaults) {
    ManualTime time;
    auto manager = NKCurrenciesManager::create(nullptr, time.queue);
    // With no defaults registered, the file's entries become the list, and the manager logs that
    // it fell back.
    EXPECT_TRUE(manager->loadCurrenciesFromPath(write("<dict><key>NKCurrencies</key><dict>" +
                                                      currencyEntry("EUR", "0.95", true) +
                                                      "</dict></dict>")));
    EXPECT_TRUE(log.contains("no defaults have been registered"));
    ASSERT_NE(manager->currencyWithCode(u"EUR"), nullptr);
    EXPECT_EQ(manager->currencyWithCode(u"EUR")->rate(), u"0.95");
}

TEST_F(CurrencyFileTest, SavedFilesReadBackAndUnreadableOnesAreMovedAside) {
    CurrenciesFixture f;
    f.manager->currencyWithCode(u"EUR")->setRate(u"0.777");
    f.manager->currencyWithCode(u"GBP")->setEnabled(false);
    // The damaged file already at the target is moved to the .unreadable name before the new one
    // is written.
    folder.write("Currencies.plist", "damaged");
    ASSERT_TRUE(f.manager->saveCurrenciesToPath(folder.file("Currencies.plist"),
                                                {{u"CreatorBuild", u"4000"}}));
    EXPECT_EQ(folder.read("Currencies.plist.unreadable"), "damaged");

    // A second fixture, left incomplete, reads the saved file back. The rate set on EUR survives,
    // but its source date stays the default date.
    CurrenciesFixture g(false, false);
    ASSERT_TRUE(g.manager->loadCurrenciesFromPath(folder.file("Currencies.plist")));
    EXPECT_EQ(g.rate(u"EUR"), u"0.777");
    EXPECT_FALSE(g.manager->currencyWithCode(u"GBP")->enabled());
    EXPECT_TRUE(g.manager->currencyWithCode(u"USD")->favourite());
    EXPECT_EQ(g.manager->currencyWithCode(u"EUR")->sourceDate(), kDefaultsDate);
    // Saving to an empty path fails.
    EXPECT_FALSE(f.manager->saveCurrenciesToPath("", {}));
}

// Checks the shipped defaults: the list's size must equal the parser's supported symbols plus BTC,
// so no extra codes are allowed. Each entry needs a positive rate, a source date no earlier than
// kDefaultsDate (greater than kDefaultsDate - 1), and a unit in the localization file.
TEST(CurrencyResource, TheAuthoredDefaultsCoverEverySupportedCodeWithADatedRate) {
    const auto root = NCPropertyListValue::readFromFile(
        sourceDirectory() + "/Resources/Currencies.plist", nullptr);
    ASSERT_TRUE(root && root->isDictionary());
    const auto list = root->valueForKey(u"NKCurrencies");
    ASSERT_TRUE(list && list->isDictionary());
    const auto localization = NCPropertyListValue::readFromFile(
        sourceDirectory() + "/Resources/en.lproj/CurrencyLocalization.plist", nullptr);
    ASSERT_TRUE(localization && localization->valueForKey(u"Currencies"));
    const auto& units = localization->valueForKey(u"Currencies")->dictionary();

    std::vector<std::string> expected = NKYahooCurrenciesParser::supportedCurrencySymbols();
    expected.push_back("BTC");
    EXPECT_EQ(list->dictionary().size(), expected.size());
    for (const auto& code : expected) {
        const auto entry = list->valueForKey(NKUTF16(code));
        ASSERT_TRUE(entry && entry->isDictionary()) << code;
        NKCurrency currency(*entry);
        EXPECT_EQ(NKUTF8(currency.identifier()), code);
        EXPECT_GT(currency.rateDoubleValue(), 0) << code;
        EXPECT_GT(currency.sourceDate(), kDefaultsDate - 1) << code;
        EXPECT_TRUE(units.count(NKUTF16(code))) << code << " has no currency unit";
    }
    // USD is stored as the text "1.00".
    EXPECT_EQ(list->valueForKey(u"USD")->valueForKey(u"rate")->string(), u"1.00");
}

}  // namespace
