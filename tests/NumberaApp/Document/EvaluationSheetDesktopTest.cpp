// A sheet of tests/data/evaluation typed line by line into the application and saved with
// Ctrl+S: the saved file keeps, line by line, the answers the evaluation documents keep, so a
// sheet typed and saved in the application is a case of the evaluation documents as it stands.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"

namespace {

using namespace Desktop;

struct SavedLine {
    std::string text;
    std::string answer;  // empty when the line keeps none
};

std::string unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    return text;
}

// The text between the element's tags inside the record, empty when it has none.
std::string element(const std::string& record, const std::string& name) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t start = record.find(open);
    if (start == std::string::npos) return {};
    const size_t end = record.find(close, start);
    return unescaped(record.substr(start + open.size(), end - start - open.size()));
}

// The lines a document file keeps, as the writer lays them out: one "line" element each.
std::vector<SavedLine> savedLines(const std::string& path) {
    std::ifstream file(path);
    std::stringstream whole;
    whole << file.rdbuf();
    const std::string text = whole.str();
    std::vector<SavedLine> lines;
    for (size_t at = text.find("<line>"); at != std::string::npos;
         at = text.find("<line>", at + 1)) {
        const std::string record = text.substr(at, text.find("</line>", at) - at);
        lines.push_back({element(record, "expression"), element(record, "answer")});
    }
    return lines;
}

class EvaluationSheet : public NumberaDesktopTest {
  protected:
    void SetUp() override {
        NumberaDesktopTest::SetUp();
        home().setSettledUser();
    }
};

TEST_F(EvaluationSheet, TypedAndSavedKeepsTheAnswersOfTheEvaluationDocument) {
    const std::vector<SavedLine> sheet =
        savedLines(std::string(NUMBERA_EVALUATION_DOCUMENTS) + "/engineering.numbera");
    ASSERT_GT(sheet.size(), 10u);
    const std::string path = home().writeDocument("typed.numbera", {""});
    auto app = launch({{path}});
    const WindowInfo window = activeWindowTitled(*app, "typed.numbera");
    ASSERT_NE(window.id, 0u);
    for (size_t i = 0; i < sheet.size(); ++i) {
        if (i > 0) input().key("Return");
        input().type(sheet[i].text);
    }
    ASSERT_TRUE(app->waitForTitle("typed.numbera*", 20)) << app->describe();
    input().key("ctrl+s");
    ASSERT_TRUE(
        app->waitForWindow([&](const WindowInfo& w) { return w.title == "typed.numbera"; }, 60))
        << app->describe();
    screenshotOf("evaluation-sheet-typed", window.id);

    const std::vector<SavedLine> typed = savedLines(path);
    ASSERT_EQ(typed.size(), sheet.size()) << home().previewText(path);
    for (size_t i = 0; i < sheet.size(); ++i)
        EXPECT_EQ(typed[i].answer, sheet[i].answer)
            << "line " << i + 1 << ": typed \"" << sheet[i].text << "\", saved \"" << typed[i].text
            << "\"";
}

}  // namespace
