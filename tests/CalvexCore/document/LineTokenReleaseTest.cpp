// A line of a collection lets its token objects go once the pass that evaluated it is done,
// and keeps only what the dependency graph reads of them. Over random documents and edits,
// what a line keeps is what its tokens, made afresh, hold; and its answers and tokens are
// those of the same text in a collection that never edited it.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "NCExpressionParser.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "RandomLines.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Lines that reference others in every stored form and by line number, declare and read
// variables, and the random lines of every kind.
std::u16string randomText(std::mt19937& random, const std::vector<std::u16string>& others) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::string n = std::to_string(1 + pick(9));
    const std::string name = std::string(1, static_cast<char>('a' + pick(3)));
    switch (pick(9)) {
        case 0:
            return NCExpression::relativeLineReferenceTokenWithOffset(pick(7) - 5) + u" * 2";
        case 1:
            return u16(name + " = ") + NCExpression::absoluteLineReferenceTokenWithIndex(pick(12));
        case 2:
            return u16(name + " = " + n + " km");
        case 3:
            return u16(name + " * " + n + " + b");
        case 4:
            return u16("line" + n + " + ") +
                   NCExpression::fixedRelativeLineReferenceTokenWithOffset(-1);
        case 5:
            return u16("total = " + name + " + ") +
                   NCExpression::relativeLineReferenceTokenWithOffset(-2);
        case 6:
            return u16("// " + name + " ") + NCExpression::nullLineReferenceToken();
        default:
            return others[static_cast<size_t>(pick(static_cast<int>(others.size())))];
    }
}

std::set<int64_t> valuesOf(const std::optional<NCIndexSet>& set) {
    std::set<int64_t> values;
    if (set)
        for (const auto& index : *set) values.insert(index->integerValue());
    return values;
}

// The targets of the kinds in the mask, read from the line's tokens as they are made now.
std::set<int64_t> fromTokens(const NCLine& line, NCLineReferenceType mask) {
    std::optional<std::vector<int64_t>> indexes;
    NCExpressionParser::findLineReferencesInLine(line, mask, &indexes, nullptr, false);
    return indexes ? std::set<int64_t>(indexes->begin(), indexes->end()) : std::set<int64_t>();
}

using TokenShape = std::tuple<NCExpressionTokenType, NCExpressionTokenSubType, uint64_t, uint64_t>;

std::vector<TokenShape> tokensOf(NCLine& line) {
    std::vector<TokenShape> shapes;
    if (std::shared_ptr<NCParsedExpression> parsed = line.parsedExpression())
        for (const auto& token : parsed->tokens())
            shapes.emplace_back(token->type(), token->subType(), token->range().location,
                                token->range().length);
    return shapes;
}

}  // namespace

TEST(LineTokenRelease, WhatALineKeepsOfItsTokensIsWhatTheyHold) {
    const uint32_t seed = test_random::seed(6407);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const std::vector<std::u16string> others = randomLines(seed, 64);
    for (int round = 0, rounds = test_random::rounds(12); round < rounds; ++round) {
        NCLineCollection lines(sharedRealEnvironment());
        lines.beginBatchUpdate();
        for (uint64_t i = 0, count = 4 + pick(12); i < count; ++i)
            lines.addLine(NCLine::lineWithExpressionString(randomText(random, others)));
        lines.endBatchUpdate();
        for (int edit = 0; edit < 12; ++edit) {
            const uint64_t count = lines.countOfLines();
            switch (pick(4)) {
                case 0:
                    lines.insertLine(NCLine::lineWithExpressionString(randomText(random, others)),
                                     pick(count + 1));
                    break;
                case 1:
                    if (count > 1) {
                        lines.removeLineAtIndex(pick(count));
                        break;
                    }
                    [[fallthrough]];
                default:
                    lines.lineAtIndex(pick(count))->setExpressionString(randomText(random, others));
                    break;
            }
            SCOPED_TRACE("round " + std::to_string(round) + " edit " + std::to_string(edit));
            // Read twice: once from what the line kept after its pass, once more after its
            // tokens were made again by the reading.
            for (int reading = 0; reading < 2; ++reading) {
                for (uint64_t i = 0; i < lines.countOfLines(); ++i) {
                    std::shared_ptr<NCLine> line = lines.lineAtIndex(i);
                    SCOPED_TRACE("line " + std::to_string(i));
                    const std::set<int64_t> absolute =
                        valuesOf(line->directAbsoluteLineReferenceIndexes());
                    const std::set<int64_t> relative =
                        valuesOf(line->directRelativeLineReferenceIndexes());
                    const std::set<int64_t> byNumber =
                        valuesOf(line->directTypedLineReferenceIndexes());
                    const std::set<std::u16string> variables = line->variableReferences();
                    EXPECT_EQ(absolute, fromTokens(*line, NCLineReferenceTypeAbsolute |
                                                              NCLineReferenceTypeByLineNumber));
                    EXPECT_EQ(relative, fromTokens(*line, NCLineReferenceTypeRelative |
                                                              NCLineReferenceTypeFixedRelative));
                    EXPECT_EQ(byNumber, fromTokens(*line, NCLineReferenceTypeByLineNumber));
                    EXPECT_EQ(variables, NCExpressionParser::findVariableReferencesInLine(*line));
                }
            }
        }
        // The same texts read whole: the same answers and the same tokens.
        NCLineCollection fresh(sharedRealEnvironment());
        fresh.beginBatchUpdate();
        for (uint64_t i = 0; i < lines.countOfLines(); ++i)
            fresh.addLine(
                NCLine::lineWithExpressionString(lines.lineAtIndex(i)->expressionString()));
        fresh.endBatchUpdate();
        for (uint64_t i = 0; i < lines.countOfLines(); ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + " line " + std::to_string(i));
            std::shared_ptr<NCLine> line = lines.lineAtIndex(i), same = fresh.lineAtIndex(i);
            EXPECT_EQ(line->formattedResult(), same->formattedResult());
            EXPECT_EQ(tokensOf(*line), tokensOf(*same));
        }
    }
}
