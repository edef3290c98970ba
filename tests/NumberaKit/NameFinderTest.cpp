// Finding the names of changed variables and units in lines: inside longer words, in any case
// or only in their own, a name of several words whatever spaces part them, and every name a
// currency unit is read by.
#include <gtest/gtest.h>

#include <algorithm>

#include "NCBasicUnit.h"
#include "NKNameFinder.h"

namespace {

// One row of the table: names matched in any case, names matched only in their own case, the text
// searched and whether any name should be found in it; `what` labels a failing row.
struct FindRow {
    const char* what;
    std::vector<std::u16string> anyCase;
    std::vector<std::u16string> exactCase;
    std::u16string text;
    bool found;
};

// Rows pass when any one name is found, so "the last of many names" fails if the search stops at
// the first name. The two-letter exact name "kr" is found in neither "Kr" nor "KR", and an empty
// name is never found.
TEST(NameFinder, FindsANameInsideLongerWordsInItsCaseWhenItMustBe) {
    const FindRow rows[] = {
        {"a code in another case", {u"EUR"}, {}, u"5 eur in usd", true},
        {"inside a longer word", {u"rate"}, {}, u"3*benchrates", true},
        {"the last of many names", {u"zzz", u"yyy", u"rent"}, {}, u"RENT / 2", true},
        {"none of the names", {u"euro", u"EUR"}, {}, u"5 km in miles", false},
        {"a symbol in its own case", {}, {u"R"}, u"R5 + 2", true},
        {"a symbol in another case", {}, {u"R"}, u"rent + 5", false},
        {"a symbol of two letters", {}, {u"kr"}, u"5 Kr and 7 KR", false},
        {"a symbol at the end", {}, {u"\u20AC"}, u"5\u20AC", true},
        {"words parted by two spaces", {u"US dollar"}, {}, u"5 us  dollars", true},
        {"words parted by a no-break space",
         {u"pound sterling"},
         {},
         u"2 pound\u00A0sterling",
         true},
        {"another script's case", {u"\u00C4pfel"}, {}, u"3 \u00E4PFEL", true},
        {"far into a long line", {u"eur"}, {}, std::u16string(300, u'x') + u" 5 EUR", true},
        {"a long line without it", {u"eur"}, {}, std::u16string(300, u'E'), false},
        {"an empty name", {u""}, {u""}, u"anything", false},
        {"an empty text", {u"EUR"}, {u"\u20AC"}, u"", false},
    };
    for (const FindRow& row : rows) {
        // A fresh finder for each row keeps the names of one row out of the next.
        NKNameFinder finder;
        for (const auto& name : row.anyCase) finder.addName(name);
        // The true flag makes a name match only in its own case: "R" is found in "R5" but not in
        // the "r" of "rent".
        for (const auto& name : row.exactCase) finder.addName(name, true);
        EXPECT_EQ(finder.isFoundIn(row.text), row.found) << row.what;
    }
}

// A pound unit with a plural, a code, an alias for its singular, an alias for its code and two
// symbols, checked first as the list of names it is read by and then as a finder built from that
// list.
TEST(NameFinder, ACurrencyIsReadByItsNamesAliasesAndCodeItsSymbolsInTheirOwnCase) {
    NCBasicUnit::Names names;
    names.singular = u"British pound";
    names.plural = u"British pounds";
    names.veryShort = u"GBP";
    names.symbol = u"\u00A3";
    const NCUnitAliases aliases = {{NCUnitNameTypeSingular, {u"quid"}},
                                   {NCUnitNameTypeVeryShort, {u"GB\u00A3"}}};
    const auto unit = NCMutableBasicUnit::create(u"GBP", NCUnitTypeCurrency, u"1.0", std::nullopt,
                                                 names, aliases, {u"\u00A3", u"GB\u00A3"});
    // The checks below dereference the unit, so a failed create stops the test here.
    ASSERT_NE(unit, nullptr);
    const std::vector<NKNameFinder::Name> read = NKNameFinder::namesOfUnit(*unit);
    // A match needs both the text and its case flag, so a symbol listed as matching in any case
    // fails the check.
    const auto has = [&](const std::u16string& text, bool exactCase) {
        return std::any_of(read.begin(), read.end(), [&](const NKNameFinder::Name& name) {
            return name.text == text && name.exactCase == exactCase;
        });
    };
    EXPECT_TRUE(has(u"GBP", false));
    EXPECT_TRUE(has(u"British pound", false));
    EXPECT_TRUE(has(u"British pounds", false));
    EXPECT_TRUE(has(u"quid", false));
    EXPECT_TRUE(has(u"\u00A3", true));
    EXPECT_TRUE(has(u"GB\u00A3", true));

    NKNameFinder finder;
    // The list goes straight into addName with each name's own flag, as a caller would use it.
    for (const auto& name : read) finder.addName(name.text, name.exactCase);
    EXPECT_TRUE(finder.isFoundIn(u"20 quid in EUR"));
    EXPECT_TRUE(finder.isFoundIn(u"\u00A35"));
    // Found by "British pounds" in any case, although two spaces part the words.
    EXPECT_TRUE(finder.isFoundIn(u"7 british  POUNDS"));
    EXPECT_FALSE(finder.isFoundIn(u"5 km in miles"));
}

}  // namespace
