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

}  // namespace
