// Statistics of a document's answers: total, average, population variance and standard
// deviation, with units converted, lines without answers left out, and percentages only when
// every chosen value is one.
#include <gtest/gtest.h>

#include <random>

#include "NCAnswerSums.h"
#include "NCEvaluator.h"
#include "NCLineCollection.h"
#include "NCLineCollectionStatistics.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"
#include "mapm/m_apm.h"

namespace {

std::shared_ptr<NCEnvironment> statisticsParent() { return sharedRealEnvironment(); }

std::shared_ptr<NCLineCollection> document(const std::vector<std::u16string>& texts) {
    auto lines = std::make_shared<NCLineCollection>(statisticsParent());
    lines->beginBatchUpdate();
    for (const auto& text : texts) lines->addLine(NCLine::lineWithExpressionString(text));
    lines->endBatchUpdate();
    return lines;
}

// "(empty)" for the empty result, the value to ten places and the unit otherwise.
std::string shown(const std::shared_ptr<NCResult>& result) {
    if (!result || result == NCResult::emptyResult()) return "(empty)";
    if (result->resultType() != NCResultTypeValue) return "error";
    std::string text = utf8(result->decimalValue(10));
    if (result->unit()) text += " " + utf8(result->unitString());
    return text;
}

TEST(LineCollectionStatisticsTest, EveryStatisticOfADocument) {
    // Expected from the definitions: mean = sum / n; variance = Σ(x - mean)² / n;
    // 8/3 = 2.666666666666…, √(8/3) = 1.632993161855…; 1, 2, 3, 4: variance 1.25,
    // √1.25 = 1.118033988749…
    struct Row {
        std::vector<std::u16string> texts;
        const char* sum;
        const char* mean;
        const char* variance;
        const char* deviation;
    } rows[] = {
        {{u"2", u"4", u"6"}, "12", "4", "2.6666666667", "1.6329931619"},
        {{u"1", u"2", u"3", u"4"}, "10", "2.5", "1.25", "1.1180339887"},
        // Lines without an answer are left out of the sum and of the count.
        {{u"2", u"", u"notes: none", u"4"}, "6", "3", "1", "1"},
        {{u"-3", u"3"}, "0", "0", "9", "3"},
        {{u"7"}, "7", "7", "0", "0"},
        // Units convert: 10 m + 50 cm.
        {{u"10 m", u"50 cm"}, "1050 cm", "525 cm", nullptr, nullptr},
        // Every answer a percentage: a statistic (of the percentages' numbers); one among
        // numbers: none.
        {{u"10%", u"20%"}, "30", "15", "25", "5"},
        {{u"10%", u"5"}, "(empty)", "(empty)", "(empty)", "(empty)"},
        {{u"", u"notes"}, "(empty)", "(empty)", "(empty)", "(empty)"},
    };
    for (const Row& row : rows) {
        auto lines = document(row.texts);
        NCLineCollectionStatistics statistics(lines);
        const std::string name = utf8(row.texts.front());
        EXPECT_EQ(shown(statistics.getStatistic(NCStatisticTypeSum)), row.sum) << name;
        EXPECT_EQ(shown(statistics.getStatistic(NCStatisticTypeMean)), row.mean) << name;
        if (row.variance) {
            EXPECT_EQ(shown(statistics.getStatistic(NCStatisticTypeVariance)), row.variance)
                << name;
        }
        if (row.deviation) {
            EXPECT_EQ(shown(statistics.getStatistic(NCStatisticTypeStandardDeviation)),
                      row.deviation)
                << name;
        }
        for (NCStatisticType unknown : {0, 5, -1})
            EXPECT_EQ(statistics.getStatistic(unknown), NCResult::emptyResult()) << name;
    }
}

// Far more lines than one expression may chain: the statistics still cover every one of them.
TEST(LineCollectionStatisticsTest, LongDocumentsHaveEveryStatistic) {
    struct Row {
        std::vector<std::u16string> pattern;
        size_t lines;
        const char* sum;
        const char* mean;
        const char* variance;
    } rows[] = {
        {{u"1", u"3"}, 3000, "6000", "2", "1"},
        {{u"1 m", u"50 cm"}, 1202, "90150 cm", "75 cm", nullptr},
        {{u"1%"}, 1001, "1001", "1", "0"},
        {{u"2"}, 501, "1002", "2", "0"},
    };
    for (const Row& row : rows) {
        std::vector<std::u16string> texts;
        for (size_t i = 0; i < row.lines; ++i) texts.push_back(row.pattern[i % row.pattern.size()]);
        NCLineCollectionStatistics statistics(document(texts));
        const std::string name = utf8(row.pattern.front()) + " ×" + std::to_string(row.lines);
        EXPECT_EQ(shown(statistics.getStatistic(NCStatisticTypeSum)), row.sum) << name;
        EXPECT_EQ(shown(statistics.getStatistic(NCStatisticTypeMean)), row.mean) << name;
        if (row.variance) {
            EXPECT_EQ(shown(statistics.getStatistic(NCStatisticTypeVariance)), row.variance)
                << name;
        }
    }
}

// A statistic worked out a piece at a time, as the application does for a long document, is
// the statistic worked out at once: over mixed answers, units, percentages, lines without an
// answer and chosen lines, across the runs a long sum is added up in.
TEST(LineCollectionStatisticsTest, WorkedOutPieceByPieceItIsTheSameStatistic) {
    const std::vector<std::u16string> mixes[] = {
        {u"1.25", u"", u"3 m", u"-40 cm", u"notes", u"1/3", u"2 km", u"7e3 mm", u"1/0"},
        {u"12%", u"0.5%", u"", u"3%"},
        {u"2", u"1/7", u"-3.5", u"10^20", u"0.001"},
    };
    for (const auto& mix : mixes) {
        std::vector<std::u16string> texts;
        for (size_t i = 0; i < 1300; ++i) texts.push_back(mix[(i * 7 + i / 13) % mix.size()]);
        NCLineCollectionStatistics statistics(document(texts));
        const NSIndexSet chosen(NSRange{100, 700});
        for (NCStatisticType kind : {NCStatisticTypeSum, NCStatisticTypeMean,
                                     NCStatisticTypeVariance, NCStatisticTypeStandardDeviation}) {
            for (const NSIndexSet* indexes : {static_cast<const NSIndexSet*>(nullptr), &chosen}) {
                const std::string name = utf8(mix.front()) + " kind " + std::to_string(kind) +
                                         (indexes ? " chosen" : " all");
                const auto whole = indexes ? statistics.getStatistic(kind, *indexes)
                                           : statistics.getStatistic(kind);
                // Added term by term, as answers in several units are: piece by piece.
                auto pieces = std::make_unique<NCStatisticComputation>(
                    statistics.lineCollection(), statistics.evaluator(), kind,
                    indexes ? *indexes : NSIndexSet(NSRange{0, texts.size()}),
                    NCStatisticComputation::Road::TermByTerm);
                int calls = 1;
                while (!pieces->advance(std::chrono::nanoseconds(0))) ++calls;
                EXPECT_TRUE(pieces->isDone()) << name;
                EXPECT_GT(calls, 2) << name << ": a long sum comes in more than one piece";
                EXPECT_EQ(shown(pieces->result()), shown(whole)) << name;
                EXPECT_NE(shown(whole), "(empty)") << name;
            }
        }
    }
}

TEST(LineCollectionStatisticsTest, ChosenLinesCountAgainstTheChosenValuesOnly) {
    // Two percentages chosen from a document that also holds a number: the chosen values are
    // all percentages, so they have a total however many lines the document holds.
    auto lines = document({u"10%", u"5", u"20%", u"", u"8"});
    NCLineCollectionStatistics statistics(lines);
    struct Row {
        NSIndexSet chosen;
        const char* sum;
    } rows[] = {
        {NSIndexSet({0, 2}), "30"},   {NSIndexSet({0, 2, 3}), "30"},
        {NSIndexSet({1, 4}), "13"},   {NSIndexSet({0, 1}), "(empty)"},
        {NSIndexSet({3}), "(empty)"}, {NSIndexSet({7, 9}), "(empty)"},
        {NSIndexSet(), "(empty)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shown(statistics.getStatistic(NCStatisticTypeSum, row.chosen)), row.sum)
            << row.chosen.count();
    // Without a collection there is nothing to sum.
    NCLineCollectionStatistics none(nullptr, statisticsParent());
    EXPECT_EQ(none.getStatistic(NCStatisticTypeSum), NCResult::emptyResult());
}

// Everything a statistic's result shows, for comparing two ways of reaching it.
std::string described(const std::shared_ptr<NCResult>& result) {
    if (!result) return "none";
    if (result == NCResult::emptyResult()) return "(empty)";
    return "type " + std::to_string(result->resultType()) + " error " +
           std::to_string(result->errorType()) + " flags " + std::to_string(result->flags()) +
           " '" + utf8(result->completeStringValue().value_or(u"-")) + "' unit '" +
           utf8(result->unitString().value_or(u"-")) + "'";
}

// The same statistic as adding the answers in turn gives: the same kind of result, unit and
// shown value, and a value the same to 90 significant digits. Answers in several units are
// converted one into the next as they are added in turn, each conversion rounded to the
// evaluator's 102 digits, where the kept sums convert each unit's sum once; so only the last
// digits of such a sum may differ (and the kept sums' are the exact ones).
::testing::AssertionResult sameStatistic(const std::shared_ptr<NCResult>& kept,
                                         const std::shared_ptr<NCResult>& added) {
    const std::string keptText = described(kept), addedText = described(added);
    if (keptText == addedText) return ::testing::AssertionSuccess();
    const auto failure = [&] {
        return ::testing::AssertionFailure() << keptText << " against " << addedText;
    };
    if (!kept || !added || kept == NCResult::emptyResult() || added == NCResult::emptyResult() ||
        kept->resultType() != NCResultTypeValue || added->resultType() != NCResultTypeValue ||
        kept->flags() != added->flags() || kept->unitString() != added->unitString() ||
        shown(kept) != shown(added))
        return failure();
    const auto a = NCExactDecimal::withPlainText(kept->completeStringValue().value_or(u""));
    const auto b = NCExactDecimal::withPlainText(added->completeStringValue().value_or(u""));
    if (!a || !b) return failure();
    NCExactDecimal difference, bound;
    m_apm_subtract(difference.get(), a->get(), b->get());
    m_apm_absolute_value(difference.get(), difference.get());
    m_apm_absolute_value(bound.get(), a->get());
    NCExactDecimal scale;
    m_apm_set_string(scale.get(), "1e-90");
    m_apm_multiply(bound.get(), bound.get(), scale.get());
    m_apm_set_string(scale.get(), "1e-95");
    m_apm_add(bound.get(), bound.get(), scale.get());
    if (m_apm_compare(difference.get(), bound.get()) > 0) return failure();
    return ::testing::AssertionSuccess();
}

std::shared_ptr<NCResult> termByTerm(const NCLineCollectionStatistics& statistics,
                                     NCStatisticType kind, const NSIndexSet& indexes) {
    NCStatisticComputation computation(statistics.lineCollection(), statistics.evaluator(), kind,
                                       indexes, NCStatisticComputation::Road::TermByTerm);
    computation.advance(NCStatisticComputation::kUnlimited);
    return computation.result();
}

// The answers of a random document, each drawn from a palette: plain numbers of every size and
// length of decimals, lines without an answer, errors, declarations and their uses, one unit
// (with and without an offset), several units, and percentages.
const std::vector<std::vector<std::u16string>>& palettes() {
    static const std::vector<std::vector<std::u16string>> all = {
        {u"12", u"-3.5", u"1/3", u"-2/7", u"10^20", u"0.001", u"", u"notes here", u"1/0",
         u"123456789012345678901234567890.5", u"x = 4", u"x * 2.5", u"5!", u"sqrt(-4)", u"1e-90",
         u"7"},
        {u"3 m", u"1/3 m", u"-2.5 m", u"1000 m", u"2 m * 3", u"4", u"-1/7", u"", u"10^40 m",
         u"y = 2 m", u"y + 1"},
        {u"20 °C", u"-5 °C", u"1/3 °C", u"12.25 °C", u"3", u"notes"},
        {u"3 m", u"50 cm", u"2 km", u"1 ft", u"1/3 mi", u"7", u"", u"10 m/s"},
        {u"10%", u"0.5%", u"1/3 %", u"25%", u"", u"3"},
        {u"12 kg", u"3 kg * 2", u"1/3 kg", u"4 lb", u"2"},
        // Times in several units, among plain numbers, variables and conversions.
        {u"12 h", u"30 min", u"1/3 day", u"7", u"", u"2 h * 3", u"notes", u"-15 min", u"z = 5 h",
         u"z + 1", u"90 s in min"},
        // Units of two kinds: the sum fails where they meet.
        {u"3 m", u"2 kg", u"5", u"", u"1/3 m", u"7 kg"},
    };
    return all;
}

std::u16string randomLine(std::mt19937& random, const std::vector<std::u16string>& palette) {
    return palette[std::uniform_int_distribution<size_t>(0, palette.size() - 1)(random)];
}

// Lines chosen at random: a run, scattered lines, or none past the end.
NSIndexSet randomChoice(std::mt19937& random, uint64_t count) {
    NSIndexSet chosen;
    const uint64_t picks = std::uniform_int_distribution<uint64_t>(0, count + 2)(random);
    if (random() % 2) {
        const uint64_t start = std::uniform_int_distribution<uint64_t>(0, count)(random);
        chosen.addIndexesInRange(NSRange{start, picks});
    } else {
        for (uint64_t i = 0; i < picks; ++i)
            chosen.addIndex(std::uniform_int_distribution<uint64_t>(0, count + 1)(random));
    }
    return chosen;
}

// The sums the collection keeps, read anew only for the lines that changed, give every
// statistic exactly as adding the answers term by term does: over random documents of each
// palette, every line or random lines chosen, through random edits, insertions, removals and
// moves of lines.
TEST(LineCollectionStatisticsTest, KeptSumsGiveTheStatisticOfTheAnswersTermByTerm) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        const auto& palette = palettes()[seed % palettes().size()];
        const size_t size = seed % 10 == 0 ? 520 + random() % 60 : 1 + random() % 40;
        std::vector<std::u16string> texts;
        for (size_t i = 0; i < size; ++i) texts.push_back(randomLine(random, palette));
        auto lines = document(texts);
        NCLineCollectionStatistics statistics(lines);
        for (int round = 0; round < 6; ++round) {
            const uint64_t count = lines->countOfLines();
            const NSIndexSet every = count ? NSIndexSet(NSRange{0, count}) : NSIndexSet();
            const NSIndexSet chosen = randomChoice(random, count);
            for (NCStatisticType kind :
                 {NCStatisticTypeSum, NCStatisticTypeMean, NCStatisticTypeVariance,
                  NCStatisticTypeStandardDeviation}) {
                const std::string name = "seed " + std::to_string(seed) + " round " +
                                         std::to_string(round) + " kind " + std::to_string(kind) +
                                         " of " + std::to_string(count);
                EXPECT_TRUE(sameStatistic(statistics.getStatistic(kind),
                                          termByTerm(statistics, kind, every)))
                    << name;
                EXPECT_TRUE(sameStatistic(statistics.getStatistic(kind, chosen),
                                          termByTerm(statistics, kind, chosen)))
                    << name << " chosen " << chosen.count();
            }
            // A few edits of every kind before the next look.
            for (int edit = 0; edit < 4; ++edit) {
                const uint64_t lineCount = lines->countOfLines();
                const uint64_t at =
                    lineCount ? std::uniform_int_distribution<uint64_t>(0, lineCount - 1)(random)
                              : 0;
                switch (lineCount ? random() % 5 : 1) {
                    case 0:
                        lines->lineAtIndex(at)->setExpressionString(randomLine(random, palette));
                        break;
                    case 1:
                        lines->insertLine(
                            NCLine::lineWithExpressionString(randomLine(random, palette)),
                            lineCount ? at : 0);
                        break;
                    case 2:
                        lines->removeLineAtIndex(at);
                        break;
                    case 3:
                        if (lineCount > 1) lines->moveLineAtIndex(at, (at + 1) % lineCount);
                        break;
                    default:
                        lines->addLine(
                            NCLine::lineWithExpressionString(randomLine(random, palette)));
                        break;
                }
            }
        }
    }
}

// The sums of runs of lines that a statistic of chosen lines adds are kept as answers change
// in place, a line's own or those of the lines reading its variable: over long random
// documents edited line by line, the statistic of random runs and scattered lines stays that of
// the answers term by term.
TEST(LineCollectionStatisticsTest, ChosenLinesKeepTheirStatisticAsAnswersChangeInPlace) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        const auto& palette = palettes()[seed % 2];
        std::vector<std::u16string> texts;
        for (size_t i = 0; i < 700 + random() % 200; ++i)
            texts.push_back(randomLine(random, palette));
        auto lines = document(texts);
        NCLineCollectionStatistics statistics(lines);
        for (int round = 0; round < 8; ++round) {
            const uint64_t count = lines->countOfLines();
            const NSIndexSet chosen = randomChoice(random, count);
            for (NCStatisticType kind : {NCStatisticTypeSum, NCStatisticTypeVariance})
                EXPECT_TRUE(sameStatistic(statistics.getStatistic(kind, chosen),
                                          termByTerm(statistics, kind, chosen)))
                    << "seed " << seed << " round " << round << " chosen " << chosen.count();
            for (int edit = 0; edit < 3; ++edit)
                lines->lineAtIndex(std::uniform_int_distribution<uint64_t>(0, count - 1)(random))
                    ->setExpressionString(randomLine(random, palette));
        }
    }
}

// Near the magnitude bound the squares about the mean pass it where the values do not: adding
// the terms one by one stops with an error, and so does the statistic from the kept sums.
TEST(LineCollectionStatisticsTest, NearTheMagnitudeBoundKeptSumsAddAsTheTermsDo) {
    auto lines = document({u"5e999999", u"-5e999999"});
    NCLineCollectionStatistics statistics(lines);
    const NSIndexSet every(NSRange{0, lines->countOfLines()});
    for (NCStatisticType kind : {NCStatisticTypeSum, NCStatisticTypeVariance}) {
        const auto kept = statistics.getStatistic(kind);
        EXPECT_EQ(described(kept), described(termByTerm(statistics, kind, every))) << kind;
        EXPECT_EQ(kept->resultType(),
                  kind == NCStatisticTypeSum ? NCResultTypeValue : NCResultTypeError)
            << kind;
    }
}

// After one edit of a long document the kept sums read that line alone: the statistic is done
// in a step or two however small the budget, where adding the answers term by term reads them
// all in many; answers in several units alike.
TEST(LineCollectionStatisticsTest, AfterAnEditTheKeptSumsReadTheEditedLineAlone) {
    // The answers with a unit take turns among these; the edit puts in the last one.
    const std::vector<std::u16string> unitRows[] = {
        {u"3 m", u"7 m"},
        {u"3 m", u"2 ft", u"7 m"},
        {u"12 h", u"30 min", u"1/3 day", u"7 min"},
    };
    for (const auto& units : unitRows) {
        std::vector<std::u16string> texts;
        for (int i = 0; i < 3000; ++i)
            texts.push_back(i % 3 == 0   ? u"notes"
                            : i % 3 == 1 ? u"2.5"
                                         : units[(i / 3) % (units.size() - 1)]);
        auto lines = document(texts);
        NCLineCollectionStatistics statistics(lines);
        for (NCStatisticType kind : {NCStatisticTypeSum, NCStatisticTypeVariance}) {
            const std::string name = utf8(units[1]) + " kind " + std::to_string(kind);
            statistics.getStatistic(kind);
            lines->lineAtIndex(1500)->setExpressionString(units.back());
            const auto steps = [&](NCStatisticComputation& computation) {
                int calls = 1;
                while (!computation.advance(std::chrono::nanoseconds(0))) ++calls;
                return calls;
            };
            auto kept = statistics.computation(kind);
            EXPECT_LE(steps(*kept), 3) << name;
            NCStatisticComputation terms(lines, statistics.evaluator(), kind,
                                         NSIndexSet(NSRange{0, lines->countOfLines()}),
                                         NCStatisticComputation::Road::TermByTerm);
            EXPECT_GT(steps(terms), 3) << name;
            EXPECT_TRUE(sameStatistic(kept->result(), terms.result())) << name;
            EXPECT_EQ(kept->result()->resultType(), NCResultTypeValue) << name;
        }
    }
}

}  // namespace
