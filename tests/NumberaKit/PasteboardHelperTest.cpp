// Lines copied to property lists and pasted back: relative references re-targeted for their new
// place, and pasted data treated as untrusted.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "KitTestSupport.h"
#include "NCExpression.h"
#include "NCUtilityFunctions.h"
#include "NKLineReferenceTokens.h"
#include "NKPasteboardHelper.h"
#include "TestRandom.h"

namespace {

std::u16string ref(int64_t offset) {
    return NCExpression::relativeLineReferenceTokenWithOffset(offset);
}

std::shared_ptr<NCLineCollection> collectionOf(const std::vector<std::u16string>& lines) {
    auto collection = std::make_shared<NCLineCollection>();
    for (const std::u16string& line : lines)
        collection->addLine(NCLine::lineWithExpressionString(line));
    return collection;
}

// A helper over the collection and the rig's text, as the window makes one for a copy or paste.
NKPasteboardHelper helperOver(const std::shared_ptr<NCLineCollection>& collection,
                              const EditingRig& rig) {
    NKPasteboardHelper helper;
    helper.setLineCollection(collection);
    helper.setMetrics(rig.metrics);
    return helper;
}

// The lines a copy written as this property list pastes as.
std::vector<std::shared_ptr<NCLine>> pastedFromPropertyList(const std::string& xml) {
    std::string error;
    auto data = NCPropertyListValue::readFromData(xml, &error);
    EXPECT_TRUE(data) << error;
    if (!data) return {};
    return NKPasteboardHelper().pastedlinesForPasteboardData(*data);
}

// What the pasteboard does: the array written as XML and read back.
std::shared_ptr<const NCPropertyListValue> throughPasteboard(const PlistPtr& data) {
    std::string error;
    return NCPropertyListValue::readFromData(PropertyListFile::xmlData(data.get()), &error);
}

struct OffsetCase {
    int64_t oldIndex, newIndex, oldOffset;
    std::optional<uint64_t> referencedIndex;  // none: the referenced line is gone
    NSRange pasted;
    int64_t expected;
};

TEST(PasteboardHelper, NewOffsets) {
    const OffsetCase cases[] = {
        // Pointing into the pasted block: kept.
        {2, 5, -1, 1, {4, 2}, -1},
        // Referenced line before the paste: it keeps its index 4; 4 - 8.
        {5, 8, -1, 4, {8, 1}, -4},
        // Gone: the same line number as before, -1 + 5 - 8.
        {5, 8, -1, std::nullopt, {8, 1}, -4},
        // Referenced line after the paste position moves down by k - 1 = 2: 9 + 2 - 1.
        {12, 1, -3, 9, {1, 3}, 10},
        // The line referred to itself in the block only by number, not by identity.
        {3, 0, 2, std::nullopt, {0, 1}, 5},
    };
    auto collection = collectionOf(std::vector<std::u16string>(14, u"1"));
    for (const OffsetCase& c : cases) {
        std::shared_ptr<NCLine> referenced =
            c.referencedIndex ? collection->lineAtIndex(*c.referencedIndex) : nullptr;
        EXPECT_EQ(NKPasteboardHelper::newOffsetForOldLineIndex(c.oldIndex, c.newIndex, c.oldOffset,
                                                               referenced, c.pasted),
                  c.expected);
    }
}

struct PasteCase {
    const char* name;
    NSRange copied;      // selection, in characters of the text
    uint64_t pasteLine;  // caret line in the target
    bool otherDocument;  // the referenced line does not exist where it is pasted
    std::vector<std::u16string> expected;
};

class PasteboardRetarget : public ::testing::TestWithParam<PasteCase> {};

const std::vector<std::u16string> kLines = {u"10", u"20", ref(-1) + u"*2", u"5", u"6"};

TEST_P(PasteboardRetarget, KeepsPointingAtTheRightLine) {
    const PasteCase& c = GetParam();
    auto collection = collectionOf(kLines);
    EditingRig rig;
    rig.setText(joinLines(kLines), c.copied);
    PlistPtr data = helperOver(collection, rig).pasteboardDataForCopyAtPresentPosition();
    std::shared_ptr<const NCPropertyListValue> read = throughPasteboard(data);
    ASSERT_TRUE(read);

    auto target = c.otherDocument ? collectionOf({u"1", u"2", u"3", u"4", u"5"}) : collection;
    EditingRig targetRig;
    std::vector<std::u16string> targetLines;
    for (uint64_t i = 0; i < target->countOfLines(); ++i)
        targetLines.push_back(*target->lineAtIndex(i)->expressionString());
    uint64_t caret = 0;
    for (uint64_t i = 0; i < c.pasteLine; ++i) caret += targetLines[i].size() + 1;
    targetRig.setText(joinLines(targetLines), {caret, 0});
    std::vector<std::shared_ptr<NCLine>> lines =
        helperOver(target, targetRig).pastedlinesForPasteboardData(*read);
    std::vector<std::u16string> texts;
    for (const auto& line : lines) texts.push_back(line->expressionString().value_or(u"?"));
    ASSERT_EQ(texts.size(), c.expected.size());
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(NKUTF8(texts[i]), NKUTF8(c.expected[i]));
}

// Line starts: 0 "10", 3 "20", 6 the reference line (19 characters), 26 "5", 28 "6".
const PasteCase kPasteCases[] = {
    {"WithItsTargetKeepsOffset", {3, 22}, 4, false, {u"20", ref(-1) + u"*2"}},
    {"AloneFollowsTheLine", {6, 19}, 4, false, {ref(-3) + u"*2"}},
    {"TargetGoneKeepsLineNumber", {6, 19}, 1, true, {ref(0) + u"*2"}},
    {"AboveTheTarget", {6, 19}, 0, false, {ref(1) + u"*2"}},
    // With its line break the line comes whole, and an empty line after it: the reference
    // still follows "20", which the empty line is not.
    {"WholeLineFollowsTheLine", {6, 20}, 4, false, {ref(-3) + u"*2", u""}},
    {"WholeLineAboveTheTarget", {6, 20}, 0, false, {ref(2) + u"*2", u""}},
    {"WholeLinesWithTheirTarget", {3, 23}, 4, false, {u"20", ref(-1) + u"*2", u""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PasteboardRetarget, ::testing::ValuesIn(kPasteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PasteboardHelper, CopiesWholeAndPartLines) {
    const std::vector<std::u16string> lines = {u"1+1", u"22+22", u"333+333"};
    auto collection = collectionOf(lines);
    EditingRig rig;
    rig.setText(joinLines(lines), {0, 13});  // two lines and "333"
    NKPasteboardHelper helper = helperOver(collection, rig);
    std::shared_ptr<const NCPropertyListValue> data =
        throughPasteboard(helper.pasteboardDataForCopyAtPresentPosition());
    ASSERT_TRUE(data && data->isArray());
    ASSERT_EQ(data->array().size(), 3u);
    const char16_t* expected[] = {u"1+1", u"22+22", u"333"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(data->array()[i]->valueForKey(u"NBLineExpression")->string(), expected[i]);
        EXPECT_EQ(data->array()[i]
                      ->valueForKey(u"NBLineOtherInfo")
                      ->valueForKey(u"NBLineIndex")
                      ->integer(),
                  static_cast<int64_t>(i));
    }
    rig.setText(joinLines(lines), {5, 0});
    data = throughPasteboard(helper.pasteboardDataForCopyAtPresentPosition());
    ASSERT_EQ(data->array().size(), 1u);
    EXPECT_EQ(data->array()[0]->valueForKey(u"NBLineExpression")->string(), u"");
}

// The lines' texts joined with line breaks, as a paste puts them in.
std::u16string joinedTexts(const std::vector<std::shared_ptr<NCLine>>& lines) {
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? u"\n" : u"") + lines[i]->expressionString().value_or(u"");
    return text;
}

// Whatever is selected, the lines copied and pasted again are the selected text, character for
// character: a selection that ends with a line break (a whole line taken with Shift+Down) comes
// back with it, one that starts with one too, and a selection inside one line alone.
TEST(PasteboardHelper, CopiedLinesAreExactlyTheSelectedText) {
    const uint32_t seed = test_random::seed(6120);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const std::vector<std::u16string> pieces = {u"", u"1", u"20", u"3 + 4", u"x = 5", u"7 km"};
    for (int round = 0, rounds = test_random::rounds(400); round < rounds; ++round) {
        std::vector<std::u16string> texts;
        for (uint64_t i = 0, count = 1 + pick(5); i < count; ++i) texts.push_back(pieces[pick(6)]);
        const std::u16string text = joinLines(texts);
        const uint64_t from = pick(text.size() + 1);
        const NSRange selection{from, pick(text.size() - from + 1)};
        const std::u16string selected = text.substr(selection.location, selection.length);
        SCOPED_TRACE("text \"" + NKUTF8(text) + "\", selected \"" + NKUTF8(selected) + "\"");
        auto collection = collectionOf(texts);
        EditingRig rig;
        rig.setText(text, selection);
        NKPasteboardHelper helper = helperOver(collection, rig);
        std::shared_ptr<const NCPropertyListValue> data =
            throughPasteboard(helper.pasteboardDataForCopyAtPresentPosition());
        ASSERT_TRUE(data && data->isArray());
        const uint64_t at = pick(text.size() + 1);
        rig.setText(text, {at, 0});
        EXPECT_EQ(NKUTF8(joinedTexts(helper.pastedlinesForPasteboardData(*data))),
                  NKUTF8(selected));
    }
}

// Whole lines copied are their stored texts, and the references a copy names by their lines'
// identifiers are those a parse of each line's text finds, whether the copy reads them from the
// tokens the line's evaluation made or parses the line: typed line numbers, stored references,
// brackets left open or closed too often.
TEST(PasteboardHelper, CopiedReferencesAreThoseOfAFreshParse) {
    const uint32_t seed = test_random::seed(1985);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const std::vector<std::u16string> pieces = {
        u"1",      u" + ",   u"line1",
        u"line 2", u"Line3", u"lines",
        u"(",      u")",     u"x = ",
        u"x",      u"7 km",  u"// note",
        u"$",      u"line",  u"2",
        ref(-1),   ref(-3),  NCExpression::absoluteLineReferenceTokenWithIndex(0)};
    for (int round = 0, rounds = test_random::rounds(60); round < rounds; ++round) {
        std::vector<std::u16string> texts;
        for (uint64_t i = 0; i < 8; ++i) {
            std::u16string text;
            for (uint64_t n = pick(6); n > 0; --n) text += pieces[pick(pieces.size())];
            texts.push_back(text);
        }
        auto collection = collectionOf(texts);
        collection->evaluateLines();
        EditingRig rig;
        const std::u16string text = joinLines(texts);
        rig.setText(text, {0, text.size()});
        NKPasteboardHelper helper = helperOver(collection, rig);
        std::shared_ptr<const NCPropertyListValue> data =
            throughPasteboard(helper.pasteboardDataForCopyAtPresentPosition());
        ASSERT_TRUE(data && data->isArray());
        ASSERT_EQ(data->array().size(), texts.size());
        for (uint64_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE("line \"" + NKUTF8(texts[i]) + "\"");
            std::map<std::string, std::u16string> expected;
            const std::shared_ptr<NCLine> line = collection->lineAtIndex(i);
            for (const auto& token : NKLineReferenceTokensOfType(NCLineReferenceTypeAll, *line)) {
                const int64_t target =
                    NCLineReferenceIndex(token->lineReferenceType(), token->lineReferenceNumber(),
                                         static_cast<int64_t>(i));
                if (target < 0 || static_cast<uint64_t>(target) >= texts.size()) continue;
                expected[NKUTF8(NCLineReferenceIdentifier(token->lineReferenceType(),
                                                          token->lineReferenceNumber()))] =
                    collection->lineAtIndex(static_cast<uint64_t>(target))->uniqueIdentifier();
            }
            // A whole line copied is its stored text, references in their stored form.
            EXPECT_EQ(NKUTF8(data->array()[i]->valueForKey(u"NBLineExpression")->string()),
                      NKUTF8(texts[i]));
            std::map<std::string, std::u16string> copied;
            const auto ids = data->array()[i]
                                 ->valueForKey(u"NBLineOtherInfo")
                                 ->valueForKey(u"NBTokenReferenceIDs");
            ASSERT_TRUE(ids && ids->isDictionary());
            for (const auto& [key, value] : ids->dictionary())
                copied[NKUTF8(key)] = value->string();
            EXPECT_EQ(copied, expected);
        }
    }
}

// A copy that an older version wrote, whose last line holds the end of the selection: it
// pastes as it did, without a line break after it.
TEST(PasteboardHelper, OlderCopiesPasteAsTheyWere) {
    const std::string xml =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
        "<dict><key>NBLineExpression</key><string>10</string></dict>"
        "<dict><key>NBLineExpression</key><string>4</string></dict>"
        "</array></plist>";
    LogCapture log;
    EXPECT_EQ(NKUTF8(joinedTexts(pastedFromPropertyList(xml))), "10\n4");
}

TEST(PasteboardHelper, UntrustedValuesKeepTheDefaults) {
    const std::string xml =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
        "<dict><key>NBLineExpression</key><string>1/3</string><key>NBBase</key><integer>8"
        "</integer><key>NBTextAlignment</key><integer>99</integer><key>NBDecimalPlaces</key>"
        "<integer>-5</integer><key>NBSciNoteMode</key><string>x</string><key>NBTrigMode</key>"
        "<integer>7</integer></dict>"
        "<string>not a line</string>"
        "<dict><key>NBBase</key><integer>16</integer><key>NBTextAlignment</key><integer>2"
        "</integer><key>NBDecimalPlaces</key><integer>3</integer><key>NBTrigMode</key>"
        "<integer>2</integer><key>NBThousandsSeperatorEnabled</key><false/></dict>"
        "<dict><key>NBDecimalPlaces</key><integer>99999999999</integer>"
        "<key>NBLineExpression</key><integer>5</integer></dict>"
        "</array></plist>";
    LogCapture log;
    auto lines = pastedFromPropertyList(xml);
    ASSERT_EQ(lines.size(), 3u);
    auto fresh = NCLine::lineWithExpressionString(u"1");
    const auto& defaults = *fresh->customFormattingOptions();
    const auto& first = *lines[0]->customFormattingOptions();
    EXPECT_EQ(lines[0]->expressionString(), u"1/3");
    EXPECT_EQ(first.displayBase, 10);
    EXPECT_EQ(first.decimalPlaces(), defaults.decimalPlaces());
    EXPECT_EQ(first.scientificNotationMode, defaults.scientificNotationMode);
    EXPECT_EQ(lines[0]->expressionFormattingOptions()->textAlignment(), 0);
    EXPECT_EQ(lines[0]->trigonometryMode(), fresh->trigonometryMode());
    const auto& second = *lines[1]->customFormattingOptions();
    EXPECT_EQ(lines[1]->expressionString().value_or(u"?"), u"");
    EXPECT_EQ(second.displayBase, 16);
    EXPECT_EQ(second.decimalPlaces(), 3u);
    EXPECT_FALSE(second.thousandsSeparator);
    EXPECT_EQ(lines[1]->trigonometryMode(), 2);
    EXPECT_EQ(lines[1]->expressionFormattingOptions()->textAlignment(), 2);
    EXPECT_EQ(lines[2]->customFormattingOptions()->decimalPlaces(), defaults.decimalPlaces());
    EXPECT_TRUE(log.contains("Warning! Info dict could not be generated"));

    NCPropertyListValue notAnArray;
    EXPECT_TRUE(NKPasteboardHelper().pastedlinesForPasteboardData(notAnArray).empty());
}

}  // namespace
