#include "DocumentAgreement.h"

#include <algorithm>
#include <sstream>

namespace Desktop {

std::optional<std::vector<FileLine>> fileLinesFromCSV(const std::string& csv) {
    std::vector<FileLine> lines;
    size_t at = 0;
    const auto field = [&](std::string& into) {
        if (at >= csv.size() || csv[at] != '"') return false;
        for (++at; at < csv.size(); ++at) {
            if (csv[at] != '"') {
                into += csv[at];
            } else if (at + 1 < csv.size() && csv[at + 1] == '"') {
                into += '"';
                ++at;
            } else {
                ++at;
                return true;
            }
        }
        return false;
    };
    while (at < csv.size()) {
        FileLine line;
        if (!field(line.expression) || at >= csv.size() || csv[at++] != ',' || !field(line.answer))
            return std::nullopt;
        lines.push_back(std::move(line));
        if (at < csv.size() && csv[at++] != '\n') return std::nullopt;
    }
    return lines;
}

std::vector<std::string> copiedLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

namespace {

// A declaration whose typed value is its answer is copied without it ("x = 5").
bool isDeclarationRepeatingItsAnswer(const std::string& expression, const std::string& answer) {
    const size_t equals = expression.find('=');
    if (equals == std::string::npos) return false;
    std::string value = expression.substr(equals + 1);
    value.erase(0, value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(' ') + 1);
    return value == answer;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string disagreement(const ShownDocument& shown, const std::vector<FileLine>& given) {
    std::ostringstream out;
    // All of a text selected ends at the start of its last line: an empty last line is not
    // among the selected lines the window copies.
    std::vector<FileLine> file = given;
    if (file.size() == shown.expressionsAndResults.size() + 1 && file.back().expression.empty() &&
        file.back().answer.empty())
        file.pop_back();
    const size_t lines =
        std::max({shown.expressionsAndResults.size(), shown.results.size(), file.size()});
    if (shown.expressionsAndResults.size() != file.size() || shown.results.size() != file.size())
        out << "the window shows " << shown.expressionsAndResults.size() << " lines ("
            << shown.results.size() << " answers), the file holds " << file.size() << "\n";
    for (size_t i = 0; i < lines; ++i) {
        const std::string none = "(no line)";
        const std::string& copied =
            i < shown.expressionsAndResults.size() ? shown.expressionsAndResults[i] : none;
        const std::string& answer = i < shown.results.size() ? shown.results[i] : none;
        const FileLine kept = i < file.size() ? file[i] : FileLine{none, none};
        const bool sameAnswer = answer == kept.answer;
        const bool sameLine =
            copied ==
                (kept.answer.empty() ? kept.expression : kept.expression + " = " + kept.answer) ||
            (copied == kept.expression && isDeclarationRepeatingItsAnswer(copied, kept.answer));
        if (sameAnswer && sameLine) continue;
        out << "line " << i + 1 << ": the window shows " << quoted(copied) << " answering "
            << quoted(answer) << "; the file holds " << quoted(kept.expression) << " answering "
            << quoted(kept.answer) << "\n";
    }
    return out.str();
}

}  // namespace Desktop
