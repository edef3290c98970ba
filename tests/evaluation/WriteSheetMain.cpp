// numbera-write-sheet: writes the lines of a text file (UTF-8, one line of the document per
// line) as a golden sheet, each line with the answer the answer column shows for it (SHEET
// ending in ".sheet"), or as a document saved with its answers the way the application saves
// one (SHEET ending in ".numbera"). A reference to another line's answer is written as the
// application stores it, e.g. "(___rel_line(-1))" for the line above, or typed as a word
// ("line3"). Given a sheet as LINES, its expressions are taken and its known-failure marks
// kept, so a sheet is written again after an intended change of its answers.
#include <cstdio>
#include <sstream>
#include <string>

#include "GoldenSheet.h"
#include "NCLineCollection.h"
#include "PreviewEnvironment.h"

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "numbera-write-sheet: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    NumberaPreview::silenceDiagnostics();
    if (argc != 3 ||
        !(endsWith(argv[2], GoldenSheet::kExtension) || endsWith(argv[2], ".numbera"))) {
        std::fprintf(stderr, "usage: numbera-write-sheet LINES.txt SHEET.sheet|SHEET.numbera\n");
        return 2;
    }
    const std::string input = argv[1], output = argv[2];
    std::string reason;
    const std::optional<std::string> text = GoldenSheet::readFile(input, &reason);
    if (!text) return fail(reason);
    std::vector<GoldenSheet::Line> lines;
    if (endsWith(input, GoldenSheet::kExtension)) {
        lines = GoldenSheet::read(*text, &reason);
        if (!reason.empty()) return fail(input + ": " + reason);
    } else {
        std::istringstream rows(*text);
        for (std::string row; std::getline(rows, row);) {
            if (!row.empty() && row.back() == '\r') row.pop_back();
            lines.push_back({row, std::nullopt, std::nullopt});
        }
    }
    if (!NumberaPreview::bootstrap(NumberaPreview::shippedResourcesFolder(), &reason))
        return fail(reason);
    std::shared_ptr<NCLineCollection> sheet = GoldenSheet::documentOf(lines);
    if (endsWith(output, ".numbera")) {
        if (!sheet->archiveToPath(output, {}, &reason)) return fail(output + ": " + reason);
        return 0;
    }
    std::vector<GoldenSheet::Line> written = GoldenSheet::linesOf(*sheet);
    for (size_t i = 0; i < written.size() && i < lines.size(); ++i)
        if (lines[i].knownFailure) {
            written[i].knownFailure = lines[i].knownFailure;
            written[i].answer = lines[i].answer;
        }
    if (!GoldenSheet::writeFile(output, GoldenSheet::write(written), &reason)) return fail(reason);
    return 0;
}
