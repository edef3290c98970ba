// A rendering made a few lines at a time, as the application makes it between turns of its event
// loop, is the rendering made whole: for every kind of rendering, any sizes of parts, any
// document and the exporter's skipping and limits.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "KitTestSupport.h"
#include "NCExpression.h"
#include "NKLineCollectionExporter.h"
#include "TestRandom.h"

namespace {

using Rendering = NKLineCollectionExporter::Rendering;

// Names one kind of rendering for the trace and starts it on a configured exporter.
struct Kind {
    const char* name;
    std::function<Rendering(NKLineCollectionExporter&)> start;
};

// Turns on line numbers, the title and the statistic, so page renderings also go through the
// heading and statistic rows.
NKLineCollectionExporterHTMLStyle styleWithEverything() {
    NKLineCollectionExporterHTMLStyle style;
    style.setShowsLineNumbers(true);
    style.setShowsDocumentTitle(true);
    style.setShowsDocumentStatistic(true);
    return style;
}

// There are two page renderings, one with a style element and one with inlined style, plus CSV and
// columnated text with " = " between the columns.
const Kind kKinds[] = {
    {"page",
     [](NKLineCollectionExporter& exporter) {
         return exporter.HTMLSourceWithStyleInParts(styleWithEverything());
     }},
    {"inlinedPage",
     [](NKLineCollectionExporter& exporter) {
         return exporter.HTMLSourceWithInlinedStyleInParts(styleWithEverything());
     }},
    {"csv",
     [](NKLineCollectionExporter& exporter) { return exporter.CSVTextInParts(nullptr, true); }},
    {"text",
     [](NKLineCollectionExporter& exporter) {
         return exporter.columnatedTextInParts(u" = ", u"", nullptr, false);
     }},
};

// Lines of every sort a document holds: empty, without an answer, with references, titles,
// comments and text that needs escaping.
const std::u16string kLineSorts[] = {u"",        u"2+3",       u"price = 1/7", u"price * 3",
                                     u"# title", u"<b>&\"x\"", u"sum",         u"// note",
                                     u"1 +",     u"10 USD",    u"a",           u"12%"};

TEST(ExporterParts, ARenderingMadeInPartsIsTheRenderingMadeWhole) {
    // The SCOPED_TRACE message on the next line prints how to rerun a failing round with this
    // seed.
    const uint32_t seed = test_random::seed(6301);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    // Returns a uniform value from 0 to bound - 1, so bound must be at least 1.
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    for (int round = 0, rounds = test_random::rounds(24); round < rounds; ++round) {
        auto collection = std::make_shared<NCLineCollection>();
        // From 0 to 39 lines; zero makes an empty document.
        const uint64_t count = pick(40);
        for (uint64_t line = 0; line < count; ++line)
            collection->addLine(
                NCLine::lineWithExpressionString(kLineSorts[pick(std::size(kLineSorts))]));
        const bool skipEmpty = pick(2), skipUnanswered = pick(2);
        const std::optional<uint64_t> lineLimit =
            pick(3) == 0 ? std::optional<uint64_t>(pick(count + 2)) : std::nullopt;
        auto configure = [&](NKLineCollectionExporter& exporter) {
            exporter.setSkipEmptyLines(skipEmpty);
            exporter.setSkipLinesWithoutAnswer(skipUnanswered);
            if (lineLimit) exporter.setLineLimit(*lineLimit);
            exporter.setDocumentTitle(u"Parts");
        };
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + " round " + std::to_string(round));
            // Separate exporters over the same collection and the same settings, so nothing the
            // whole rendering leaves behind can help the parts rendering.
            NKLineCollectionExporter wholeExporter(collection);
            configure(wholeExporter);
            // Calling take at once on a fresh rendering yields the whole text in one step.
            const std::optional<std::u16string> whole = kind.start(wholeExporter).take();
            NKLineCollectionExporter partsExporter(collection);
            configure(partsExporter);
            Rendering parts = kind.start(partsExporter);
            int made = 0;
            while (!parts.makeLines(1 + pick(5))) ASSERT_LT(++made, 100000) << "never whole";
            EXPECT_TRUE(parts.isWhole());
            // The optionals are compared, so a rendering that yields nothing must do so both ways.
            EXPECT_EQ(parts.take(), whole);
        }
    }
}

}  // namespace
