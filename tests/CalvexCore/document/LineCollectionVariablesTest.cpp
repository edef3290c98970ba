// A document's line variables kept in step with its declaration lines: redefinitions across
// lines, a changed first declaration, renamed and removed declarations, and a global variable
// of the same name hidden while a line declares it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "NCEvaluator.h"
#include "NCLineCollection.h"
#include "NCLineCollectionVariable.h"
#include "NCLineEvaluator.h"
#include "NCLineExpressionParser.h"
#include "UnitsFileTestSupport.h"

namespace {

class LineCollectionVariablesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initFoundationConstants();
        static auto units = realUnitManager(NCUnitsPreferences::defaultPreferences());
        global = NCVariableList::listWithStandardVariables();
        document = std::make_shared<NCVariableList>();
        document->setParentList(global);
        environment = realEnvironment(units, document);
        lines.setEnvironment(environment);
        // The passes below are run by hand, step by step.
        lines.setEnableChangeProcessing(false);
    }

    // The variable part of a change pass, then every changed line and its dependents evaluated
    // in dependency order, declarations handing their answers to their variables.
    bool pass(const NSIndexSet& changed) {
        const bool listChanged = lines.updateInternalVariableListWithChangesAtLineIndexes(changed);
        NCLineExpressionParser parser(environment);
        for (uint64_t i = 0; i < lines.countOfLines(); ++i) {
            std::shared_ptr<NCLine> line = lines.lineAtIndex(i);
            if (listChanged) line->unparse();
            if (!line->isParsed() && line->lineExpression())
                parser.parseLineExpression(*line->lineExpression());
        }
        NSIndexSet toEvaluate = changed;
        toEvaluate.addIndexes(lines.indexesOfLinesDependingOnLinesAtIndexes(changed));
        lines.rebuildDependencyGraphForLinesOnAndAfterIndex(changed.firstIndex());
        for (uint32_t index : lines.dependentEvaluationOrderForLinesAtIndexes(toEvaluate)) {
            std::shared_ptr<NCLine> line = lines.lineAtIndex(index);
            if (!line) continue;
            NCLineEvaluator::evaluateLine(*line);
            auto declaration = line->variableDeclaration();
            if (line->lineType() != NCLineExpressionTypeVariableDeclaration || !declaration ||
                !declaration->name())
                continue;
            auto variable = lines.lineCollectionVariableWithName(*declaration->name(), true);
            if (variable && line->result())
                variable->setValueResult(*line->result(), NCLineEvaluator::evaluationPrecision(),
                                         line);
        }
        return listChanged;
    }

    std::vector<std::string> answers() {
        std::vector<std::string> values;
        for (uint64_t i = 0; i < lines.countOfLines(); ++i) {
            auto result = lines.lineAtIndex(i)->result();
            values.push_back(result && result->resultType() == NCResultTypeValue
                                 ? utf8(result->decimalValue(10))
                                 : "-");
        }
        return values;
    }

    std::shared_ptr<NCVariableList> global;
    std::shared_ptr<NCVariableList> document;
    std::shared_ptr<NCEnvironment> environment;
    NCLineCollection lines;
};

TEST_F(LineCollectionVariablesTest, RedefinitionsRenamesAndRemovalsAcrossLines) {
    global->setValue(u"100", u"price");
    for (const char16_t* text :
         {u"price * 1", u"price = 5", u"price + 1", u"price = 7", u"price + 1"})
        lines.addLine(NCLine::lineWithExpressionString(text));
    ASSERT_TRUE(pass(NSIndexSet(NSRange{0, 5})));
    // A line before the first declaration sees the first declaration's value.
    EXPECT_EQ(answers(), (std::vector<std::string>{"5", "5", "6", "7", "8"}));

    struct Step {
        uint64_t line;
        const char16_t* text;
        bool listChanged;
        std::vector<std::string> answers;
        size_t documentVariables;
    } steps[] = {
        // The first declaration takes the second's value: the line between them follows.
        {1, u"price = 7", false, {"7", "7", "8", "7", "8"}, 1},
        {3, u"price = 10", false, {"7", "7", "8", "10", "11"}, 1},
        // A renamed declaration: "price" is declared on line 1 only, "cost" appears.
        {3, u"cost = 10", true, {"7", "7", "8", "10", "8"}, 2},
        // No line declares "price": the global variable of that name shows again.
        {1, u"12", true, {"100", "12", "101", "10", "101"}, 1},
        {1, u"price = 3", true, {"3", "3", "4", "10", "4"}, 2},
        {3, u"cost", true, {"3", "3", "4", "-", "4"}, 1},
    };
    for (const Step& step : steps) {
        lines.lineAtIndex(step.line)->setExpressionString(step.text);
        EXPECT_EQ(pass(NSIndexSet(step.line)), step.listChanged) << utf8(step.text);
        EXPECT_EQ(answers(), step.answers) << utf8(step.text);
        EXPECT_EQ(document->variables().size(), step.documentVariables) << utf8(step.text);
    }
    EXPECT_EQ(lines.lineCollectionVariableWithName(u"cost", true), nullptr);
    ASSERT_NE(lines.lineCollectionVariableWithName(u"PRICE", false), nullptr);
    EXPECT_EQ(lines.lineCollectionVariableWithName(u"PRICE", true), nullptr);
}

TEST_F(LineCollectionVariablesTest, EachDeclarationGovernsUpToTheNext) {
    // The same name declared on line 2 and line 6; every other line reads it.
    for (int i = 0; i < 9; ++i)
        lines.addLine(NCLine::lineWithExpressionString(i == 2   ? u"rate = 2"
                                                       : i == 6 ? u"rate = 3"
                                                                : u"rate * 10"));
    pass(NSIndexSet(NSRange{0, 9}));
    EXPECT_EQ(answers(),
              (std::vector<std::string>{"20", "20", "2", "20", "20", "20", "3", "30", "30"}));
    auto variable = lines.lineCollectionVariableWithName(u"rate", true);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->countOfOwnerLines(), 2u);
    const NBFRange first = variable->indexRangeForOwnerLine(lines.lineAtIndex(2).get());
    EXPECT_EQ(first.location, 0);
    EXPECT_EQ(first.length, 6);
    EXPECT_EQ(lines.linesDeclaringVariableWithName(u"rate").size(), 2u);
    EXPECT_TRUE(lines.linesDeclaringVariableWithName(u"Rate").empty());

    // Line 6's declaration goes: every line sees the first.
    lines.lineAtIndex(6)->setExpressionString(u"rate * 10");
    EXPECT_FALSE(pass(NSIndexSet(6)));
    EXPECT_EQ(answers(),
              (std::vector<std::string>{"20", "20", "2", "20", "20", "20", "20", "20", "20"}));
    EXPECT_EQ(variable->countOfOwnerLines(), 1u);

    // A removed only declaration takes its variable with it.
    lines.removeLineAtIndex(2);
    EXPECT_TRUE(pass(NSIndexSet(2)));
    EXPECT_EQ(lines.lineCollectionVariableWithName(u"rate", true), nullptr);
    EXPECT_TRUE(document->variables().empty());
}

}  // namespace

// An owner freed while the variable still maps its range is no line at all afterwards, and a
// line made later (at whatever address) governs nothing of that range: the variable must not
// hand a dead owner's lines, or its value, to a newcomer.
TEST(LineCollectionVariableOwners, AFreedOwnerLeavesItsRangeToNoOtherLine) {
    std::shared_ptr<NCLine> kept = NCLine::lineWithExpressionString(u"a = 1");
    std::shared_ptr<NCLine> leaving = NCLine::lineWithExpressionString(u"a = 2");
    NCLineCollectionVariable variable(u"a", kept);
    variable.beginBatchOwnerLinesChange();
    variable.removeAllOwnerLines();
    variable.addOwnerLine(kept, NBFRangeMake(0, 3));
    variable.addOwnerLine(leaving, NBFRangeMake(3, NBFRangeLengthMax - 3));
    variable.endBatchOwnerLineChange();
    ASSERT_EQ(variable.ownerLineForLineAtIndex(5), leaving.get());
    leaving.reset();
    EXPECT_EQ(variable.ownerLineForLineAtIndex(5), nullptr);
    EXPECT_EQ(variable.ownerLineForLineAtIndex(1), kept.get());
    for (int made = 0; made < 64; ++made) {
        std::shared_ptr<NCLine> newcomer = NCLine::lineWithExpressionString(u"a = 3");
        EXPECT_FALSE(variable.isOwnerLine(newcomer.get()));
        EXPECT_LT(variable.indexRangeForOwnerLine(newcomer.get()).location, 0);
    }
    EXPECT_EQ(variable.indexRangeForOwnerLine(kept.get()).location, 0);
}

// The owners' indexes, ascending, as sorting the owners afresh gives them: through owners added,
// freed and all removed, and lines moving together or one past another.
TEST(LineCollectionVariableOwners, IndexesAscendAsTheOwnersSortedAfresh) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::shared_ptr<NCLine>> lines;
        for (int i = 0; i < 60; ++i) {
            lines.push_back(NCLine::lineWithExpressionString(u"a = 1"));
            lines.back()->setIndex(static_cast<uint64_t>(i) * 3);
        }
        NCLineCollectionVariable variable(u"a", lines.front());
        std::uniform_int_distribution<size_t> anyLine(0, lines.size() - 1);
        for (int step = 0; step < 400; ++step) {
            switch (std::uniform_int_distribution<int>(0, 5)(random)) {
                case 0:
                case 1: {
                    const std::shared_ptr<NCLine>& line = lines[anyLine(random)];
                    if (line) variable.addOwnerLine(line, NBFRangeMake(0, 1));
                    break;
                }
                case 2: {
                    // Every line past one moves down or up together.
                    const uint64_t from = std::uniform_int_distribution<uint64_t>(0, 200)(random);
                    for (const std::shared_ptr<NCLine>& line : lines)
                        if (line && line->index() >= from) line->setIndex(line->index() + 2);
                    break;
                }
                case 3: {
                    // One line moves past others.
                    std::shared_ptr<NCLine>& line = lines[anyLine(random)];
                    if (line)
                        line->setIndex(std::uniform_int_distribution<uint64_t>(0, 300)(random));
                    break;
                }
                case 4: {
                    // A line freed (never the first, the variable's own).
                    const size_t freed = anyLine(random);
                    if (freed > 0) lines[freed].reset();
                    break;
                }
                default:
                    if (step % 40 == 0) variable.removeAllOwnerLines();
                    break;
            }
            std::vector<uint64_t> expected;
            for (const std::shared_ptr<NCLine>& owner : variable.owners())
                expected.push_back(owner->index());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(variable.ownerIndexes(), expected) << "seed " << seed << ", step " << step;
        }
    }
}

namespace {

// The list of line variables that a pass over the changed lines leaves, told from first
// principles: the names the list held that some line still declares, in their order, then the
// names new to it in the order of the changed lines first declaring them; each variable owned
// by every line declaring its name, the first governing from the top and each later one from
// its own line on.
class LineVariablesAgainstTheirDeclarations : public LineCollectionVariablesTest {
  protected:
    static std::optional<std::u16string> declared(const NCLine& line) {
        auto declaration = line.variableDeclaration();
        if (line.lineType() != NCLineExpressionTypeVariableDeclaration || !declaration ||
            !declaration->name() || declaration->name()->empty())
            return std::nullopt;
        return declaration->name();
    }

    std::vector<std::u16string> listedNames() const {
        std::vector<std::u16string> names;
        for (const auto& variable : document->variables())
            names.push_back(variable->name().value_or(u"?"));
        return names;
    }

    std::vector<std::u16string> expectedNames(const std::vector<std::u16string>& before,
                                              const NSIndexSet& changed) const {
        std::vector<std::optional<std::u16string>> names;
        for (uint64_t i = 0; i < lines.countOfLines(); ++i)
            names.push_back(declared(*lines.lineAtIndex(i)));
        auto declaredAnywhere = [&](const std::u16string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        std::vector<std::u16string> expected;
        for (const std::u16string& name : before)
            if (declaredAnywhere(name)) expected.push_back(name);
        for (uint64_t i = 0; i < names.size(); ++i)
            if (changed.containsIndex(i) && names[i] &&
                std::find(expected.begin(), expected.end(), *names[i]) == expected.end() &&
                std::find(before.begin(), before.end(), *names[i]) == before.end())
                expected.push_back(*names[i]);
        return expected;
    }

    // Each variable's owners and the owner governing every line.
    void expectOwnersAsDeclared(const std::string& context) const {
        for (const auto& member : document->variables()) {
            auto variable = std::dynamic_pointer_cast<NCLineCollectionVariable>(member);
            ASSERT_NE(variable, nullptr) << context;
            std::vector<uint64_t> declaring;
            for (uint64_t i = 0; i < lines.countOfLines(); ++i)
                if (declared(*lines.lineAtIndex(i)) == variable->name()) declaring.push_back(i);
            std::vector<uint64_t> owners;
            for (const auto& owner : variable->owners()) owners.push_back(owner->index());
            std::sort(owners.begin(), owners.end());
            EXPECT_EQ(owners, declaring) << context << " " << utf8(*variable->name());
            if (declaring.empty()) continue;
            for (uint64_t i = 0; i < lines.countOfLines(); ++i) {
                uint64_t governing = declaring.front();
                for (uint64_t at : declaring)
                    if (at <= i) governing = at;
                EXPECT_EQ(variable->ownerLineForLineAtIndex(i), lines.lineAtIndex(governing).get())
                    << context << " " << utf8(*variable->name()) << " line " << i;
            }
        }
    }
};

}  // namespace

// Random documents of declarations (names repeated, in other letter cases, emptied), values and
// other lines, then random edits, each followed by a pass over some or all of the lines it
// changed, as whole reads and narrow passes make them.
TEST_F(LineVariablesAgainstTheirDeclarations, ListAndOwnersFollowTheDeclaringLines) {
    static const std::vector<std::u16string> texts = {
        u"rate = 2",
        u"Rate = 3",
        u"total = rate * 2",
        u"fare = 0.30",
        u"rate * 10",
        u"fare + 1",
        u"x = 4",
        u"unit cost = 5",
        u" = 3",
        u"// rate = 1",
        u"",
        u"rent = 900",
        u"total",
        u"rent / 3",
        u"@ Week 1",
    };
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> pickText(0, texts.size() - 1);
    for (int document = 0; document < 40; ++document) {
        SetUp();
        lines.removeAllLines();
        const size_t count = 3 + random() % 30;
        for (size_t i = 0; i < count; ++i)
            lines.addLine(NCLine::lineWithExpressionString(texts[pickText(random)]));
        const std::string context = "document " + std::to_string(document);
        NSIndexSet all(NSRange{0, lines.countOfLines()});
        std::vector<std::u16string> before = listedNames();
        lines.updateInternalVariableListWithChangesAtLineIndexes(all);
        EXPECT_EQ(listedNames(), expectedNames(before, all)) << context;
        expectOwnersAsDeclared(context);
        for (int edit = 0; edit < 6; ++edit) {
            NSIndexSet changed;
            const size_t edits = 1 + random() % 3;
            for (size_t e = 0; e < edits; ++e) {
                const uint64_t at = random() % lines.countOfLines();
                lines.lineAtIndex(at)->setExpressionString(texts[pickText(random)]);
                // A narrow pass may be told of only some of the lines changed.
                if (e == 0 || random() % 4 != 0) changed.addIndex(at);
            }
            if (random() % 5 == 0) changed = NSIndexSet(NSRange{0, lines.countOfLines()});
            before = listedNames();
            lines.updateInternalVariableListWithChangesAtLineIndexes(changed);
            const std::string step = context + " edit " + std::to_string(edit);
            EXPECT_EQ(listedNames(), expectedNames(before, changed)) << step;
            expectOwnersAsDeclared(step);
        }
    }
}
