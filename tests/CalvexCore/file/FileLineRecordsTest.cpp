// The lines a collection keeps laid out between writes (NCFileLineRecords): after any change,
// a write that lays out only the lines changed since the last one writes, byte for byte, what a
// write laying out every line writes, and reads back as the document it was taken of.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DocumentFileTestSupport.h"
#include "NCExpression.h"
#include "NCFile.h"
#include "NCFileLineRecords.h"
#include "NCLineCollection.h"
#include "TestRandom.h"
#include "UnitsFileTestSupport.h"

namespace {

std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A working document in small: variables, a line reference, units, notes and a heading.
std::vector<std::u16string> workingTexts() {
    return {u"# Costs",
            u"rate = 12.5",
            u"hours = 3",
            u"rate * hours",
            NCExpression::absoluteLineReferenceTokenWithIndex(3) + u" * 2",
            u"5 km + 300 m",
            u"a note without numbers",
            u"",
            u"hours * 2 h",
            u"sum"};
}

std::shared_ptr<NCLineCollection> collectionOf(const std::vector<std::u16string>& texts) {
    auto lines = std::make_shared<NCLineCollection>(sharedRealEnvironment());
    for (const std::u16string& text : texts) lines->addLine(NCLine::lineWithExpressionString(text));
    return lines;
}

const std::map<std::string, NSArchiveValue> kInfo = {{"NBStatisticsBarVisible", true}};

// Through the records the collection keeps, as its drafts and saves write it.
std::string keptWrite(NCLineCollection& lines, const ScratchFolder& folder) {
    const std::string path = folder.file("kept.numbera");
    std::string message;
    EXPECT_TRUE(lines.archiveToPath(path, kInfo, &message)) << message;
    return readFileBytes(path);
}

// Every line laid out anew.
std::string freshWrite(const std::shared_ptr<NCLineCollection>& lines,
                       const ScratchFolder& folder) {
    const std::string path = folder.file("fresh.numbera");
    auto file = NCFile::initWithLineCollection(lines);
    for (const auto& [key, value] : kInfo) file->setValue(value, key);
    std::string message;
    EXPECT_TRUE(file->writeToPath(path, &message)) << message;
    return readFileBytes(path);
}

// The texts of the document as a reader makes it again (its answers come of the reader's own
// evaluation, in the environment it runs in).
std::u16string readBack(const std::string& bytes, const ScratchFolder& folder) {
    const std::string path = folder.file("read.numbera");
    writeFileBytes(path, bytes);
    auto read = NCFile::initWithContentsOfFileAtPath(path)->lineCollection();
    return read ? read->stringOfAllExpressionsSeperatedByDivider(u"\n") : u"(unreadable)";
}

struct ChangeKind {
    const char* name;
    std::function<void(NCLineCollection&)> change;
};

// Every way a line's part of the file changes: its text, its place, its answer (through the
// lines it reads), its formatting and mode, and what the document writes for every line.
std::vector<ChangeKind> changeKinds() {
    auto line = [](NCLineCollection& lines, uint64_t index) { return lines.lineAtIndex(index); };
    return {
        {"typing in a line",
         [line](auto& l) { line(l, 3)->setExpressionString(u"rate * hours + 1"); }},
        {"a line inserted",
         [](auto& l) { l.insertLine(NCLine::lineWithExpressionString(u"7"), 2); }},
        {"a line appended", [](auto& l) { l.addLine(NCLine::lineWithExpressionString(u"8 kg")); }},
        {"a line removed", [](auto& l) { l.removeLineAtIndex(5); }},
        {"a line moved", [](auto& l) { l.moveLineAtIndex(8, 1); }},
        {"a line split (a batch)",
         [line](auto& l) {
             l.beginBatchUpdate();
             l.insertLine(NCLine::lineWithExpressionString(u"hours"), 4);
             line(l, 3)->setExpressionString(u"rate *");
             l.endBatchUpdate();
         }},
        {"a variable's value: its readers answer anew",
         [line](auto& l) { line(l, 1)->setExpressionString(u"rate = 20"); }},
        {"a referenced line: its reader answers anew",
         [line](auto& l) { line(l, 2)->setExpressionString(u"hours = 4"); }},
        {"an answer dropped", [line](auto& l) { line(l, 5)->invalidateResult(); }},
        {"decimal places of one line",
         [line](auto& l) { line(l, 3)->ownCustomFormattingOptions()->setDecimalPlaces(4); }},
        {"display base of one line",
         [line](auto& l) { line(l, 3)->ownCustomFormattingOptions()->displayBase = 16; }},
        {"alignment of one line", [line](auto& l) { line(l, 6)->setTextAlignment(2); }},
        {"trigonometry mode of one line",
         [line](auto& l) { line(l, 5)->setTrigonometryMode(NCTrigonometryModeRadians); }},
        {"options replaced",
         [line](auto& l) {
             auto options = std::make_shared<NCResultFormattingOptions>();
             options->trailingZeros = true;
             line(l, 3)->setCustomFormattingOptions(options);
         }},
        {"the document's mode", [](auto& l) { l.setTrigonometryMode(NCTrigonometryModeRadians); }},
        {"the places most lines have",
         [](auto& l) {
             for (const auto& each : l.lines())
                 each->ownCustomFormattingOptions()->setDecimalPlaces(3);
         }},
        {"the document's number characters",
         [](auto& l) { l.convertToLocaleWithDecimalPoint(u',', u'.'); }},
        {"every line replaced",
         [](auto& l) {
             l.removeAllLines();
             l.addLine(NCLine::lineWithExpressionString(u"1 + 1"));
         }},
    };
}

TEST(FileLineRecords, EveryKindOfChangeIsInTheNextWrite) {
    ScratchFolder folder;
    for (const ChangeKind& kind : changeKinds()) {
        SCOPED_TRACE(kind.name);
        auto lines = collectionOf(workingTexts());
        const std::string before = keptWrite(*lines, folder);
        ASSERT_EQ(before, freshWrite(lines, folder));
        kind.change(*lines);
        const std::string after = keptWrite(*lines, folder);
        EXPECT_NE(after, before) << "the change shows in no line of the file";
        EXPECT_EQ(after, freshWrite(lines, folder));
        EXPECT_EQ(readBack(after, folder), lines->stringOfAllExpressionsSeperatedByDivider(u"\n"));
        // Nothing changed since: the next write lays out no line and writes the same.
        EXPECT_EQ(lines->fileRecords().changedCount(), 0u);
        EXPECT_EQ(keptWrite(*lines, folder), after);
    }
}

std::u16string randomText(std::mt19937& random) {
    auto pick = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    const std::string n = std::to_string(1 + pick(9));
    switch (pick(8)) {
        case 0:
            return u16(n + " + 2");
        case 1:
            return NCExpression::absoluteLineReferenceTokenWithIndex(pick(20)) + u" * " + u16(n);
        case 2:
            return u16("a = " + n);
        case 3:
            return u16("a * " + n + " km");
        case 4:
            return u16("note " + n);
        case 5:
            return u16("$" + n + " + 1.5");
        case 6:
            return u"";
        default:
            return u16(n + "." + n + " m in cm");
    }
}

TEST(FileLineRecords, KeptRecordsWriteWhatAFreshWriteWrites) {
    const uint32_t seed = test_random::seed(20261214);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    ScratchFolder folder;
    auto lines = collectionOf(workingTexts());
    for (int step = 0, steps = test_random::rounds(300); step < steps; ++step) {
        const uint64_t count = lines->countOfLines();
        const uint64_t at = pick(count);
        std::string what;
        switch (count < 6 ? 0 : count > 60 ? 1 : pick(9)) {
            case 0:
                what = "insert";
                lines->insertLine(NCLine::lineWithExpressionString(randomText(random)),
                                  pick(count + 1));
                break;
            case 1:
                what = "remove";
                lines->removeLineAtIndex(at);
                break;
            case 2:
                what = "move";
                if (const uint64_t to = pick(count); to != at) lines->moveLineAtIndex(at, to);
                break;
            case 3:
                what = "places";
                lines->lineAtIndex(at)->ownCustomFormattingOptions()->setDecimalPlaces(pick(4));
                break;
            case 4:
                what = "alignment";
                lines->lineAtIndex(at)->setTextAlignment(static_cast<int32_t>(pick(3)));
                break;
            case 5:
                what = "mode";
                lines->lineAtIndex(at)->setTrigonometryMode(static_cast<int32_t>(pick(3)));
                break;
            default:
                what = "edit";
                lines->lineAtIndex(at)->setExpressionString(randomText(random));
                break;
        }
        // Several changes may come between two writes, as keys between two drafts.
        if (pick(3) != 0) continue;
        SCOPED_TRACE("step " + std::to_string(step) + " after " + what);
        const std::string kept = keptWrite(*lines, folder);
        ASSERT_EQ(kept, freshWrite(lines, folder));
        ASSERT_EQ(readBack(kept, folder), lines->stringOfAllExpressionsSeperatedByDivider(u"\n"));
    }
}

// The records' own bookkeeping over many runs: lines coming, leaving and changing anywhere
// in a long document, against a plain list of the same lines; a write taken keeps what it
// took while the records go on changing.
TEST(FileLineRecords, RunsFollowEveryEditAndWritesKeepWhatTheyTook) {
    const uint32_t seed = test_random::seed(20261215);
    SCOPED_TRACE(test_random::reproduction(seed));
    std::mt19937 random(seed);
    auto pick = [&](uint64_t bound) {
        return std::uniform_int_distribution<uint64_t>(0, bound - 1)(random);
    };
    const uint64_t start = 3 * NCFileLineRecords::kChunkLines + 17;
    NCFileLineRecords records(start);
    std::vector<std::string> model(start);               // empty: to be laid out
    std::vector<std::optional<uint64_t>> places(start);  // none: not known
    uint64_t made = 0;
    auto layOut = [&] {
        // Some lines' places read first, as a write in slices reads them.
        for (uint64_t index : records.indexesOfUnknownPlaces(1 + pick(200))) {
            places.at(index) = pick(3);
            records.notePlaces(index, places[index]);
        }
        for (uint64_t index : records.changedIndexes()) {
            auto entry = std::make_shared<NCFileLineRecords::Entry>();
            entry->element = "<" + std::to_string(made++) + ">";
            entry->places = places.at(index).value_or(made % 3);
            places[index] = entry->places;
            model.at(index) = entry->element;
            records.setEntry(index, std::move(entry));
        }
    };
    // As the file's writer counts them: the most lines, of as many the fewest places.
    auto mostCommonPlaces = [&] {
        std::map<uint64_t, uint64_t> counts;
        for (const std::optional<uint64_t>& each : places) ++counts[*each];
        std::optional<uint64_t> most;
        uint64_t mostCount = 0;
        for (const auto& [value, lines] : counts)
            if (lines > mostCount) {
                most = value;
                mostCount = lines;
            }
        return most;
    };
    auto joined = [](const NBFFileLineElements& elements) {
        std::string all;
        elements.forEach([&](std::string_view element) { all += element; });
        return all;
    };
    auto joinedModel = [&] {
        std::string all;
        for (const std::string& element : model) all += element;
        return all;
    };
    layOut();
    for (int round = 0, rounds = test_random::rounds(40); round < rounds; ++round) {
        const std::shared_ptr<const NBFFileLineElements> taken = records.elements();
        const std::string takenText = joinedModel();
        for (int edit = 0, edits = 1 + static_cast<int>(pick(400)); edit < edits; ++edit) {
            const uint64_t count = records.count();
            switch (count == 0 ? 0 : pick(4)) {
                case 0: {
                    const uint64_t at = pick(count + 1);
                    records.lineCame(at);
                    model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), "");
                    places.insert(places.begin() + static_cast<std::ptrdiff_t>(at), std::nullopt);
                    break;
                }
                case 1: {
                    const uint64_t at = pick(count);
                    records.lineLeft(at);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                    places.erase(places.begin() + static_cast<std::ptrdiff_t>(at));
                    break;
                }
                default: {
                    const uint64_t at = pick(count);
                    records.lineChanged(at);
                    model.at(at).clear();
                    places.at(at).reset();
                    break;
                }
            }
        }
        ASSERT_EQ(records.count(), model.size());
        std::vector<uint64_t> expected;
        for (uint64_t i = 0; i < model.size(); ++i)
            if (model[i].empty()) expected.push_back(i);
        ASSERT_EQ(records.changedIndexes(), expected) << "round " << round;
        ASSERT_EQ(records.changedCount(), expected.size());
        if (!expected.empty())
            EXPECT_EQ(records.changedIndexes(1), std::vector<uint64_t>{expected.front()});
        std::vector<uint64_t> unknown;
        for (uint64_t i = 0; i < places.size(); ++i)
            if (!places[i]) unknown.push_back(i);
        ASSERT_EQ(records.indexesOfUnknownPlaces(), unknown) << "round " << round;
        layOut();
        EXPECT_EQ(records.mostCommonPlaces(), mostCommonPlaces()) << "round " << round;
        EXPECT_EQ(joined(*records.elements()), joinedModel()) << "round " << round;
        EXPECT_EQ(records.elements()->byteCount(), joinedModel().size());
        EXPECT_EQ(joined(*taken), takenText) << "a write taken before saw a later change";
    }
}

}  // namespace
