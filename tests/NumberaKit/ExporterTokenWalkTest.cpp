// The page and the text a document exports read each line's tokens as the evaluation left
// them, without making them into arrays: the same bytes as when every line's tokens were
// made first, over random documents of every kind of line.
#include <gtest/gtest.h>

#include "NCLineCollection.h"
#include "NCParsedExpression.h"
#include "NKLineCollectionExporter.h"
#include "RandomLines.h"
#include "UnitsFileTestSupport.h"

namespace {

struct Exports {
    std::u16string html, text;
    bool operator==(const Exports&) const = default;
};

Exports exportsOf(const std::shared_ptr<NCLineCollection>& lines) {
    NKLineCollectionExporter exporter(lines);
    Exports made;
    made.html = exporter.HTMLSourceWithStyle(NKLineCollectionExporterHTMLStyle()).value_or(u"");
    made.text = exporter.columnatedTextWithSeparator(u" = ", u"", false).value_or(u"");
    return made;
}

TEST(ExporterTokenWalk, PagesAreTheSameAsFromMadeTokens) {
    for (uint32_t seed : {11u, 12u}) {
        auto lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
        lines->beginBatchUpdate();
        for (const auto& text : randomLines(seed, 200))
            lines->addLine(NCLine::lineWithExpressionString(text));
        lines->endBatchUpdate();
        const Exports walked = exportsOf(lines);
        for (uint64_t index = 0; index < lines->countOfLines(); ++index)
            if (auto parsed = lines->lineAtIndex(index)->parsedExpression()) parsed->tokens();
        const Exports made = exportsOf(lines);
        EXPECT_EQ(NBFUTF16ToUTF8(walked.html), NBFUTF16ToUTF8(made.html)) << "seed " << seed;
        EXPECT_EQ(NBFUTF16ToUTF8(walked.text), NBFUTF16ToUTF8(made.text)) << "seed " << seed;
        EXPECT_GT(walked.html.size(), 20000u);
    }
}

// A document read for its page keeps each line's tokens as compact records once the line is
// evaluated; the page made from them is the page made from tokens analysed afresh, before and
// after edits that change what words name (a variable declared, renamed) or the lines' texts.
TEST(ExporterTokenWalk, PagesFromKeptRecordsAreThePagesFromFreshTokens) {
    const std::vector<std::u16string> declarations = {u"apples = 3", u"price = 2 kg", u"v = v + 1",
                                                      u"total = price * 2"};
    for (uint32_t seed : {21u, 22u, 23u}) {
        std::vector<std::u16string> texts = randomLines(seed, 150);
        for (size_t i = 0; i < texts.size(); i += 7)
            texts[i] = declarations[(i / 7) % declarations.size()];
        auto read = [&](bool keeps) {
            auto lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
            lines->setKeepsShownTokens(keeps);
            lines->beginBatchUpdate();
            for (const auto& text : texts) lines->addLine(NCLine::lineWithExpressionString(text));
            lines->endBatchUpdate();
            return lines;
        };
        auto kept = read(true), fresh = read(false);
        EXPECT_EQ(NBFUTF16ToUTF8(exportsOf(kept).html), NBFUTF16ToUTF8(exportsOf(fresh).html))
            << "seed " << seed;
        const std::vector<std::pair<uint64_t, std::u16string>> edits = {
            {3, u"apple = 4"}, {40, u"kg = 5"}, {0, u"pears + apples"}, {90, u"price = 1"}};
        for (const auto& [at, text] : edits) {
            for (auto* lines : {&kept, &fresh})
                (*lines)->lineAtIndex(at)->setExpressionString(text);
            const Exports fromKept = exportsOf(kept), fromFresh = exportsOf(fresh);
            EXPECT_EQ(NBFUTF16ToUTF8(fromKept.html), NBFUTF16ToUTF8(fromFresh.html))
                << "seed " << seed << " after " << NBFUTF16ToUTF8(text);
            EXPECT_EQ(NBFUTF16ToUTF8(fromKept.text), NBFUTF16ToUTF8(fromFresh.text))
                << "seed " << seed << " after " << NBFUTF16ToUTF8(text);
        }
    }
}

}  // namespace
