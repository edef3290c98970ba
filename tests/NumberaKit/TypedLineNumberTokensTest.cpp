// A line number typed into a line, as the window makes it a token when the line is left and as
// the file gives it back when the document is opened again: both read it alike, whatever its
// number. A number that names no line a document can hold stays as typed in both, never an
// error sign the user did not type; one that names a line is the same token in both.
#include <gtest/gtest.h>

#include <random>

#include "KitTestSupport.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NKShownLineText.h"
#include "TestRandom.h"

namespace {

// The document of the tests: two lines with answers, the typed text on the third.
std::shared_ptr<NCLineCollection> documentWith(const std::u16string& typed) {
    auto collection = std::make_shared<NCLineCollection>();
    for (const std::u16string& text : {std::u16string(u"31"), std::u16string(u"2"), typed})
        collection->addLine(NCLine::lineWithExpressionString(text));
    return collection;
}

constexpr int64_t kTypedLine = 2;

// The typed text on the window's side and on the file's, stored and shown.
struct Readings {
    std::u16string windowStored, windowShown;  // once the line is left
    std::u16string savedBeforeLeaving, savedAfterLeaving;
    std::u16string reopenedShown;
};

Readings readingsOf(const std::u16string& typed) {
    Readings r;
    auto typedDocument = documentWith(typed);
    r.windowStored = NKStoredTextWithTypedReferencesTokenized(typed, kTypedLine);
    r.windowShown = NKShownTextOfStoredText(r.windowStored, kTypedLine, typedDocument.get(),
                                            NKTokenAnswerStyle::Shown);
    // Saved while the caret was still on the line, the file holds the text as typed.
    r.savedBeforeLeaving = NKStoredTextAsLoaded(*typedDocument->lineAtIndex(kTypedLine));
    auto leftDocument = documentWith(r.windowStored);
    NCLine& reopened = *leftDocument->lineAtIndex(kTypedLine);
    r.savedAfterLeaving = NKStoredTextAsLoaded(reopened);
    r.reopenedShown = NKShownTextOfLine(reopened, leftDocument.get(), NKTokenAnswerStyle::Shown);
    return r;
}

size_t storedReferencesIn(const std::u16string& stored) {
    size_t count = 0;
    for (const NKShownPiece& piece : NKShownPiecesOfStoredText(stored))
        if (piece.token) ++count;
    return count;
}

void expectWindowAndFileAgree(const std::u16string& typed, const Readings& r) {
    SCOPED_TRACE("typed " + NKUTF8(typed) + ", the window keeps " + NKUTF8(r.windowStored));
    EXPECT_EQ(NKUTF8(r.savedBeforeLeaving), NKUTF8(r.windowStored));
    EXPECT_EQ(NKUTF8(r.savedAfterLeaving), NKUTF8(r.windowStored));
    EXPECT_EQ(NKUTF8(r.reopenedShown), NKUTF8(r.windowShown));
    // An error sign is never shown where the user typed none.
    if (typed.find(u'\u26A0') == std::u16string::npos) {
        EXPECT_EQ(r.windowShown.find(u'\u26A0'), std::u16string::npos);
    }
}

TEST(TypedLineNumberTokens, EveryFormReadsAlikeInTheWindowAndTheFile) {
    startFoundation();
    struct Row {
        const char16_t* typed;
        const char16_t* shown;  // in the window once the line is left, and reopened
        size_t tokens;
    };
    const Row rows[] = {
        {u"line1 + 1", u"31 + 1", 1},
        {u"Line2 * 3", u"2 * 3", 1},
        {u"line3", u"\u221E", 1},
        {u"line0 + 1", u"line0 + 1", 0},
        {u"line4", u"Line 4", 1},  // one past the end: a line still to be written
        {u"line100000", u"Line 100000", 1},
        {u"line100001", u"line100001", 0},
        {u"line133964", u"line133964", 0},
        {u"line2147483648", u"line2147483648", 0},
        {u"line9223372036854775808", u"line9223372036854775808", 0},
        {u"line99999999999999999999999", u"line99999999999999999999999", 0},
        {u"line100000000000000000000", u"line100000000000000000000", 0},
        {u"line1000000000000000000000000000001", u"line1000000000000000000000000000001", 0},
        // Beside another reference: each read for itself.
        {u"line784476line1", u"line78447631", 1},
        {u"line1line784476", u"31line784476", 1},
        {u"line133964line100001", u"line133964line100001", 0},
        {u"line1 km", u"31 km", 1},
        {u"line133964 km", u"line133964 km", 0},
        {u"line2 + line133964", u"2 + line133964", 1},
    };
    for (const Row& row : rows) {
        const Readings r = readingsOf(row.typed);
        expectWindowAndFileAgree(row.typed, r);
        EXPECT_EQ(NKUTF8(r.windowShown), NKUTF8(row.shown)) << NKUTF8(row.typed);
        EXPECT_EQ(storedReferencesIn(r.windowStored), row.tokens) << NKUTF8(row.typed);
    }
}

// Random typed forms: numbers of every size, written next to each other, to words, units and
// operators; the window and the file read each alike, and a number past what a document holds
// keeps its digits as typed.
TEST(TypedLineNumberTokens, RandomTypedFormsReadAlikeInTheWindowAndTheFile) {
    startFoundation();
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937_64 random(seed);
    const std::vector<std::u16string> words = {u"line", u"Line", u"LINE"};
    const std::vector<std::u16string> between = {u"",  u" ", u" + ", u" * ", u" km", u"km",
                                                 u"$", u"x", u"(",   u")",   u" // "};
    std::uniform_int_distribution<size_t> pick(0, 1000);
    std::uniform_int_distribution<int> digits(1, 26);
    std::uniform_int_distribution<int> pieces(1, 4);
    const auto number = [&]() {
        std::u16string text;
        for (int n = digits(random); n > 0; --n)
            text += static_cast<char16_t>(u'0' + pick(random) % 10);
        // Small numbers too, which name lines of the document.
        if (pick(random) % 2 == 0) text = text.substr(0, 1 + pick(random) % 2);
        return text;
    };
    for (int round = 0, rounds = test_random::rounds(300); round < rounds; ++round) {
        std::u16string typed;
        for (int n = pieces(random); n > 0; --n)
            typed += words[pick(random) % words.size()] + number() +
                     between[pick(random) % between.size()];
        const Readings r = readingsOf(typed);
        expectWindowAndFileAgree(typed, r);
    }
}

}  // namespace
