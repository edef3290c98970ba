// An amount of money shows its currency's own places wherever a sheet is shown: none for the
// yen and the rupiah, two for other currencies. The answer column's text of each line is what
// the previewer writes as text, as CSV and as its HTML page, and what the thumbnail's page
// holds, for every line of a sheet of amounts of several currencies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NCLine.h"
#include "NCLineCollection.h"
#include "NKResultFormattingHelper.h"
#include "NKTextHelpers.h"
#include "PreviewDocument.h"
#include "PreviewEnvironment.h"
#include "ProgramRunner.h"

namespace fs = std::filesystem;
using namespace NumberaPreview;

namespace {

const std::string kPreview = NUMBERA_PREVIEW_PROGRAM;

struct MoneyLine {
    std::u16string text;
    int places;  // of the currency the answer is in
};

const std::vector<MoneyLine> kSheet = {
    {u"¥5,000", 0},       {u"156.8 JPY", 0},
    {u"$100 in JPY", 0},  {u"5000 JPY / 3 + 1 JPY", 0},
    {u"15000.5 IDR", 0},  {u"1234.5 IDR * 2", 0},
    {u"12.5 EUR", 2},     {u"$3 * 1.5", 2},
    {u"1 JPY in USD", 2}, {u"1000 IDR in EUR", 2},
};

// The text between the answer cells' tags, its markup and character references undone.
std::vector<std::string> answerCells(const std::string& html) {
    const std::string start = "<td class=\"answer\"";
    std::vector<std::string> cells;
    for (size_t at = html.find(start); at != std::string::npos; at = html.find(start, at + 1)) {
        const size_t open = html.find('>', at);
        const size_t close = html.find("</td>", open);
        if (open == std::string::npos || close == std::string::npos) break;
        std::string text, cell = html.substr(open + 1, close - open - 1);
        for (size_t i = 0; i < cell.size(); ++i) {
            if (cell[i] == '<') {
                i = cell.find('>', i);
                if (i == std::string::npos) break;
                continue;
            }
            text += cell[i];
        }
        for (const auto& [entity, character] :
             {std::pair<std::string, std::string>{"&nbsp;", "\u00A0"},
              {"&amp;", "&"},
              {"&lt;", "<"},
              {"&gt;", ">"},
              {"&quot;", "\""}})
            for (size_t at2 = text.find(entity); at2 != std::string::npos;
                 at2 = text.find(entity, at2))
                text.replace(at2, entity.size(), character);
        cells.push_back(text);
    }
    return cells;
}

std::vector<std::string> outputLines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// Digits after the decimal point of an answer; 0 without one.
int placesOf(const std::u16string& answer) {
    const size_t point = answer.find(u'.');
    if (point == std::u16string::npos) return 0;
    int places = 0;
    for (size_t i = point + 1; i < answer.size() && answer[i] >= u'0' && answer[i] <= u'9'; ++i)
        ++places;
    return places;
}

TEST(MoneyPlaces, EveryOutputShowsTheCurrencysOwnPlaces) {
    std::string reason;
    ASSERT_TRUE(bootstrap(std::nullopt, &reason)) << reason;
    std::string folder = (fs::temp_directory_path() / "numbera-money-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(folder.data()));
    const std::string path = folder + "/money.numbera";
    {
        auto written = std::make_shared<NCLineCollection>();
        for (const auto& line : kSheet)
            written->addLine(NCLine::lineWithExpressionString(line.text));
        ASSERT_TRUE(written->archiveToPath(path, {}, &reason)) << reason;
    }
    // The document as the previewer reads it, and each answer as the answer column shows it.
    auto collection = readDocument(path, &reason);
    ASSERT_TRUE(collection) << reason;
    collection->evaluateLines();
    std::vector<std::string> column;
    for (size_t i = 0; i < kSheet.size(); ++i) {
        const auto line = collection->lineAtIndex(i);
        const std::u16string shown =
            NKResultFormattingHelper::formattedResultForLine(*line).value_or(u"none");
        EXPECT_EQ(placesOf(shown), kSheet[i].places)
            << NKUTF8(kSheet[i].text) << " = " << NKUTF8(shown);
        column.push_back(NKUTF8(shown));
    }

    const std::map<std::string, std::string> environment = {
        {"HOME", folder}, {"XDG_DATA_HOME", folder + "/data"}, {"QT_QPA_PLATFORM", ""}};
    std::vector<std::string> text, csv;
    const auto textRun = runProgram(kPreview, {"--format", "text", path}, environment);
    ASSERT_EQ(textRun.exitStatus, 0) << textRun.err;
    for (const auto& line : outputLines(textRun.out)) {
        const size_t equals = line.rfind(" = ");
        text.push_back(equals == std::string::npos ? "" : line.substr(equals + 3));
    }
    const auto csvRun = runProgram(kPreview, {"--format", "csv", path}, environment);
    ASSERT_EQ(csvRun.exitStatus, 0) << csvRun.err;
    for (const auto& line : outputLines(csvRun.out)) {
        const size_t open = line.rfind(",\"");
        csv.push_back(open == std::string::npos ? ""
                                                : line.substr(open + 2, line.size() - open - 3));
    }
    const auto htmlRun = runProgram(kPreview, {"--format", "html", path}, environment);
    ASSERT_EQ(htmlRun.exitStatus, 0) << htmlRun.err;
    std::vector<std::string> page = answerCells(htmlRun.out);
    std::vector<std::string> thumbnail =
        answerCells(NKUTF8(thumbnailHTMLForLineCollection(collection, previewColorManager(), {})));
    // The pages end with an empty row that stretches the table.
    ASSERT_GE(page.size(), column.size());
    ASSERT_GE(thumbnail.size(), column.size());
    page.resize(column.size());
    thumbnail.resize(column.size());
    EXPECT_EQ(text, column) << "the previewer's text";
    EXPECT_EQ(csv, column) << "the previewer's CSV";
    EXPECT_EQ(page, column) << "the previewer's HTML page";
    EXPECT_EQ(thumbnail, column) << "the thumbnail's page";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

}  // namespace
