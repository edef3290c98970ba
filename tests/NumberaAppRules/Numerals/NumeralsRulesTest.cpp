// The numerals panels' texts and menus: rates keep their significant digits, the partial
// failure names its codes, the currency menus order their codes, tickers become names.
#include <gtest/gtest.h>

#include "NBNumeralsRules.h"

namespace {

using namespace NBNumeralsRules;

// Flattens menu entries to their codes, with "-" for each separator, so a whole menu can be
// compared as one list.
std::vector<std::u16string> codes(const std::vector<CurrencyMenuEntry>& entries) {
    std::vector<std::u16string> out;
    for (const auto& entry : entries) out.push_back(entry.isSeparator() ? u"-" : entry.code);
    return out;
}

TEST(NumeralsRules, RatesShowTwoDecimalsOrFourSignificantDigits) {
    struct Row {
        double rate;
        const char16_t* thousands;
        const char16_t* decimal;
        const char16_t* expected;
    };
    const Row rows[] = {
        {1, u",", u".", u"1.00"},
        {0.92, u",", u".", u"0.9200"},
        {148.1, u",", u".", u"148.10"},
        {1234567.891, u",", u".", u"1,234,567.89"},
        {1234567.891, u".", u",", u"1.234.567,89"},
        {0.0000222222222222, u",", u".", u"0.00002222"},
        {0.5, u" ", u",", u"0,5000"},
        {0.012346, u",", u".", u"0.01235"},
        {0, u",", u".", u"0.00"},
        {999.999, u",", u".", u"1,000.00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(formattedRate(row.rate, row.thousands, row.decimal), row.expected) << row.rate;
}

// The flags are enabled and asked-for, then the rate's time and the update time. A gap of 120
// (1120 - 1000) is out of date, while a gap of exactly 60 is not. A disabled currency or a missing
// update time gives false.
TEST(NumeralsRules, AnEnabledCurrencyOlderThanAMinuteBeforeTheUpdateIsOutOfDate) {
    EXPECT_TRUE(currencyIsOutOfDate(true, true, 1000, 1120));
    EXPECT_FALSE(currencyIsOutOfDate(true, true, 1000, 1060));
    EXPECT_FALSE(currencyIsOutOfDate(false, true, 1000, 1120));
    EXPECT_FALSE(currencyIsOutOfDate(true, true, 1000, std::nullopt));
    // No service is asked for it: an old rate is no failed update.
    EXPECT_FALSE(currencyIsOutOfDate(true, false, 1000, 1120));
}

// An empty list gives empty text. One or two codes are named and joined with "and". Three or more
// give the count, "currencies" for rates or "stocks" for prices, and the first three codes, so
// four rates read "4 currencies including EUR, GBP and JPY".
TEST(NumeralsRules, ThePartialFailureTextNamesOneOrTwoAndListsThreeOfMore) {
    using enum UpdatedValues;
    struct Row {
        std::vector<std::u16string> failed;
        UpdatedValues values;
        std::u16string text;
    };
    const std::vector<Row> rows = {
        {{}, Rates, u""},
        {{}, Prices, u""},
        {{u"BTC"}, Rates, u"Rates for BTC could not be updated"},
        {{u"EUR", u"GBP"}, Rates, u"Rates for EUR and GBP could not be updated"},
        {{u"EUR", u"GBP", u"JPY", u"CHF"},
         Rates,
         u"Rates for 4 currencies including EUR, GBP and JPY could not be updated"},
        {{u"AAPL"}, Prices, u"Prices for AAPL could not be updated"},
        {{u"AAPL", u"VOD.L"}, Prices, u"Prices for AAPL and VOD.L could not be updated"},
        {{u"AAPL", u"VOD.L", u"^DJI"},
         Prices,
         u"Prices for 3 stocks including AAPL, VOD.L and ^DJI could not be updated"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(partialFailureText(row.failed, row.values), row.text) << row.failed.size();
}

// Each choice is code, enabled and favourite. Enabled favourites come first in input order, then a
// separator, then the other enabled codes, and disabled ones such as JPY are left out. When the
// base is not enabled, USD goes on top and is selected. A separator follows it only when there are
// no favourites, and with nothing enabled the menu is USD alone.
TEST(NumeralsRules, TheBaseCurrencyMenuPutsFavouritesFirstAndFallsBackToUSD) {
    struct Row {
        const char* what;
        std::vector<CurrencyChoice> currencies;
        std::u16string base;
        std::vector<std::u16string> expected;
        std::u16string selected;
    };
    const std::vector<Row> rows = {
        {"favourites, then the others",
         {{u"AUD", true, false}, {u"EUR", true, true}, {u"USD", true, true}, {u"JPY", false, true}},
         u"EUR",
         {u"EUR", u"USD", u"-", u"AUD"},
         u"EUR"},
        {"no favourites, base enabled",
         {{u"AUD", true, false}, {u"EUR", true, false}},
         u"EUR",
         {u"AUD", u"EUR"},
         u"EUR"},
        {"base disabled, no favourites: USD and a separator on top",
         {{u"AUD", true, false}, {u"EUR", false, false}},
         u"EUR",
         {u"USD", u"-", u"AUD"},
         u"USD"},
        {"base disabled with favourites: USD on top without separator",
         {{u"AUD", true, true}, {u"EUR", false, false}},
         u"EUR",
         {u"USD", u"AUD"},
         u"USD"},
        {"nothing enabled", {{u"AUD", false, false}}, u"AUD", {u"USD"}, u"USD"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const BaseCurrencyMenu menu = baseCurrencyMenu(row.currencies, row.base);
        EXPECT_EQ(codes(menu.entries), row.expected);
        EXPECT_EQ(menu.selectedCode, row.selected);
    }
}

// GBX always comes just before GBP, in whichever group GBP falls. In the first menu GBP is
// disabled and still listed after the other enabled codes.
TEST(NumeralsRules, TheStockCurrencyMenuPutsPenceBeforePounds) {
    const auto entries = stockCurrencyMenu({{u"EUR", true, true},
                                            {u"AUD", true, false},
                                            {u"GBP", false, false},
                                            {u"USD", true, true}});
    EXPECT_EQ(codes(entries),
              (std::vector<std::u16string>{u"EUR", u"USD", u"-", u"AUD", u"GBX", u"GBP"}));
    const auto favouriteGBP = stockCurrencyMenu({{u"GBP", true, true}, {u"AUD", true, false}});
    EXPECT_EQ(codes(favouriteGBP), (std::vector<std::u16string>{u"GBX", u"GBP", u"-", u"AUD"}));
}

// Hyphens and equals signs become underscores and dots stay. Only one leading caret is dropped, so
// "^^X" keeps one, and an empty ticker stays empty.
TEST(NumeralsRules, TickersBecomeVariableNames) {
    const std::pair<const char16_t*, const char16_t*> rows[] = {
        {u"BRK-B", u"BRK_B"},       {u"^DJI", u"DJI"},    {u"^^X", u"^X"},
        {u"EURUSD=X", u"EURUSD_X"}, {u"VOD.L", u"VOD.L"}, {u"", u""},
    };
    for (const auto& [ticker, name] : rows) EXPECT_EQ(validVariableNameForTicker(ticker), name);
    EXPECT_EQ(upperCaseTicker(u"brk-b"), u"BRK-B");
}

}  // namespace

// The arguments are the choices, the code being disabled and the current base. Turning off another
// code is allowed with an empty newBase. Turning off the base moves it to the first enabled
// favourite, GBP, passing JPY, which is a favourite but disabled. Without one, it moves to the
// first other enabled code, USD, skipping the disabled CHF. The base is refused when it is the
// only enabled code.
TEST(NumeralsRules, DisablingTheBaseCurrencyMovesTheBaseOrIsRefused) {
    using NBNumeralsRules::CurrencyChoice;
    const std::vector<CurrencyChoice> currencies = {
        {u"EUR", true, false}, {u"GBP", true, true}, {u"USD", true, false}, {u"JPY", false, true}};
    // Another currency goes off freely; the base stays.
    auto other = NBNumeralsRules::disablingCurrency(currencies, u"USD", u"EUR");
    EXPECT_TRUE(other.allowed);
    EXPECT_TRUE(other.newBase.empty());
    // The base moves to the first enabled favourite.
    auto base = NBNumeralsRules::disablingCurrency(currencies, u"EUR", u"EUR");
    EXPECT_TRUE(base.allowed);
    EXPECT_EQ(base.newBase, u"GBP");
    // Without an enabled favourite, to the first enabled currency.
    auto noFavourite = NBNumeralsRules::disablingCurrency(
        {{u"EUR", true, false}, {u"CHF", false, true}, {u"USD", true, false}}, u"EUR", u"EUR");
    EXPECT_EQ(noFavourite.newBase, u"USD");
    // The last enabled currency, the base, stays on.
    auto last = NBNumeralsRules::disablingCurrency({{u"EUR", true, false}, {u"USD", false, false}},
                                                   u"EUR", u"EUR");
    EXPECT_FALSE(last.allowed);
}
