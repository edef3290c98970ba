// A line's restorable state: taken from one line, archived, read back and applied to another.
#include <gtest/gtest.h>

#include <random>

#include "NBLineState.h"
#include "NCExpressionFormattingOptions.h"
#include "NCLine.h"
#include "NCResultFormattingOptions.h"
#include "TestRandom.h"

namespace {

// Gives the line its own result and expression options, so each part of the state can be read from
// a line and written to one.
std::shared_ptr<NCLine> formattedLine() {
    auto line = NCLine::lineWithExpressionString(u"sin 30");
    line->setCustomFormattingOptions(std::make_shared<NCResultFormattingOptions>());
    line->setExpressionFormattingOptions(std::make_shared<NCExpressionFormattingOptions>());
    return line;
}

// The state is taken from the source, encoded, decoded as a new state and applied to a fresh line.
// The mode, alignment, decimal places, display base and thousands separator must all arrive.
TEST(LineState, SurvivesTheArchiveAndReachesAnotherLine) {
    auto source = formattedLine();
    source->setTrigonometryMode(2);
    source->expressionFormattingOptions()->setTextAlignment(1);
    source->customFormattingOptions()->setDecimalPlaces(3);
    source->customFormattingOptions()->displayBase = 16;
    source->customFormattingOptions()->thousandsSeparator = false;

    NSKeyedArchive archive;
    NBLineState::initFromLine(source.get()).encodeWithCoder(archive);
    // The alignment is stored under the plain key "textAlignment", not under the options' prefix.
    EXPECT_EQ(archive.decodeInteger("textAlignment"), 1);
    const NBLineState read = NBLineState::initWithCoder(archive);

    auto target = formattedLine();
    read.applyToLine(*target);
    EXPECT_EQ(target->trigonometryMode(), 2);
    EXPECT_EQ(target->expressionFormattingOptions()->textAlignment(), 1);
    EXPECT_EQ(target->customFormattingOptions()->decimalPlaces(), 3u);
    EXPECT_EQ(target->customFormattingOptions()->displayBase, 16);
    EXPECT_FALSE(target->customFormattingOptions()->thousandsSeparator);
}

// This archive is written by hand with only the mode and alignment. It decodes with no result
// options, and applying it leaves the target's own decimal places at 5 instead of replacing them.
TEST(LineState, WithoutResultOptionsOnlyTheModeAndAlignmentApply) {
    NSKeyedArchive archive;
    archive.encodeInt32(1, "trigonometryMode");
    archive.encodeInteger(2, "textAlignment");
    const NBLineState read = NBLineState::initWithCoder(archive);
    EXPECT_EQ(read.resultFormattingOptions(), nullptr);
    auto target = formattedLine();
    target->customFormattingOptions()->setDecimalPlaces(5);
    read.applyToLine(*target);
    EXPECT_EQ(target->trigonometryMode(), 1);
    EXPECT_EQ(target->expressionFormattingOptions()->textAlignment(), 2);
    EXPECT_EQ(target->customFormattingOptions()->decimalPlaces(), 5u);
    // A state of no line has nothing to give.
    EXPECT_EQ(NBLineState::initFromLine(nullptr).index(), -1);
}

// The options' keys are written straight under their prefix: the archive is the one the
// options' own archive gives with each key prefixed, for random options, modes and alignments.
TEST(LineState, ArchiveHoldsTheOptionsOwnArchiveUnderItsPrefix) {
    // The fixed number is given to test_random::seed, and the trace carries the reproduction text,
    // so a failing round can be rerun with the same sequence.
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    // The archive of default options supplies every option key with a value of its kind, and the
    // rounds change those values.
    NSKeyedArchive defaults;
    NCResultFormattingOptions().encodeWithCoder(defaults);
    for (int round = 0, rounds = test_random::rounds(200); round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto line = formattedLine();
        line->setTrigonometryMode(static_cast<NCTrigonometryMode>(random() % 3));
        line->expressionFormattingOptions()->setTextAlignment(static_cast<int32_t>(random() % 4));
        // About one line in five drops its result options, and one in five drops its expression
        // options, so the state is also checked with either part missing.
        if (random() % 5 == 0) line->setCustomFormattingOptions(nullptr);
        if (random() % 5 == 0) line->setExpressionFormattingOptions(nullptr);
        if (const auto& options = line->customFormattingOptions()) {
            // Every key takes another value of its kind now and then.
            for (const auto& [key, value] : defaults.values()) {
                // Two keys in three keep their default in each round.
                if (random() % 3) continue;
                NSArchiveValue changed = value;
                // The new value follows the default's kind. A bool is flipped at random, an
                // integer becomes 0 to 11, a double becomes a multiple of one eighth from 0 to
                // 12.375, and anything else becomes a string of 0 to 3 'x' characters.
                if (std::holds_alternative<bool>(value))
                    changed = random() % 2 == 0;
                else if (std::holds_alternative<int64_t>(value))
                    changed = static_cast<int64_t>(random() % 12);
                else if (std::holds_alternative<double>(value))
                    changed = static_cast<double>(random() % 100) / 8;
                else
                    changed = std::u16string(random() % 4, u'x');
                options->setValueForKey(changed, key);
            }
        }
        // The expected archive is built separately. It holds the mode as a 32-bit integer and the
        // alignment as an integer, or 0 without expression options. Each result option key is
        // added under "resultFormattingOptions." only when the line has result options.
        NSKeyedArchive expected;
        expected.encodeInt32(line->trigonometryMode(), "trigonometryMode");
        expected.encodeInteger(line->expressionFormattingOptions()
                                   ? line->expressionFormattingOptions()->textAlignment()
                                   : 0,
                               "textAlignment");
        if (line->customFormattingOptions()) {
            NSKeyedArchive options;
            line->customFormattingOptions()->encodeWithCoder(options);
            for (const auto& [key, value] : options.values())
                expected.setValue(value, "resultFormattingOptions." + key);
        }
        NSKeyedArchive archive;
        NBLineState::initFromLine(line.get()).encodeWithCoder(archive);
        // Whole value maps are compared, so an extra or missing key fails as well as a wrong
        // value.
        EXPECT_TRUE(archive.values() == expected.values());
    }
}

}  // namespace
