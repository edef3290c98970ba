// Amounts of money convert by the rates themselves, at every rate the program ships with: an
// amount into a currency and back through the dollar is the amount again, exactly; between two
// other currencies it is the exact quotient of their rates, rounded only where the engine
// divides; and sums, differences and ratios of converted amounts carry no residue.
#include <gtest/gtest.h>

#include <random>

#include "CurrenciesTestSupport.h"
#include "NBFResult.h"
#include "NCBuiltins.h"
#include "NCEvaluator.h"
#include "NCExpression.h"
#include "NKAnswerRepHelper.h"
#include "TestRandom.h"
#include "mapm/m_apm.h"

namespace {

// The shipped currencies over their units, every rate pushed into its unit.
struct ShippedCurrencies {
    ManualTime time;
    NotificationCenter center;
    std::shared_ptr<NKUnitsManager> units = std::make_shared<NKUnitsManager>();
    std::shared_ptr<NKCurrenciesManager> manager;
    std::unique_ptr<NCEvaluator> evaluator;

    ShippedCurrencies() {
        units->loadCurrenciesFromLocalizationFile(sourceDirectory() +
                                                  "/Resources/en.lproj/CurrencyLocalization.plist");
        manager = NKCurrenciesManager::create(units, time.queue, &center);
        const auto shipped = NCPropertyListValue::readFromFile(
            sourceDirectory() + "/Resources/Currencies.plist", nullptr);
        manager->registerDefaultCurrencies(*shipped->valueForKey(u"NKCurrencies"));
        manager->completeLoading();
        manager->updateUnitRatesFromAllCurrencies();
        evaluator = std::make_unique<NCEvaluator>(units->ncUnitManager(), NCBuiltins::variables(),
                                                  NCBuiltins::wordOperators());
    }
    ~ShippedCurrencies() { manager->stopUpdating(); }

    std::shared_ptr<NCResult> evaluate(const std::u16string& text) const {
        return evaluator->evaluateExpression(NCExpression::expressionWithString(text));
    }
    // The enabled currencies whose code, typed after an amount, reads as that currency (a few
    // codes are also the names of other units, like the cup).
    std::vector<std::shared_ptr<NKCurrency>> convertible() const {
        std::vector<std::shared_ptr<NKCurrency>> list;
        for (const auto& currency : manager->activeCurrencies()) {
            auto result = evaluate(u"1 " + currency->code());
            if (result && result->unit() && result->unit()->type() == NCUnitTypeCurrency &&
                result->unit()->nameForFormat(NCUnitNameFormatVeryShortName) == currency->code())
                list.push_back(currency);
        }
        return list;
    }
};

// An arbitrary-precision decimal of the test's own, for the expected values.
class Decimal {
  public:
    explicit Decimal(const std::string& text) : m_value(m_apm_init()) {
        m_apm_set_string(m_value, text.c_str());
    }
    explicit Decimal(const std::u16string& text) : Decimal(NKUTF8(text)) {}
    Decimal() : m_value(m_apm_init()) {}
    ~Decimal() { m_apm_free(m_value); }
    Decimal(const Decimal& other) : m_value(m_apm_init()) { m_apm_copy(m_value, other.m_value); }
    Decimal& operator=(const Decimal&) = delete;
    explicit Decimal(M_APM value) : m_value(m_apm_init()) {
        if (value) m_apm_copy(m_value, value);
    }
    // The product over the divisor, to far more digits than the engine carries.
    static Decimal quotient(const Decimal& a, const Decimal& b, const Decimal& divisor) {
        Decimal product, result;
        m_apm_multiply(product.m_value, a.m_value, b.m_value);
        m_apm_divide(result.m_value, 200, product.m_value, divisor.m_value);
        return result;
    }
    // Whether this differs from the other by less than one part in 10^digits of it.
    bool agreesWith(const Decimal& other, int digits) const {
        Decimal difference, bound, scale(std::string("1e-") + std::to_string(digits));
        m_apm_subtract(difference.m_value, m_value, other.m_value);
        m_apm_absolute_value(difference.m_value, difference.m_value);
        m_apm_absolute_value(bound.m_value, other.m_value);
        m_apm_multiply(bound.m_value, bound.m_value, scale.m_value);
        return m_apm_compare(difference.m_value, bound.m_value) <= 0;
    }
    bool operator==(const Decimal& other) const {
        return m_apm_compare(m_value, other.m_value) == 0;
    }
    std::string text() const {
        char buffer[512];
        m_apm_to_string(buffer, -1, m_value);
        return buffer;
    }

  private:
    M_APM m_value;
};

// An amount as typed: a whole number of cents from a cent to ten billion, or a whole number.
std::string randomAmount(std::mt19937& random) {
    std::uniform_int_distribution<int> digits(1, 12);
    std::uniform_int_distribution<int> digit(0, 9);
    std::string text;
    const int count = digits(random);
    for (int i = 0; i < count; ++i) text += static_cast<char>('0' + digit(random));
    while (text.size() > 1 && text[0] == '0') text.erase(0, 1);
    if (text == "0") text = "7";
    if (random() % 2 == 0) {
        while (text.size() < 3) text.insert(text.begin(), '0');
        text.insert(text.end() - 2, '.');
    }
    return text;
}

std::u16string valueOf(const std::shared_ptr<NCResult>& result) {
    return result && result->resultType() == NCResultTypeValue
               ? result->completeStringValue().value_or(u"none")
               : u"no value";
}

TEST(CurrencyConversion, RoundTripsAreExactAndCrossRatesTheQuotientOfTheRates) {
    ShippedCurrencies shipped;
    const auto currencies = shipped.convertible();
    ASSERT_GT(currencies.size(), 140u);
    const uint32_t seed = test_random::seed(20240102);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, currencies.size() - 1);
    const auto usd = shipped.manager->currencyWithCode(u"USD");
    // Three rounds a shipped rate: every one is met in each way.
    const int rounds = test_random::rounds(static_cast<int>(3 * currencies.size()));
    for (int round = 0; round < rounds; ++round) {
        const std::string amount = randomAmount(random);
        // Every other round through the dollar, so that every shipped rate is met both ways.
        const auto& a = round % 2 == 0
                            ? currencies[static_cast<size_t>(round / 2) % currencies.size()]
                            : currencies[pick(random)];
        const auto& b = round % 4 == 0 ? usd : currencies[pick(random)];
        const std::u16string x = NKUTF16(amount) + u" " + a->code();
        SCOPED_TRACE(NKUTF8(x) + " in " + NKUTF8(b->code()));

        // Into the other currency: the amount times its rate over this one's, divided once at
        // the engine's precision, a hundred digits, never through a rounded reciprocal.
        const auto converted = shipped.evaluate(x + u" in " + b->code());
        ASSERT_TRUE(converted && converted->resultType() == NCResultTypeValue);
        const Decimal value(NBFResultGetMAPM(converted->nbfResult()));
        const Decimal exact =
            Decimal::quotient(Decimal(amount), Decimal(b->rate()), Decimal(a->rate()));
        EXPECT_TRUE(value.agreesWith(exact, 98)) << value.text() << " != " << exact.text();

        // And back. From the dollar and back it is the amount itself; any other way it is the
        // amount to the engine's hundred digits, and exactly the amount at every number of
        // places the program shows, up to fifty.
        const auto back = shipped.evaluate(x + u" in " + b->code() + u" in " + a->code());
        ASSERT_TRUE(back && back->resultType() == NCResultTypeValue);
        const Decimal returned(NBFResultGetMAPM(back->nbfResult()));
        if (a == usd)
            EXPECT_TRUE(returned == Decimal(amount)) << returned.text();
        else
            EXPECT_TRUE(returned.agreesWith(Decimal(amount), 98)) << returned.text();
        for (uint64_t places : {2u, 16u, 50u})
            EXPECT_TRUE(Decimal(back->decimalValue(places, false).value_or(u"none")) ==
                        Decimal(amount))
                << places << " places: " << NKUTF8(back->decimalValue(places, false).value_or(u""));
    }
}

TEST(CurrencyConversion, ConvertedAmountsLeaveNoResidue) {
    ShippedCurrencies shipped;
    NKAnswerRepHelper helper;
    struct Row {
        const char16_t* text;
        const char16_t* value;
    };
    // The shipped rates: EUR 0.9050, GBP 0.7850, JPY 141.90, CHF 0.8420.
    const std::vector<Row> rows = {
        {u"1200 USD in EUR", u"1086"},        {u"1200 USD in EUR - 1086 EUR", u"0"},
        {u"1086 EUR in USD", u"1200"},        {u"1 EUR in USD", nullptr},
        {u"100 USD + 90.50 EUR", u"181"},     {u"1000 JPY in USD in JPY", u"1000"},
        {u"0.01 GBP in USD in GBP", u"0.01"}, {u"12 CHF in EUR - 12 CHF in EUR", u"0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(NKUTF8(row.text));
        auto result = shipped.evaluate(row.text);
        if (row.value)
            EXPECT_EQ(valueOf(result), row.value);
        else
            EXPECT_EQ(result->decimalValue(16, false),
                      std::optional<std::u16string>(u"1.1049723756906077"));
    }
    // A ratio of money is a plain fraction.
    auto ratio = shipped.evaluate(u"1086 EUR / 1000 USD");
    EXPECT_EQ(valueOf(ratio), u"1.2");
    EXPECT_EQ(helper.valueForResult(ratio.get(), 2), std::optional<std::u16string>(u"1 1/5"));
}

}  // namespace
