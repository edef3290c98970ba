/*
 * Converts between a document's lines and a golden sheet's tab-separated text. linesOf records
 * each line's expression with the answer shownAnswer and plainAnswer take from the answer column,
 * and documentOf builds and formats a document from sheet lines. write and read turn lines into
 * text and back, escaping each field, and read refuses a malformed row. readFile and writeFile
 * move the whole text to and from disk, reporting a reason through `failure`.
 */
#include "GoldenSheet.h"

#include <fstream>
#include <sstream>

#include "FileWriter.h"
#include "NBFString.h"
#include "NBUserDefaultsController.h"
#include "NCLine.h"
#include "NCLineCollection.h"
#include "NKResultFormattingHelper.h"
#include "NSAttributedString.h"
#include "PreviewEnvironment.h"

namespace GoldenSheet {

namespace {

// Each backslash is doubled, so a real backslash followed by "t" is written "\\t" and reads back
// as those two characters, not as a tab.
std::string escaped(const std::string& field) {
    std::string text;
    for (char c : field) {
        switch (c) {
            case '\\':
                text += "\\\\";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\n':
                text += "\\n";
                break;
            default:
                text += c;
        }
    }
    return text;
}

// Only the four escapes that escaped writes are accepted; anything else gives none, so read can
// name the field.
std::optional<std::string> unescaped(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        // A field ending in a lone backslash, such as "ab\", reaches the end here and is refused.
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
            case '\\':
                text += '\\';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case 'n':
                text += '\n';
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

// Splits at every tab with no limit, so "a\tb\tc\td" gives four fields, which read refuses; an
// empty line gives one empty field.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        parts.push_back(line.substr(start, tab - start));
    parts.push_back(line.substr(start));
    return parts;
}

}  // namespace

// Runs are appended in order, and a run with the superscript attribute gets "^" first, so "1.5×10"
// and a raised "5" give "1.5×10^5"; ranges are UTF-16 positions, so the text is converted once at
// the end.
std::string plainAnswer(const NSAttributedString& shown) {
    // The column raises an exponent instead of writing a mark before it.
    std::u16string text;
    shown.enumerateRuns([&](NSRange range, const NSAttributes& attributes) {
        if (attributes.count(NSSuperscriptAttributeName)) text += u'^';
        text += shown.string().substr(range.location, range.length);
    });
    return NBFUTF16ToUTF8(text);
}

std::optional<std::string> shownAnswer(NCLine& line) {
    std::optional<NSAttributedString> shown =
        NKResultFormattingHelper::attributedFormattedResultForLine(line, {});
    // No formatted result means the column shows nothing, and the line gets no answer field.
    if (!shown) return std::nullopt;
    return plainAnswer(*shown);
}

std::vector<Line> linesOf(NCLineCollection& collection) {
    std::vector<Line> lines;
    for (uint64_t i = 0, count = collection.countOfLines(); i < count; ++i) {
        std::shared_ptr<NCLine> line = collection.lineAtIndex(i);
        // A missing line is skipped, so the result can be shorter than countOfLines and its
        // indices shifted.
        if (!line) continue;
        lines.push_back({NBFUTF16ToUTF8(std::u16string(line->expressionText())), shownAnswer(*line),
                         std::nullopt});
    }
    return lines;
}

std::shared_ptr<NCLineCollection> documentOf(const std::vector<Line>& lines) {
    // A new document's lines take the application's default settings (the shipped defaults,
    // "." and "," as the locale's signs): the answer column shows them so.
    static const std::shared_ptr<NCResultFormattingOptions> defaults = [] {
        const std::optional<std::string> resources = NumberaPreview::shippedResourcesFolder();
        NBUserDefaultsController::registerDefaults(NBUserDefaultsController::registrationDictionary(
            resources ? std::optional<std::string>(*resources + "/Defaults.plist") : std::nullopt,
            u".", u","));
        return NBUserDefaultsController::defaultResultFormattingOptions();
    }();
    auto collection = std::make_shared<NCLineCollection>();
    collection->beginBatchUpdate();
    for (const Line& line : lines) {
        auto added = NCLine::lineWithExpressionString(NBFUTF8ToUTF16(line.expression));
        added->setTrigonometryMode(
            static_cast<NCTrigonometryMode>(NBUserDefaultsController::defaultTrionometryMode()));
        added->ownCustomFormattingOptions()->acquireValuesFromFormattingOptions(defaults.get());
        collection->addLine(added);
    }
    collection->endBatchUpdate();
    return collection;
}

std::string write(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) {
        text += escaped(line.expression);
        // With a mark but no answer the answer field is written empty: expression "x", reason "r"
        // gives "x", a tab, an empty field, a tab, then "known failure: r".
        if (line.answer || line.knownFailure) text += "\t" + escaped(line.answer.value_or(""));
        if (line.knownFailure) text += "\t" + (kKnownFailureMark + escaped(*line.knownFailure));
        text += "\n";
    }
    return text;
}

std::vector<Line> read(const std::string& text, std::string* failure) {
    std::vector<Line> lines;
    std::istringstream input(text);
    size_t number = 0;
    for (std::string row; std::getline(input, row);) {
        ++number;
        const std::vector<std::string> parts = fields(row);
        std::vector<std::optional<std::string>> values;
        for (const std::string& part : parts) values.push_back(unescaped(part));
        const std::string mark = kKnownFailureMark;
        std::string problem;
        // Stops at the first problem, checked in this order: an unknown escape, more than three
        // fields, then a third field whose prefix is not the mark.
        for (size_t i = 0; i < values.size() && problem.empty(); ++i)
            if (!values[i]) problem = "an unknown escape in field " + std::to_string(i + 1);
        if (problem.empty() && values.size() > 3) problem = "more than three fields";
        if (problem.empty() && values.size() == 3 && values[2]->rfind(mark, 0) != 0)
            problem = "a third field that does not begin \"" + mark + "\"";
        if (!problem.empty()) {
            *failure = "line " + std::to_string(number) + ": " + problem;
            // Rows already read are dropped; a refused sheet yields no lines.
            return {};
        }
        // Two fields with an empty second ("a" then a tab) keep an empty answer; only beside a
        // mark does empty mean none, as write emits it.
        Line line{*values[0], std::nullopt, std::nullopt};
        // An empty answer beside a mark is a line that should show none.
        if (values.size() >= 2 && !(values.size() == 3 && values[1]->empty()))
            line.answer = *values[1];
        if (values.size() == 3) line.knownFailure = values[2]->substr(mark.size());
        lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<std::string> readFile(const std::string& path, std::string* failure) {
    // Binary mode keeps each "\r" byte, and read splits only at "\n", so a carriage return before
    // a line break stays in the row's last field.
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        *failure = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

bool writeFile(const std::string& path, const std::string& text, std::string* failure) {
    FileWriter::Error error;
    if (FileWriter::write(path, text, &error)) return true;
    *failure = error.description();
    return false;
}

}  // namespace GoldenSheet
