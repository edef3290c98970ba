// Array, date, locale, random-number, error and main-queue conveniences.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "Clock.h"
#include "Diagnostics.h"
#include "NKLocalization.h"
#include "NSArray+Additions.h"
#include "NSDate+Additions.h"
#include "NSError+SimpleAdditions.h"
#include "NSNumber+Random.h"
#include "NSObject+Additions.h"
#include "NSString+FormattingAdditions.h"
#include "NSUserDefaults+SimpleLocale.h"

// Tests the array helpers on a small integer vector with no repeats.
TEST(ArrayAdditions, Searches) {
    using namespace NSArrayAdditions;
    std::vector<int> array{4, 8, 15};
    EXPECT_EQ(indexOfObjectEqualTo(array, 8), 1u);
    EXPECT_EQ(indexOfObjectEqualTo(array, 9), NSNotFound);
    // The last element has nothing after it, giving an empty vector, while an absent element gives
    // no value at all.
    EXPECT_EQ(arrayWithObjectsAfterObject(array, 15), std::vector<int>{});
    EXPECT_FALSE(arrayWithObjectsAfterObject(array, 16).has_value());
    EXPECT_EQ(arrayWithObjectsAfterObject(array, 4), (std::vector<int>{8, 15}));
    EXPECT_EQ(arrayWithoutObjects(array, {8}), (std::vector<int>{4, 15}));
    EXPECT_FALSE(firstObject(std::vector<int>{}).has_value());
    EXPECT_TRUE(containsString({u"a", u"b"}, u"b"));
    EXPECT_FALSE(containsKey({u"a", u"b"}, u"c"));
    EXPECT_TRUE(containsNumber({3, 5}, 5));
    // The first element over 5 is returned, here 8, even though 15 also passes.
    EXPECT_EQ(objectPassingTest(array, [](int x) { return x > 5; }), 8);
}

namespace {
struct Tagged {
    int64_t value;
    int64_t tag() const { return value * 10; }
    std::map<std::string, int64_t> dictionaryRepresentation() const { return {{"v", value}}; }
};
}  // namespace

TEST(ArrayAdditions, TagsAndDictionaryRepresentations) {
    using namespace NSArrayAdditions;
    // A null entry sits between two objects, to show how each helper treats gaps.
    std::vector<std::shared_ptr<Tagged>> array{std::make_shared<Tagged>(Tagged{1}), nullptr,
                                               std::make_shared<Tagged>(Tagged{2})};
    // The index counts the null slot, so the object tagged 20 is at 2.
    EXPECT_EQ(indexOfObjectWithTag(array, 20), 2u);
    EXPECT_EQ(indexOfObjectWithTag(array, 30), NSNotFound);
    EXPECT_EQ(objectWithTag(array, 10), array[0]);
    EXPECT_EQ(objectWithTag(array, 30), nullptr);
    auto representations = arrayWithObjectsInDictionaryRep(array);
    // The null entry is skipped, giving two representations from three slots.
    ASSERT_EQ(representations.size(), 2u);
    EXPECT_EQ(representations[1].at("v"), 2);
}

TEST(SimpleLocale, SettingsOverrideTheLocale) {
    // With no setting given, de_DE supplies a comma decimal point and dot grouping.
    NCSimpleLocale german = simpleLocale(std::nullopt, std::nullopt, "de_DE");
    EXPECT_EQ(german.decimalPointChar, u',');
    EXPECT_EQ(german.groupingChar, u'.');
    // A chosen comma decimal point still takes its grouping from the locale.
    NCSimpleLocale chosen = simpleLocale(u",", std::nullopt, "de_DE");
    EXPECT_EQ(chosen.decimalPointChar, u',');
    EXPECT_EQ(chosen.groupingChar, u'.');
    // Only the first character of a setting is used: "'x" gives an apostrophe.
    NCSimpleLocale english = simpleLocale(std::nullopt, u"'x", "en_US");
    EXPECT_EQ(english.decimalPointChar, u'.');
    EXPECT_EQ(english.groupingChar, u'\'');
    // Empty settings ignore the locale and fall back to the dot and comma default.
    NCSimpleLocale empty = simpleLocale(u"", u"", "de_DE");
    EXPECT_EQ(empty.decimalPointChar, u'.');
    EXPECT_EQ(empty.groupingChar, u',');
}

TEST(FormattingAdditions, RawResultsInALocale) {
    using namespace NSStringFormattingAdditions;
    // The decimal point is replaced and no grouping is inserted.
    EXPECT_EQ(localizedResultString(u"1234.5", {u',', u'.'}), u"1234,5");
    // Currency results are padded to two decimal places.
    EXPECT_EQ(localizedCurrencyResultStringWithLocale(u"1234.5", {u'.', u','}), u"1234.50");
    EXPECT_FALSE(stringByAppendingProjectPrefix(u"x").has_value());
}

TEST(RandomInteger, BothEndsIncludedAndBadBoundsGiveZero) {
    std::vector<std::string> logged;
    {
        Diagnostics::ScopedSink sink(
            [&](Diagnostics::Stream, const std::string& line) { logged.push_back(line); });
        // Equal bounds are refused with a logged warning and give 0.
        EXPECT_EQ(randomIntegerBetween(5, 5), 0);
    }
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "Warning: low 5 isn't lower than high 5");
    std::set<int64_t> seen;
    for (int i = 0; i < 200; ++i) {
        int64_t value = randomIntegerBetween(1, 2);
        ASSERT_TRUE(value == 1 || value == 2);
        seen.insert(value);
    }
    // Across 200 draws both 1 and 2 appear, so both ends are included.
    EXPECT_EQ(seen.size(), 2u);
    int64_t wide = randomIntegerBetween(INT64_MIN, INT64_MAX);
    (void)wide;  // any value; the full span must not overflow
}

TEST(DateAdditions, CalendarQuestions) {
    using namespace NSDateAdditions;
    using std::chrono::hours;
    // Noon of the current day, so whole-day steps stay clear of day edges.
    Date noon = std::chrono::floor<std::chrono::days>(now()) + hours(12);
    EXPECT_EQ(daysSinceDate(noon + hours(24 * 3), noon), 3);
    // The count is negative when the first date is earlier.
    EXPECT_EQ(daysSinceDate(noon, noon + hours(24 * 2)), -2);
    EXPECT_TRUE(isEarlierThan(noon, noon + hours(1)));
    EXPECT_FALSE(isLaterThan(noon, noon + hours(1)));
    EXPECT_TRUE(sharesCalanderDateWithDate(noon, noon));
    EXPECT_FALSE(sharesCalanderDateWithDate(noon, noon + hours(48)));
    // Day and week lengths are given in seconds.
    EXPECT_EQ(aDay(), 86400);
    EXPECT_EQ(aWeek(), 7 * aDay());
}

TEST(Localization, LanguageCode) {
    // An empty language list gives English.
    EXPECT_EQ(NKLocalization::currentLanguageCode({}), u"en");
    EXPECT_EQ(NKLocalization::currentLanguageCode({u"de", u"fr"}), u"de");
    EXPECT_TRUE(NKLocalizationIsEnglish(std::nullopt));
    EXPECT_TRUE(NKLocalizationIsEnglish(u"en"));
    EXPECT_FALSE(NKLocalizationIsEnglish(u"de"));
}

TEST(SimpleLocale, FromSettings) {
    InMemorySettings settings;
    // The setting replaces only the decimal point; grouping still comes from de_DE.
    settings.setObject("NBDecimalPointSign", std::u16string(u","));
    NCSimpleLocale locale = simpleLocale(settings, "de_DE");
    EXPECT_EQ(locale.decimalPointChar, u',');
    EXPECT_EQ(locale.groupingChar, u'.');
    settings.setObject("NBThousandsSeperatorSign", std::u16string(u" "));
    EXPECT_EQ(simpleLocale(settings, "de_DE").groupingChar, u' ');
}

TEST(SimpleLocale, SignsNumbersCannotBeWrittenWithFallBackToTheDefault) {
    const NCSimpleLocale fallback{u'.', u','};
    EXPECT_EQ(simpleLocale(u"1", u",", "de_DE"), fallback);
    EXPECT_EQ(simpleLocale(u"a", u" ", "de_DE"), fallback);
    EXPECT_EQ(simpleLocale(u",", u"5", "de_DE"), fallback);
    EXPECT_EQ(simpleLocale(u",", u",", "de_DE"), fallback);
    // A valid pair is kept as given.
    EXPECT_EQ(simpleLocale(u",", u"'", "de_DE"), (NCSimpleLocale{u',', u'\''}));
}

TEST(ErrorAdditions, SimpleError) {
    NSError error = simpleErrorWithString(u"No rates");
    EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
    EXPECT_EQ(error.code, 2048);
    EXPECT_EQ(error.localizedDescription, u"No rates");
}

TEST(ObjectAdditions, WorkRunsOnTheMainQueueInTime) {
    auto clock = std::make_shared<ManualClock>();
    auto queue = std::make_shared<ManualMainQueue>(clock);
    // The manual queue becomes the shared main queue, so the helpers below schedule on it.
    MainQueue::setShared(queue);
    std::vector<std::string> ran;
    int property = 0;
    NSObjectAdditions::performBlockAfterDelay([&] { ran.push_back("late"); }, 2.0);
    NSObjectAdditions::performBlockOnMainThread([&] { ran.push_back("now"); });
    NSObjectAdditions::setPropertyToValueAfterDelay<int>([&](const int& v) { property = v; }, 42,
                                                         1.0);
    // Nothing runs when scheduled; even the immediate block waits for the queue.
    EXPECT_TRUE(ran.empty());
    queue->runPending();
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
    queue->advance(*clock, 1.0);
    // At one second only the property setter has fired.
    EXPECT_EQ(property, 42);
    EXPECT_EQ(ran.size(), 1u);
    queue->advance(*clock, 1.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "late"}));
    // The shared queue is cleared so later tests do not use this manual one.
    MainQueue::setShared(nullptr);
}
